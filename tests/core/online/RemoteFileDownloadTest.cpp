/*
 * Tests the steps that place a downloaded file: proposing a path inside the documents folder from
 * a server address and name, replacing a local SQLite database only with a whole one of the
 * expected kind while keeping a dated backup, accepting an encrypted cash book only with its key,
 * adding columns to an older people database, and writing confirmed files into their folders.
 * Helpers build real SQLite files through SqliteDatabase and read them back as bytes, so each
 * check compares exact file content before and after a call.
 */
#include "core/TestSupport.h"

#include "core/data/CashEncryption.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"
#include "core/online/RemoteFileDownload.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// real content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The inner block ends the database object's life before its file is read back as bytes.
QByteArray sqliteFile(const QString &path, const QString &table)
{
    {
        SqliteDatabase db;
        db.open(path);
        // A table that shares a name with the program's but lacks its schema, for the
        // unrelated-database case.
        db.exec(QStringLiteral("CREATE TABLE %1 (fio TEXT)").arg(table));
    }
    return bytesOf(path);
}

// ASSERT in a void helper returns only from the helper, so a failed open does not stop the calling
// test.
void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A database of the program's kind made by `statements`, with a customer and
// enough rows to fill several pages.
QByteArray databaseFile(const QString &path, const QStringList &statements, const QString &customer)
{
    {
        SqliteDatabase db;
        db.open(path);
        for (const QString &s : statements)
            db.exec(s);
        // 30 rows, each with a 300-character note, span several pages so the cuts and the
        // overwritten page fall inside data.
        for (int i = 0; i < 30; ++i)
            db.exec(QStringLiteral("INSERT INTO customer (fio, note) VALUES (?, ?)"),
                    {customer, QString(300, QLatin1Char('n'))});
    }
    return bytesOf(path);
}

