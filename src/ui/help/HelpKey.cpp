/*
 * Catches an unmodified F1 for any widget in the application through an application-wide event
 * filter and passes the widget that has the key to the stored callback; names() gives the chain of
 * objectNames a caller can match against guide topics.
 */
#include "ui/help/HelpKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ruvo {

HelpKey::HelpKey(Open open, QObject *parent) : QObject(parent), m_open(std::move(open))
{
    qApp->installEventFilter(this);
}

QStringList HelpKey::names(const QWidget *w)
{
    QStringList out;
    // Widgets with an empty objectName are skipped, so the list can be shorter than the parent
    // chain.
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            out << w->objectName();
    return out;
}

bool HelpKey::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Keep F1 from the shortcuts: the key press comes here with the
        // widget it belongs to.
        event->accept();
        return true;
    }
    m_open(static_cast<QWidget *>(watched));
    return true;
}

} // namespace ruvo
