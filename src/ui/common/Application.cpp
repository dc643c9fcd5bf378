#include "ui/common/Application.h"

#include "office/Error.h"
#include "ui/common/Prompts.h"

#include <QDebug>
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

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) { }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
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
