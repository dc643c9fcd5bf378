#include "FileFaults.h"
#include "core/CliSupport.h"
#include "core/MountNamespace.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"

#include <QFileInfo>
#include <csignal>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo;
using namespace ruvo::test;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Runs `sql` on each database in a child process that is killed before it
// commits, with the cache so small that changed pages reach the file: the
// databases are left as a writer that dies in the middle leaves them, each
// with its hot journal.
void dieInTheMiddleOf(const QList<std::pair<QString, QString>> &work)
{
    std::vector<std::pair<QByteArray, QByteArray>> raw;
    for (const auto &[file, sql] : work)
        raw.emplace_back(QFile::encodeName(file),
                         QByteArrayLiteral("PRAGMA cache_size = 1; BEGIN; ") + sql.toUtf8());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const auto &[file, sql] : raw) {
            sqlite3 *db = nullptr;
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
                || sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(3);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << WEXITSTATUS(status);
}

// Many rows of long text: more pages than the cache holds.
const char *const kManyRows
    = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ";

class CliHotJournal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(run({u("init")}).code, 0);
        SqliteDatabase lists;
        lists.open(paths.materialListsDb());
        lists.exec(u("INSERT INTO storage (namemat, edizm, kolvo, price) VALUES "
                     "('Цемент', 'мешок', '10', '450')"));
        lists.close();
        for (const QStringList &args : reads) {
            const CliRun r = run(args);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            ASSERT_FALSE(r.out.isEmpty()) << args.first().toStdString();
            consistent << r.out;
        }
        catalogue = bytes(paths.catalogueDb());
        materials = bytes(paths.materialListsDb());
    }

    CliRun run(const QStringList &args)
    {
        return runCli(QStringList {u("--workdir"), dir.path()} + args);
    }

    // An import and a stock receipt killed half way through.
    void crash()
    {
        dieInTheMiddleOf(
            {{paths.catalogueDb(),
              u("UPDATE price1 SET nameras = 'недописанная'; INSERT INTO price1 (edras, nameras) ")
                  + u(kManyRows) + u("SELECT '9-' || i, hex(randomblob(400)) FROM n;")},
             {paths.materialListsDb(),
              u("DELETE FROM list1; UPDATE storage SET kolvo = '0'; INSERT INTO list1 (namemat) ")
                  + u(kManyRows) + u("SELECT hex(randomblob(400)) FROM n;")}});
        for (const QString &db : {paths.catalogueDb(), paths.materialListsDb()}) {
            ASSERT_GT(QFileInfo(db + u("-journal")).size(), 0) << db.toStdString();
        }
        ASSERT_NE(bytes(paths.catalogueDb()), catalogue) << "the file holds no half-written pages";
        ASSERT_NE(bytes(paths.materialListsDb()), materials);
    }

    TempFolder dir;
    WorkPaths paths {dir.path()};
    const QList<QStringList> reads {{u("rates")}, {u("materials")}, {u("stock")}};
    QStringList consistent; // what each read answers before the crash
    QByteArray catalogue;
    QByteArray materials;
};

// The next read plays the journal back and answers what was committed.
TEST_F(CliHotJournal, ReadsAfterAKilledWriteAnswerTheCommittedRows)
{
    crash();
    for (int i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(reads.at(i).first().toStdString());
        const CliRun r = run(reads.at(i));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, consistent.at(i));
    }
    EXPECT_FALSE(QFileInfo::exists(paths.catalogueDb() + u("-journal")));
    EXPECT_FALSE(QFileInfo::exists(paths.materialListsDb() + u("-journal")));
    EXPECT_EQ(run({u("rates")}).out, consistent.at(0));
}

// Where the databases may not be written the reads answer from a copy that
// is played back, and the files stay as they are.
TEST_F(CliHotJournal, AReadOnlyFolderIsReadThroughAPlayedBackCopy)
{
    if (const QString why = mountNamespaceProblem(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    crash();
    const QByteArray halfWritten = bytes(paths.catalogueDb());
    const QByteArray journal = bytes(paths.catalogueDb() + u("-journal"));
    for (int i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(reads.at(i).first().toStdString());
        const ShellRun r = runInMountNamespace(u("mount --bind \"$SP\" \"$SP\"\n"
                                                 "mount -o remount,bind,ro \"$SP\"\n"
                                                 "\"$CLI\" --workdir \"$WORK\" ")
                                                   + reads.at(i).first() + u("\n"),
                                               {{u("SP"), paths.sp()}, {u("WORK"), dir.path()}});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, consistent.at(i));
    }
    EXPECT_EQ(bytes(paths.catalogueDb()), halfWritten);
    EXPECT_EQ(bytes(paths.catalogueDb() + u("-journal")), journal);
}

// A file the user picked is never changed by reading it, even one a writer
// left half done.
TEST(SqliteHotJournal, ACopyIsReadWhenTheFileMustStayAsItIs)
{
    TempFolder dir;
    const QString file = dir.file(u("схемы.schm"));
    {
        SqliteDatabase db;
        db.open(file);
        db.exec(u("CREATE TABLE t (v TEXT)"));
        db.exec(u("INSERT INTO t VALUES ('записано')"));
    }
    dieInTheMiddleOf({{file,
                       u("UPDATE t SET v = 'нет'; INSERT INTO t ") + u(kManyRows)
                           + u("SELECT hex(randomblob(400)) FROM n;")}});
    const QByteArray halfWritten = bytes(file);
    const QByteArray journal = bytes(file + u("-journal"));
    ASSERT_FALSE(journal.isEmpty());

    SqliteDatabase db;
    db.openReadOnly(file, HotJournal::ReadCopy);
    EXPECT_EQ(db.scalar(u("SELECT group_concat(v) FROM t")), u("записано"));
    EXPECT_EQ(db.path(), file);
    db.close();
    EXPECT_EQ(bytes(file), halfWritten);
    EXPECT_EQ(bytes(file + u("-journal")), journal);
}

} // namespace
