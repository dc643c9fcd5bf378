/*
 * Tests RemotePictures, which turns a picture's address and name into a key under "<user>/Picture"
 * and into a URL below files/base_ruvo_s. It uploads, fetches and removes pictures through a
 * QNetworkAccessManager and answers through callbacks bound to a context object. The fixture's
 * TestWebServer serves the TestSite root, so a test sees the effect of an upload or removal as a
 * file on disk. The tests cover key building, a round trip for each address form, a failing
 * server, TLS trust given only by a CA file, and refusal of names and addresses that leave their
 * folder.
 */
#include "core/online/OnlineTestSupport.h"

#include "core/online/RemotePictures.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

using namespace ruvo;
using namespace ruvo::test;

namespace {

class RemotePicturesTest : public ::testing::Test
{
protected:
    // Maps a key to its file on disk, for example "u7/Picture/план.png" to root +
    // "/files/base_ruvo_s/u7/Picture/план.png".
    QString stored(const QString &relative) const
    {
        return m_site.root() + QStringLiteral("/files/base_ruvo_s/") + relative;
    }
    // An empty answer becomes a failed Outcome, so every caller can test it directly.
    Outcome upload(RemotePictures &pictures, const QString &address, const QString &name,
                   const QByteArray &content)
    {
        const auto o = waitFor<Outcome>(
            [&](auto done) { pictures.upload(address, name, content, &m_context, done); });
        return o ? *o : Outcome::failed(QStringLiteral("no answer"));
    }

    QObject m_context;
    QNetworkAccessManager m_network;
    TestSite m_site;
    // Declared last, the web server is destroyed first, before the site it serves.
    TestWebServer m_web;
};

// No server is needed; only key and URL building is checked.
TEST_F(RemotePicturesTest, KeysAndAddressesFollowTheStoredAddress)
{
    QNetworkAccessManager network;
    RemotePictures pictures(network, QStringLiteral("https://example.test/"), QStringLiteral("u1"));
    // An empty address puts the picture straight in the user's Picture folder, and a slash inside
    // an address becomes a backquote.
    EXPECT_EQ(pictures.folderKey(QString()), QStringLiteral("u1/Picture"));
    EXPECT_EQ(pictures.folderKey(QStringLiteral("ул. Мира/5")),
              QStringLiteral("u1/Picture/ул. Мира`5"));
    EXPECT_EQ(pictures.fileKey(QString(), QStringLiteral("a.png")),
              QStringLiteral("u1/Picture/a.png"));
    const QUrl url = pictures.pictureUrl(QStringLiteral("Иванов"), QStringLiteral("фото #1?.png"));
    EXPECT_EQ(url.host(), QStringLiteral("example.test"));
    EXPECT_EQ(url.path(QUrl::FullyDecoded),
              QStringLiteral("/files/base_ruvo_s/u1/Picture/Иванов/фото #1?.png"));
    // '#' and '?' in the name stay inside the path, encoded, so the URL carries neither a query
    // nor a fragment.
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
}

TEST_F(RemotePicturesTest, UploadFetchAndDeleteOnTheWebServer)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    RemotePictures pictures(m_network, m_web.baseUrl(), QStringLiteral("u7"));
    // The PNG signature plus 70000 bytes gives a body large enough to test more than a trivial
    // transfer.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(70000, '\x42');
    const struct
    {
        const char *address;
        const char *relative;
    } cases[] = {{"Иванов", "u7/Picture/Иванов/план.png"},
                 {"", "u7/Picture/план.png"},
                 {"ул. Мира/5", "u7/Picture/ул. Мира`5/план.png"}};
    // For each address form, the test uploads, checks the file is at the expected path, fetches
    // the same bytes back, removes the picture and checks the file is gone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        const QString address = QString::fromUtf8(c.address);
        ASSERT_TRUE(upload(pictures, address, QStringLiteral("план.png"), png).succeeded());
        EXPECT_TRUE(QFileInfo::exists(stored(QString::fromUtf8(c.relative))));

        const auto back = waitFor<Expected<QByteArray>>([&](auto done) {
            pictures.fetch(address, QStringLiteral("план.png"), &m_context, done);
        });
        ASSERT_TRUE(back && *back) << (back ? back->outcome().message().toStdString() : "");
        EXPECT_EQ(**back, png);

        const auto removed = waitFor<Outcome>([&](auto done) {
            pictures.remove(address, QStringLiteral("план.png"), &m_context, done);
        });
        ASSERT_TRUE(removed && removed->succeeded());
        EXPECT_FALSE(QFileInfo::exists(stored(QString::fromUtf8(c.relative))));
    }
}

