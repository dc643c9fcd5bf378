#pragma once

#include <QString>
#include <QUrl>

namespace ruvo {

// Where the update and information resources are and where their files go.
struct OnlineServer
{
    QString baseUrl; // the setting "WebServer" of "Online"
    QString workFolder; // absolute
    int timeoutMs = 5000;

    // The resources lie below "/files/ruvo_7/" of the server.
    QUrl resource(const QString &name) const;
    // working folder + "/" + name, always absolute.
    QString localFile(const QString &name) const;
};

} // namespace ruvo
