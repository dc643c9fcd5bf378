/*
 * Builds the URLs, requests and local paths of the update and information resources from the
 * settings; request takes its URL from resource.
 */
#include "core/online/OnlineServer.h"

#include <QDir>

namespace ruvo {

QUrl OnlineServer::resource(const QString &name) const
{
    QString base = baseUrl.trimmed();
    // Trailing slashes go, so "x/" and "x" give one slash before the path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/files/ruvo_7/") + name);
}

HttpRequest OnlineServer::request(const QString &name, std::optional<QByteArray> form) const
{
    HttpRequest r {resource(name), std::move(form), timeoutMs};
    r.trustedCertificateFile = trustedCertificateFile;
    r.deadlineMs = textDeadlineMs;
    return r;
}

QString OnlineServer::localFile(const QString &name) const
{
    return QDir(QDir(workFolder).absolutePath()).absoluteFilePath(name);
}

} // namespace ruvo
