/*
 * Exercises one user's remote file table on a MariaDB test server through two layers.
 * RemoteFileService answers each operation through a callback, which waitFor turns into an
 * optional value. RemoteFileStore is driven synchronously on a RemoteConnection the test opens
 * itself. The fixture prepares a service for a fresh user identifier and drops that user's table
 * afterwards, while the free-standing tests open their own connection, may change the session's
 * sql_mode and drop their table themselves. The last tests use a closed port and a
 * DrippingMysqlServer to check how quickly failure, overrun and cancellation are answered.
 */
#include "core/online/OnlineTestSupport.h"

#include "core/online/RemoteFileService.h"
#include "core/online/RemoteFileStore.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

using test::waitFor;

// One user's table on the test server, dropped at the end.
class RemoteFiles : public ::testing::Test
{
protected:
    // prepare must succeed before any upload, list, read or remove, because it readies the user's
    // table; a failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        RUVO_START_MARIADB(m_server);
        // A unique identifier gives each test its own table, so rows from one test never show up
        // in another's listing.
        m_userId = test::TestMariaDb::uniqueUserId();
        m_service = std::make_unique<RemoteFileService>(config(), m_userId);
        // waitFor yields an empty optional when no answer came, and an Outcome otherwise.
        const auto prepared = waitFor<Outcome>([this](auto done) { m_service->prepare(done); });
        ASSERT_TRUE(prepared && prepared->succeeded()) << prepared->message().toStdString();
    }

    void TearDown() override
    {
        // When SetUp stopped before the service was made, there is no table of this test to drop.
        if (!m_service)
            return;
        // The service is released first, so the table is dropped only once the service is gone.
        m_service.reset();
        // A separate connection issues the DROP, and its result is not checked, so a failed
        // cleanup never fails the test.
        RemoteConnection c(QStringLiteral("cleanup"));
        c.setConfig(config());
        c.open();
        QSqlQuery(QSqlDatabase::database(c.connectionName()))
            .exec(QStringLiteral("DROP TABLE `%1`").arg(m_userId));
    }

    // Every fixture test works in the "ruvo_files" database of the started server.
    RemoteServerConfig config() const { return m_server.config(QStringLiteral("ruvo_files")); }

    // Builds one upload with a fixed file date and the type taken from the name's extension. The
    // data argument is the upload time; the tests later pass it with the name to read and remove
    // to pick a row. An empty answer becomes a failed Outcome, so callers can always ask
    // succeeded().
    Outcome upload(const QString &name, const QString &address, const QString &data,
                   const QByteArray &content = QByteArray("content"))
    {
        RemoteFileUpload f;
        f.data = data;
        f.name = name;
        f.type = remoteFileType(name);
        f.dateFile = QStringLiteral("01.02.2025 10:00:00");
        f.address = address;
        f.user = m_userId;
        f.content = content;
        // The content flag is cleared for types isRemotePicture accepts, as for the .png in the
        // listing test.
        f.withContent = !isRemotePicture(f.type);
        const auto o = waitFor<Outcome>([&](auto done) { m_service->upload(f, done); });
        return o ? *o : Outcome::failed(QStringLiteral("no answer"));
    }

    // Returns the listed names in the order the service gives them. A failure is recorded with
    // ADD_FAILURE and yields an empty list, so the caller's comparison fails as well instead of
    // the test stopping.
    QStringList names(RemoteFileKind kind, const QString &key = QString())
    {
        const auto rows = waitFor<Expected<QList<RemoteFileEntry>>>(
            [&](auto done) { m_service->list(kind, key, done); });
        // Two levels can fail: the optional is empty when no answer came, and the Expected is
        // false when the service reported an error.
        if (!rows || !*rows) {
            ADD_FAILURE() << "list failed: "
                          << (rows ? rows->outcome().message().toStdString() : "no answer");
            return {};
        }
        QStringList out;
        for (const RemoteFileEntry &e : **rows)
            out << e.name;
        return out;
    }

    test::TestMariaDb m_server;
    QString m_userId;
    std::unique_ptr<RemoteFileService> m_service;
};

