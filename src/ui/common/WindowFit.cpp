#include "ui/common/WindowFit.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace ruvo {

namespace {

void fitNow(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Controls take their style's sizes when polished, and rows just added
    // tell their new size through posted layout requests.
    window->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The frame is not known before the window manager has framed the
    // window: a title bar is reckoned with then.
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.height() <= 0 && !(window->windowFlags() & Qt::FramelessWindowHint))
        frame = QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room = area.size() - frame;
    window->resize(window->size().expandedTo(window->sizeHint()).boundedTo(room));
    QRect g = window->frameGeometry();
    g.moveRight(std::min(g.right(), area.right()));
    g.moveBottom(std::min(g.bottom(), area.bottom()));
    g.moveLeft(std::max(g.left(), area.left()));
    g.moveTop(std::max(g.top(), area.top()));
    window->move(g.topLeft());
}

} // namespace

void fitWindowToContents(QWidget *window)
{
    fitNow(window);
    // Controls shown with the window settle their sizes only after it is
    // shown: once more when they have.
    QTimer::singleShot(0, window, [window] { fitNow(window); });
}

} // namespace ruvo
