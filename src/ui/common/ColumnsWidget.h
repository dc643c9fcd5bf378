#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QLayout;

namespace ruvo {

// Columns side by side while the width holds them all, one under another
// when it does not: a window built on it can be made narrow (and scroll up
// and down) without cutting anything at the side. Given a height that the
// columns one under another would overflow, it asks for the width to stand
// them side by side instead.
class ColumnsWidget : public QWidget
{
public:
    explicit ColumnsWidget(QWidget *parent = nullptr);

    // A column with a stretch of 0 takes no more height than it needs
    // while the columns stand one under another.
    void addColumn(QLayout *column, int stretch = 1);

    // The height the columns are shown in; 0: any. True when the width they
    // ask for changes with it.
    bool setFitHeight(int height);

    // As narrow as the widest column; as high as the columns need the way
    // they stand now.
    QSize minimumSizeHint() const override;
    // Side by side, the way it is best seen.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int sideBySideWidth() const;
    int stackedHeight() const;
    bool wantsSideBySide() const;

    QBoxLayout *m_layout = nullptr;
    QList<QLayout *> m_columns;
    int m_fitHeight = 0;
};

} // namespace ruvo
