#include "ui/common/Application.h"

#include "office/Error.h"
#include "ui/common/LazyIcon.h"
#include "ui/common/Prompts.h"
#include "ui/common/WindowFit.h"

#include <QDebug>
#include <QStyleFactory>
#include <QWidget>
#include <exception>

namespace ruvo {

namespace {

QWidget *windowOf(QObject *receiver)
{
    for (QObject *o = receiver; o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window();
    return QApplication::activeWindow();
}

// Windows and dialogs, not the menus, lists and tips that place themselves.
bool isFramedWindow(const QWidget *w)
{
    if (!w->isWindow() || w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // The same style, its standard icons made when first shown.
    setStyle(new LazyIconStyle(QStyleFactory::create(style()->name())));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // No window opens larger than its screen's free area or outside it.
        if (event->type() == QEvent::Show && !event->spontaneous() && receiver->isWidgetType()) {
            auto *w = static_cast<QWidget *>(receiver);
            if (isFramedWindow(w))
                keepWindowOnScreen(w);
        }
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        showOutcome(windowOf(receiver), Outcome::fromError(e));
    } catch (const std::exception &e) {
        // Not a failure the program knows: still shown, with its own text for
        // whoever reads the log.
        qWarning().noquote() << "unexpected exception:" << e.what();
        showOutcome(windowOf(receiver),
                    Outcome::failed(QStringLiteral("Внутренняя ошибка программы: %1")
                                        .arg(QString::fromLocal8Bit(e.what()))));
    }
    return false;
}

} // namespace ruvo
