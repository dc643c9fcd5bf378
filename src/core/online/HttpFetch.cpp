/*
 * Sends one GET or POST through QNetworkAccessManager and turns the finished reply into a single
 * Expected outcome. startHttp builds the request and connects handlers to the reply. Each guard
 * that stops a transfer sets a dynamic property on the reply before it aborts it: an answer that
 * is too big, a deadline that passes, a failed file write, or a cancel by the user. When the reply
 * finishes, judge reads those marks before the network error, so the real cause picks the message
 * instead of a generic cancel. With saveTo set, incoming chunks stream into a QFile owned by the
 * reply, and the file is removed on any failed end.
 */
#include "core/online/HttpFetch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUuid>

namespace ruvo {

namespace {

// Whole megabytes from 1 MiB up; below that, kilobytes rounded down but never under 1. For
// example, 1048576 gives "1 МБ", 500 gives "1 КБ" and 3000 gives "2 КБ".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 МБ").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 КБ").arg(std::max<qint64>(1, bytes / 1024));
}

QString durationText(int ms)
{
    // Rounds up to whole seconds, so 30000 ms gives 30 and 30001 ms gives 31.
    const int seconds = (ms + 999) / 1000;
    // From two minutes on, the time is shown in whole minutes rounded up, so 150 s gives 3;
    // shorter times stay in seconds.
    if (seconds >= 120)
        return QStringLiteral("%1 мин").arg((seconds + 59) / 60);
    return QStringLiteral("%1 с").arg(seconds);
}

// Each guard in startHttp ends the reply as OperationCanceledError, so its mark must be read
// before reply->error(); otherwise the stop would report as a user cancel. When sink is set, the
// body returned on success is empty.
Expected<QByteArray> judge(QNetworkReply *reply, int timeoutMs, QFile *sink)
{
    // Only the file handlers in startHttp set this mark, so sink is non-null here.
    if (reply->property("ruvoWriteFailed").toBool())
        return Outcome::failed(
            QStringLiteral("Не удалось записать файл «%1»").arg(sink->fileName()),
            sink->errorString());
    const QString where = reply->url().toDisplayString();
    const QString details = where + QStringLiteral(": ") + reply->errorString();
    if (reply->property("ruvoTooBig").toBool())
        return Outcome::failed(
            QStringLiteral("Ответ сервера больше допустимых %1: загрузка остановлена")
                .arg(sizeText(reply->property("ruvoMaxBytes").toLongLong())),
            where);
    if (reply->property("ruvoDeadline").toBool())
        return Outcome::failed(
            QStringLiteral("Сервер не ответил полностью за %1: загрузка остановлена")
                .arg(durationText(reply->property("ruvoDeadlineMs").toInt())),
            where);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the switch so that a certificate failure gets its own message naming the
    // host.
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return Outcome::failed(
            QStringLiteral("Сертификат сервера %1 не прошёл проверку").arg(reply->url().host()),
            details);
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError:
        // A cancel that the errorOccurred handler marked as a transfer timeout goes on to the
        // timeout message below. A cancel without that mark, such as one from cancelHttp, is
        // reported as cancelled.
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
        return Outcome::failed(QStringLiteral("Нет связи с сервером %1").arg(reply->url().host()),
                               details);
    default:
        // Any other error that came with no HTTP status means no response header arrived. An error
        // that does carry a status, such as 404, breaks and reaches the status check.
        if (status == 0)
            return Outcome::failed(QStringLiteral("Ответ сервера получен не полностью"), details);
        break;
    }
    // The timeout is rounded up to whole seconds for the message: 8000 ms gives 8 and 8500 ms
    // gives 9.
    if (reply->error() == QNetworkReply::TimeoutError
        || reply->error() == QNetworkReply::OperationCanceledError)
        return Outcome::failed(
            QStringLiteral("Сервер не ответил за %1 с").arg((timeoutMs + 999) / 1000), details);
    // Any status but 200 fails, including other 2xx codes such as 204.
    if (status != 200)
        return Outcome::failed(QStringLiteral("Сервер ответил кодом %1").arg(status), details);
    QByteArray body;
    qint64 received = 0;
    if (sink) {
        // The readyRead handler may not have drained the last bytes before finished, so they are
        // written here. The file was truncated on open, so its size counts every chunk.
        const QByteArray rest = reply->readAll();
        if (sink->write(rest) != rest.size() || !sink->flush())
            return Outcome::failed(
                QStringLiteral("Не удалось записать файл «%1»").arg(sink->fileName()),
                sink->errorString());
        received = sink->size();
    } else {
        body = reply->readAll();
        received = body.size();
    }
    // Applies only when the server sent Content-Length. For example, 1000 announced and 600
    // received gives "(600 из 1000 байт)".
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != received)
        return Outcome::failed(QStringLiteral("Ответ сервера получен не полностью (%1 из %2 байт)")
                                   .arg(received)
                                   .arg(announced.toLongLong()),
                               where);
    return body;
}

