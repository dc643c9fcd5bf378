#pragma once

#include "office/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace ruvo {

// One request to the maker's web server, answered once. QNetworkAccessManager
// does the transfer off the calling thread; the answer arrives through the
// event loop, so a window never waits on the network.
struct HttpFilePart
{
    QString field;
    QString fileName;
    QByteArray content;
};

struct HttpRequest
{
    QUrl url;
    std::optional<QByteArray> form {}; // set: a form-encoded POST, else a GET
    int timeoutMs = 8000; // a server that stops answering fails after this long
    // Either set: a multipart/form-data POST of these fields and files.
    QList<std::pair<QString, QByteArray>> multipartFields {};
    QList<HttpFilePart> multipartFiles {};
    // A PEM file of certificates trusted besides the system's (a test CA).
    QString trustedCertificateFile {};
    // The most the answer may hold, and the time the whole exchange may take
    // however steadily the server trickles: past either it is stopped with a
    // message. The defaults fit a text answer; callers fetching files set
    // their own.
    qint64 maxBytes = 1024 * 1024;
    int deadlineMs = 30000;
    // Set: the body is written to this file as it arrives, never held whole
    // in memory, and done gets an empty body once the file holds all of it.
    // Any other end removes the file: nothing partial is left behind.
    QString saveTo {};
};

using HttpDone = std::function<void(Expected<QByteArray>)>;
// Bytes done and expected of the transfer: the upload for a multipart POST,
// else the download.
using HttpProgress = std::function<void(qint64 done, qint64 total)>;

// Starts the request. done gets the body only for status 200 with the full
// announced length; every other end (timeout, no connection, an error page,
// a body cut short) is a failed outcome with a Russian message. done is not
// called once context is gone. The reply may be aborted (a cancel); done then
// gets a cancelled outcome.
QNetworkReply *startHttp(QNetworkAccessManager &network, const HttpRequest &request,
                         QObject *context, HttpDone done, HttpProgress progress = {});

} // namespace ruvo

namespace ruvo {

// Stops a request started by startHttp; its done gets a cancelled outcome.
void cancelHttp(QNetworkReply *reply);

} // namespace ruvo
