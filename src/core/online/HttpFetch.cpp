#include "core/online/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ruvo {

namespace {

Expected<QByteArray> judge(QNetworkReply *reply, int timeoutMs)
{
    const QString where = reply->url().toDisplayString();
    const QString details = where + QStringLiteral(": ") + reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError:
        if (reply->property("ruvoTimedOut").toBool())
            break;
        return Outcome::cancelled();
    case QNetworkReply::TimeoutError:
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return Outcome::failed(QStringLiteral("Нет связи с сервером обновлений"), details);
    default:
        if (status == 0)
            return Outcome::failed(QStringLiteral("Ответ сервера получен не полностью"), details);
        break;
    }
    if (reply->error() == QNetworkReply::TimeoutError
        || reply->error() == QNetworkReply::OperationCanceledError)
        return Outcome::failed(QStringLiteral("Сервер не ответил за %1 с").arg((timeoutMs + 999) / 1000),
                               details);
    if (status != 200)
        return Outcome::failed(QStringLiteral("Сервер ответил кодом %1").arg(status), details);
    const QByteArray body = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != body.size())
        return Outcome::failed(QStringLiteral("Ответ сервера получен не полностью (%1 из %2 байт)")
                                   .arg(body.size())
                                   .arg(announced.toLongLong()),
                               where);
    return body;
}

} // namespace

QNetworkReply *startHttp(QNetworkAccessManager &network, const HttpRequest &request, QObject *context,
                         HttpDone done, HttpProgress progress)
{
    QNetworkRequest r(request.url);
    r.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Ruvo-Smeta 7"));
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setTransferTimeout(request.timeoutMs);
    QNetworkReply *reply = nullptr;
    if (request.form) {
        r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = network.post(r, *request.form);
    } else {
        reply = network.get(r);
    }
    // A transfer timeout ends the reply as "cancelled"; the mark tells it
    // apart from a cancel by the user.
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [reply](QNetworkReply::NetworkError e) {
        if (e == QNetworkReply::OperationCanceledError && !reply->property("ruvoAborted").toBool())
            reply->setProperty("ruvoTimedOut", true);
    });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, context, progress);
    const int timeoutMs = request.timeoutMs;
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, timeoutMs, done = std::move(done)] {
        reply->deleteLater();
        done(judge(reply, timeoutMs));
    });
    return reply;
}

} // namespace ruvo

namespace ruvo {

void cancelHttp(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    reply->setProperty("ruvoAborted", true);
    reply->abort();
}

} // namespace ruvo
