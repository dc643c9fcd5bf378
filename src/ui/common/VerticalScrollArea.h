#pragma once

#include <QScrollArea>

namespace ruvo {

// A scroll area that scrolls only up and down. It is never narrower than its
// contents need, so nothing at their side is cut off or hidden behind a
// sideways scroll bar, and it asks for the room to show them whole. Columns
// in it stand side by side rather than scroll when its height is short.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);

    // Takes `contents` in, resized to the area's width.
    void setContents(QWidget *contents);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int chromeWidth() const;
};

} // namespace ruvo
