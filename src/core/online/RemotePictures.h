#pragma once

#include "core/online/HttpFetch.h"

#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace ruvo {

// Pictures of the user's file storage lie on the maker's web server below
// "/files/base_ruvo_s/" + user identifier + "/Picture/"; the file table only
// describes them. `address` is the row's stored address (S is applied here).
class RemotePictures
{
public:
    RemotePictures(QNetworkAccessManager &network, const QString &baseUrl, const QString &userId,
                   const QString &trustedCertificateFile = QString(), int timeoutMs = 8000);

    QUrl pictureUrl(const QString &address, const QString &name) const;
    // The folder key of an upload: id/Picture/A, or id/Picture without A.
    QString folderKey(const QString &address) const;
    // The key of one picture, for its deletion.
    QString fileKey(const QString &address, const QString &name) const;

    // done gets ok only when the server says "База загружена на сервер".
    QNetworkReply *upload(const QString &address, const QString &name, const QByteArray &content,
                          QObject *context, std::function<void(Outcome)> done, HttpProgress progress = {});
    QNetworkReply *remove(const QString &address, const QString &name, QObject *context,
                          std::function<void(Outcome)> done);
    QNetworkReply *fetch(const QString &address, const QString &name, QObject *context, HttpDone done,
                         HttpProgress progress = {});

private:
    HttpRequest request(const QString &script) const;

    QNetworkAccessManager &m_network;
    QString m_baseUrl;
    QString m_userId;
    QString m_trustedCertificate;
    int m_timeoutMs;
};

} // namespace ruvo
