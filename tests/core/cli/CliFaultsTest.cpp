/*
 * Runs the command-line tool in broken surroundings and checks that it refuses with a message,
 * keeps earlier files whole and writes nothing it should not. The cases are outputs that alias the
 * input, a full disk, totals beyond the range of doubles, a WAL-mode estimate in a read-only
 * folder, scratch folders left by killed runs, and a working folder held by the window or mounted
 * read-only. saveEstimate prepares the estimate most tests use, snapshot records a folder so a
 * test can prove it unchanged, and scriptCode reads an exit code back from a shell script. Tests
 * that mount a tmpfs or remount a folder read-only run through runInMountNamespace and are skipped
 * when mountNamespaceProblem gives a reason.
 */
#include "FileFaults.h"
#include "core/CliSupport.h"
#include "core/MountNamespace.h"
#include "core/TestSupport.h"
#include "core/app/InstanceLock.h"
#include "core/cash/CashBook.h"
#include "core/common/ScratchFolder.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportFixtures.h"
#include "office/DocumentConverter.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

using namespace ruvo;
using test::bytes;
using test::FaultScope;
using test::filesIn;
using test::put;
using namespace ruvo::test;

namespace {

// A working folder with a saved estimate of `rows` in Sm.
QString saveEstimate(const TempFolder &dir, const QList<EstimateRow> &rows = sampleRows())
{
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/смета.sim"));
    Databases module(paths);
    EstimateDocument doc;
    // The estimate gets a fixed date and the number 4. The path is returned even when saving
    // failed; that failure has already been recorded against the test.
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
    doc.rows = rows;
    doc.params.number = QStringLiteral("4");
    const Outcome saved = EstimateFile::save(module, doc, file);
    EXPECT_TRUE(saved.succeeded()) << saved.message().toStdString();
    return file;
}

// Every file below `folder` with its size and time of change: what a command
// that writes nothing leaves as it was.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    // Hidden and system files are included, but directories are not. Sorting makes the list
    // independent of the iterator's visiting order. A file that is added, removed, resized or
    // touched at a different millisecond makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        out << QStringLiteral("%1 %2 %3")
                   .arg(f.filePath())
                   .arg(f.size())
                   .arg(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The exit code a script printed as "rc=N".
int scriptCode(const ShellRun &r)
{
    // A script that stopped before printing its code gives −1, which matches no expected code.
    for (const QString &line : r.out.split(u'\n'))
        if (line.startsWith(QStringLiteral("rc=")))
            return line.mid(3).toInt();
    return -1;
}

} // namespace

TEST(CliExport, RefusesAnOutputThatIsTheInputOrTheOtherOutput)
{
    TempFolder dir;
    const QString file = saveEstimate(dir);
    const QByteArray original = bytes(file);
    // ссылка.sim is a symbolic link to the estimate, and цепочка.sim is a relative link to
    // ссылка.sim, so reaching the input takes two steps. жёсткая.sim is a hard link: another name
    // for the same file, which no comparison of paths can match.
    ASSERT_TRUE(QFile::link(file, dir.file(QStringLiteral("ссылка.sim"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("ссылка.sim"), dir.file(QStringLiteral("цепочка.sim"))));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(dir.file(QStringLiteral("жёсткая.sim"))).constData()),
              0);
    QDir().mkpath(dir.file(QStringLiteral("out")));
    // то же.pdf points at an xlsx that does not exist yet, so a pdf written through it would land
    // on the xlsx output.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("out/смета.xlsx")),
                            dir.file(QStringLiteral("out/то же.pdf"))));

    const QString xlsx = dir.file(QStringLiteral("out/смета.xlsx"));
    const struct
    {
        const char *what;
        QString out;
        QString pdf;
    } cases[] = {
        {"out is the input", file, {}},
        {"out through a chain of links", dir.file(QStringLiteral("цепочка.sim")), {}},
        {"out is another name of the input", dir.file(QStringLiteral("жёсткая.sim")), {}},
        {"out through a folder's dots", dir.file(QStringLiteral("out/../Sm/./смета.sim")), {}},
        {"pdf is the input", xlsx, dir.file(QStringLiteral("ссылка.sim"))},
        {"pdf is the out", xlsx, xlsx},
        {"pdf is a link to the out", xlsx, dir.file(QStringLiteral("out/то же.pdf"))},
    };
    // Every case must exit with code 1 and ask for another path. The estimate must keep its bytes
    // and the xlsx must never appear, which shows the refusal comes before anything is written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args {QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"), file,
                          QStringLiteral("--out"),     c.out};
        if (!c.pdf.isEmpty())
            args << QStringLiteral("--pdf") << c.pdf;
        const CliRun r = runCli(args);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Укажите"))) << r.err.toStdString();
        EXPECT_EQ(bytes(file), original);
        EXPECT_FALSE(QFileInfo::exists(xlsx));
    }
}