// Nine files are uploaded with distinct upload seconds, and each case names the expected rows in
// upload order. The trimmed-key case shows surrounding blanks in the key are ignored. setup.exe is
// expected under All only, and a key matching no address yields an empty list.
TEST_F(RemoteFiles, ListsByKindAndByCustomerKey)
{
    const struct
    {
        const char *name;
        const char *address;
    } files[] = {{"Смета кухни.sim", "ул. Ленина, 5"},
                 {"Отчёт.xlsx", "Иванов"},
                 {"Старый.xls", "ул. Ленина, 5"},
                 {"Договор.docx", "Иванов"},
                 {"scan.pdf", ""},
                 {"архив.zip", "Иванов"},
                 {"peoplebase.db", ""},
                 {"фото.png", "ул. Ленина, 5"},
                 {"setup.exe", ""}};
    // Formats the counter as two digits, so the first file gets "01.03.2025 12:00:00" and the
    // ninth "01.03.2025 12:00:08".
    int second = 0;
    for (const auto &f : files)
        ASSERT_TRUE(
            upload(QString::fromUtf8(f.name), QString::fromUtf8(f.address),
                   QStringLiteral("01.03.2025 12:00:%1").arg(second++, 2, 10, QLatin1Char('0')))
                .succeeded())
            << f.name;

    const struct
    {
        RemoteFileKind kind;
        const char *key;
        QStringList expected;
    } cases[] = {
        {RemoteFileKind::All,
         "",
         {"Смета кухни.sim", "Отчёт.xlsx", "Старый.xls", "Договор.docx", "scan.pdf", "архив.zip",
          "peoplebase.db", "фото.png", "setup.exe"}},
        {RemoteFileKind::All, "Иванов", {"Отчёт.xlsx", "Договор.docx", "архив.zip"}},
        {RemoteFileKind::All, "  Иванов ", {"Отчёт.xlsx", "Договор.docx", "архив.zip"}},
        {RemoteFileKind::Estimates, "", {"Смета кухни.sim"}},
        {RemoteFileKind::Excel, "", {"Отчёт.xlsx", "Старый.xls"}},
        {RemoteFileKind::Excel, "ул. Ленина, 5", {"Старый.xls"}},
        {RemoteFileKind::Text, "", {"Договор.docx", "scan.pdf"}},
        {RemoteFileKind::Archives, "Петров", {}},
        {RemoteFileKind::Databases, "", {"peoplebase.db"}},
        {RemoteFileKind::Pictures, "ул. Ленина, 5", {"фото.png"}},
    };
    for (const auto &c : cases) {
        // Labels any failure with the kind's caption and the key, since one loop checks all ten
        // cases.
        SCOPED_TRACE(remoteFileKindCaption(c.kind).toStdString() + " / " + c.key);
        EXPECT_EQ(names(c.kind, QString::fromUtf8(c.key)), c.expected);
    }
}

// Same name, upload times 00 and 07 seconds: both rows are kept. remove by name and time takes
// only the 00 row. read by the 07 time still returns "second", and one row is left.
TEST_F(RemoteFiles, TwoUploadsOfOneFileAreTwoRowsAndADeleteTakesOnlyOne)
{
    ASSERT_TRUE(upload(QStringLiteral("Смета.sim"), QString(),
                       QStringLiteral("01.03.2025 12:00:00"), "first")
                    .succeeded());
    ASSERT_TRUE(upload(QStringLiteral("Смета.sim"), QString(),
                       QStringLiteral("01.03.2025 12:00:07"), "second")
                    .succeeded());
    EXPECT_EQ(names(RemoteFileKind::Estimates),
              QStringList({QStringLiteral("Смета.sim"), QStringLiteral("Смета.sim")}));

    const auto removed = waitFor<Outcome>([&](auto done) {
        m_service->remove(QStringLiteral("Смета.sim"), QStringLiteral("01.03.2025 12:00:00"), done);
    });
    ASSERT_TRUE(removed && removed->succeeded());
    const auto kept = waitFor<Expected<RemoteFileRecord>>([&](auto done) {
        m_service->read(QStringLiteral("Смета.sim"), QStringLiteral("01.03.2025 12:00:07"), done);
    });
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->content, QByteArray("second"));
    EXPECT_EQ(names(RemoteFileKind::All).size(), 1);
}

