/*
 * Checks checkDatabaseFile against a table of arrived files, each built at the same path by its
 * own lambda: whole, encrypted, older, cut, damaged, foreign or mismatched databases. Each case
 * makes the file and snapshots its bytes. It then runs the check with the shared key and a display
 * name. The outcome is compared with the expected message fragment, or on success with the
 * encrypted flag. After every case the file must be byte-for-byte as before and still be the only
 * file in the folder.
 */
#include "core/TestSupport.h"

#include "core/data/CashEncryption.h"
#include "core/data/DatabaseFileCheck.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

// The files that should pass are encrypted with this key, and the check receives it too; the
// "another key" case encrypts with a different key, so decryption must fail.
const QString kKey = QStringLiteral("user-1");

// An empty array comes back when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A failing ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A database made by `statements`, with enough rows in `table` to fill
// several pages.
void makeDatabase(const QString &path, const QStringList &statements,
                  const QString &table = QString(), const QString &column = QString())
{
    // Every case reuses one path, so the previous case's file is removed first; otherwise the
    // statements would run against its tables.
    QFile::remove(path);
    SqliteDatabase db;
    db.open(path);
    for (const QString &s : statements)
        db.exec(s);
    // Nothing is inserted when no table is given. Sixty values of 300 two-byte UTF-8 characters
    // make the file span many pages, so the cuts below land inside the data.
    for (int i = 0; !table.isEmpty() && i < 60; ++i)
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column),
                {QString(300, QChar(u'ж'))});
}

void encrypt(const QString &path, const QString &key)
{
    CashEncryption e(key);
    e.setFile(path);
    e.encrypt();
}

