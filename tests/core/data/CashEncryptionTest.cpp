/*
 * Checks encryption of the cash book database: converting a plain file to encrypted and back,
 * keeping the original through a failed rename, the fixed cipher settings of encrypted copies,
 * refusing a copy over the cash book through any alias, naming disk failures and wrong passwords,
 * decrypting on open through Databases, and exchange with the sqlcipher command line tool.
 * makeCash builds a plain database with a cash table, and count opens a file with a key and reads
 * its row count. Most tests compare bytes and folder listings before and after an operation to
 * show nothing else was touched. Faults come from injectWriteFault, wrapped here in a local
 * FaultScope.
 */
#include "core/data/CashEncryption.h"
#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "office/FileWrite.h"

#include <QFile>
#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

using namespace ruvo;

namespace {

const QString kPassword = QStringLiteral("3f2c9a4e-1b7d-4c55-9e0a-6d2f8b1c7e44");

// All inserts run in one transaction, so the rows are committed together with a single commit.
void makeCash(const QString &path, int rows)
{
    SqliteDatabase db;
    db.open(path);
    db.exec(QStringLiteral("CREATE TABLE cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, note TEXT)"));
    Transaction t(db);
    for (int i = 0; i < rows; ++i)
        db.exec(QStringLiteral("INSERT INTO cash (note) VALUES (?)"),
                {QStringLiteral("Запись %1").arg(i)});
    t.commit();
}

// An empty key opens the file as plain; the tests expect an Error when the file does not open with
// the key given.
QString count(const QString &path, const QString &key)
{
    SqliteDatabase db;
    db.open(path, LockingMode::DriverDefault, key, true);
    return db.scalar(QStringLiteral("SELECT count(*) FROM cash"));
}

TEST(CashEncryption, RoundTripKeepsEveryRow)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 300);
    CashEncryption crypt(kPassword);
    crypt.setFile(path);
    // check reports kNotEncrypted before and kAes256 after encrypt; a plain open then fails while
    // the password opens all 300 rows.
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
    crypt.encrypt();
    EXPECT_EQ(crypt.check(), CashEncryption::kAes256);
    EXPECT_THROW(count(path, QString()), Error);
    EXPECT_EQ(count(path, kPassword), QStringLiteral("300"));
    crypt.removePassword();
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
    EXPECT_EQ(count(path, QString()), QStringLiteral("300"));
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("cashbase.db")});
}

// A file that cannot be opened reads as the marker "<missing>", so a vanished file never compares
// equal to real content.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct FaultScope
{
    // The fault is set on construction and cleared on scope exit, so later reads and writes in the
    // test are not faulted.
    explicit FaultScope(WriteFault f) { injectWriteFault(f); }
    ~FaultScope() { injectWriteFault(std::nullopt); }
};

TEST(CashEncryption, FailedRenameLeavesOriginalReadable)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 20);
    CashEncryption crypt(kPassword);
    crypt.setFile(path);
    {
        FaultScope fault({WriteStep::Rename, EACCES, 0});
        // With the rename failing, encrypt throws and the file stays plain with its 20 rows and no
        // leftover temporary file.
        EXPECT_THROW(crypt.encrypt(), Error);
    }
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
    EXPECT_EQ(count(path, QString()), QStringLiteral("20"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("cashbase.db")});
}

// Opens `path` with the raw library, the key and the cipher settings given
// here, and counts the rows of "cash"; -1 when the file does not open so.
int rowsWithCipher(const QString &path, int pageSize, int kdfIterations)
{
    sqlite3 *db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        const QByteArray script
            = QStringLiteral("PRAGMA key = '%1'; PRAGMA cipher_page_size = %2; "
                             "PRAGMA kdf_iter = %3; PRAGMA cipher_use_hmac = ON;")
                  .arg(kPassword)
                  .arg(pageSize)
                  .arg(kdfIterations)
                  .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT count(*) FROM cash", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return rows;
}

// The copies are read by the phone's program: they must keep the cipher the
// documentation names (pages of 1024 bytes, 64 000 key derivation rounds),
// whatever the library would choose by itself.
TEST(CashEncryption, CopiesAndEncryptedFilesKeepTheDocumentedCipher)
{
    test::TempFolder dir;
    const QString live = dir.file(QStringLiteral("cashbase.db"));
    makeCash(live, 120);
    CashEncryption crypt(kPassword);
    crypt.setFile(live);
    const QString copy = dir.file(CashEncryption::datedCopyName(QDate(2026, 3, 5)));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("cashbase_05.03.2026.db"));
    crypt.writeEncryptedCopy(copy);
    const QString inPlace = dir.file(QStringLiteral("in-place.db"));
    ASSERT_TRUE(QFile::copy(live, inPlace));
    CashEncryption inPlaceCrypt(kPassword);
    inPlaceCrypt.setFile(inPlace);
    inPlaceCrypt.encrypt();

    // Only pages of 1024 bytes with 64000 rounds read the 120 rows; each other combination must
    // fail with -1, showing the file uses exactly these settings.
    const struct
    {
        int pageSize;
        int kdfIterations;
        int rows;
    } settings[] = {
        {1024, 64000, 120},
        {4096, 64000, -1},
        {1024, 256000, -1},
        {4096, 256000, -1},
    };
    // Both the dated copy and a file encrypted in place must meet the same settings.
    for (const QString &file : {copy, inPlace}) {
        SCOPED_TRACE(file.toStdString());
        // A plain SQLite file begins with the "SQLite format 3" header, so its absence shows the
        // file is encrypted; the size must also be a whole number of 1024-byte pages.
        EXPECT_FALSE(bytes(file).startsWith("SQLite format 3")) << "not encrypted";
        EXPECT_EQ(QFileInfo(file).size() % 1024, 0);
        for (const auto &s : settings)
            EXPECT_EQ(rowsWithCipher(file, s.pageSize, s.kdfIterations), s.rows)
                << s.pageSize << " / " << s.kdfIterations;
    }
}

