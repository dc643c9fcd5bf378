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
    // The installer's name on the server; kept here under the name of its
    // package (UpdatePackages::fileName of the published version).
    static QString installerName() { return QStringLiteral("update_ruvo_7"); }
    // The most an installer may announce or bring, and the time its whole
    // download may take.
    static constexpr qint64 kInstallerCeiling = 1024LL * 1024 * 1024;
    static constexpr int kInstallerDeadlineMs = 30 * 60 * 1000;
    static QString versionTextName()
    {
        return QStringLiteral("version") + edition() + QStringLiteral(".txt");
    }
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
    // Fetches the signature, then streams the installer of `version` into a
    // ".part" file of the working folder (its announced size, at most
    // kInstallerCeiling; within the deadline), checks the signature and only
    // then gives it its package name (not executable); gives that path. On
    // any failure or a cancel the working folder is as it was.
    void downloadInstaller(const QString &version, std::function<void(Expected<QString>)> done,
                           HttpProgress progress = {});
    void cancelDownload();
    // Tests use smaller limits than a real installer needs.
    void setInstallerLimits(qint64 ceiling, int deadlineMs)
    {
        m_ceiling = ceiling;
        m_deadlineMs = deadlineMs;
    }

private:
    void keepInstaller(const QString &part, const QString &target, const QByteArray &signature,
                       const std::function<void(Expected<QString>)> &done);

    QNetworkAccessManager &m_network;
    OnlineServer m_server;
    QByteArray m_publicKey;
    QPointer<QNetworkReply> m_download;
    qint64 m_ceiling = kInstallerCeiling;
    int m_deadlineMs = kInstallerDeadlineMs;
};

// Writes data to path through a temporary file renamed into place.
Outcome saveWhole(const QString &path, const QByteArray &data);

} // namespace ruvo
