/*
 * Exercises the HTTP layer against a local test web server. Each test builds an HttpRequest, sends
 * it through startHttp on one shared QNetworkAccessManager and blocks in waitFor until the reply
 * comes. Form posts, multipart uploads and plain GETs go to endpoints under files/base_ruvo_s/.
 * The tests then compare the reply text and the files the server wrote below the site root. The
 * TLS test goes through UpdateService, first without and then with the test authority's
 * certificate, and each test starts the web server itself before it sends anything.
 */
#include "core/online/OnlineTestSupport.h"

#include "core/online/HttpFetch.h"
#include "core/online/OnlineServer.h"
#include "core/online/UpdateService.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>

using namespace ruvo;
using namespace ruvo::test;

namespace {

using Answer = Expected<QByteArray>;

class HttpExchange : public ::testing::Test
{
protected:
    // Builds an endpoint URL under the server's base; the name may itself be a path, as in
    // u2/cashbase.db.
    QUrl script(const QString &name) const
    {
        return QUrl(m_web.baseUrl() + QStringLiteral("/files/base_ruvo_s/") + name);
    }
    std::optional<Answer> send(const HttpRequest &request)
    {
        // m_context is handed to startHttp as its context object, and the lambda captures by
        // reference because waitFor does not return until the answer comes or its time runs out.
        return waitFor<Answer>([&](auto done) { startHttp(m_network, request, &m_context, done); });
    }
    std::optional<Answer> post(const QString &name, const QString &key)
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("key"), key);
        // The key travels as a URL-encoded form body, so slashes, spaces and Cyrillic in it are
        // percent-encoded.
        return send(HttpRequest {script(name), form.toString(QUrl::FullyEncoded).toUtf8()});
    }
    std::optional<Answer> upload(const QString &key, const QString &fileName,
                                 const QByteArray &content)
    {
        // No raw body here: the key goes as a multipart text field and the content as a file part
        // named file, carrying fileName as its file name.
        HttpRequest request {script(QStringLiteral("post_cashbase.php"))};
        request.multipartFields = {{QStringLiteral("key"), key.toUtf8()}};
        request.multipartFiles = {{QStringLiteral("file"), fileName, content}};
        return send(request);
    }
    QString stored(const QString &relative) const
    {
        // Maps a key path to where the web server writes it on disk, so uploads can be compared
        // byte for byte.
        return m_site.root() + QStringLiteral("/files/base_ruvo_s/") + relative;
    }

    QObject m_context;
    QNetworkAccessManager m_network;
    TestSite m_site;
    TestWebServer m_web;
};

QByteArray text(const std::optional<Answer> &answer)
{
    // Folds every result into bytes so one EXPECT_EQ shows the failure in its diff: no answer
    // within the wait, or a failed Expected, becomes a "failed: ..." text that cannot equal any
    // expected reply.
    if (!answer || !answer->hasValue())
        return "failed: "
            + (answer ? answer->outcome().message().toUtf8() : QByteArray("no answer"));
    return answer->value();
}

TEST_F(HttpExchange, AMultipartUploadArrivesByteForByteUnderItsKey)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    // Content that looks like the form's own framing must not end a part early.
    QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    picture += "\r\n--boundary\r\n\r\n" + QByteArray(200000, '\xff') + QByteArray(1, '\0')
        + "\"quoted\"";
    // The key holds a Cyrillic folder and the file name a space and Cyrillic; the file is expected
    // at key/fileName and the reply is the server's upload confirmation text.
    EXPECT_EQ(
        text(upload(QStringLiteral("u1/Picture/Иванов"), QStringLiteral("фото 1.png"), picture)),
        QStringLiteral("База загружена на сервер").toUtf8());
    QFile arrived(stored(QStringLiteral("u1/Picture/Иванов/фото 1.png")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), picture);

    // delete_file.php takes the full stored path as its key and answers ok; the file must then be
    // gone.
    EXPECT_EQ(text(post(QStringLiteral("delete_file.php"),
                        QStringLiteral("u1/Picture/Иванов/фото 1.png"))),
              "ok");
    EXPECT_FALSE(QFileInfo::exists(arrived.fileName()));
}