// A copy is written from the cash book, never over it, and the cash book is
// only read: it stays plain (or as it arrived) byte for byte.
TEST(CashEncryption, EncryptedCopyLeavesTheCashBookAsItIs)
{
    // Runs once with a plain cash book and once with one already encrypted; in both the copy is
    // encrypted and the cash book is left as it was.
    for (const bool arrivedEncrypted : {false, true}) {
        SCOPED_TRACE(arrivedEncrypted ? "encrypted cash book" : "plain cash book");
        test::TempFolder dir;
        const QString live = dir.file(QStringLiteral("cashbase.db"));
        makeCash(live, 30);
        CashEncryption crypt(kPassword);
        crypt.setFile(live);
        if (arrivedEncrypted)
            crypt.encrypt();
        const QByteArray before = bytes(live);
        QDir().mkpath(dir.file(QStringLiteral("копии")));
        const QString copy = dir.file(QStringLiteral("копии/cashbase_05.03.2026.db"));
        crypt.writeEncryptedCopy(copy);
        EXPECT_EQ(count(copy, kPassword), QStringLiteral("30"));
        EXPECT_THROW(count(copy, QString()), Error);
        // A second copy replaces the first.
        makeCash(dir.file(QStringLiteral("other.db")), 4);
        CashEncryption other(kPassword);
        other.setFile(dir.file(QStringLiteral("other.db")));
        other.writeEncryptedCopy(copy);
        EXPECT_EQ(count(copy, kPassword), QStringLiteral("4"));
        EXPECT_EQ(bytes(live), before);
        EXPECT_EQ(crypt.check(),
                  arrivedEncrypted ? CashEncryption::kAes256 : CashEncryption::kNotEncrypted);
        // Hidden files are listed too, so a leftover journal or temporary file would show up here.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("копии"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList {QStringLiteral("cashbase_05.03.2026.db")});
    }
}

TEST(CashEncryption, CopyOverTheCashBookItselfIsRefused)
{
    test::TempFolder dir;
    // The cash book is reached by four paths: its own, one with ".." and ".", a symbolic link and
    // a hard link; a copy over any of them must be refused.
    QDir().mkpath(dir.file(QStringLiteral("Sp")));
    const QString live = dir.file(QStringLiteral("Sp/cashbase.db"));
    makeCash(live, 9);
    ASSERT_TRUE(QFile::link(live, dir.file(QStringLiteral("link.db"))));
    // ::link makes a hard link, a second name for the same file that path comparison alone cannot
    // tell apart.
    ASSERT_EQ(::link(QFile::encodeName(live).constData(),
                     QFile::encodeName(dir.file(QStringLiteral("hard.db"))).constData()),
              0);
    const QByteArray before = bytes(live);
    CashEncryption crypt(kPassword);
    crypt.setFile(live);
    for (const QString &target :
         {live, dir.file(QStringLiteral("Sp/../Sp/./cashbase.db")),
          dir.file(QStringLiteral("link.db")), dir.file(QStringLiteral("hard.db"))}) {
        SCOPED_TRACE(target.toStdString());
        try {
            crypt.writeEncryptedCopy(target);
            ADD_FAILURE() << "the cash book was written over";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("поверх самой кассовой книги")))
                << e.message().toStdString();
        }
        // After each refused attempt the cash book is byte for byte as before, and it still opens
        // plain with its 9 rows.
        EXPECT_EQ(bytes(live), before);
    }
    EXPECT_EQ(count(live, QString()), QStringLiteral("9"));
}

