#include "ui/common/VerticalScrollArea.h"

#include "ui/common/ColumnsWidget.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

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
    // Contents laid out anew at another width (columns that stack) ask for
    // their height at the width they prefer.
    const QSize contents = w->sizeHint();
    const int width = std::max(contents.width(), w->minimumSizeHint().width());
    return QSize(width + chromeWidth(), contents.height() + 2 * frameWidth());
}

void VerticalScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The area's own width follows the columns' (the contents' requests
    // end at the viewport).
    auto *columns = dynamic_cast<ColumnsWidget *>(widget());
    if (columns && columns->setFitHeight(viewport()->height()))
        updateGeometry();
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Rows added to the contents ask for more room.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace ruvo
