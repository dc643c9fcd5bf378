/*
 * Tests for the SqliteDatabase wrapper and its free helpers. They cover bound parameters, the
 * refusal of a second statement, all-or-nothing batches, failures reported at open with a kind and
 * driver text, read-only opening, backup, owner-only modes for databases that hold secrets, and
 * the synchronous setting chosen by folder. Each test works in its own TempFolder. Blocks in
 * braces close a connection before the file is examined or reopened.
 */
#include "core/data/SqliteDatabase.h"
#include "core/TestSupport.h"
#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"

#include <QDir>
#include <QFile>
#include <memory>

using namespace ruvo;

namespace {

// The text goes in as a bound value, so its quotes and the LIKE wildcards "%" and "_" reach the
// table unchanged. The first insert into an empty INTEGER PRIMARY KEY table gets id 1.
TEST(SqliteDatabase, BoundParametersKeepTextAsTyped)
{
    test::TempFolder dir;
    SqliteDatabase db;
    db.open(dir.file(QStringLiteral("a.db")));
    db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    const QString tricky = QStringLiteral("Расценка 'с' \"кавычками\" 100% _x_");
    db.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {tricky});
    EXPECT_EQ(db.lastInsertId(), 1);
    // A null QVariant binds SQL NULL rather than an empty string, which is checked by isNull on
    // the second row.
    db.exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QVariant()});
    const QueryResult r = db.query(QStringLiteral("SELECT id, v FROM t ORDER BY id"));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.columns, QStringList({QStringLiteral("id"), QStringLiteral("v")}));
    EXPECT_EQ(r.value(0, QStringLiteral("v")), tricky);
    EXPECT_TRUE(r.rows.at(1).at(1).isNull());
    // scalar returns the single value as text, so the count comes back as "1", not as a number.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE v = ?"), {tricky}),
              QStringLiteral("1"));
}

TEST(SqliteDatabase, RefusesSecondStatementInsteadOfDroppingIt)
{
    test::TempFolder dir;
    SqliteDatabase db;
    db.open(dir.file(QStringLiteral("a.db")));
    // Trailing blanks, an empty statement ";" and a newline after the one real statement are
    // accepted.
    db.exec(QStringLiteral("CREATE TABLE t (v TEXT);  ;\n"));
    // Two real statements throw before either runs. The count of 0 below shows the first insert
    // was not kept.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t VALUES ('a'); INSERT INTO t VALUES ('b');")),
                 Error);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
}

TEST(SqliteDatabase, BatchRollsBackWhenAStatementFails)
{
    test::TempFolder dir;
    SqliteDatabase db;
    db.open(dir.file(QStringLiteral("a.db")));
    db.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES ('old')"));
    // The DELETE succeeds and the INSERT into a missing table fails. The batch throws and the
    // DELETE is undone, so 'old' is still read.
    EXPECT_THROW(runBatch(db,
                          {QStringLiteral("DELETE FROM t"),
                           QStringLiteral("INSERT INTO nosuchtable VALUES (1)")}),
                 Error);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), QStringLiteral("old"));
    // VACUUM cannot run inside a SQLite transaction, yet a batch ending with it is expected to
    // succeed and keep the new row.
    runBatch(db,
             {QStringLiteral("DELETE FROM t"), QStringLiteral("INSERT INTO t VALUES ('new')"),
              QStringLiteral("VACUUM;")});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), QStringLiteral("new"));
}

TEST(SqliteDatabase, DamagedFileIsReportedAtOpen)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("bad.db"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no SQLite header, so the file is not a database and open must fail
    // and leave the object closed.
    f.write(QByteArray(4096, 'x'));
    f.close();
    SqliteDatabase db;
    EXPECT_THROW(db.open(path), Error);
    EXPECT_FALSE(db.isOpen());
    // With the fourth argument true, opening a missing file throws, and the check below shows no
    // empty file was created.
    EXPECT_THROW(
        db.open(dir.file(QStringLiteral("missing.db")), LockingMode::Normal, QString(), true),
        Error);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.db"))));
}

TEST(SqliteDatabase, ReadOnlyOpenNeverChangesTheFileAndNamesWhyItFailed)
{
    test::TempFolder dir;
    const QString good = dir.file(QStringLiteral("good.db"));
    {
        SqliteDatabase db;
        db.open(good);
        db.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES ('a')"));
    }
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The whole file is read before and after the read-only session. Equal bytes show that neither
    // the query nor the refused insert changed it.
    const QByteArray before = bytes(good);
    {
        SqliteDatabase db;
        db.openReadOnly(good);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")), QStringLiteral("a"));
        EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO t VALUES ('b')")), Error);
    }
    EXPECT_EQ(bytes(good), before);

    const QString garbage = dir.file(QStringLiteral("garbage.db"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString held = dir.file(QStringLiteral("held.db"));
    SqliteDatabase holder;
    // The holder takes an exclusive locking mode and an open BEGIN EXCLUSIVE transaction with a
    // pending row. Any other connection then finds held.db busy until the ROLLBACK at the end.
    holder.open(held, LockingMode::Exclusive);
    holder.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    holder.exec(QStringLiteral("INSERT INTO t VALUES ('x')"));

    const struct
    {
        const char *what;
        QString path;
        SqliteFailure::Kind kind;
    } cases[] = {
        {"missing", dir.file(QStringLiteral("missing.db")), SqliteFailure::Kind::NoAccess},
        {"not a database", garbage, SqliteFailure::Kind::Damaged},
        {"held by another connection", held, SqliteFailure::Kind::Busy},
    };
    // Each failed read-only open must leave the object closed and record a kind: NoAccess for a
    // missing file, Damaged for garbage, Busy for the held file. It must also keep the driver's
    // own message text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SqliteDatabase db;
        EXPECT_THROW(db.openReadOnly(c.path), Error);
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.lastFailure().kind, c.kind);
        EXPECT_FALSE(db.lastFailure().driverText.isEmpty());
    }
    // A read-only open of a missing file must not create it.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.db"))));
    holder.exec(QStringLiteral("ROLLBACK"));
}