// A disk that fails while the engine writes the copy: the message says why in
// Russian, the previous copy and the cash book stay, no temporary file is left.
TEST(CashEncryption, CopyOnAFailingDiskNamesTheCause)
{
    test::TempFolder dir;
    const QString live = dir.file(QStringLiteral("cashbase.db"));
    makeCash(live, 200);
    CashEncryption crypt(kPassword);
    crypt.setFile(live);
    // A first good copy is written so each failing attempt has an older copy that must survive.
    const QString copy = dir.file(QStringLiteral("cashbase_01.01.2026.db"));
    crypt.writeEncryptedCopy(copy);
    const QByteArray oldCopy = bytes(copy);
    const QByteArray oldLive = bytes(live);
    // Writes fail at the first byte, after 4096 or after 2048 bytes, or the sync fails with EIO;
    // each message must name the cause and the copy's file name.
    const struct
    {
        WriteFault fault;
        const char *cause;
    } cases[] = {
        {{WriteStep::Write, ENOSPC, 0}, "на диске нет места"},
        {{WriteStep::Write, ENOSPC, 4096}, "на диске нет места"},
        {{WriteStep::Write, EACCES, 2048}, "нет прав на запись"},
        {{WriteStep::Sync, EIO, 0}, "Input/output error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cause);
        QString message;
        {
            FaultScope fault(c.fault);
            try {
                crypt.writeEncryptedCopy(copy);
            } catch (const Error &e) {
                message = e.message();
            }
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("cashbase_01.01.2026.db")))
            << message.toStdString();
        EXPECT_EQ(bytes(copy), oldCopy);
        EXPECT_EQ(bytes(live), oldLive);
        // Only the cash book and the earlier copy remain after each failure.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList {QStringLiteral("cashbase.db"),
                                QStringLiteral("cashbase_01.01.2026.db")}));
    }
}

TEST(CashEncryption, UnreadableFileIsReportedAndNeverRecreated)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 5);
    // The file is encrypted with a password other than the one Databases is given below.
    CashEncryption other(QStringLiteral("another-password"));
    other.setFile(path);
    other.encrypt();
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    WorkPaths paths(dir.path());
    Databases m(paths, kPassword);
    m.setCashbookFile(path);
    // Opening fails with an Error, the book is not left open, and the file is byte for byte as it
    // was rather than replaced by a new empty database.
    EXPECT_THROW(m.cashBook().open(), Error);
    EXPECT_FALSE(m.cashBook().isOpen());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(CashEncryption, WrongPasswordKeepsTheReasonOfEachAttempt)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 3);
    CashEncryption other(QStringLiteral("another-password"));
    other.setFile(path);
    other.encrypt();
    CashEncryption crypt(kPassword);
    crypt.setFile(path);
    try {
        crypt.check();
        ADD_FAILURE() << "a file encrypted with another password was read";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("другим паролем")));
        // Plain and with the password: both failures are there to read.
        EXPECT_EQ(e.details().split(QStringLiteral("; ")).size(), 2) << e.details().toStdString();
        EXPECT_EQ(e.details().count(QStringLiteral("cashbase.db")), 2) << e.details().toStdString();
    }
}

TEST(CashEncryption, OpeningTheCashBookDecryptsIt)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    // The file at the work paths' cash book location is encrypted before Databases opens it.
    makeCash(paths.cashDb(), 7);
    CashEncryption crypt(kPassword);
    crypt.setFile(paths.cashDb());
    crypt.encrypt();

    Databases m(paths, kPassword);
    m.cashBook().open();
    EXPECT_EQ(m.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM cash")),
              QStringLiteral("7"));
    m.cashBook().close();
    // After the book is opened and closed, the file on disk is plain.
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
}

TEST(CashEncryption, CommandLineToolReadsOursAndWeReadItsFiles)
{
    // Both directions are checked: the tool reads a file we encrypted, and we read and decrypt one
    // the tool created with its own settings.
    RUVO_REQUIRE_TOOL(test::Tool::Sqlcipher);
    test::TempFolder dir;
    const QString ours = dir.file(QStringLiteral("ours.db"));
    makeCash(ours, 42);
    CashEncryption crypt(kPassword);
    crypt.setFile(ours);
    crypt.encrypt();
    QString out, err;
    ASSERT_TRUE(test::runSqlcipher(
        ours, QStringLiteral("PRAGMA key = '%1';\nSELECT count(*) FROM cash;\n").arg(kPassword),
        &out, &err));
    // The tool's output ends with the row count 42 when it reads our file with the password.
    EXPECT_TRUE(out.endsWith(QStringLiteral("42"))) << out.toStdString() << err.toStdString();

    const QString theirs = dir.file(QStringLiteral("theirs.db"));
    ASSERT_TRUE(test::runSqlcipher(
        theirs,
        QStringLiteral("PRAGMA key = '%1';\n"
                       "CREATE TABLE cash (_id INTEGER PRIMARY KEY, note TEXT);\n"
                       "INSERT INTO cash (note) VALUES ('первая');\n"
                       "INSERT INTO cash (note) VALUES ('вторая');\n")
            .arg(kPassword),
        &out, &err));
    CashEncryption theirCrypt(kPassword);
    theirCrypt.setFile(theirs);
    // A file the tool created is recognised as kAes256, and after removePassword it opens plain
    // with both rows.
    EXPECT_EQ(theirCrypt.check(), CashEncryption::kAes256);
    theirCrypt.removePassword();
    EXPECT_EQ(count(theirs, QString()), QStringLiteral("2"));
}

} // namespace
