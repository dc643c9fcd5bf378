/*
 * Talks to the update server without blocking. checkVersion and fetchVersionText are single
 * requests whose answers go to a callback. downloadInstaller chains two: the detached signature,
 * then the installer streamed to a .part file. keepInstaller runs only after both arrive; it
 * verifies the mapped file against the key set at construction and renames it to its package name,
 * and every failure path there removes the .part file. m_download holds the request in flight, so
 * cancelDownload stops whichever step is running.
 */
#include "core/online/UpdateService.h"

#include "core/online/InstallerSignature.h"
#include "core/online/UpdatePackages.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>

namespace ruvo {

namespace {

// Defaults to a 1 MiB ceiling; a deadline of 0 or less leaves the request's own deadline in place.
HttpRequest get(const OnlineServer &server, const QString &name, qint64 maxBytes = 1024 * 1024,
                int deadlineMs = 0)
{
    HttpRequest r = server.request(name);
    r.maxBytes = maxBytes;
    if (deadlineMs > 0)
        r.deadlineMs = deadlineMs;
    return r;
}

// A version as the maker publishes it ("7.1.0.0"); a page a captive portal
// or a misconfigured server sends with status 200 is not one.
bool looksLikeVersion(const QString &text)
{
    static const QRegularExpression version(
        QStringLiteral("^\\d{1,4}(\\.\\d{1,6}){0,3}([-~+][0-9A-Za-z.]{1,20})?$"));
    // An empty answer passes, so checkVersion can give an empty version, which offers then turns
    // down.
    return text.isEmpty() || version.match(text).hasMatch();
}

} // namespace

Outcome saveWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return Outcome::failed(QStringLiteral("Не удалось записать файл \"%1\"").arg(path),
                               file.errorString());
    return Outcome::ok();
}

UpdateService::UpdateService(QNetworkAccessManager &network, OnlineServer server, QObject *parent)
    : QObject(parent), m_network(network), m_server(std::move(server)),
      m_publicKey(InstallerSignature::releasePublicKey())
{ }

bool UpdateService::offers(const QString &published, const QString &running)
{
    // Both sides are trimmed, so "7.1\n" against "7.1" offers nothing, and an empty published text
    // never offers.
    const QString p = published.trimmed();
    return !p.isEmpty() && p != running.trimmed();
}

void UpdateService::checkVersion(std::function<void(Expected<QString>)> done)
{
    HttpRequest request = m_server.request(QStringLiteral("version_info.php"),
                                           QByteArray("info=") + edition().toLatin1());
    request.maxBytes = 64 * 1024;
    startHttp(m_network, request, this, [this, done](Expected<QByteArray> answer) {
        if (!answer) {
            done(answer.outcome());
            return;
        }
        // Trimmed before the check, so a trailing newline from the server does not fail it.
        const QString version = QString::fromUtf8(*answer).trimmed();
        if (!looksLikeVersion(version)) {
            done(Outcome::failed(
                QStringLiteral("Сервер ответил не так, как ожидалось"),
                m_server.resource(QStringLiteral("version_info.php")).toDisplayString()
                    + QStringLiteral(": ") + version.left(200)));
            return;
        }
        done(version);
    });
}

void UpdateService::fetchVersionText(std::function<void(Expected<QString>)> done)
{
    const QString path = m_server.localFile(versionTextName());
    startHttp(m_network, get(m_server, versionTextName()), this,
              [done, path](Expected<QByteArray> answer) {
                  if (!answer) {
                      done(answer.outcome());
                      return;
                  }
                  // The saved copy and the text given back are the same bytes; a failed save fails
                  // the whole fetch even though the text arrived.
                  const Outcome saved = saveWhole(path, *answer);
                  if (saved.isFailed())
                      done(saved);
                  else
                      done(QString::fromUtf8(*answer));
              });
}

void UpdateService::downloadInstaller(const QString &version,
                                      std::function<void(Expected<QString>)> done,
                                      HttpProgress progress)
{
    // Any earlier download is cancelled first, since m_download tracks only one request.
    cancelDownload();
    const QString package = UpdatePackages::fileName(version);
    // fileName is empty for any text isVersion rejects, so nothing is requested for a version that
    // cannot name a file in the folder.
    if (package.isEmpty()) {
        done(Outcome::failed(
            QStringLiteral("Сервер назвал недопустимую версию «%1»").arg(version.left(40))));
        return;
    }
    const QString target = m_server.localFile(package);
    const QString part = target + QStringLiteral(".part");
    // The signature first: it is small, and without it the installer is of no use.
    m_download = startHttp(
        m_network, get(m_server, installerName() + QStringLiteral(".sig"), 64 * 1024), this,
        [this, done, progress, part, target](Expected<QByteArray> signature) {
            if (!signature) {
                done(signature.outcome());
                return;
            }
            // The limits come from m_ceiling and m_deadlineMs, which setInstallerLimits may have
            // lowered.
            HttpRequest r = get(m_server, installerName(), m_ceiling, m_deadlineMs);
            r.saveTo = part;
            m_download = startHttp(
                m_network, r, this,
                [this, done, part, target, sig = *signature](Expected<QByteArray> installer) {
                    if (!installer)
                        done(installer.outcome());
                    else
                        keepInstaller(part, target, sig, done);
                },
                progress);
        });
}

void UpdateService::cancelDownload()
{
    cancelHttp(m_download);
}

void UpdateService::keepInstaller(const QString &part, const QString &target,
                                  const QByteArray &signature,
                                  const std::function<void(Expected<QString>)> &done)
{
    const auto fail = [&](const Outcome &o) {
        QFile::remove(part);
        done(o);
    };
    {
        // Mapped, not read: the whole installer never sits in memory.
        QFile file(part);
        // An unopenable or empty file gives no mapping and so fails verification below.
        const uchar *bytes = file.open(QIODevice::ReadOnly) && file.size() > 0
            ? file.map(0, file.size())
            : nullptr;
        const bool valid = bytes
            && InstallerSignature::verify(
                               QByteArray::fromRawData(reinterpret_cast<const char *>(bytes),
                                                       qsizetype(file.size())),
                               signature, m_publicKey);
        if (!valid) {
            // The file is closed, which also unmaps it, before fail removes it.
            file.close();
            fail(Outcome::failed(
                QStringLiteral("Подпись файла обновления не совпадает: файл не сохранён"),
                m_server.resource(installerName()).toDisplayString()));
            return;
        }
    }
    // Never executable: it goes to the system's package installer only.
    QFile::setPermissions(part,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    // An earlier file under the package name is removed first, since QFile::rename does not
    // overwrite an existing target.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        fail(Outcome::failed(QStringLiteral("Не удалось заменить файл «%1»").arg(target)));
        return;
    }
    QFile file(part);
    if (!file.rename(target)) {
        fail(Outcome::failed(QStringLiteral("Не удалось записать файл «%1»").arg(target),
                             file.errorString()));
        return;
    }
    done(target);
}

} // namespace ruvo