// Backslashes are escaped before quotes; in the other order the backslashes added for quotes would
// be doubled. CR and LF become spaces so a name cannot end the header line.
QByteArray quotedForHeader(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    out.replace('\r', ' ');
    out.replace('\n', ' ');
    return '"' + out + '"';
}

// Built by hand rather than with QHttpMultiPart so the body is one buffer the
// reply can be judged against and the boundary never occurs in the content.
QByteArray multipartBody(const HttpRequest &request, QByteArray &boundary)
{
    // The field values and file contents are joined only to search them for the boundary.
    QByteArray content;
    for (const auto &field : request.multipartFields)
        content += field.second;
    for (const HttpFilePart &file : request.multipartFiles)
        content += file.content;
    // Draws random boundaries until one does not occur in the content.
    do
        boundary = "----ruvo" + QUuid::createUuid().toByteArray(QUuid::Id128);
    while (content.contains(boundary));

    QByteArray body;
    for (const auto &field : request.multipartFields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name="
            + quotedForHeader(field.first) + "\r\n\r\n" + field.second + "\r\n";
    }
    for (const HttpFilePart &file : request.multipartFiles) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name="
            + quotedForHeader(file.field) + "; filename=" + quotedForHeader(file.fileName)
            + "\r\nContent-Type: application/octet-stream\r\n\r\n" + file.content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

} // namespace

