#include "core/online/UpdateService.h"

#include "core/online/InstallerSignature.h"

#include <QFile>
#include <QFileDevice>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>

namespace ruvo {

namespace {

HttpRequest get(const OnlineServer &server, const QString &name, qint64 maxBytes = 1024 * 1024,
                int deadlineMs = 0)
{
    HttpRequest r = server.request(name);
    r.maxBytes = maxBytes;
    if (deadlineMs > 0)
        r.deadlineMs = deadlineMs;
    return r;
}

// The program's package is well under this; an answer past it is not one.
constexpr qint64 kInstallerCeiling = 512LL * 1024 * 1024;

// A version as the maker publishes it ("7.1.0.0"); a page a captive portal
// or a misconfigured server sends with status 200 is not one.
bool looksLikeVersion(const QString &text)
{
    static const QRegularExpression version(
        QStringLiteral("^\\d{1,4}(\\.\\d{1,6}){0,3}([-~+][0-9A-Za-z.]{1,20})?$"));
    return text.isEmpty() || version.match(text).hasMatch();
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
    HttpRequest request = m_server.request(QStringLiteral("version_info.php"),
                                           QByteArray("info=") + edition().toLatin1());
    request.maxBytes = 64 * 1024;
    startHttp(m_network, request, this, [this, done](Expected<QByteArray> answer) {
        if (!answer) {
            done(answer.outcome());
            return;
        }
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
        m_network, get(m_server, installerName() + QStringLiteral(".sig"), 64 * 1024), this,
        [this, done, progress](Expected<QByteArray> signature) {
            if (!signature) {
                done(signature.outcome());
                return;
            }
            m_download = startHttp(
                m_network, get(m_server, installerName(), kInstallerCeiling, 30 * 60 * 1000), this,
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