TEST(SqliteDatabase, BackupCopiesEveryRow)
{
    test::TempFolder dir;
    SqliteDatabase db;
    db.open(dir.file(QStringLiteral("a.db")), LockingMode::Normal);
    db.exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
    {
        // The 500 inserts run in one Transaction and are committed before the backup, so the copy
        // must hold every row.
        Transaction t(db);
        for (int i = 0; i < 500; ++i)
            db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QString::number(i)});
        t.commit();
    }
    db.backupTo(dir.file(QStringLiteral("copy.db")));
    SqliteDatabase copy;
    // The copy is opened with the must-exist flag, so a backup that wrote no file throws here
    // instead of yielding an empty database.
    copy.open(dir.file(QStringLiteral("copy.db")), LockingMode::DriverDefault, QString(), true);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("500"));
    EXPECT_EQ(copy.columnNames(QStringLiteral("t")), QStringList {QStringLiteral("v")});
}

} // namespace

// Passwords, the user's identifier, money and people's data: a database that
// holds them is made readable by its owner only, wherever it lies.
TEST(SqliteDatabaseFiles, DatabasesWithSecretsAreMadeForTheirOwnerOnly)
{
    // Each database is created by open, then its mode is checked. Owner read and write are always
    // required. Group and other bits must be clear only for the names marked secret.
    test::TempFolder dir;
    const struct
    {
        const char *name;
        bool secret;
    } cases[] = {{"IniFile.db", true},        {"Sp/cashbase.db", true}, {"Sp/peoplebase.db", true},
                 {"cashbasemobail.db", true}, {"Sp/price.db", false},   {"Sp/smeta.db", false}};
    QDir().mkpath(dir.file(QStringLiteral("Sp")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        {
            SqliteDatabase db;
            db.open(path);
            db.exec(QStringLiteral("CREATE TABLE t (x)"));
        }
        // These are the group and other read and write bits, the only ones a secret database must
        // not carry.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
            | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        const QFileDevice::Permissions mode = QFile::permissions(path);
        EXPECT_TRUE(mode & QFileDevice::ReadOwner && mode & QFileDevice::WriteOwner);
        // The others follow the user's umask.
        if (c.secret) {
            // The mode is printed in hex on failure so the stray bits can be read.
            EXPECT_EQ(mode & others, 0) << std::hex << int(mode);
        }
    }
}

// Made by an older version, or copied in, with the usual 0644: closed to the
// others when it is opened; other databases keep their mode.
TEST(SqliteDatabaseFiles, ExistingDatabasesWithSecretsLoseTheOthersAccess)
{
    test::TempFolder dir;
    // The usual 0644 mode. On Unix, Qt's User bits mirror the Owner bits.
    const QFileDevice::Permissions usual = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
        | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    for (const char *name : {"IniFile.db", "cashbase.db", "peoplebase.db", "price.db"}) {
        SCOPED_TRACE(name);
        const QString path = dir.file(QString::fromLatin1(name));
        {
            SqliteDatabase db;
            db.open(path);
            db.exec(QStringLiteral("CREATE TABLE t (x)"));
        }
        // The file is set back to 0644 as if copied in. Reopening it must strip the group and
        // other bits only where WorkPaths::holdsSecrets says so, and keep the owner's write bit.
        ASSERT_TRUE(QFile::setPermissions(path, usual));
        {
            SqliteDatabase db;
            db.open(path, LockingMode::DriverDefault, QString(), true);
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
        }
        const bool secret = WorkPaths::holdsSecrets(path);
        EXPECT_EQ(QFile::permissions(path) & others,
                  secret ? QFileDevice::Permissions() : (usual & others));
        EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    }
}

// A database in a scratch folder is thrown away with it, and is written
// without waiting for the disk; any other keeps the engine's full sync.
TEST(SqliteDatabaseFiles, OnlyScratchCopiesAreWrittenWithoutSync)
{
    test::TempFolder kept;
    auto scratch = std::make_unique<ScratchFolder>();
    ASSERT_TRUE(scratch->isValid());
    const QString inScratch = scratch->filePath(QStringLiteral("copy.db"));
    struct Case
    {
        const char *name;
        QString file;
        const char *synchronous;
    };
    const Case cases[] = {{"in a scratch folder", inScratch, "0"},
                          {"in an ordinary folder", kept.file("kept.db"), "2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDatabase db;
        db.open(c.file);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA synchronous")), QLatin1String(c.synchronous));
    }
    // A folder of the same path made later, once the scratch folder is gone,
    // is no scratch folder.
    const QString folder = scratch->path();
    // Destroying the ScratchFolder ends its scratch status. The same path made again by mkpath
    // must get FULL sync, so the check follows the live object, not the path.
    scratch.reset();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        SqliteDatabase db;
        db.open(inScratch);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA synchronous")), QLatin1String("2"));
    }
    // The folder remade at 363 belongs to nothing, so the test removes it itself.
    QDir(folder).removeRecursively();
}
