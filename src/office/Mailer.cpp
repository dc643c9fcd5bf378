/*
 * Turns a MailMessage into a way of reaching the desktop's mail program and then uses it.
 * command() picks xdg-email when it is on the PATH, passing the attachment, subject and body as
 * options and the address last; otherwise it builds a mailto: URL from the address, subject and
 * body. send() starts that program detached or opens the URL.
 */
#include "office/Mailer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

namespace ruvo::office {

Mailer::Command Mailer::command(const MailMessage &m)
{
    Command c;
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!xdg.isEmpty()) {
        c.program = xdg;
        if (!m.attachment.isEmpty())
            c.arguments << QStringLiteral("--attach") << QFileInfo(m.attachment).absoluteFilePath();
        if (!m.subject.isEmpty())
            c.arguments << QStringLiteral("--subject") << m.subject;
        if (!m.body.isEmpty())
            c.arguments << QStringLiteral("--body") << m.body;
        if (!m.address.isEmpty())
            c.arguments << m.address;
        return c;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(m.address);
    QUrlQuery query;
    if (!m.subject.isEmpty())
        query.addQueryItem(QStringLiteral("subject"), m.subject);
    QString body = m.body;
    // A blank line separates the path from any text, and an empty body becomes the path alone.
    if (!m.attachment.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + QFileInfo(m.attachment).absoluteFilePath();
    if (!body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    c.url = url;
    return c;
}

bool Mailer::send(const MailMessage &message)
{
    const Command c = command(message);
    // A true result only means the program started, not that any mail left.
    if (!c.program.isEmpty())
        return QProcess::startDetached(c.program, c.arguments);
    return QDesktopServices::openUrl(c.url);
}

} // namespace ruvo::office