// With name and second equal, the name and time no longer tell the rows apart. The listed entries
// carry distinct ids, and read and remove by entry reach exactly one row.
TEST_F(RemoteFiles, TwoUploadsOfOneNameInOneSecondAreToldApart)
{
    const QString second = QStringLiteral("01.03.2025 12:00:00");
    ASSERT_TRUE(upload(QStringLiteral("Смета.sim"), QString(), second, "first").succeeded());
    ASSERT_TRUE(upload(QStringLiteral("Смета.sim"), QString(), second, "second").succeeded());
    const auto rows = waitFor<Expected<QList<RemoteFileEntry>>>(
        [&](auto done) { m_service->list(RemoteFileKind::All, QString(), done); });
    ASSERT_TRUE(rows && *rows);
    const QList<RemoteFileEntry> entries = **rows;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_NE(entries.at(0).id, entries.at(1).id);
    // Returns a marker instead of content when the read fails, so the comparison shows that the
    // read failed.
    const auto read = [&](const RemoteFileEntry &e) {
        const auto r
            = waitFor<Expected<RemoteFileRecord>>([&](auto done) { m_service->read(e, done); });
        return r && *r ? (*r)->content : QByteArray("(not read)");
    };
    EXPECT_EQ(read(entries.at(0)), QByteArray("first"));
    EXPECT_EQ(read(entries.at(1)), QByteArray("second"));

    const auto removed
        = waitFor<Outcome>([&](auto done) { m_service->remove(entries.at(0), done); });
    ASSERT_TRUE(removed && removed->succeeded());
    EXPECT_EQ(names(RemoteFileKind::All), QStringList {QStringLiteral("Смета.sim")});
    EXPECT_EQ(read(entries.at(1)), QByteArray("second"));
}

// Checks that binary content and texts full of quoting characters come back unchanged and still
// match as a key.
TEST_F(RemoteFiles, ContentAndTextsComeBackByteForByte)
{
    QByteArray content;
    // char(i * 7) wraps modulo 256; since 7 is odd, every byte value occurs, for example i = 37
    // gives 259, which wraps to 3.
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7));
    // The explicit length of 4 keeps the trailing NUL after backslash, quote and double quote,
    // which a plain C-string append would stop before.
    content.append("\\'\"\0", 4);
    const QString name = QStringLiteral("O'Brien \\ «заказ».zip");
    const QString address = QStringLiteral("ул. Мира` 1'; DROP TABLE x; --");
    ASSERT_TRUE(upload(name, address, QStringLiteral("02.03.2025 09:00:00"), content).succeeded());
    const auto record = waitFor<Expected<RemoteFileRecord>>(
        [&](auto done) { m_service->read(name, QStringLiteral("02.03.2025 09:00:00"), done); });
    ASSERT_TRUE(record && *record);
    EXPECT_EQ((*record)->content, content);
    EXPECT_EQ((*record)->entry.address, address);
    EXPECT_EQ((*record)->entry.type, QStringLiteral(".zip"));
    // The address, with its backquote and SQL text, also works as the listing key and finds the
    // row.
    EXPECT_EQ(names(RemoteFileKind::Archives, address), QStringList {name});
}

