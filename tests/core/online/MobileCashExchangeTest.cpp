/*
 * Tests MobileCashExchange, which moves the user's cash database between the local module and the
 * test web server. upload sends an encrypted copy, checkStored asks whether the server holds a
 * book, and download fetches it into the exchange file that mergeMobileCash then reads. The
 * MobileCashFixture supplies the module, its cash book and helpers for writing phone-side books;
 * this fixture adds a temporary site folder, a web server on it and helpers that place files where
 * the server keeps the book. Fault strings passed to RUVO_START_WEB_SERVER make chosen endpoints
 * misbehave, and the tests check that every failure leaves local files as they were and that
 * timeouts hold.
 */
#include "core/online/MobileCashExchange.h"

#include "core/cash/MobileCashFixture.h"
#include "core/cash/MobileCashMerge.h"
#include "core/online/OnlineTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimer>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The same value serves as the user name in server paths and as the key that opens the encrypted
// copy.
const QString kUser = kMobilePassword;

class MobileCashExchangeTest : public MobileCashFixture
{
protected:
    MobileCashServer server(int timeoutMs = 5000) const
    {
        // The empty third argument means no extra trusted certificate (the HTTPS test passes the
        // test authority's file there); timeoutMs bounds each request.
        return MobileCashServer {m_web.baseUrl(), kUser, QString(), timeoutMs};
    }
    // Where the server keeps the user's cash database.
    QString stored() const
    {
        return m_site.file(QStringLiteral("files/base_ruvo_s/") + kUser
                           + QStringLiteral("/cashbase.db"));
    }
    // Writes a real phone-side book, encrypted unless told otherwise, straight into the server's
    // folder without going through upload.
    void storeOnServer(const QStringList &statements, bool encrypted = true)
    {
        QDir().mkpath(QFileInfo(stored()).absolutePath());
        writePhoneBook(statements, encrypted, stored());
    }
    // Puts arbitrary bytes where the book belongs, so the server replies with something that is
    // not a valid book.
    void storeTextOnServer(const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(stored()).absolutePath());
        QFile f(stored());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    std::optional<Expected<bool>> checkStored(MobileCashExchange &exchange)
    {
        return waitFor<Expected<bool>>([&](auto done) { exchange.checkStored(done); });
    }
    std::optional<Outcome> download(MobileCashExchange &exchange)
    {
        return waitFor<Outcome>([&](auto done) { exchange.download(done); });
    }

    QNetworkAccessManager m_network;
    TempFolder m_site;
    TestWebServer m_web;
};

const QString kEntry = QStringLiteral(
    "INSERT INTO cash (date, incoming, note, customer, object, date_compare) VALUES ");

TEST_F(MobileCashExchangeTest, UploadSendsAnEncryptedCopyAndLeavesTheLiveFilePlain)
{
    // One entry made on the computer, so the copy on the server has a known note to read back.
    run(m_module.cashBook(),
        {kEntry
         + QStringLiteral("('01.02.2024', '100', 'с компьютера', 'Иванов', 'Дом', '20240201')")});
    const QString live = m_module.cashBook().file();
    const QByteArray before = bytes(live);
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    MobileCashExchange exchange(m_network, m_module, server());

    // The callback is set before the checks below, which run while the transfer may still be under
    // way; loop.exec waits only if the answer has not already come.
    std::optional<Expected<QString>> answer;
    QEventLoop loop;
    exchange.upload([&](Expected<QString> a) {
        answer.emplace(std::move(a));
        loop.quit();
    });
    // While the copy travels the live book is plain and in use.
    EXPECT_TRUE(bytes(live).startsWith("SQLite format 3"));
    // The live book stays open, plain and queryable while the copy travels.
    EXPECT_EQ(m_module.cashBook().db().scalar(QStringLiteral("SELECT note FROM cash")),
              QStringLiteral("с компьютера"));
    if (!answer)
        loop.exec();

    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().details().toStdString();
    EXPECT_EQ(answer->value(), QStringLiteral("База загружена на сервер"));
    // The live file's bytes are untouched: only the copy is encrypted.
    EXPECT_EQ(bytes(live), before);
    const QByteArray sent = bytes(stored());
    ASSERT_FALSE(sent.isEmpty());
    // The sent file lacks the plain SQLite header yet opens with kUser as its key.
    EXPECT_FALSE(sent.startsWith("SQLite format 3"));
    SqliteDatabase copy;
    copy.open(stored(), LockingMode::DriverDefault, kUser, true);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT note FROM cash")), QStringLiteral("с компьютера"));
    // Nothing of the copy is left beside the book.
    EXPECT_EQ(
        QDir(QFileInfo(live).absolutePath()).entryList({QStringLiteral("*.db*")}, QDir::Files),
        QStringList {QStringLiteral("cashbase.db")});
}