// A disk that fills up: the export says so and the outputs of the last
// export are still there, whole.
TEST(CliExport, FullDiskKeepsThePreviousOutputs)
{
    if (const QString why = mountNamespaceProblem(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TempFolder dir;
    const QString file = saveEstimate(dir);
    const QString disk = dir.file(QStringLiteral("disk"));
    QDir().mkpath(disk);
    // A first export on an ordinary disk produces the output the full disk must keep. The pdf only
    // needs known bytes, since it is compared and never opened.
    const QString oldXlsx = dir.file(QStringLiteral("old.xlsx"));
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"), file,
                      QStringLiteral("--out"), oldXlsx})
                  .code,
              0);
    const QString oldPdf = dir.file(QStringLiteral("old.pdf"));
    put(oldPdf, "%PDF-1.4 the previous one");

    // fill mounts a 512 KiB tmpfs over disk, copies the previous outputs onto it and fills the
    // rest with zeros. dd fails once the disk is full, hence the || true.
    const QString fill
        = QStringLiteral("mount -t tmpfs -o size=512k tmpfs \"$DISK\"\n"
                         "cp \"$OLD_XLSX\" \"$DISK/смета.xlsx\"\n"
                         "cp \"$OLD_PDF\" \"$DISK/смета.pdf\"\n"
                         "dd if=/dev/zero of=\"$DISK/filler\" bs=4096 >/dev/null 2>&1 || true\n");
    // check prints the exit code, whether each previous output still has its bytes, and every file
    // name on the disk on one line, so a leftover temporary file shows up in the output.
    const QString check
        = QStringLiteral("echo \"rc=$rc\"\n"
                         "cmp -s \"$OLD_XLSX\" \"$DISK/смета.xlsx\" && echo xlsx-kept\n"
                         "cmp -s \"$OLD_PDF\" \"$DISK/смета.pdf\" && echo pdf-kept\n"
                         "ls -A \"$DISK\" | tr '\\n' ' '\n");
    const QList<std::pair<QString, QString>> vars {{QStringLiteral("DISK"), disk},
                                                   {QStringLiteral("OLD_XLSX"), oldXlsx},
                                                   {QStringLiteral("OLD_PDF"), oldPdf},
                                                   {QStringLiteral("WORK"), dir.path()},
                                                   {QStringLiteral("SIM"), file}};

    const ShellRun x = runInMountNamespace(
        fill
            + QStringLiteral("rc=0; \"$CLI\" --workdir \"$WORK\" export \"$SIM\" --out "
                             "\"$DISK/смета.xlsx\" || rc=$?\n")
            + check,
        vars);
    EXPECT_EQ(scriptCode(x), 1) << x.out.toStdString() << x.err.toStdString();
    EXPECT_TRUE(x.err.contains(QStringLiteral("на диске нет места"))) << x.err.toStdString();
    // The full disk must be named as the cause, not reported as an unknown error.
    EXPECT_FALSE(x.err.contains(QStringLiteral("неизвестная"))) << x.err.toStdString();
    EXPECT_TRUE(x.out.contains(QStringLiteral("xlsx-kept"))) << x.out.toStdString();
    EXPECT_FALSE(x.out.contains(QStringLiteral(".tmp"))) << "left behind: " << x.out.toStdString();

    // The pdf case needs the document converter and ends the test when none is found. In that case
    // the xlsx goes to the working folder and only the pdf goes to the full disk.
    if (office::DocumentConverter::program().isEmpty())
        return;
    const ShellRun p = runInMountNamespace(
        fill
            + QStringLiteral("rc=0; \"$CLI\" --workdir \"$WORK\" export \"$SIM\" --out "
                             "\"$WORK/new.xlsx\" --pdf \"$DISK/смета.pdf\" || rc=$?\n")
            + check,
        vars);
    EXPECT_EQ(scriptCode(p), 1) << p.out.toStdString() << p.err.toStdString();
    EXPECT_TRUE(p.err.contains(QStringLiteral("на диске нет места"))) << p.err.toStdString();
    EXPECT_TRUE(p.out.contains(QStringLiteral("pdf-kept"))) << p.out.toStdString();
}