// After removeAll the listing is empty, and a new upload still succeeds, so the table is left
// usable rather than gone.
TEST_F(RemoteFiles, RemoveAllLeavesAnEmptyTable)
{
    ASSERT_TRUE(upload(QStringLiteral("a.txt"), QString(), QStringLiteral("01.03.2025 12:00:00"))
                    .succeeded());
    ASSERT_TRUE(upload(QStringLiteral("b.jpg"), QString(), QStringLiteral("01.03.2025 12:00:01"))
                    .succeeded());
    const auto dropped = waitFor<Outcome>([&](auto done) { m_service->removeAll(done); });
    ASSERT_TRUE(dropped && dropped->succeeded()) << dropped->message().toStdString();
    EXPECT_TRUE(names(RemoteFileKind::All).isEmpty());
    EXPECT_TRUE(upload(QStringLiteral("c.txt"), QString(), QStringLiteral("01.03.2025 12:00:02"))
                    .succeeded());
}

TEST_F(RemoteFiles, ATextLongerThanItsColumnIsRefused)
{
    // U+0416 takes two bytes in UTF-8, so 130 of them plus ".txt" make 260 + 4 = 264 bytes.
    const QString name = QString(130, QChar(0x0416)) + QStringLiteral(".txt"); // 264 bytes
    const Outcome o = upload(name, QString(), QStringLiteral("01.03.2025 12:00:00"));
    // The upload is refused with a message naming the file-name field, and the empty listing shows
    // no row was written.
    EXPECT_TRUE(o.isFailed());
    EXPECT_TRUE(o.message().contains(QStringLiteral("Имя файла"))) << o.message().toStdString();
    EXPECT_TRUE(names(RemoteFileKind::All).isEmpty());
}

// The maker's server may run without strict mode: there MySQL cuts a long
// blob to the column and says nothing.
TEST(RemoteFileStore, AFileTheColumnCannotHoldIsRefusedBeforeWriting)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemoteConnection connection(QStringLiteral("FDConnectionServerFile"));
    connection.setConfig(server.config(QStringLiteral("ruvo_files")));
    connection.open();
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    // An empty sql_mode turns strict mode off for this session only; the store below uses the same
    // connection by name, so its statements run in that mode.
    ASSERT_TRUE(q.exec(QStringLiteral("SET SESSION sql_mode=''")))
        << q.lastError().text().toStdString();
    const QString userId = test::TestMariaDb::uniqueUserId();
    RemoteFileStore store(connection.connectionName(), QStringLiteral("ruvo_files"), userId);
    ASSERT_TRUE(store.prepare().succeeded());

    RemoteFileUpload big;
    big.data = QStringLiteral("01.03.2025 12:00:00");
    big.name = QStringLiteral("большой.zip");
    big.type = QStringLiteral(".zip");
    big.user = userId;
    // One byte over kColumnLimit must be refused without writing anything, as the empty listing
    // below confirms.
    big.content = QByteArray(RemoteFileStore::kColumnLimit + 1, 'z');
    const Outcome o = store.upload(big);
    EXPECT_EQ(o.isFailed(), true);
    EXPECT_TRUE(o.message().contains(QStringLiteral("слишком большой")))
        << o.message().toStdString();
    const auto rows = store.list(RemoteFileKind::All, QString());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->isEmpty());

    // Exactly kColumnLimit bytes are accepted, so the limit is inclusive.
    big.content.chop(1);
    EXPECT_TRUE(store.upload(big).succeeded());
    // Cleanup is not checked; a leftover table does not fail the test.
    q.exec(QStringLiteral("DROP TABLE `%1`").arg(userId));
}