TEST_F(MobileCashExchangeTest, TheServerSaysWhetherItHoldsABook)
{
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    MobileCashExchange exchange(m_network, m_module, server());
    // With nothing stored, the answer must be a valid false, not an error.
    auto answer = checkStored(exchange);
    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().details().toStdString();
    EXPECT_FALSE(answer->value());

    storeOnServer({});
    answer = checkStored(exchange);
    ASSERT_TRUE(answer && answer->hasValue());
    EXPECT_TRUE(answer->value());

    // A login page in place of the answer holds "ok" inside "Book": it is
    // neither yes nor no.
    RUVO_START_WEB_SERVER(m_web, m_site.path(), {QStringLiteral("exists_cashbase.php=html")});
    MobileCashExchange behindAPortal(m_network, m_module, server());
    answer = checkStored(behindAPortal);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->hasValue());
    // The reply must be reported as not what was expected, in the message or the details, rather
    // than read as yes.
    EXPECT_TRUE(answer->outcome().message().contains(QStringLiteral("не так, как ожидалось"))
                || answer->outcome().details().contains(QStringLiteral("не так, как ожидалось")))
        << answer->outcome().message().toStdString() << " / "
        << answer->outcome().details().toStdString();
}

TEST_F(MobileCashExchangeTest, ADownloadedBookIsMergedIntoBothDatabases)
{
    // Local book: one entry the phone also holds with a changed note, and one that exists only
    // here.
    run(m_module.cashBook(),
        {kEntry + QStringLiteral("('01.02.2024', '100', 'аванс', 'Иванов', 'Дом', '20240201')"),
         kEntry
             + QStringLiteral(
                 "('02.02.2024', '10', 'только здесь', 'Иванов', 'Дом', '20240202')")});
    // An exchange file from a previous round; after download it must survive as the .bak copy.
    writePhoneBook({}); // an earlier exchange file
    const QByteArray earlier = bytes(exchangeFile());
    // The phone's book adds a customer, an object and two entries; the first matches the local
    // entry in date, amount, customer and object but carries a new note.
    storeOnServer(
        {QStringLiteral("INSERT INTO customer (_id, fio) VALUES (1, 'Петров')"),
         QStringLiteral("INSERT INTO Object (_id, object, fio) VALUES (1, 'Дача', 'Петров')"),
         kEntry
             + QStringLiteral(
                 "('01.02.2024', '100', 'аванс наличными', 'Иванов', 'Дом', '20240201')"),
         kEntry
             + QStringLiteral("('05.02.2024', '50', 'с телефона', 'Петров', 'Дача', '20240205')")});
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    MobileCashExchange exchange(m_network, m_module, server());

    const auto o = download(exchange);
    ASSERT_TRUE(o && o->succeeded()) << o->details().toStdString();
    // The exchange file holds the server's bytes unchanged, and the previous file moved to .bak.
    EXPECT_EQ(bytes(exchangeFile()), bytes(stored()));
    EXPECT_EQ(bytes(exchangeFile() + QStringLiteral(".bak")), earlier);
    const Outcome merged = mergeMobileCash(m_module);
    ASSERT_TRUE(merged.succeeded()) << merged.details().toStdString();

    // After merging, in _id order, the matched entry takes the phone's note, the local-only entry
    // stays, and the phone's new entry comes last.
    EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT note FROM cash ORDER BY _id")),
              (QStringList {QStringLiteral("аванс наличными"), QStringLiteral("только здесь"),
                            QStringLiteral("с телефона")}));
    // The phone's customer reaches both the cash book and the parties database and is the only
    // customer in each.
    for (LocalConnection *c : {&m_module.cashBook(), &m_module.parties()})
        EXPECT_EQ(column(*c, QStringLiteral("SELECT fio FROM customer")),
                  QStringList {QStringLiteral("Петров")});
}

