#pragma once

#include "core/online/HttpFetch.h"
#include "core/online/OnlineServer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;

namespace ruvo {

// The update check and the download of the installer. Every answer comes back
// through the event loop; nothing here waits on the network.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    UpdateService(QNetworkAccessManager &network, OnlineServer server, QObject *parent = nullptr);

    // Only the 64-bit edition exists on this platform.
    static QString edition() { return QStringLiteral("64"); }
    static QString installerName() { return QStringLiteral("update_ruvo_7"); }
    static QString versionTextName() { return QStringLiteral("version") + edition() + QStringLiteral(".txt"); }
    // Any published version other than the running one is offered, an older
    // one too: the maker may withdraw a release.
    static bool offers(const QString &published, const QString &running);

    // The key the installer's signature must match; the release key unless a
    // test sets its own.
    void setPublicKey(const QByteArray &key) { m_publicKey = key; }

    // The published version, trimmed (may be empty).
    void checkVersion(std::function<void(Expected<QString>)> done);
    // Fetches "version64.txt", saves it in the working folder and gives its text.
    void fetchVersionText(std::function<void(Expected<QString>)> done);
    // Fetches the installer and its signature, checks both and only then
    // saves the installer (not executable) in the working folder; gives its
    // path. On any failure the working folder is as it was.
    void downloadInstaller(std::function<void(Expected<QString>)> done, HttpProgress progress = {});
    void cancelDownload();

private:
    void saveInstaller(const QByteArray &data, const QByteArray &signature,
                       const std::function<void(Expected<QString>)> &done);

    QNetworkAccessManager &m_network;
    OnlineServer m_server;
    QByteArray m_publicKey;
    QPointer<QNetworkReply> m_download;
};

// Writes data to path through a temporary file renamed into place.
Outcome saveWhole(const QString &path, const QByteArray &data);

} // namespace ruvo
