/*
 * Builds the URLs and requests for a user's pictures on a web server below a fixed folder, and
 * sends uploads, deletions and downloads through startHttp. Every request first passes checkPlace
 * on the picture's name and stored address. A refused place is reported to done from the event
 * loop, and no request is made. The folder and file keys combine the user id, a Picture level and
 * the address text returned by remoteKeyText. The same keys go into the upload form, the delete
 * form and the download path.
 */
#include "core/online/RemotePictures.h"

#include "core/online/RemoteFileKinds.h"

#include <QTimer>

namespace ruvo {

namespace {

const QString kFolder = QStringLiteral("/files/base_ruvo_s/");

// A file name on the server's disk: 255 bytes.
constexpr qsizetype kNameBytes = 255;

// Rejects C0 controls, DEL, Unicode format characters, and the line and paragraph separators.
bool hasControl(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// Done later, from the event loop, as an answer would be.
template<typename Answer>
void answerLater(QObject *context, std::function<void(Answer)> done, Answer answer)
{
    // A zero timeout posts the call to context's event loop, so done gets the refusal after the
    // request function has returned nullptr, just as with a real answer.
    QTimer::singleShot(0, context,
                       [done = std::move(done), answer = std::move(answer)] { done(answer); });
}

} // namespace

Outcome RemotePictures::checkPlace(const QString &address, const QString &name)
{
    // Emptiness and "." are judged on the trimmed name, but every other test uses the name as
    // given: " .. " fails on its dots, and " a" passes with its space kept.
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || name.contains(QLatin1String(".."))
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || hasControl(name)
        || name.toUtf8().size() > kNameBytes)
        return Outcome::refused(
            QStringLiteral("Сервер дал недопустимое имя изображения «%1»: запрос не отправлен")
                .arg(name.left(60)));
    // The address becomes one folder level (S replaces its slashes).
    const QString a = remoteKeyText(address);
    // The dot tests apply to the converted text, while the control and length tests apply to the
    // raw address. An empty address passes and adds no folder level.
    if (a.trimmed() == QLatin1String(".") || a.contains(QLatin1String("..")) || hasControl(address)
        || address.toUtf8().size() > kNameBytes)
        return Outcome::refused(
            QStringLiteral("Сервер дал недопустимый адрес изображения «%1»: запрос не отправлен")
                .arg(address.left(60)));
    return Outcome::ok();
}

RemotePictures::RemotePictures(QNetworkAccessManager &network, const QString &baseUrl,
                               const QString &userId, const QString &trustedCertificateFile,
                               int timeoutMs)
    : m_network(network), m_baseUrl(baseUrl), m_userId(userId),
      m_trustedCertificate(trustedCertificateFile), m_timeoutMs(timeoutMs)
{
    // Trailing slashes are removed because kFolder begins with one, which keeps joined paths free
    // of a double slash.
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

QString RemotePictures::folderKey(const QString &address) const
{
    const QString a = remoteKeyText(address);
    // For example, user 42 with address text A gives 42/Picture/A, and an empty text gives
    // 42/Picture.
    return m_userId + QStringLiteral("/Picture") + (a.isEmpty() ? QString() : QLatin1Char('/') + a);
}

QString RemotePictures::fileKey(const QString &address, const QString &name) const
{
    return folderKey(address) + QLatin1Char('/') + name;
}

QUrl RemotePictures::pictureUrl(const QString &address, const QString &name) const
{
    QUrl url(m_baseUrl);
    // Each level is one path segment: a name holding "?" or "#" stays a name.
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += kFolder + fileKey(address, name);
    // DecodedMode takes the path as plain text and lets QUrl percent-encode it, so a "%" in a name
    // is also taken literally.
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

HttpRequest RemotePictures::request(const QString &script) const
{
    HttpRequest r;
    // The script name is joined to the string here, whereas pictureUrl encodes its parts through
    // setPath.
    r.url = QUrl(m_baseUrl + kFolder + script);
    r.timeoutMs = m_timeoutMs;
    r.trustedCertificateFile = m_trustedCertificate;
    return r;
}

QNetworkReply *RemotePictures::upload(const QString &address, const QString &name,
                                      const QByteArray &content, QObject *context,
                                      std::function<void(Outcome)> done, HttpProgress progress)
{
    if (const Outcome place = checkPlace(address, name); place.isFailed()) {
        answerLater<Outcome>(context, std::move(done), place);
        return nullptr;
    }
    HttpRequest r = request(QStringLiteral("post_cashbase.php"));
    // The key sent is the folder key; the file part carries the file name.
    r.multipartFields.append({QStringLiteral("key"), folderKey(address).toUtf8()});
    r.multipartFiles.append(HttpFilePart {QStringLiteral("file"), name, content});
    r.deadlineMs = 10 * 60 * 1000; // the upload is within the deadline too
    return startHttp(
        m_network, r, context,
        [done = std::move(done)](Expected<QByteArray> answer) {
            // Cancellation is tested before failure, so a cancelled request reports cancelled
            // rather than a send error.
            if (answer.outcome().isCancelled())
                return done(Outcome::cancelled());
            if (!answer)
                return done(Outcome::failed(QStringLiteral("Ошибка отправки файла"),
                                            answer.outcome().message()));
            // A successful HTTP answer still fails unless its text holds the confirmation phrase.
            // The first 300 bytes of any other answer are passed on as the second part.
            if (!QString::fromUtf8(*answer).contains(QStringLiteral("База загружена на сервер")))
                return done(
                    Outcome::failed(QStringLiteral("Проблема с сервером. Изображение не загружено"),
                                    QString::fromUtf8(answer->left(300))));
            done(Outcome::ok());
        },
        std::move(progress));
}

QNetworkReply *RemotePictures::remove(const QString &address, const QString &name, QObject *context,
                                      std::function<void(Outcome)> done)
{
    if (const Outcome place = checkPlace(address, name); place.isFailed()) {
        answerLater<Outcome>(context, std::move(done), place);
        return nullptr;
    }
    HttpRequest r = request(QStringLiteral("delete_file.php"));
    // The key is percent-encoded as a whole, so the slashes between levels, and any "&" or "=" in
    // a name, stay inside the one form value.
    r.form = QByteArray("key=") + QUrl::toPercentEncoding(fileKey(address, name));
    return startHttp(m_network, r, context, [done = std::move(done)](Expected<QByteArray> answer) {
        // Any successful HTTP answer counts as deleted; its body is not read.
        done(answer ? Outcome::ok() : answer.outcome());
    });
}

QNetworkReply *RemotePictures::fetch(const QString &address, const QString &name, QObject *context,
                                     HttpDone done, HttpProgress progress)
{
    if (const Outcome place = checkPlace(address, name); place.isFailed()) {
        // The refusal is wrapped as Expected<QByteArray> because HttpDone takes that type.
        answerLater<Expected<QByteArray>>(context, std::move(done), place);
        return nullptr;
    }
    HttpRequest r;
    r.url = pictureUrl(address, name);
    r.timeoutMs = m_timeoutMs;
    r.trustedCertificateFile = m_trustedCertificate;
    // A photograph of an object, however large the camera makes it.
    r.maxBytes = 64 * 1024 * 1024;
    r.deadlineMs = 10 * 60 * 1000;
    return startHttp(m_network, r, context, std::move(done), std::move(progress));
}

} // namespace ruvo