// Whatever went wrong on the way, the exchange file and the cash book are the
// bytes they were, and no backup appeared. Each case starts from those bytes,
// with a server and a connection of its own: one case's leftovers decide
// nothing in the next.
TEST_F(MobileCashExchangeTest, AWrongDownloadChangesNothing)
{
    run(m_module.cashBook(),
        {kEntry + QStringLiteral("('01.02.2024', '100', '', 'Иванов', 'Дом', '20240201')")});
    // Closed so its file can be rewritten and compared as plain bytes in every case.
    m_module.cashBook().close();
    writePhoneBook(
        {kEntry + QStringLiteral("('03.02.2024', '7', '', 'Иванов', 'Дом', '20240203')")});
    const QByteArray exchangeBefore = bytes(exchangeFile());
    const QByteArray cashBefore = bytes(m_module.cashBook().file());

    // A real phone book, whole in length, with a page in the middle
    // overwritten: only its integrity check tells.
    TempFolder elsewhere;
    const QString sound = elsewhere.file(QStringLiteral("cashbase.db"));
    QStringList entries;
    // 200 entries of more than 100 characters each make the book span several 4096-byte pages.
    for (int i = 0; i < 200; ++i)
        entries << kEntry
                + QStringLiteral("('09.09.2024', '%1', '%2', 'Петров', 'Дача', '20240909')")
                      .arg(i)
                      .arg(QString(100, QLatin1Char('n')));
    writePhoneBook(entries, true, sound);
    QByteArray damaged = bytes(sound);
    const qsizetype page = 4096;
    // At least six pages, so page four (bytes 16384 to 20479) lies inside the file and overwriting
    // it keeps the length.
    ASSERT_GE(damaged.size(), 6 * page);
    damaged.replace(4 * page, page, QByteArray(page, '\x5a'));

    struct Case
    {
        const char *fault; // empty: the server sends what it holds
        QByteArray body; // empty: a real book
    };
    // Four server faults (404, 500, truncate, wrong-length) and three bodies served as stored: an
    // HTML page, a 16-byte SQLite header plus 4080 filler bytes (4096 in all), and the damaged
    // book.
    const Case cases[] = {
        {"cashbase.db=404", {}},
        {"cashbase.db=500", {}},
        {"cashbase.db=truncate", {}},
        {"cashbase.db=wrong-length", {}},
        {"", "<html><body>Сервер перегружен</body></html>"},
        {"", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a')},
        {"", damaged},
    };
    for (const Case &c : cases) {
        // The trace names the fault or the body's first 20 bytes, so a failure points at its case.
        SCOPED_TRACE(std::string(c.fault) + c.body.left(20).toStdString());
        // Both files are restored and any backup removed before each case, so a previous case's
        // result cannot pass the checks.
        for (const auto &[path, content] : {std::pair {exchangeFile(), exchangeBefore},
                                            std::pair {m_module.cashBook().file(), cashBefore}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QFile::remove(exchangeFile() + QStringLiteral(".bak"));
        if (c.body.isEmpty())
            storeOnServer(
                {kEntry + QStringLiteral("('09.09.2024', '1', '', 'Петров', 'Дача', '20240909')")});
        else
            storeTextOnServer(c.body);
        QStringList faults;
        // An empty fault string adds no fault, so the server sends the stored bytes as they are.
        if (*c.fault)
            faults << QString::fromLatin1(c.fault);
        // A fresh server and network manager per case keep connections and faults from carrying
        // over.
        TestWebServer web;
        RUVO_START_WEB_SERVER(web, m_site.path(), faults);
        QNetworkAccessManager network;
        MobileCashExchange exchange(network, m_module,
                                    MobileCashServer {web.baseUrl(), kUser, QString(), 5000});

        const auto o = download(exchange);

        ASSERT_TRUE(o);
        EXPECT_TRUE(o->isFailed());
        // Every case ends with the same failure message, whatever the cause.
        EXPECT_EQ(o->message(), QStringLiteral("Ошибка при загрузке базы"));
        EXPECT_EQ(bytes(exchangeFile()), exchangeBefore);
        EXPECT_EQ(bytes(m_module.cashBook().file()), cashBefore);
        EXPECT_FALSE(QFileInfo::exists(exchangeFile() + QStringLiteral(".bak")));
        // No *.part file is left beside the exchange file.
        EXPECT_EQ(QDir(QFileInfo(exchangeFile()).absolutePath())
                      .entryList({QStringLiteral("*.part")}, QDir::Files),
                  QStringList());
    }
}

// The stored book goes to disk as it arrives, never whole into memory: a
// trickled answer is on disk while it comes, and a cancel or a body past the
// limit leaves nothing of it.
TEST_F(MobileCashExchangeTest, TheDownloadIsStreamedToDiskAndLeavesNothingWhenStopped)
{
    storeOnServer(
        {kEntry + QStringLiteral("('09.09.2024', '1', '', 'Петров', 'Дача', '20240909')")});
    const QString folder = QFileInfo(exchangeFile()).absolutePath();
    // Folder listing before the downloads; after each case it must match, so neither a part file
    // nor a backup remains.
    const QStringList before = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const char *fault : {"drip", "huge"}) {
        SCOPED_TRACE(fault);
        RUVO_START_WEB_SERVER(m_web, m_site.path(),
                              {QStringLiteral("cashbase.db=") + QLatin1String(fault)});
        MobileCashExchange exchange(m_network, m_module, server());
        qint64 onDisk = 0;
        // Every 100 ms the watch records the largest *.part size and cancels once any byte is on
        // disk, which shows the body was written while it arrived.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (const QFileInfo &f :
                 QDir(folder).entryInfoList({QStringLiteral("*.part")}, QDir::Files))
                onDisk = qMax(onDisk, f.size());
            if (onDisk > 0)
                exchange.cancel();
        });
        watch.start(100);
        const auto o = download(exchange);
        ASSERT_TRUE(o);
        // drip must end cancelled with bytes seen on disk; huge must fail on the size limit, its
        // details saying the body exceeded what is allowed.
        if (QByteArray(fault) == "drip") {
            EXPECT_TRUE(o->isCancelled()) << o->message().toStdString();
            EXPECT_GT(onDisk, 0) << "nothing reached the disk while the body came";
        } else {
            EXPECT_EQ(o->message(), QStringLiteral("Ошибка при загрузке базы"));
            EXPECT_TRUE(o->details().contains(QStringLiteral("больше допустимых")))
                << o->details().toStdString();
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), before);
    }
}

