#include "core/online/UpdateService.h"

#include "core/online/InstallerSignature.h"

#include <QFile>
#include <QFileDevice>
#include <QNetworkReply>
#include <QSaveFile>

namespace ruvo {

namespace {

HttpRequest get(const OnlineServer &server, const QString &name)
{
    return server.request(name);
}

} // namespace

Outcome saveWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return Outcome::failed(QStringLiteral("Не удалось записать файл \"%1\"").arg(path), file.errorString());
    return Outcome::ok();
}

UpdateService::UpdateService(QNetworkAccessManager &network, OnlineServer server, QObject *parent)
    : QObject(parent), m_network(network), m_server(std::move(server)),
      m_publicKey(InstallerSignature::releasePublicKey())
{
}

bool UpdateService::offers(const QString &published, const QString &running)
{
    const QString p = published.trimmed();
    return !p.isEmpty() && p != running.trimmed();
}

void UpdateService::checkVersion(std::function<void(Expected<QString>)> done)
{
    const HttpRequest request =
        m_server.request(QStringLiteral("version_info.php"), QByteArray("info=") + edition().toLatin1());
    startHttp(m_network, request, this, [done](Expected<QByteArray> answer) {
        if (!answer)
            done(answer.outcome());
        else
            done(QString::fromUtf8(*answer).trimmed());
    });
}

void UpdateService::fetchVersionText(std::function<void(Expected<QString>)> done)
{
    const QString path = m_server.localFile(versionTextName());
    startHttp(m_network, get(m_server, versionTextName()), this, [done, path](Expected<QByteArray> answer) {
        if (!answer) {
            done(answer.outcome());
            return;
        }
        const Outcome saved = saveWhole(path, *answer);
        if (saved.isFailed())
            done(saved);
        else
            done(QString::fromUtf8(*answer));
    });
}

void UpdateService::downloadInstaller(std::function<void(Expected<QString>)> done, HttpProgress progress)
{
    cancelDownload();
    // The signature first: it is small, and without it the installer is of no use.
    m_download = startHttp(
        m_network, get(m_server, installerName() + QStringLiteral(".sig")), this,
        [this, done, progress](Expected<QByteArray> signature) {
            if (!signature) {
                done(signature.outcome());
                return;
            }
            m_download = startHttp(
                m_network, get(m_server, installerName()), this,
                [this, done, sig = *signature](Expected<QByteArray> installer) {
                    if (!installer)
                        done(installer.outcome());
                    else
                        saveInstaller(*installer, sig, done);
                },
                progress);
        });
}

void UpdateService::cancelDownload()
{
    cancelHttp(m_download);
}

void UpdateService::saveInstaller(const QByteArray &data, const QByteArray &signature,
                                  const std::function<void(Expected<QString>)> &done)
{
    if (!InstallerSignature::verify(data, signature, m_publicKey)) {
        done(Outcome::failed(QStringLiteral("Подпись файла обновления не совпадает: файл не сохранён"),
                             m_server.resource(installerName()).toDisplayString()));
        return;
    }
    const QString path = m_server.localFile(installerName());
    const Outcome saved = saveWhole(path, data);
    if (saved.isFailed()) {
        done(saved);
        return;
    }
    // Never executable: it is started only through "Установить".
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    done(path);
}

} // namespace ruvo
