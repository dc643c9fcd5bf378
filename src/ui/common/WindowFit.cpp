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

constexpr int kTitleBarGuess = 32;

QScreen *screenOf(const QWidget *window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

QSize frameOf(const QWidget *window)
{
    // The frame is not known before the window manager has framed the
    // window: a title bar is reckoned with then, as high as the common
    // desktops draw it (the style's own figure is that of Qt's MDI frames).
    QSize frame = window->frameGeometry().size() - window->size();
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return frame;
    const int titleBar
        = std::max(kTitleBarGuess, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int top = window->geometry().top() - window->frameGeometry().top();
    frame.rheight() += std::max(0, titleBar - top);
    return frame;
}

// The room a window has inside `area` once its frame is reckoned with.
QSize roomForWindow(const QWidget *window, const QRect &area)
{
    return area.size() - frameOf(window);
}

void moveInside(QWidget *window, const QRect &area)
{
    // A window is placed by its frame's corner; a title bar still to come
    // lengthens the frame downwards.
    QRect g = window->frameGeometry();
    g.setHeight(window->height() + frameOf(window).height());
    const QPoint was = g.topLeft();
    g.moveRight(std::min(g.right(), area.right()));
    g.moveBottom(std::min(g.bottom(), area.bottom()));
    g.moveLeft(std::max(g.left(), area.left()));
    g.moveTop(std::max(g.top(), area.top()));
    if (g.topLeft() != was)
        window->move(g.topLeft());
}

void fitNow(QWidget *window, bool grow)
{
    QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (grow) {
        // Controls take their style's sizes when polished, and rows just
        // added tell their new size through posted layout requests.
        window->ensurePolished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    const QSize room = roomForWindow(window, area);
    const QSize wanted = grow ? window->size().expandedTo(window->sizeHint()) : window->size();
    if (wanted.boundedTo(room) != window->size())
        window->resize(wanted.boundedTo(room));
    moveInside(window, area);
}

} // namespace

void fitWindowToContents(QWidget *window)
{
    fitNow(window, true);
    // Controls shown with the window settle their sizes only after it is
    // shown: once more when they have.
    QTimer::singleShot(0, window, [window] { fitNow(window, true); });
}

void keepWindowOnScreen(QWidget *window)
{
    fitNow(window, false);
}

void fillAvailableArea(QWidget *window)
{
    QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->resize(roomForWindow(window, area));
    window->move(area.topLeft());
}

} // namespace ruvo