// Two files of one name uploaded within one second share name and time; the
// second is cut short by a column the server fills without a word, and its
// failed length check takes only its own row.
TEST(RemoteFileStore, AFailedUploadRemovesOnlyItsOwnRow)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemoteConnection connection(QStringLiteral("FDConnectionServerFile"));
    connection.setConfig(server.config(QStringLiteral("ruvo_files")));
    connection.open();
    const QString userId = test::TestMariaDb::uniqueUserId();
    RemoteFileStore store(connection.connectionName(), QStringLiteral("ruvo_files"), userId);
    ASSERT_TRUE(store.prepare().succeeded());
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    // prepare has already created the table; only then is the session made non-strict and the file
    // column narrowed.
    ASSERT_TRUE(q.exec(QStringLiteral("SET SESSION sql_mode=''")))
        << q.lastError().text().toStdString();
    // A MySQL blob holds at most 65535 bytes, so in non-strict mode a longer value is cut to that
    // size without an error.
    ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE `%1` MODIFY file blob NOT NULL").arg(userId)))
        << q.lastError().text().toStdString();

    // The fields are positional: upload time, name, type, file date, address, user, content, and
    // the content flag.
    RemoteFileUpload f {QStringLiteral("01.03.2025 12:00:00"),
                        QStringLiteral("Смета.sim"),
                        QStringLiteral(".sim"),
                        QStringLiteral("01.03.2025 11:00:00"),
                        QStringLiteral("Иванов"),
                        userId,
                        "the first, whole",
                        true};
    ASSERT_TRUE(store.upload(f).succeeded());
    // 70000 bytes exceed the 65535 a blob holds, so the stored row is shorter than sent.
    f.content = QByteArray(70000, 's'); // more than a blob column holds
    const Outcome second = store.upload(f);
    EXPECT_TRUE(second.isFailed());
    EXPECT_TRUE(second.message().contains(QStringLiteral("не полностью")))
        << second.message().toStdString();

    const auto rows = store.list(RemoteFileKind::All, QString());
    ASSERT_TRUE(rows) << rows.outcome().message().toStdString();
    EXPECT_EQ(rows->size(), 1);
    // The first upload's row still reads back whole, so the failed second upload removed only its
    // own row, not every row with this name and time.
    const auto first = store.read(f.name, f.data);
    ASSERT_TRUE(first) << first.outcome().message().toStdString();
    EXPECT_EQ(first->content, QByteArray("the first, whole"));
    q.exec(QStringLiteral("DROP TABLE `%1`").arg(userId));
}

// A table holding only the four early columns, with one row, is given the newer columns by
// prepare. The old row lists with an empty address. An upload with an address then succeeds, and a
// second prepare on the upgraded table succeeds too.
TEST(RemoteFileStore, AnOldTableGetsTheNewColumns)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemoteConnection connection(QStringLiteral("FDConnectionServerFile"));
    connection.setConfig(server.config(QStringLiteral("ruvo_files")));
    connection.open();
    const QString userId = test::TestMariaDb::uniqueUserId();
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TABLE `%1` (data tinytext NOT NULL, name tinytext NOT NULL, "
                              "type tinytext NOT NULL, file mediumblob NOT NULL)")
                   .arg(userId)));
    ASSERT_TRUE(q.exec(
        QStringLiteral("INSERT INTO `%1` (data,name,type,file) VALUES ('01.01.2020 10:00:00', "
                       "'old.sim', '.sim', 'x')")
            .arg(userId)));
    RemoteFileStore store(connection.connectionName(), QStringLiteral("ruvo_files"), userId);
    ASSERT_TRUE(store.prepare().succeeded());
    const auto rows = store.list(RemoteFileKind::Estimates, QString());
    ASSERT_TRUE(rows) << rows.outcome().message().toStdString();
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().address, QString());
    RemoteFileUpload f {QStringLiteral("01.03.2025 12:00:00"),
                        QStringLiteral("new.sim"),
                        QStringLiteral(".sim"),
                        QStringLiteral("01.03.2025 11:00:00"),
                        QStringLiteral("Иванов"),
                        userId,
                        "y",
                        true};
    EXPECT_TRUE(store.upload(f).succeeded());
    EXPECT_TRUE(store.prepare().succeeded());
    q.exec(QStringLiteral("DROP TABLE `%1`").arg(userId));
}