TEST(RemoteFileDownload, AServerNameStaysInTheDocumentsFolder)
{
    test::TempFolder docs;
    const QString base = QDir(docs.path()).absolutePath();
    // As the expected values show, only the last part of a name after any slash or backslash is
    // kept, an address's slashes become backticks and its trailing dots are dropped, so .. leaves
    // no folder and ../.. becomes ..` ; a long stem is cut and dots before the extension are
    // removed.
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
        // A long name is shortened in its stem: the kind of file stays.
        {"",
         "Смета на ремонт квартиры по адресу ул. Ленина 10, кв. 5, второй вариант с заменой окон, "
         "дверей и радиаторов отопления, уточнённая.sim",
         base
             + QStringLiteral("/Смета на ремонт квартиры по адресу ул. Ленина 10, кв. 5, второй "
                              "вариант с заменой окон, "
                              "дверей и радиаторов отоплени.sim")},
        {"",
         "Отчёт за год по объекту на улице Садовой, дом сорок два, корпус три, подъезд два, "
         "квартира сто семнадцать............xlsx",
         base
             + QStringLiteral("/Отчёт за год по объекту на улице Садовой, дом сорок два, корпус "
                              "три, подъезд два, "
                              "квартира сто семнадцать.xlsx")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " | " + c.name);
        const Expected<QString> path = RemoteFileDownload::proposedPath(
            docs.path(), QString::fromUtf8(c.address), QString::fromUtf8(c.name));
        ASSERT_TRUE(path) << path.outcome().message().toStdString();
        // Each result must be inside the documents folder as well as equal to the expected path.
        EXPECT_TRUE(RemoteFileDownload::isInside(docs.path(), *path)) << path->toStdString();
        EXPECT_EQ(*path, c.expected);
        // The 120-character limit is checked on every result, not only the long ones.
        EXPECT_LE(QFileInfo(*path).fileName().size(), 120);
    }
    // Names that leave nothing usable give a failed Expected instead of a path.
    for (const char *unusable : {"..", ".", "../", ""})
        EXPECT_FALSE(
            RemoteFileDownload::proposedPath(docs.path(), QString(), QString::fromUtf8(unusable)));
    // Nothing is made before the user confirms.
    EXPECT_TRUE(QDir(docs.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Backups are the target's name plus a dated part and .bak, listed in name order.
QStringList backups(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({name + QStringLiteral(".*.bak")}, QDir::Files, QDir::Name);
}

TEST(RemoteFileDownload, ADatabaseReplacesTheOldOneOnlyWhenItIsAWholeOneOfItsKind)
{
    test::TempFolder sp;
    const QString target = sp.file(QStringLiteral("peoplebase.db"));
    const QByteArray old
        = databaseFile(target, DatabaseSchema::parties(), QStringLiteral("Иванов"));
    test::TempFolder elsewhere;
    const QByteArray arrived = databaseFile(elsewhere.file(QStringLiteral("a.db")),
                                            DatabaseSchema::parties(), QStringLiteral("Петров"));
    const QByteArray later = databaseFile(elsewhere.file(QStringLiteral("b.db")),
                                          DatabaseSchema::parties(), QStringLiteral("Сидоров"));
    const QByteArray cashBook = databaseFile(elsewhere.file(QStringLiteral("c.db")),
                                             DatabaseSchema::cashBook(), QStringLiteral("Петров"));
    // The page size stands in the header, big-endian, at offset 16.
    const int pageSize = (uchar(arrived.at(16)) << 8) | uchar(arrived.at(17));
    // At least four pages, so the cut and overwrite cases below land past the header page.
    ASSERT_GE(arrived.size() / pageSize, 4) << "the fixture fills too few pages";
    QByteArray damaged = arrived;
    // The third page is overwritten with one repeated byte, so the length stays right but the
    // content does not.
    damaged.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\x5a'));
    const struct
    {
        const char *name;
        QByteArray content;
    } refused[]
        = {{"cut in the middle of a page", arrived.left(2 * pageSize + pageSize / 2)},
           {"cut at a page's end", arrived.left(2 * pageSize)},
           {"a page overwritten", damaged},
           {"only the start of the header", arrived.left(10)},
           {"error page", "<html><body>404 Not Found</body></html>"},
           {"empty", QByteArray()},
           {"random", QByteArray(4096, '\x5a')},
           {"a cash book", cashBook},
           {"an unrelated database",
            sqliteFile(elsewhere.file(QStringLiteral("d.db")), QStringLiteral("customer"))}};
    // Each refusal must name the target file, leave its bytes as they were and leave no backup or
    // other file beside it.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Outcome o
            = RemoteFileDownload::replaceDatabase(target, c.content, DatabaseFileKind::Parties);
        EXPECT_TRUE(o.isFailed());
        EXPECT_TRUE(o.message().startsWith(QStringLiteral("Файл peoplebase.db ")))
            << o.message().toStdString();
        EXPECT_EQ(bytesOf(target), old);
        EXPECT_EQ(QDir(sp.path()).entryList(QDir::Files),
                  QStringList {QStringLiteral("peoplebase.db")});
    }

    // A whole parties database replaces the old one, and exactly one backup holds the old bytes.
    ASSERT_TRUE(RemoteFileDownload::replaceDatabase(target, arrived, DatabaseFileKind::Parties)
                    .succeeded());
    EXPECT_EQ(bytesOf(target), arrived);
    QStringList kept = backups(sp.path(), QStringLiteral("peoplebase.db"));
    ASSERT_EQ(kept.size(), 1);
    const QString first = sp.file(kept.first());
    EXPECT_EQ(bytesOf(first), old);

    // Each replacement keeps the file it replaced; no backup is written over.
    ASSERT_TRUE(
        RemoteFileDownload::replaceDatabase(target, later, DatabaseFileKind::Parties).succeeded());
    EXPECT_EQ(bytesOf(target), later);
    kept = backups(sp.path(), QStringLiteral("peoplebase.db"));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(bytesOf(first), old);
    // Removing the first backup's name leaves the second, which must hold the first replacement.
    kept.removeOne(QFileInfo(first).fileName());
    EXPECT_EQ(bytesOf(sp.file(kept.first())), arrived);

    // A later bad download leaves the book and its backups alone.
    EXPECT_TRUE(
        RemoteFileDownload::replaceDatabase(target, "junk", DatabaseFileKind::Parties).isFailed());
    EXPECT_EQ(bytesOf(target), later);
    EXPECT_EQ(backups(sp.path(), QStringLiteral("peoplebase.db")).size(), 2);
}

TEST(RemoteFileDownload, ABackupNeverTakesTheNameOfAnother)
{
    test::TempFolder sp;
    const QString path = sp.file(QStringLiteral("cashbase.db"));
    // With a fixed time the names are predictable: once a file exists under a name, the next call
    // appends -2, then -3, before .bak.
    const QDateTime time(QDate(2026, 12, 13), QTime(15, 45, 12));
    const QString first = RemoteFileDownload::datedBackupPath(path, time);
    EXPECT_EQ(first, path + QStringLiteral(".2026-12-13_154512.bak"));
    writeBytes(first, "one");
    const QString second = RemoteFileDownload::datedBackupPath(path, time);
    EXPECT_EQ(second, path + QStringLiteral(".2026-12-13_154512-2.bak"));
    writeBytes(second, "two");
    EXPECT_EQ(RemoteFileDownload::datedBackupPath(path, time),
              path + QStringLiteral(".2026-12-13_154512-3.bak"));
}

TEST(RemoteFileDownload, AnEncryptedCashDatabaseCountsWithItsPassword)
{
    test::TempFolder sp;
    const QString phone = sp.file(QStringLiteral("phone.db"));
    databaseFile(phone, DatabaseSchema::cashBook(), QStringLiteral("Петров"));
    CashEncryption encryption(QStringLiteral("user-1"));
    encryption.setFile(phone);
    encryption.encrypt();
    const QByteArray encrypted = bytesOf(phone);
    // The encrypted file no longer starts with the SQLite header, so it can only be recognised
    // with its key.
    ASSERT_FALSE(encrypted.startsWith("SQLite format 3"));

    const QString target = sp.file(QStringLiteral("cashbase.db"));
    const QByteArray old
        = databaseFile(target, DatabaseSchema::cashBook(), QStringLiteral("Иванов"));
    // A wrong key fails with a message about another key and keeps the old file; the right key
    // stores the encrypted bytes as they arrived.
    const Outcome wrongKey = RemoteFileDownload::replaceDatabase(
        target, encrypted, DatabaseFileKind::CashBook, QStringLiteral("another"));
    EXPECT_TRUE(wrongKey.isFailed());
    EXPECT_TRUE(wrongKey.message().contains(QStringLiteral("другим ключом")))
        << wrongKey.message().toStdString();
    EXPECT_EQ(bytesOf(target), old);
    EXPECT_TRUE(RemoteFileDownload::replaceDatabase(target, encrypted, DatabaseFileKind::CashBook,
                                                    QStringLiteral("user-1"))
                    .succeeded());
    EXPECT_EQ(bytesOf(target), encrypted);
}

TEST(RemoteFileDownload, AnOldPeopleDatabaseGetsTheNewColumns)
{
    test::TempFolder sp;
    SqliteDatabase db;
    db.open(sp.file(QStringLiteral("peoplebase.db")));
    // Tables with only some of their columns, so the upgrade must add the missing ones to both.
    db.exec(
        QStringLiteral("CREATE TABLE customer (_id INTEGER PRIMARY KEY, fio TEXT, email TEXT)"));
    db.exec(QStringLiteral("CREATE TABLE Object (_id INTEGER PRIMARY KEY, name TEXT)"));
    RemoteFileDownload::upgradePeopleDatabase(db);
    for (const char *column : {"address", "fax", "okpo", "function", "numroom"})
        EXPECT_TRUE(
            db.columnNames(QStringLiteral("customer")).contains(QString::fromLatin1(column)))
            << column;
    for (const char *column : {"namebuild", "addressbuild"})
        EXPECT_TRUE(db.columnNames(QStringLiteral("Object")).contains(QString::fromLatin1(column)))
            << column;
    // A second pass finds nothing to add.
    EXPECT_NO_THROW(RemoteFileDownload::upgradePeopleDatabase(db));
}

TEST(RemoteFileDownload, ConfirmedFilesGetTheirFolders)
{
    test::TempFolder docs;
    const QString path = docs.file(QStringLiteral("Иванов/Picture/фото.png"));
    // writeFile makes the missing nested folders under the documents folder.
    ASSERT_TRUE(RemoteFileDownload::writeFile(path, "png").succeeded());
    EXPECT_EQ(bytesOf(path), QByteArray("png"));
    // With an address the picture folder is Picture inside the address folder; without one it is
    // the documents folder itself.
    EXPECT_EQ(RemoteFileDownload::pictureFolder(docs.path(), QStringLiteral("Иванов")),
              QDir(docs.path()).absolutePath() + QStringLiteral("/Иванов/Picture"));
    EXPECT_EQ(RemoteFileDownload::pictureFolder(docs.path(), QString()),
              QDir(docs.path()).absolutePath());
}

} // namespace
} // namespace ruvo