TEST_F(HttpExchange, TheCashDatabaseIsFoundOnlyAfterItWasUploaded)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    // Before any upload the existence check answers no for this key; after it, ok, and a plain GET
    // of u2/cashbase.db returns the uploaded bytes.
    EXPECT_EQ(text(post(QStringLiteral("exists_cashbase.php"), QStringLiteral("u2"))), "no");
    EXPECT_EQ(text(upload(QStringLiteral("u2"), QStringLiteral("cashbase.db"), "SQLite format 3")),
              QStringLiteral("База загружена на сервер").toUtf8());
    EXPECT_EQ(text(post(QStringLiteral("exists_cashbase.php"), QStringLiteral("u2"))), "ok");
    const auto back = send(HttpRequest {script(QStringLiteral("u2/cashbase.db"))});
    EXPECT_EQ(text(back), "SQLite format 3");
}

TEST_F(HttpExchange, UploadProgressIsReported)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    HttpRequest request {script(QStringLiteral("post_cashbase.php"))};
    request.multipartFields = {{QStringLiteral("key"), "u3"}};
    request.multipartFiles
        = {{QStringLiteral("file"), QStringLiteral("big.zip"), QByteArray(3 << 20, 'z')}};
    // Maxima are kept so an earlier, smaller report never hides a later one.
    qint64 lastDone = 0, lastTotal = 0;
    const auto answer = waitFor<Answer>([&](auto done) {
        startHttp(m_network, request, &m_context, done, [&](qint64 d, qint64 t) {
            lastDone = std::max(lastDone, d);
            lastTotal = std::max(lastTotal, t);
        });
    });
    EXPECT_EQ(text(answer), QStringLiteral("База загружена на сервер").toUtf8());
    // The total must exceed the file's 3 << 20 = 3145728 bytes because multipart headers and
    // boundaries add to the body; done equal to total shows the last report covered all of it.
    EXPECT_GT(lastTotal, 3 << 20);
    EXPECT_EQ(lastDone, lastTotal);
}

// The TLS port's certificate is vouched for only by the tests' own authority:
// trusted through the setting, refused without it.
TEST_F(HttpExchange, TlsIsVerifiedAndTheTestAuthorityTrustedOnlyThroughTheSetting)
{
    m_site.put(QStringLiteral("version_info.php.answer"), "7.1.0.0");
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    QTemporaryDir work;
    // The server is addressed by its TLS base URL with a scratch work folder; no trusted
    // certificate file is set for the first service.
    OnlineServer server {m_web.tlsBaseUrl(), work.path()};

    UpdateService untrusting(m_network, server);
    const auto refused
        = waitFor<Expected<QString>>([&](auto done) { untrusting.checkVersion(done); });
    ASSERT_TRUE(refused);
    ASSERT_FALSE(refused->hasValue());
    EXPECT_TRUE(refused->outcome().message().contains(QStringLiteral("Сертификат")))
        << refused->outcome().message().toStdString();

    // Drops connections the manager cached, so the second service makes its own TLS handshake
    // instead of reusing state left by the refused one.
    m_network.clearAccessCache();
    // The test authority's file is set before the next UpdateService is built; the expected
    // version is the answer file put into the site first.
    server.trustedCertificateFile = TestWebServer::caFile();
    UpdateService trusting(m_network, server);
    const auto accepted
        = waitFor<Expected<QString>>([&](auto done) { trusting.checkVersion(done); });
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(accepted->hasValue()) << accepted->outcome().message().toStdString();
    EXPECT_EQ(accepted->value(), QStringLiteral("7.1.0.0"));
}

} // namespace