// Every handler is connected before control returns to the event loop, so no signal of the reply
// is missed.
QNetworkReply *startHttp(QNetworkAccessManager &network, const HttpRequest &request,
                         QObject *context, HttpDone done, HttpProgress progress)
{
    QNetworkRequest r(request.url);
    r.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Ruvo-Smeta 7"));
    // Redirects are followed except those to a less secure scheme, such as https to http.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
    // This aborts when no data moves for timeoutMs. The abort arrives as OperationCanceledError,
    // hence the mark set in errorOccurred below.
    r.setTransferTimeout(request.timeoutMs);
    if (!request.trustedCertificateFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = tls.caCertificates();
        // The extra certificates are added to the default authorities; they do not replace them.
        authorities += QSslCertificate::fromPath(request.trustedCertificateFile);
        tls.setCaCertificates(authorities);
        r.setSslConfiguration(tls);
    }
    QNetworkReply *reply = nullptr;
    // When multipart parts are present they take precedence, and request.form is ignored.
    const bool multipart = !request.multipartFields.isEmpty() || !request.multipartFiles.isEmpty();
    if (multipart) {
        QByteArray boundary;
        const QByteArray body = multipartBody(request, boundary);
        r.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("multipart/form-data; boundary=") + boundary);
        reply = network.post(r, body);
    } else if (request.form) {
        r.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/x-www-form-urlencoded"));
        reply = network.post(r, *request.form);
    } else {
        reply = network.get(r);
    }
    // A transfer timeout ends the reply as "cancelled"; the mark tells it
    // apart from a cancel by the user and from the stops below.
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply,
                     [reply](QNetworkReply::NetworkError e) {
                         // errorOccurred fires before finished, so the mark is in place when judge
                         // runs. Aborts made by the guards carry their own marks and are left
                         // alone.
                         if (e == QNetworkReply::OperationCanceledError
                             && !reply->property("ruvoAborted").toBool()
                             && !reply->property("ruvoTooBig").toBool()
                             && !reply->property("ruvoDeadline").toBool())
                             reply->setProperty("ruvoTimedOut", true);
                     });
    // The answer is held in memory until it ends: it is stopped as soon as it
    // announces or brings more than it may hold.
    const qint64 maxBytes = request.maxBytes;
    // Stored on the reply so that judge can name the limit in its message.
    reply->setProperty("ruvoMaxBytes", maxBytes);
    const auto stopTooBig = [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty("ruvoTooBig", true);
        reply->abort();
    };
    // A Content-Length over the limit stops the reply before the body comes. The downloadProgress
    // check catches bodies that have no header or a smaller one.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stopTooBig] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes)
            stopTooBig();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [maxBytes, stopTooBig](qint64 received, qint64) {
                         if (received > maxBytes)
                             stopTooBig();
                     });
    reply->setProperty("ruvoDeadlineMs", request.deadlineMs);
    // Unlike the transfer timeout, this limit counts the whole exchange, however steadily data
    // trickles in. Using reply as the context drops the timer if the reply is deleted first.
    QTimer::singleShot(request.deadlineMs, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty("ruvoDeadline", true);
        reply->abort();
    });
    // A multipart POST reports upload progress; every other request reports download progress.
    // Using context as the receiver stops the reports once context is gone.
    if (progress && multipart)
        QObject::connect(reply, &QNetworkReply::uploadProgress, context, progress);
    else if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, context, progress);
    // A file body is written as it comes; the reply then holds no more than
    // one read of the socket.
    QFile *sink = nullptr;
    if (!request.saveTo.isEmpty()) {
        // Parented to the reply, so the file object is freed together with it.
        sink = new QFile(request.saveTo, reply);
        if (!sink->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            reply->setProperty("ruvoWriteFailed", true);
            // The abort is deferred: an immediate abort would finish the reply before the finished
            // handler below is connected.
            QTimer::singleShot(0, reply, [reply] { reply->abort(); });
        }
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, sink] {
            if (reply->property("ruvoWriteFailed").toBool())
                return;
            // Draining on each readyRead keeps at most one read in memory. A short write marks the
            // reply and stops it.
            const QByteArray chunk = reply->readAll();
            if (sink->write(chunk) != chunk.size()) {
                reply->setProperty("ruvoWriteFailed", true);
                reply->abort();
            }
        });
    }
    const int timeoutMs = request.timeoutMs;
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, timeoutMs, sink, done = std::move(done)] {
                         // The reply, and the sink with it, is freed after this handler returns.
                         // Because context is the receiver, done is never called once context is
                         // destroyed.
                         reply->deleteLater();
                         Expected<QByteArray> answer = judge(reply, timeoutMs, sink);
                         if (sink) {
                             sink->close();
                             // Any failed outcome removes the file, so nothing partial is left
                             // behind.
                             if (!answer)
                                 sink->remove();
                         }
                         done(std::move(answer));
                     });
    if (sink) {
        // Without the context the answer has nowhere to go: nor does the file.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [sink, context = QPointer<QObject>(context)] {
                             // This runs even when context is gone; the QPointer is then null.
                             // When the first handler did run, it connected earlier and has
                             // already closed the file, so isOpen is false here.
                             if (!context && sink->isOpen()) {
                                 sink->close();
                                 sink->remove();
                             }
                         });
    }
    return reply;
}

} // namespace ruvo

namespace ruvo {

// A null or finished reply is ignored. The mark keeps the timeout handler from relabelling this
// abort, so judge returns cancelled.
void cancelHttp(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    reply->setProperty("ruvoAborted", true);
    reply->abort();
}

} // namespace ruvo