TEST(CliTotals, ATotalBeyondNumbersIsAnError)
{
    TempFolder dir;
    // hugeRows gives totals too large for the tool. totals must then print nothing on standard
    // output, and export must create no file.
    const QString file = saveEstimate(dir, hugeRows());
    const CliRun t
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("totals"), file});
    EXPECT_EQ(t.code, 1);
    EXPECT_TRUE(t.err.contains(QStringLiteral("Сметная стоимость слишком велика")))
        << t.err.toStdString();
    EXPECT_TRUE(t.out.isEmpty()) << t.out.toStdString();

    const QString out = dir.file(QStringLiteral("смета.xlsx"));
    const CliRun e = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out});
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.err.contains(QStringLiteral("Сметная стоимость слишком велика")))
        << e.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// An estimate in WAL mode with its log, in a folder nobody may write, opens
// whole and nothing appears beside it.
TEST(CliTotals, OpensAFileInWalModeInAReadOnlyFolder)
{
    if (const QString why = mountNamespaceProblem(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TempFolder dir;
    const QString saved = saveEstimate(dir);
    const QString docs = dir.file(QStringLiteral("docs"));
    QDir().mkpath(docs);
    const QString file = docs + QStringLiteral("/смета.sim");
    {
        // The rows go into the log only: a run that was killed leaves it so.
        QFile::copy(saved, dir.file(QStringLiteral("live.sim")));
        // The connection stays open while both files are copied. If it closed first, the rows
        // could be moved from the log into the main file, and the copy would no longer exercise a
        // log.
        SqliteDatabase live;
        live.open(dir.file(QStringLiteral("live.sim")));
        live.query(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Rows with a quantity of 42 become 100, so a qty of 100 in the output shows that the log
        // was read.
        live.exec(QStringLiteral("UPDATE smeta SET kolvo='100' WHERE kolvo='42'"));
        QFile::copy(dir.file(QStringLiteral("live.sim")), file);
        QFile::copy(dir.file(QStringLiteral("live.sim-wal")), file + QStringLiteral("-wal"));
    }
    // The folder is bound over itself and remounted read-only, so the tool cannot add a
    // shared-memory file or anything else beside the estimate.
    const ShellRun r = runInMountNamespace(
        QStringLiteral("mount --bind \"$DOCS\" \"$DOCS\"\n"
                       "mount -o remount,bind,ro \"$DOCS\"\n"
                       "rc=0; \"$CLI\" --workdir \"$WORK\" totals \"$DOCS/смета.sim\" || rc=$?\n"
                       "echo \"rc=$rc\"\n"
                       "ls -A \"$DOCS\" | tr '\\n' ' '\n"),
        {{QStringLiteral("DOCS"), docs}, {QStringLiteral("WORK"), dir.path()}});
    ASSERT_EQ(scriptCode(r), 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"qty\":\"100\""))) << r.out.toStdString();
    // The listing must end with exactly the two copied files.
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("rc=0\nсмета.sim смета.sim-wal")))
        << r.out.toStdString();
}

