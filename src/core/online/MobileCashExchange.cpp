/*
 * Runs the three HTTP requests that exchange the cash database with the web server. checkStored
 * posts the user identifier and reads a one-word answer. download streams the stored database to a
 * ".part" file and installs it. upload encrypts a copy of the live cash book and posts it as a
 * multipart form. Each request is built by request from the MobileCashServer settings and started
 * through startHttp; m_reply holds only the latest started reply, which cancel stops. Failures
 * carry the exchange's own message with the transfer's reason in the details, and a cancel passes
 * through unchanged.
 */
#include "core/online/MobileCashExchange.h"

#include "core/common/FileReplace.h"
#include "core/data/CashEncryption.h"
#include "core/data/DatabaseFileCheck.h"
#include "core/data/Databases.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrlQuery>

namespace ruvo {

namespace {

const QString kRequestFailed = QStringLiteral("Ошибка запроса к серверу");
const QString kDownloadFailed = QStringLiteral("Ошибка при загрузке базы");
const QString kSendFailed = QStringLiteral("Ошибка отправки файла");
const QString kNotStored = QStringLiteral("Проблема с сервером. Касса не загружена");
const QString kStoredText = QStringLiteral("База загружена на сервер");

QString reason(const Outcome &o)
{
    // Gives "message: details", or the message alone when there are no details.
    return o.details().isEmpty() ? o.message() : o.message() + QStringLiteral(": ") + o.details();
}

// The transfer's own failure under the exchange's message; a cancel stays one.
Outcome under(const QString &message, const Outcome &o)
{
    // Returned as is, so the caller can tell a user's cancel from a failure.
    if (o.isCancelled())
        return o;
    return Outcome::failed(message, reason(o));
}

bool isLocalHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl MobileCashServer::resource(const QString &name) const
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/files/base_ruvo_s/") + name);
}

bool internetReachable(const QUrl &server)
{
    // A server on this machine is reached without a network, so reachability is not asked.
    if (isLocalHost(server.host()))
        return true;
    // Only a backend with the Reachability feature can answer; when none loads, the request itself
    // is left to succeed or fail.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    // Only a definite Disconnected stops the request; Unknown, Local, Site and Online all let it
    // go.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

MobileCashExchange::MobileCashExchange(QNetworkAccessManager &network, Databases &databases,
                                       MobileCashServer server, QObject *parent)
    : QObject(parent), m_network(network), m_databases(databases), m_server(std::move(server))
{ }

HttpRequest MobileCashExchange::request(const QString &name) const
{
    // Each request carries the server's timeout and extra trusted certificate; callers add the
    // form, limits and file parts.
    HttpRequest r;
    r.url = m_server.resource(name);
    r.timeoutMs = m_server.timeoutMs;
    r.trustedCertificateFile = m_server.trustedCertificate;
    return r;
}

void MobileCashExchange::checkStored(std::function<void(Expected<bool>)> done)
{
    HttpRequest r = request(QStringLiteral("exists_cashbase.php"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("key"), m_server.userId);
    // The POST body is "key=" with the identifier, fully percent-encoded.
    r.form = form.query(QUrl::FullyEncoded).toUtf8();
    m_reply = startHttp(m_network, r, this, [done = std::move(done)](Expected<QByteArray> answer) {
        if (!answer) {
            // A cancel stays a cancel; any other transport failure becomes a refusal under
            // kRequestFailed, with the transfer's reason in the details.
            done(answer.outcome().isCancelled()
                     ? answer.outcome()
                     : Outcome::refused(kRequestFailed, reason(answer.outcome())));
            return;
        }
        // The script answers one word; "ok" inside a page ("book") is not it.
        const QString word = QString::fromUtf8(answer.value()).trimmed();
        // Only the exact trimmed words "ok" and "no" are answers, and only "ok" means stored.
        if (word == QLatin1String("ok") || word == QLatin1String("no")) {
            done(word == QLatin1String("ok"));
            return;
        }
        // Anything else is refused, showing at most the first 100 characters of what came back.
        done(Outcome::refused(kRequestFailed,
                              QStringLiteral("Сервер ответил не так, как ожидалось: ")
                                  + word.left(100)));
    });
}

void MobileCashExchange::download(std::function<void(Outcome)> done, HttpProgress progress)
{
    // One path segment, whatever the identifier holds.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(m_server.userId));
    // For the identifier "a/b" the name becomes "a%2Fb/cashbase.db", so the slash cannot add a
    // folder.
    HttpRequest r = request(id + QLatin1Char('/') + QLatin1String(kMobileCashName));
    // Caps the body at kMobileCashLimit (256 MiB) and the whole exchange at 10 × 60 × 1000 =
    // 600000 ms.
    r.maxBytes = kMobileCashLimit;
    r.deadlineMs = 10 * 60 * 1000;
    // Written beside the exchange file as it arrives (never whole in
    // memory); removed by the transfer itself when it does not end whole.
    const QString part = m_databases.mobileCashBook().file() + QStringLiteral(".part");
    r.saveTo = part;
    m_reply = startHttp(
        m_network, r, this,
        [this, part, done = std::move(done)](Expected<QByteArray> body) {
            if (!body) {
                done(under(kDownloadFailed, body.outcome()));
                return;
            }
            // The answer went to part, not into memory; the file there is checked and moved into
            // place.
            const Outcome installed = installExchangeFileFrom(m_databases, part);
            // Removed whatever the install gave: after a successful move nothing lies there, and
            // after a refusal the unchecked file must not stay.
            QFile::remove(part);
            done(installed);
        },
        std::move(progress));
}

Outcome MobileCashExchange::installExchangeFileFrom(Databases &databases, const QString &downloaded)
{
    const QString target = databases.mobileCashBook().file();
    try {
        // The file is checked as a cash book with the mobile cash password before anything is
        // closed or moved, so a bad download leaves every file as it was.
        const Expected<bool> checked = checkDatabaseFile(
            downloaded, DatabaseFileKind::CashBook, databases.mobileCashEncryption().password(),
            QLatin1String(kMobileCashName));
        if (!checked)
            return Outcome::failed(kDownloadFailed, reason(checked.outcome()));
        // The open exchange book is closed before its file is replaced.
        databases.mobileCashBook().close();
        // The previous exchange file is copied to ".bak" first; with no previous file there is
        // nothing to keep.
        if (QFileInfo::exists(target))
            copyFileAtomically(target, target + QStringLiteral(".bak"));
        QString error;
        // On failure the text replaceKeepingMode gives goes into the error's details.
        if (!replaceKeepingMode(downloaded, target, &error))
            throw Error(ErrorCode::File,
                        QStringLiteral("Не удалось записать файл «%1»")
                            .arg(QDir::toNativeSeparators(target)),
                        error);
    } catch (const Error &e) {
        // An Error thrown by any step above comes back as a failure under kDownloadFailed.
        return Outcome::failed(kDownloadFailed, reason(Outcome::fromError(e)));
    }
    return Outcome::ok();
}

Outcome MobileCashExchange::installExchangeFile(Databases &databases, const QByteArray &data)
{
    const QString target = databases.mobileCashBook().file();
    try {
        // Checked where it will lie, so the rename cannot cross disks.
        QTemporaryFile temporary(QFileInfo(target).absolutePath()
                                 + QStringLiteral("/cashbasemobail-XXXXXX.part"));
        // A short write or a failed flush throws, so a truncated file is never checked as a
        // database.
        if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush())
            throw Error(ErrorCode::File,
                        QStringLiteral("Не удалось записать файл «%1»")
                            .arg(QDir::toNativeSeparators(temporary.fileName())),
                        temporary.errorString());
        // Closed so that the check and the move read the whole file and no handle of ours holds
        // it.
        temporary.close();
        const Outcome installed = installExchangeFileFrom(databases, temporary.fileName());
        // After a successful install the file has been moved away; auto-remove is turned off so
        // the destructor deletes nothing under that name. Otherwise the leftover temporary goes
        // with it.
        if (installed.succeeded() && !QFileInfo::exists(temporary.fileName()))
            temporary.setAutoRemove(false);
        return installed;
    } catch (const Error &e) {
        return Outcome::failed(kDownloadFailed, reason(Outcome::fromError(e)));
    }
}

void MobileCashExchange::upload(std::function<void(Expected<QString>)> done, HttpProgress progress)
{
    QByteArray content;
    try {
        // The live file is read, never rewritten: the copy is encrypted in a
        // folder of its own, which goes as soon as its bytes are taken.
        QTemporaryDir folder;
        // Without a folder nothing can be encrypted; the failure is reported under kSendFailed and
        // no request starts.
        if (!folder.isValid())
            throw Error(ErrorCode::File, QStringLiteral("Не удалось создать временную папку"),
                        folder.errorString());
        // The encryption is keyed with the user identifier and pointed at the live cash book, not
        // at the exchange file.
        CashEncryption live(m_server.userId);
        live.setFile(m_databases.cashBook().file());
        const QString copy = folder.filePath(QLatin1String(kMobileCashName));
        live.writeEncryptedCopy(copy);
        QFile f(copy);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(ErrorCode::File, QStringLiteral("Не удалось прочитать файл «%1»").arg(copy),
                        f.errorString());
        // The whole encrypted copy is held in memory for the multipart body; the folder and the
        // copy go when the try block ends.
        content = f.readAll();
    } catch (const Error &e) {
        // A failure before the request reports through done at once.
        done(Outcome::failed(kSendFailed, reason(Outcome::fromError(e))));
        return;
    }
    HttpRequest r = request(QStringLiteral("post_cashbase.php"));
    r.deadlineMs = 10 * 60 * 1000; // the upload is within the deadline too
    // The identifier goes as the "key" field and the copy as the "file" part named cashbase.db.
    r.multipartFields = {{QStringLiteral("key"), m_server.userId.toUtf8()}};
    r.multipartFiles
        = {HttpFilePart {QStringLiteral("file"), QLatin1String(kMobileCashName), content}};
    m_reply = startHttp(
        m_network, r, this,
        [done = std::move(done)](Expected<QByteArray> answer) {
            if (!answer) {
                done(under(kSendFailed, answer.outcome()));
                return;
            }
            const QString text = QString::fromUtf8(answer.value()).trimmed();
            // Success is recognised only by kStoredText anywhere in the trimmed answer; otherwise
            // at most the first 500 characters are shown as details.
            if (!text.contains(kStoredText)) {
                done(Outcome::failed(kNotStored, text.left(500)));
                return;
            }
            // done gets the success text itself, not the server's whole answer.
            done(kStoredText);
        },
        std::move(progress));
}

void MobileCashExchange::cancel()
{
    // Only the latest started request is tracked in m_reply, so only it is stopped.
    cancelHttp(m_reply);
}

} // namespace ruvo
