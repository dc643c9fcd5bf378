#include "core/data/CashEncryption.h"
#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/data/SqliteDatabase.h"
#include "core/data/Databases.h"

using namespace ruvo;

namespace {

const QString kPassword = QStringLiteral("3f2c9a4e-1b7d-4c55-9e0a-6d2f8b1c7e44");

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

TEST(CashEncryption, FailedRenameLeavesOriginalReadable)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 20);
    CashEncryption crypt(kPassword);
    crypt.setFile(path);
    crypt.replaceFile = [](const QString &, const QString &) {
        return false;
    };
    EXPECT_THROW(crypt.encrypt(), Error);
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
    EXPECT_EQ(count(path, QString()), QStringLiteral("20"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("cashbase.db")});
}

TEST(CashEncryption, UnreadableFileIsReportedAndNeverRecreated)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("cashbase.db"));
    makeCash(path, 5);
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
    makeCash(paths.cashDb(), 7);
    CashEncryption crypt(kPassword);
    crypt.setFile(paths.cashDb());
    crypt.encrypt();

    Databases m(paths, kPassword);
    m.cashBook().open();
    EXPECT_EQ(m.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM cash")),
              QStringLiteral("7"));
    m.cashBook().close();
    EXPECT_EQ(crypt.check(), CashEncryption::kNotEncrypted);
}

TEST(CashEncryption, CommandLineToolReadsOursAndWeReadItsFiles)
{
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
    EXPECT_EQ(theirCrypt.check(), CashEncryption::kAes256);
    theirCrypt.removePassword();
    EXPECT_EQ(count(theirs, QString()), QStringLiteral("2"));
}

} // namespace