TEST_F(MobileCashExchangeTest, AServerThatIsDownOrSilentFailsWithinSeconds)
{
    // Every endpoint is served slowly while the exchange allows only 1000 ms, so the failure must
    // come from the client's own timeout, well under 5 seconds.
    RUVO_START_WEB_SERVER(m_web, m_site.path(), {QStringLiteral("*=slow")}, 60000);
    {
        MobileCashExchange exchange(m_network, m_module, server(1000));
        QElapsedTimer clock;
        clock.start();
        const auto answer = checkStored(exchange);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->hasValue());
        EXPECT_EQ(answer->outcome().message(), QStringLiteral("Ошибка запроса к серверу"));
        EXPECT_LT(clock.elapsed(), 5000);
    }
    // Down: a port nobody listens on.
    QTcpServer probe;
    // Listening and then closing yields a local port with no listener, so connections to it are
    // refused at once.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    MobileCashExchange exchange(
        m_network, m_module,
        MobileCashServer {QStringLiteral("http://127.0.0.1:%1").arg(port), kUser, {}, 5000});
    QElapsedTimer clock;
    clock.start();
    const auto answer = checkStored(exchange);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome().message(), QStringLiteral("Ошибка запроса к серверу"));
    // One clock spans both calls: the check and the upload together must fail within 5 seconds,
    // each with its own message.
    const auto sent = waitFor<Expected<QString>>([&](auto done) { exchange.upload(done); });
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->outcome().message(), QStringLiteral("Ошибка отправки файла"));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(MobileCashExchangeTest, AnUploadTheServerRefusesIsReported)
{
    RUVO_START_WEB_SERVER(m_web, m_site.path(), {QStringLiteral("post_cashbase.php=500")});
    MobileCashExchange exchange(m_network, m_module, server());
    const auto sent = waitFor<Expected<QString>>([&](auto done) { exchange.upload(done); });
    ASSERT_TRUE(sent);
    ASSERT_FALSE(sent->hasValue());
    EXPECT_EQ(sent->outcome().message(), QStringLiteral("Ошибка отправки файла"));
    // A refused upload leaves nothing at the stored path.
    EXPECT_FALSE(QFileInfo::exists(stored()));
}

TEST_F(MobileCashExchangeTest, TheExchangeWorksOverHttpsWithTheTrustedCertificate)
{
    storeOnServer({});
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    // HTTPS with the test authority as the trusted certificate; the check must succeed and find
    // the book stored first.
    MobileCashExchange exchange(m_network, m_module,
                                MobileCashServer {m_web.tlsBaseUrl(), kUser, m_web.caFile(), 5000});
    const auto answer = checkStored(exchange);
    ASSERT_TRUE(answer && answer->hasValue()) << answer->outcome().details().toStdString();
    EXPECT_TRUE(answer->value());
}

} // namespace