TEST(RemoteFileService, AServerThatIsDownAnswersInRussianWithinSeconds)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    // Listening on LocalHost picks a free port; closing the probe leaves that port with nothing
    // listening, so connecting to it fails at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    RemoteServerConfig down = server.config(QStringLiteral("ruvo_files"));
    down.port = probe.serverPort();
    probe.close();

    RemoteFileService service(down, test::TestMariaDb::uniqueUserId());
    QElapsedTimer clock;
    clock.start();
    const auto o = waitFor<Outcome>([&](auto done) { service.prepare(done); });
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->isFailed());
    EXPECT_TRUE(o->message().startsWith(QStringLiteral("Нет соединения с сервером")))
        << o->message().toStdString();
    // The failure, with its message naming the lost connection, must arrive in under five seconds.
    EXPECT_LT(clock.elapsed(), 5000);
}

// An identifier holding a backquote and SQL text is refused by prepare, with a message saying it
// does not suit a table name.
TEST(RemoteFileService, AHostileUserIdentifierTouchesNothing)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemoteFileService service(server.config(QStringLiteral("ruvo_files")),
                              QStringLiteral("x`; DROP TABLE y; --"));
    const auto o = waitFor<Outcome>([&](auto done) { service.prepare(done); });
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->isFailed());
    EXPECT_TRUE(o->message().contains(QStringLiteral("не годится для имени таблицы")))
        << o->message().toStdString();
}

// Against a DrippingMysqlServer, a service built with 1000 as its last argument must fail within
// four seconds with a no-answer message. A second service must be answered as cancelled once
// cancel is called. Both must report no pending jobs afterwards.
TEST(RemoteFileService, AJobOverItsBudgetOrCancelledIsAnsweredAtOnce)
{
    test::DrippingMysqlServer drip;
    RemoteServerConfig hanging;
    hanging.host = QStringLiteral("127.0.0.1");
    hanging.port = drip.listen();
    ASSERT_GT(hanging.port, 0);
    hanging.database = QStringLiteral("ruvo_files");
    // The long connect budget means the connection attempt itself never ends the job; only the
    // service's own limit or cancel can.
    hanging.connectBudgetMs = 60000; // the server holds the job as long as the test runs
    const QString userId = test::TestMariaDb::uniqueUserId();

    QElapsedTimer clock;
    clock.start();
    {
        RemoteFileService overBudget(hanging, userId, nullptr, 1000);
        const auto late = waitFor<Outcome>([&](auto done) { overBudget.prepare(done); }, 10000);
        ASSERT_TRUE(late.has_value());
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_EQ(late->status(), Outcome::Status::Failed);
        EXPECT_TRUE(late->message().contains(QStringLiteral("не ответил")))
            << late->message().toStdString();
        EXPECT_EQ(overBudget.pending(), 0);
    }
    clock.restart();
    {
        RemoteFileService cancelled(hanging, userId);
        const auto answer = waitFor<Outcome>(
            [&](auto done) {
                cancelled.prepare(done);
                // With the service as context, Qt drops the timer call if the service is destroyed
                // first; cancel runs 300 ms after prepare starts.
                QTimer::singleShot(300, &cancelled, [&] { cancelled.cancel(); });
            },
            10000);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->isCancelled()) << answer->message().toStdString();
        EXPECT_EQ(cancelled.pending(), 0);
        // Gone with a job still stuck on the server: nobody waits for it.
        cancelled.prepare([](Outcome) { ADD_FAILURE() << "answered after the service was gone"; });
    }
    // The cancelled block, including destroying a service that still has a job on the server, must
    // finish within three seconds.
    EXPECT_LT(clock.elapsed(), 3000);
}

} // namespace
} // namespace ruvo