TEST(DatabaseFileCheck, OnlyAWholeDatabaseOfItsKindPasses)
{
    test::TempFolder folder;
    const QString file = folder.file(QStringLiteral("arrived.db"));
    const auto cashBook = [&] {
        makeDatabase(file, DatabaseSchema::cashBook(), QStringLiteral("cash"),
                     QStringLiteral("note"));
    };
    const auto people = [&] {
        makeDatabase(file, DatabaseSchema::parties(), QStringLiteral("Customer"),
                     QStringLiteral("fio"));
    };
    // Wraps a maker so that it truncates the file afterwards. A negative drop keeps the first
    // half; otherwise drop bytes are taken off the end, so a 40000-byte file with drop 100 keeps
    // 39900. make and drop are captured by value because the returned lambda outlives this call.
    const auto cut = [&](const std::function<void()> &make, qint64 drop) {
        return [=] {
            make();
            const QByteArray whole = bytesOf(file);
            writeBytes(file, whole.left(drop < 0 ? whole.size() / 2 : whole.size() - drop));
        };
    };
    const struct
    {
        const char *name;
        DatabaseFileKind kind;
        std::function<void()> make;
        // Matched with contains, after the fixed prefix naming the file, so only a fragment is
        // needed.
        const char *said; // empty: passes
        bool encrypted = false;
    } cases[] = {
        {"a cash book", DatabaseFileKind::CashBook, cashBook, ""},
        {"an encrypted cash book", DatabaseFileKind::CashBook,
         [&] {
             cashBook();
             encrypt(file, kKey);
         },
         "", true},
        {"the phone's book", DatabaseFileKind::CashBook,
         [&] {
             // The phone's schema, with no rows and encrypted with the user key, still counts as a
             // cash book.
             makeDatabase(file, DatabaseSchema::mobileCashBook());
             encrypt(file, kKey);
         },
         "", true},
        {"a cash book of an older version", DatabaseFileKind::CashBook,
         [&] {
             // These tables lack the cheki column and the newer customer and Object columns, yet
             // they must pass, so the check cannot demand every current column.
             makeDatabase(
                 file,
                 {QStringLiteral(
                      "CREATE TABLE cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
                      "incoming TEXT, my_salary TEXT, material TEXT, transport TEXT, "
                      "salary_workers TEXT, other TEXT, note TEXT, customer TEXT, object "
                      "TEXT, month TEXT, year TEXT, date_compare TEXT)"),
                  QStringLiteral(
                      "CREATE TABLE customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio "
                      "TEXT, email TEXT, phone TEXT, object TEXT, note TEXT)"),
                  QStringLiteral(
                      "CREATE TABLE Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, object "
                      "TEXT, fio TEXT, note TEXT)")});
         },
         ""},
        {"people", DatabaseFileKind::Parties, people, ""},
        {"people of an older version", DatabaseFileKind::Parties,
         [&] {
             QStringList statements
                 = DatabaseSchema::parties().mid(0, 4); // no brigade, recent or coefficient tables
             statements[1] = QStringLiteral(
                 "CREATE TABLE Customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
                 "email TEXT, phone TEXT, Object TEXT, note TEXT)");
             makeDatabase(file, statements);
         },
         ""},
        {"half of a cash book", DatabaseFileKind::CashBook, cut(cashBook, -1), "не полностью"},
        {"a cash book cut inside a page", DatabaseFileKind::CashBook, cut(cashBook, 100),
         "не полностью"},
        {"half of an encrypted cash book", DatabaseFileKind::CashBook,
         [&] {
             cashBook();
             encrypt(file, kKey);
             // The encrypted bytes are truncated, so the check sees a shortened encrypted file.
             const QByteArray whole = bytesOf(file);
             writeBytes(file, whole.left(whole.size() / 2));
         },
         "не полностью"},
        {"people cut at a page", DatabaseFileKind::Parties, cut(people, 4096), "не полностью"},
        {"a broken page", DatabaseFileKind::CashBook,
         [&] {
             cashBook();
             QByteArray bytes = bytesOf(file);
             // Overwrites 12 bytes, starting 4096 bytes before the end, with 0xff and keeps the
             // length, so only a content check can catch it.
             bytes.replace(bytes.size() - 4096, 12, QByteArray(12, '\xff'));
             writeBytes(file, bytes);
         },
         "повреждён"},
        {"another key", DatabaseFileKind::CashBook,
         [&] {
             cashBook();
             encrypt(file, QStringLiteral("other"));
         },
         "зашифрован другим ключом"},
        {"encrypted people", DatabaseFileKind::Parties,
         [&] {
             // An encrypted file offered as people is rejected as not a database, while the same
             // encryption passes for a cash book.
             people();
             encrypt(file, kKey);
         },
         "не является базой данных"},
        {"an error page", DatabaseFileKind::CashBook,
         [&] { writeBytes(file, "<html>502 Bad Gateway</html>"); }, "не является базой данных"},
        {"an empty file", DatabaseFileKind::Parties, [&] { writeBytes(file, QByteArray()); },
         "пуст"},
        {"a header and nothing else", DatabaseFileKind::CashBook,
         [&] { writeBytes(file, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a')); },
         "повреждён"},
        {"an unrelated database", DatabaseFileKind::CashBook,
         [&] {
             // A valid SQLite file without the required table fails on the table test, not on the
             // format test.
             makeDatabase(
                 file, {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)")});
         },
         "нет таблицы cash"},
        {"people as a cash book", DatabaseFileKind::CashBook, people, "нет таблицы cash"},
        {"a cash book as people", DatabaseFileKind::Parties, cashBook, "нет таблицы Contractor"},
        {"an estimate as a cash book", DatabaseFileKind::CashBook,
         [&] { makeDatabase(file, DatabaseSchema::estimate()); }, "в таблице cash нет столбцов"},
        {"an estimate as people", DatabaseFileKind::Parties,
         [&] { makeDatabase(file, DatabaseSchema::estimate()); }, "нет таблицы Contractor"},
        {"a warehouse of the short form", DatabaseFileKind::CashBook,
         [&] {
             // The last statement is replaced so that storage takes the material lists' short
             // form; the expected message names the six missing columns in alphabetical order.
             QStringList statements = DatabaseSchema::cashBook();
             statements.last() = DatabaseSchema::materialLists().last();
             makeDatabase(file, statements);
         },
         "в таблице storage нет столбцов customer, dataoffs, date_compare, month, object, year"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const QByteArray before = bytesOf(file);
        // The last argument is the name shown in messages, which is why failures must begin with
        // the prefix naming cashbase.db rather than arrived.db.
        const Expected<bool> checked
            = checkDatabaseFile(file, c.kind, kKey, QStringLiteral("cashbase.db"));
        if (*c.said) {
            ASSERT_FALSE(checked);
            EXPECT_TRUE(checked.outcome().isFailed());
            EXPECT_TRUE(checked.outcome().message().startsWith(QStringLiteral("Файл cashbase.db ")))
                << checked.outcome().message().toStdString();
            EXPECT_TRUE(checked.outcome().message().contains(QString::fromUtf8(c.said)))
                << checked.outcome().message().toStdString();
        } else {
            // Message and details are printed so that a case meant to pass shows why it did not.
            ASSERT_TRUE(checked) << checked.outcome().message().toStdString() << " | "
                                 << checked.outcome().details().toStdString();
            EXPECT_EQ(*checked, c.encrypted);
        }
        EXPECT_EQ(bytesOf(file), before);
        // The check may leave no side files, such as decrypted copies, next to the checked one.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                  QStringList {QStringLiteral("arrived.db")});
    }
}

} // namespace
} // namespace ruvo