// What killed runs left in the temporary folder goes at the next start;
// what a live run holds stays.
TEST(CliScratch, FoldersOfKilledRunsAreRemovedAtTheNextStart)
{
    TempFolder tmp;
    // Each scratch folder carries the prefix the tool looks for, plus an Sp subfolder.
    const auto scratch = [&tmp](const char *name) {
        const QString path = tmp.file(ScratchFolder::prefix() + QString::fromUtf8(name));
        QDir().mkpath(path + QStringLiteral("/Sp"));
        return path;
    };
    // The lock of a process still running, this one, as a run leaves it
    // when it is killed.
    QByteArray held;
    {
        // Taking and releasing a QLockFile yields the bytes of a lock held by this test's process.
        // unlock removes the file, but the bytes are kept in held.
        QLockFile owner(tmp.file(QStringLiteral("probe.lock")));
        ASSERT_TRUE(owner.tryLock(0));
        held = bytes(tmp.file(QStringLiteral("probe.lock")));
        owner.unlock();
    }
    const QString live = scratch("live");
    put(live + QStringLiteral("/.owner.lock"), held);
    // The same lock naming a process that is gone.
    QProcess gone;
    // A process that has already finished provides an id that names no running process. That id
    // replaces the first line of the held lock.
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString killed = scratch("killed");
    put(killed + QStringLiteral("/.owner.lock"),
        QByteArray::number(deadPid) + held.mid(held.indexOf('\n')));
    const QString fresh = scratch("fresh"); // being made: no lock yet
    // A folder without the prefix is not a scratch folder, even though it sits in the same
    // temporary folder.
    const QString other = tmp.file(QStringLiteral("ruvo_core_tests-keep"));
    QDir().mkpath(other);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TMPDIR points the tool's temporary folder at tmp, where the scratch folders were made.
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(
        QStringLiteral(RUVO_CLI_PATH),
        {QStringLiteral("--workdir"), tmp.path(), QStringLiteral("words"), QStringLiteral("1")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // Only the folder whose lock names a finished process is removed. The one with a live owner,
    // the one still without a lock and the one without the prefix all stay.
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// Commands that write into the working folder wait for the window to leave
// it; commands that only read work beside it and change nothing.
TEST(CliLock, WritersTakeTheFolderAndReadersChangeNothing)
{
    TempFolder dir;
    const QString file = saveEstimate(dir);
    WorkPaths paths(dir.path());
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    {
        // A table the catalogue's connection would create on opening.
        SqliteDatabase price;
        price.open(paths.catalogueDb());
        price.exec(QStringLiteral("DROP TABLE brigade"));
    }
    QDir(paths.sh()).removeRecursively();
    QDir().mkpath(paths.sh());
    // This is the lock the window takes, and export must refuse while it is held.
    InstanceLock window(paths);
    ASSERT_TRUE(window.tryLock());
    // The snapshot covers the whole working folder, including the estimate and the export's output
    // path.
    const QStringList before = snapshot(dir.path());

    const QString out = dir.file(QStringLiteral("смета.xlsx"));
    const CliRun e = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out});
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.err.contains(QStringLiteral("уже запущена"))) << e.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    // rates, totals and words only read, and each succeeds despite the held lock.
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"kind\":\"rate\"")))
        << r.out.left(300).toStdString();
    const CliRun t
        = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("totals"), file});
    EXPECT_EQ(t.code, 0) << t.err.toStdString();
    const CliRun w = runCli(
        {QStringLiteral("--workdir"), dir.path(), QStringLiteral("words"), QStringLiteral("12,5")});
    EXPECT_EQ(w.code, 0) << w.err.toStdString();

    // No reader created or changed a file, and brigade was not created again.
    EXPECT_EQ(snapshot(dir.path()), before);
    SqliteDatabase price;
    price.openReadOnly(paths.catalogueDb());
    EXPECT_EQ(
        price.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='brigade'")),
        QStringLiteral("0"));
}

