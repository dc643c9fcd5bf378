#include "core/TestSupport.h"

#include "core/data/CashEncryption.h"
#include "core/data/SqliteDatabase.h"
#include "core/online/RemoteFileDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sqliteFile(const QString &path, const QString &table)
{
    {
        SqliteDatabase db;
        db.open(path);
        db.exec(QStringLiteral("CREATE TABLE %1 (fio TEXT)").arg(table));
    }
    return bytesOf(path);
}

TEST(RemoteFileDownload, AServerNameStaysInTheDocumentsFolder)
{
    test::TempFolder docs;
    const QString base = QDir(docs.path()).absolutePath();
    const struct
    {
        const char *address;
        const char *name;
        QString expected;
    } cases[] = {
        {"", "Смета.sim", base + QStringLiteral("/Смета.sim")},
        {"Иванов", "Смета.sim", base + QStringLiteral("/Иванов/Смета.sim")},
        {"", "../../outside.sim", base + QStringLiteral("/outside.sim")},
        {"", "..\\..\\outside.sim", base + QStringLiteral("/outside.sim")},
        {"", "/etc/passwd", base + QStringLiteral("/passwd")},
        {"..", "a.txt", base + QStringLiteral("/a.txt")},
        {"../..", "a.txt", base + QStringLiteral("/..`/a.txt")},
        {"ул. Мира/5", "a.txt", base + QStringLiteral("/ул. Мира`5/a.txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " | " + c.name);
        const Expected<QString> path
            = RemoteFileDownload::proposedPath(docs.path(), QString::fromUtf8(c.address), QString::fromUtf8(c.name));
        ASSERT_TRUE(path) << path.outcome().message().toStdString();
        EXPECT_TRUE(RemoteFileDownload::isInside(docs.path(), *path)) << path->toStdString();
        EXPECT_EQ(*path, c.expected);
    }
    for (const char *unusable : {"..", ".", "../", ""})
        EXPECT_FALSE(RemoteFileDownload::proposedPath(docs.path(), QString(), QString::fromUtf8(unusable)));
    // Nothing is made before the user confirms.
    EXPECT_TRUE(QDir(docs.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(RemoteFileDownload, ADatabaseReplacesTheOldOneOnlyWhenItIsADatabase)
{
    test::TempFolder sp;
    const QString target = sp.file(QStringLiteral("peoplebase.db"));
    const QByteArray old = sqliteFile(target, QStringLiteral("customer"));
    const QByteArray arrived = sqliteFile(sp.file(QStringLiteral("arrived.db")), QStringLiteral("Object"));
    const struct
    {
        const char *name;
        QByteArray content;
    } refused[] = {{"truncated", arrived.left(10)},
                   {"error page", "<html><body>404 Not Found</body></html>"},
                   {"empty", QByteArray()},
                   {"random", QByteArray(4096, '\x5a')}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Outcome o = RemoteFileDownload::replaceDatabase(target, c.content);
        EXPECT_TRUE(o.isFailed());
        EXPECT_EQ(o.message(), QStringLiteral("Ошибка"));
        EXPECT_EQ(bytesOf(target), old);
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".bak")));
        EXPECT_EQ(QDir(sp.path()).entryList(QDir::Files).size(), 2); // no temporary left
    }

    ASSERT_TRUE(RemoteFileDownload::replaceDatabase(target, arrived).succeeded());
    EXPECT_EQ(bytesOf(target), arrived);
    EXPECT_EQ(bytesOf(target + QStringLiteral(".bak")), old);

    // A later bad download keeps the .bak of the good one.
    EXPECT_TRUE(RemoteFileDownload::replaceDatabase(target, "junk").isFailed());
    EXPECT_EQ(bytesOf(target + QStringLiteral(".bak")), old);
    EXPECT_EQ(bytesOf(target), arrived);
}

TEST(RemoteFileDownload, AnEncryptedCashDatabaseCountsWithItsPassword)
{
    test::TempFolder sp;
    const QString phone = sp.file(QStringLiteral("phone.db"));
    sqliteFile(phone, QStringLiteral("cash"));
    CashEncryption encryption(QStringLiteral("user-1"));
    encryption.setFile(phone);
    encryption.encrypt();
    const QByteArray encrypted = bytesOf(phone);
    ASSERT_FALSE(encrypted.startsWith("SQLite format 3"));

    const QString target = sp.file(QStringLiteral("cashbase.db"));
    const QByteArray old = sqliteFile(target, QStringLiteral("cash"));
    EXPECT_TRUE(RemoteFileDownload::replaceDatabase(target, encrypted, QStringLiteral("another")).isFailed());
    EXPECT_EQ(bytesOf(target), old);
    EXPECT_TRUE(RemoteFileDownload::replaceDatabase(target, encrypted, QStringLiteral("user-1")).succeeded());
    EXPECT_EQ(bytesOf(target), encrypted);
}

TEST(RemoteFileDownload, AnOldPeopleDatabaseGetsTheNewColumns)
{
    test::TempFolder sp;
    SqliteDatabase db;
    db.open(sp.file(QStringLiteral("peoplebase.db")));
    db.exec(QStringLiteral("CREATE TABLE customer (_id INTEGER PRIMARY KEY, fio TEXT, email TEXT)"));
    db.exec(QStringLiteral("CREATE TABLE Object (_id INTEGER PRIMARY KEY, name TEXT)"));
    RemoteFileDownload::upgradePeopleDatabase(db);
    for (const char *column : {"address", "fax", "okpo", "function", "numroom"})
        EXPECT_TRUE(db.columnNames(QStringLiteral("customer")).contains(QString::fromLatin1(column))) << column;
    for (const char *column : {"namebuild", "addressbuild"})
        EXPECT_TRUE(db.columnNames(QStringLiteral("Object")).contains(QString::fromLatin1(column))) << column;
    // A second pass finds nothing to add.
    EXPECT_NO_THROW(RemoteFileDownload::upgradePeopleDatabase(db));
}

TEST(RemoteFileDownload, ConfirmedFilesGetTheirFolders)
{
    test::TempFolder docs;
    const QString path = docs.file(QStringLiteral("Иванов/Picture/фото.png"));
    ASSERT_TRUE(RemoteFileDownload::writeFile(path, "png").succeeded());
    EXPECT_EQ(bytesOf(path), QByteArray("png"));
    EXPECT_EQ(RemoteFileDownload::pictureFolder(docs.path(), QStringLiteral("Иванов")),
              QDir(docs.path()).absolutePath() + QStringLiteral("/Иванов/Picture"));
    EXPECT_EQ(RemoteFileDownload::pictureFolder(docs.path(), QString()), QDir(docs.path()).absolutePath());
}

} // namespace
} // namespace ruvo
