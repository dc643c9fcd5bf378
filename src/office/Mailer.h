#pragma once

#include <QStringList>
#include <QUrl>

namespace ruvo::office {

struct MailMessage
{
    QString address;
    QString subject;
    QString body;
    QString attachment; // a file path, or empty
};

// Hands a message to the desktop's mail program: `xdg-email` with the file
// attached when it is there, otherwise a mailto: link (which cannot carry the
// file; its path goes into the body so the user can attach it).
class Mailer
{
public:
    struct Command
    {
        QString program; // empty: open `url` instead
        QStringList arguments;
        QUrl url;
    };

    static Command command(const MailMessage &message);
    static bool send(const MailMessage &message);
};

} // namespace ruvo::office