// A working folder on a read-only disk: the commands that only read it
// work without a lock file; those that would write are refused, saying why.
TEST(CliLock, ReadersWorkOnAReadOnlyFolder)
{
    if (const QString why = mountNamespaceProblem(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TempFolder dir;
    const QString work = dir.file(QStringLiteral("work"));
    const QString out = dir.file(QStringLiteral("out"));
    QDir().mkpath(out);
    QDir().mkpath(work);
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), work, QStringLiteral("init")}).code, 0);
    {
        Databases module {WorkPaths(work)};
        CashBook book(module.cashBook().db());
        CashEntry e;
        e.date = QStringLiteral("05.03.2024");
        e.amount(CashAmount::Income) = QStringLiteral("1000");
        e.customer = QStringLiteral("Иванов");
        e.object = QStringLiteral("Дача");
        book.store(e);
        module.closeAll();
    }
    {
        QFile csv(out + QStringLiteral("/m.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Материал;Ед.;;Цена\nКлей;мешок;;420\n");
    }
    // Taken before the mount, this snapshot is compared after the script to show that the readers
    // left no lock file or any other change in work.
    const QStringList before = snapshot(work);
    const ShellRun r = runInMountNamespace(
        QStringLiteral(
            "mount --bind \"$WORK\" \"$WORK\"\n"
            "mount -o remount,bind,ro \"$WORK\"\n"
            "run() { rc=0; \"$CLI\" --workdir \"$WORK\" \"$@\" >/dev/null 2>\"$OUT/err\" || rc=$?; "
            "echo \"$1=$rc\"; cat \"$OUT/err\" >&2; }\n"
            "run cash --customer Иванов --object Дача\n"
            "run cash-report --customer Иванов --object Дача --out \"$OUT/отчёт.xlsx\"\n"
            "run rates\n"
            "run import \"$OUT/m.csv\" --into materials\n"),
        {{QStringLiteral("WORK"), work}, {QStringLiteral("OUT"), out}});
    // The report goes to out, which stays writable. Only the import, which writes into the working
    // folder, is refused for lack of write rights.
    EXPECT_TRUE(r.out.contains(QStringLiteral("cash=0\n")))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("cash-report=0\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("rates=0\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("import=1\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("нет прав на запись"))) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/отчёт.xlsx")));
    EXPECT_EQ(snapshot(work), before);
}

// A lock file that cannot be made is not another program at work.
TEST(CliLock, ALockThatCannotBeMadeSaysWhy)
{
    if (const QString why = mountNamespaceProblem(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TempFolder dir;
    const QString work = dir.file(QStringLiteral("work"));
    QDir().mkpath(work);
    const struct
    {
        const char *what;
        const char *breakIt;
        const char *cause;
    } cases[] = {
        {"full disk", "dd if=/dev/zero of=\"$WORK/filler\" bs=4096 >/dev/null 2>&1 || true",
         "на диске нет места"},
        {"read-only Sp", "mount -o remount,ro \"$WORK\"", "нет прав на запись"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A 256 KiB tmpfs holds the Sh, Sp and Sm folders. One case then fills it and the other
        // remounts it read-only before init runs.
        const ShellRun r = runInMountNamespace(
            QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$WORK\"\n"
                           "mkdir \"$WORK/Sh\" \"$WORK/Sp\" \"$WORK/Sm\"\n")
                + QString::fromUtf8(c.breakIt)
                + QStringLiteral("\nrc=0; \"$CLI\" --workdir \"$WORK\" init || rc=$?\n"
                                 "echo \"rc=$rc\"\n"),
            {{QStringLiteral("WORK"), work}});
        EXPECT_EQ(scriptCode(r), 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Не удалось создать файл блокировки")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.cause))) << r.err.toStdString();
        // Failing to create the lock must not be reported as another running instance.
        EXPECT_FALSE(r.err.contains(QStringLiteral("уже запущена"))) << r.err.toStdString();
    }
}
