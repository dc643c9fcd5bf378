#include "ui/common/VerticalScrollArea.h"

#include <QEvent>
#include <QScrollBar>

namespace ruvo {

VerticalScrollArea::VerticalScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

void VerticalScrollArea::setContents(QWidget *contents)
{
    setWidget(contents);
    contents->installEventFilter(this);
    updateGeometry();
}

int VerticalScrollArea::chromeWidth() const
{
    // The scroll bar's room is kept whether it shows or not, so that its
    // coming does not cut the contents.
    return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    QSize s = QScrollArea::minimumSizeHint();
    if (const QWidget *w = widget())
        s.setWidth(w->minimumSizeHint().width() + chromeWidth());
    return s;
}

QSize VerticalScrollArea::sizeHint() const
{
    const QWidget *w = widget();
    if (!w)
        return QScrollArea::sizeHint();
    const QSize contents = w->sizeHint().expandedTo(w->minimumSizeHint());
    return QSize(contents.width() + chromeWidth(), contents.height() + 2 * frameWidth());
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Rows added to the contents ask for more room.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace ruvo
