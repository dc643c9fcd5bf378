#pragma once

#include "core/online/HttpFetch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace ruvo {

class Databases;

// Where the phone and the desktop meet: the resources below the web server's
// "/files/base_ruvo_s/", the user's storage named by the installation's
// identifier.
struct MobileCashServer
{
    QString baseUrl; // the setting "WebServer" of "Online"
    QString userId; // the installation's user identifier, also the file's password
    QString trustedCertificate; // a PEM file trusted besides the system's, or empty
    int timeoutMs = 8000;

    QUrl resource(const QString &name) const;
};

// The name the cash database always has on the server.
inline constexpr char kMobileCashName[] = "cashbase.db";
// The most a stored cash database may bring: years of a phone's entries are
// a few megabytes.
inline constexpr qint64 kMobileCashLimit = 256LL * 1024 * 1024;

// Without a connection nothing is sent. A server on this machine needs none;
// with no way to tell (no reachability backend) the answer is yes.
bool internetReachable(const QUrl &server);

// The three requests of the exchange. Answers come through the event loop;
// nothing here waits on the network. The outcomes carry the messages the
// cash book shows, the transfer's own reason in the details.
class MobileCashExchange : public QObject
{
    Q_OBJECT

public:
    MobileCashExchange(QNetworkAccessManager &network, Databases &databases,
                       MobileCashServer server, QObject *parent = nullptr);

    // Whether the server holds a cash database for the user ("ok" in its
    // answer). A failed request: "Ошибка запроса к серверу".
    void checkStored(std::function<void(Expected<bool>)> done);

    // Streams the stored database (at most kMobileCashLimit) to a file beside
    // the cash book and makes it the exchange file (the previous one kept as
    // ".bak"). Only a whole answer that
    // is a cash database (plain or encrypted with the identifier) replaces
    // anything; otherwise "Ошибка при загрузке базы" and every file is as it
    // was. The merge is the caller's next step (mergeMobileCash).
    void download(std::function<void(Outcome)> done, HttpProgress progress = {});

    // Sends an encrypted copy of the live cash database as "cashbase.db". The
    // live file is only read: it stays plain and usable throughout. Gives
    // the server's answer; "Ошибка отправки файла" when the request fails,
    // "Проблема с сервером. Касса не загружена" without the success text.
    void upload(std::function<void(Expected<QString>)> done, HttpProgress progress = {});

    // Stops the transfer in progress; its done gets a cancelled outcome.
    void cancel();

    // Checks `data` and makes it the exchange file, as download does.
    static Outcome installExchangeFile(Databases &databases, const QByteArray &data);
    // The same for a file lying beside the exchange file (the rename cannot
    // cross disks); it is moved into place, or left where it is.
    static Outcome installExchangeFileFrom(Databases &databases, const QString &downloaded);

private:
    HttpRequest request(const QString &name) const;

    QNetworkAccessManager &m_network;
    Databases &m_databases;
    MobileCashServer m_server;
    QPointer<QNetworkReply> m_reply;
};

} // namespace ruvo
