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

    // A picture's name and stored address come from the server's table and go
    // into a URL and a delete key: a name with a slash, "..", a control
    // character or beyond a file name's length, or an address that is ".."
    // or holds a control character or is too long, is refused so that no
    // request can reach past the user's own picture folder.
    static Outcome checkPlace(const QString &address, const QString &name);

    QUrl pictureUrl(const QString &address, const QString &name) const;
    // The folder key of an upload: id/Picture/A, or id/Picture without A.
    QString folderKey(const QString &address) const;
    // The key of one picture, for its deletion.
    QString fileKey(const QString &address, const QString &name) const;

    // Each request first checks the place (checkPlace): refused, nothing is
    // sent, done gets the refusal from the event loop and nullptr is returned.
    // done gets ok only when the server says "База загружена на сервер".
    QNetworkReply *upload(const QString &address, const QString &name, const QByteArray &content,
                          QObject *context, std::function<void(Outcome)> done,
                          HttpProgress progress = {});
    QNetworkReply *remove(const QString &address, const QString &name, QObject *context,
                          std::function<void(Outcome)> done);
    QNetworkReply *fetch(const QString &address, const QString &name, QObject *context,
                         HttpDone done, HttpProgress progress = {});

private:
    HttpRequest request(const QString &script) const;

    QNetworkAccessManager &m_network;
    QString m_baseUrl;
    QString m_userId;
    QString m_trustedCertificate;
    int m_timeoutMs;
};

} // namespace ruvo
