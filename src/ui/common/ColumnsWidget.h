#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class QLayout;

namespace ruvo {

// Columns side by side while the width holds them all, one under another
// when it does not: a window built on it can be made narrow (and scroll up
// and down) without cutting anything at the side.
class ColumnsWidget : public QWidget
{
public:
    explicit ColumnsWidget(QWidget *parent = nullptr);

    void addColumn(QLayout *column);

    // As narrow as the widest column; as high as the columns need the way
    // they stand now.
    QSize minimumSizeHint() const override;
    // Side by side, the way it is best seen.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int sideBySideWidth() const;

    QBoxLayout *m_layout = nullptr;
    QList<QLayout *> m_columns;
};

} // namespace ruvo