TEST_F(RemotePicturesTest, AFailedUploadSaysSo)
{
    // With the option post_cashbase.php=500 the upload fails, and the outcome carries a fixed
    // message rather than the server's reply.
    RUVO_START_WEB_SERVER(m_web, m_site.root(), {QStringLiteral("post_cashbase.php=500")});
    RemotePictures pictures(m_network, m_web.baseUrl(), QStringLiteral("u8"));
    const Outcome o = upload(pictures, QString(), QStringLiteral("a.png"), "png");
    EXPECT_TRUE(o.isFailed());
    EXPECT_EQ(o.message(), QStringLiteral("Ошибка отправки файла"));
}

TEST_F(RemotePicturesTest, TheTestAuthorityIsTrustedOnlyThroughTheSetting)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    // Over the TLS address, without the CA file, the upload fails and no file is written.
    RemotePictures untrusting(m_network, m_web.tlsBaseUrl(), QStringLiteral("u9"));
    EXPECT_TRUE(upload(untrusting, QString(), QStringLiteral("a.png"), "png").isFailed());
    EXPECT_FALSE(QFileInfo::exists(stored(QStringLiteral("u9/Picture/a.png"))));
    // Drops the manager's cached connections, so the trusting instance makes a fresh TLS
    // connection instead of reusing the failed one's state.
    m_network.clearAccessCache();
    RemotePictures trusting(m_network, m_web.tlsBaseUrl(), QStringLiteral("u9"),
                            TestWebServer::caFile());
    EXPECT_TRUE(upload(trusting, QString(), QStringLiteral("a.png"), "png").succeeded());
    EXPECT_TRUE(QFileInfo::exists(stored(QStringLiteral("u9/Picture/a.png"))));
}

// Names and addresses come from the server's table. One that would reach
// past its own folder (another customer's picture, the user's databases) or
// carries control characters is refused before any request goes out.
TEST_F(RemotePicturesTest, ANameOrAddressThatLeavesItsFolderIsRefusedUnsent)
{
    RUVO_START_WEB_SERVER(m_web, m_site.root());
    RemotePictures pictures(m_network, m_web.baseUrl(), QStringLiteral("u5"));
    const QByteArray other("someone else's picture");
    ASSERT_TRUE(
        upload(pictures, QStringLiteral("Иванов"), QStringLiteral("план.png"), other).succeeded());
    const QString kept = stored(QStringLiteral("u5/Picture/Иванов/план.png"));
    ASSERT_TRUE(QFileInfo::exists(kept));

    const struct
    {
        const char *why;
        QString address;
        QString name;
    } cases[] = {
        {"slash in the name", QString(), QStringLiteral("Иванов/план.png")},
        {"backslash in the name", QString(), QStringLiteral("Иванов\\план.png")},
        {"dots in the name", QStringLiteral("Иванов"), QStringLiteral("../Иванов/план.png")},
        {"a name of dots", QStringLiteral("Иванов"), QStringLiteral("..")},
        {"control character", QStringLiteral("Иванов"), QStringLiteral("план.png\nX-Key: 1")},
        {"over-long name", QStringLiteral("Иванов"),
         QString(300, QLatin1Char('a')) + QStringLiteral(".png")},
        {"empty name", QStringLiteral("Иванов"), QString()},
        {"address of dots", QStringLiteral(".."), QStringLiteral("Иванов")},
        {"control character in the address", QStringLiteral("Ива\x01нов"),
         QStringLiteral("план.png")},
        {"over-long address", QString(300, QLatin1Char('b')), QStringLiteral("план.png")},
    };
    // For each case, checkPlace, fetch, remove and upload must all fail. The fetch message names
    // the value as not allowed, and the stored picture must still exist after each attempt.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(RemotePictures::checkPlace(c.address, c.name).isFailed());
        const auto back = waitFor<Expected<QByteArray>>(
            [&](auto done) { pictures.fetch(c.address, c.name, &m_context, done); });
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->hasValue()) << back->value().toStdString();
        EXPECT_TRUE(back->outcome().message().contains(QStringLiteral("недопустим")))
            << back->outcome().message().toStdString();
        const auto removed = waitFor<Outcome>(
            [&](auto done) { pictures.remove(c.address, c.name, &m_context, done); });
        ASSERT_TRUE(removed);
        EXPECT_TRUE(removed->isFailed());
        EXPECT_TRUE(QFileInfo::exists(kept));
        EXPECT_TRUE(upload(pictures, c.address, c.name, "new").isFailed());
    }
    // Reading the file back shows that no refused upload overwrote its content.
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), other);
    // Ordinary names with dots, blanks and URL characters pass.
    for (const QString &name : {QStringLiteral("фото 1.jpeg"), QStringLiteral("100% #2?.png"),
                                QStringLiteral("a.b.c.png")})
        EXPECT_TRUE(RemotePictures::checkPlace(QStringLiteral("ул. Мира/5"), name).succeeded())
            << name.toStdString();
}

} // namespace
