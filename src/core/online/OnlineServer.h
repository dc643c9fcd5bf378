#pragma once

#include "core/online/HttpFetch.h"

#include <QString>
#include <QUrl>

namespace ruvo {

// Where the update and information resources are and where their files go.
struct OnlineServer
{
    QString baseUrl; // the setting "WebServer" of "Online"
    QString workFolder; // absolute
    int timeoutMs = 5000;
    QString trustedCertificateFile {}; // the setting "TrustedCertificate"
    // The whole exchange of a text answer (a version, a date, a note).
    int textDeadlineMs = 20000;

    // A GET of the resource (a form-encoded POST when form is set).
    HttpRequest request(const QString &name, std::optional<QByteArray> form = std::nullopt) const;

    // The resources lie below "/files/ruvo_7/" of the server.
    QUrl resource(const QString &name) const;
    // working folder + "/" + name, always absolute.
    QString localFile(const QString &name) const;
};

} // namespace ruvo
