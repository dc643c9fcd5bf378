#include "OfficeTestTools.h"
#include "RequiredTools.h"

#include "office/DocumentConverter.h"
#include "office/OfficeProcess.h"
#include "office/ScratchFolder.h"
#include "office/WarmConverter.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruvo::office;
using Status = ConversionResult::Status;

namespace {

// A stand-in for the office. Started without --convert-to it waits, as the
// kept instance does; asked to convert, it writes "%PDF-" and the input into
// one file per input, taking a moment, or hangs while a file "hang" (or, for
// one call, "hang-once") lies beside it. Each conversion is logged.
const char *const kFakeOffice = R"(#!/bin/bash
dir=$(dirname "$0")
out=; inputs=(); convert=
while [ $# -gt 0 ]; do
  case "$1" in
    --convert-to) convert=$2; shift 2;;
    --outdir) out=$2; shift 2;;
    -*) shift;;
    *) inputs+=("$1"); shift;;
  esac
done
[ -z "$convert" ] && exec -a "$dir/instance" sleep 600
[ -e "$dir/hang-once" ] && rm "$dir/hang-once" && exec -a "$dir/hung" sleep 600
[ -e "$dir/hang" ] && exec -a "$dir/hung" sleep 600
echo "begin $BASHPID" >> "$dir/log"
sleep 0.3
for f in "${inputs[@]}"; do
  b=$(basename "$f"); { printf '%%PDF-1.4\n'; cat "$f"; } > "$out/${b%.*}.pdf"
done
echo "end $BASHPID" >> "$dir/log"
)";

struct FakeOffice
{
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("soffice-stand-in"));
    QString profile = dir.filePath(QStringLiteral("profile"));

    FakeOffice()
    {
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write(kFakeOffice);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString file(const QString &name) const { return dir.filePath(name); }
    QString input(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
    void mark(const QString &name) const { QFile(file(name)).open(QIODevice::WriteOnly); }
    QStringList log() const
    {
        QFile f(file(QStringLiteral("log")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

QByteArray bytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The processes whose command line names `text`, this test's own folder.
QList<qint64> processesNaming(const QString &text)
{
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
            continue; // gone, only not reaped yet
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(needle))
            found << pid;
    }
    return found;
}

bool waitUntilNoneNaming(const QString &text, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!processesNaming(text).isEmpty()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

QString sheetWithNumber(const QString &path)
{
    Workbook book;
    Worksheet *sheet = book.addSheet(QStringLiteral("Смета"));
    sheet->setText(1, 1, QStringLiteral("Итого по смете"));
    sheet->setNumber(1, 2, 1234.5);
    book.save(path);
    return path;
}

} // namespace

TEST(WarmConverter, TwoConversionsAtOnceRunOneAfterTheOther)
{
    FakeOffice office;
    WarmConverter converter(office.program, office.profile);
    const QString first = office.input(QStringLiteral("первая.xlsx"), "first sheet");
    const QString second = office.input(QStringLiteral("вторая.xlsx"), "second sheet");
    const QString out = office.file(QStringLiteral("out"));
    QDir().mkpath(out);

    auto a = std::async(std::launch::async, [&] {
        return converter.convert(first, out, QStringLiteral("pdf"), 20000);
    });
    auto b = std::async(std::launch::async, [&] {
        return converter.convert(second, out, QStringLiteral("pdf"), 20000);
    });
    const ConversionResult ra = a.get();
    const ConversionResult rb = b.get();
    ASSERT_EQ(ra.status, Status::Ok) << ra.errorText.toStdString();
    ASSERT_EQ(rb.status, Status::Ok) << rb.errorText.toStdString();
    EXPECT_EQ(bytes(ra.outputPath), QByteArray("%PDF-1.4\nfirst sheet"));
    EXPECT_EQ(bytes(rb.outputPath), QByteArray("%PDF-1.4\nsecond sheet"));

    const QStringList log = office.log();
    ASSERT_EQ(log.size(), 4) << log.join(u' ').toStdString();
    EXPECT_TRUE(log[0].startsWith(u"begin")
                && log[1]
                    == QString(log[0]).replace(QStringLiteral("begin"), QStringLiteral("end")))
        << log.join(u" | ").toStdString();
    EXPECT_TRUE(log[2].startsWith(u"begin")
                && log[3]
                    == QString(log[2]).replace(QStringLiteral("begin"), QStringLiteral("end")))
        << log.join(u" | ").toStdString();
}

// Inputs of one name go in one call and still come out each to its target.
TEST(WarmConverter, SeveralFilesOfOneNameInOneCall)
{
    FakeOffice office;
    WarmConverter converter(office.program, office.profile);
    QDir().mkpath(office.file(QStringLiteral("a")));
    QDir().mkpath(office.file(QStringLiteral("b")));
    const std::vector<ConversionJob> jobs {{office.input(QStringLiteral("a/смета.xlsx"), "from a"),
                                            office.file(QStringLiteral("a.pdf"))},
                                           {office.input(QStringLiteral("b/смета.xlsx"), "from b"),
                                            office.file(QStringLiteral("b.pdf"))}};
    const std::vector<ConversionResult> r
        = converter.convertAll(jobs, QStringLiteral("pdf"), 20000);
    ASSERT_EQ(r.size(), 2U);
    for (const ConversionResult &one : r)
        ASSERT_EQ(one.status, Status::Ok) << one.errorText.toStdString();
    EXPECT_EQ(bytes(office.file(QStringLiteral("a.pdf"))), QByteArray("%PDF-1.4\nfrom a"));
    EXPECT_EQ(bytes(office.file(QStringLiteral("b.pdf"))), QByteArray("%PDF-1.4\nfrom b"));
    EXPECT_EQ(office.log().size(), 2) << "one office run for both";
}

TEST(WarmConverter, AHangingConversionTimesOutAndTheNextOneWorks)
{
    FakeOffice office;
    WarmConverter converter(office.program, office.profile);
    const QString input = office.input(QStringLiteral("смета.xlsx"), "sheet");

    office.mark(QStringLiteral("hang"));
    QElapsedTimer t;
    t.start();
    const ConversionResult stuck
        = converter.convert(input, office.dir.path(), QStringLiteral("pdf"), 700);
    EXPECT_EQ(stuck.status, Status::TimedOut) << stuck.errorText.toStdString();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(QFile::exists(office.file(QStringLiteral("смета.pdf"))));
    EXPECT_TRUE(waitUntilNoneNaming(office.file(QStringLiteral("hung")), 3000))
        << "a hung converter was left running";

    QFile::remove(office.file(QStringLiteral("hang")));
    const ConversionResult next
        = converter.convert(input, office.dir.path(), QStringLiteral("pdf"), 20000);
    ASSERT_EQ(next.status, Status::Ok) << next.errorText.toStdString();
    EXPECT_EQ(bytes(next.outputPath), QByteArray("%PDF-1.4\nsheet"));
}

// A hang of the kept office once: it is killed, and the same call is made
// again by an office started for it.
TEST(WarmConverter, AHangIsRetriedOnceFromCold)
{
    FakeOffice office;
    WarmConverter converter(office.program, office.profile);
    ASSERT_TRUE(converter.waitUntilReady(20000));
    const qint64 instance = converter.instancePid();
    const QString input = office.input(QStringLiteral("смета.xlsx"), "sheet");

    office.mark(QStringLiteral("hang-once"));
    const ConversionResult r
        = converter.convert(input, office.dir.path(), QStringLiteral("pdf"), 700);
    ASSERT_EQ(r.status, Status::Ok) << r.errorText.toStdString();
    EXPECT_EQ(bytes(r.outputPath), QByteArray("%PDF-1.4\nsheet"));
    EXPECT_FALSE(alive(instance)) << "the office that hung still runs";
}

// What the office wrote is checked before it is reported.
TEST(WarmConverter, OutputThatIsNoPdfIsAFailure)
{
    const struct
    {
        const char *script;
        const char *says;
    } cases[] = {
        {"#!/bin/sh\n", "Преобразование не удалось."},
        // The office's own words go to the log; the user reads them in Russian.
        {"#!/bin/sh\necho 'Warning: failed to launch javaldx'; echo 'Error: source file could not "
         "be loaded'\n",
         "Преобразование не удалось. LibreOffice не смог прочитать файл."},
        {"#!/bin/sh\necho 'Warning: failed to launch javaldx - java may not function correctly'\n",
         "Преобразование не удалось."},
        {"#!/bin/sh\nfor a; do o=$p; p=$a; done\n: > \"$o/смета.pdf\"\n",
         "Преобразование дало пустой файл."},
        {"#!/bin/sh\nfor a; do o=$p; p=$a; done\necho 'not a pdf' > \"$o/смета.pdf\"\n",
         "Преобразование дало файл, который не является PDF."},
    };
    for (const auto &c : cases) {
        FakeOffice office;
        {
            QFile f(office.program);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // Asked to convert, it does what the case says; as the kept office it waits.
            f.write(QByteArray("#!/bin/sh\ncase \" $* \" in *\" --convert-to \"*) ;; *) exec sleep "
                               "600;; esac\n")
                    + QByteArray(c.script).mid(10));
        }
        WarmConverter converter(office.program, office.profile);
        const QString input = office.input(QStringLiteral("смета.xlsx"), "sheet");
        const ConversionResult r
            = converter.convert(input, office.dir.path(), QStringLiteral("pdf"), 20000);
        EXPECT_EQ(r.status, Status::Failed) << c.says;
        EXPECT_EQ(r.errorText, QString::fromUtf8(c.says));
        EXPECT_FALSE(QFile::exists(office.file(QStringLiteral("смета.pdf")))) << c.says;
    }
}

TEST(WarmConverter, AMissingConverterIsNamed)
{
    WarmConverter converter(QString(), QTemporaryDir().path());
    QTemporaryDir dir;
    const ConversionResult r = converter.convert(dir.filePath(QStringLiteral("x.xlsx")), dir.path(),
                                                 QStringLiteral("pdf"));
    EXPECT_EQ(r.status, Status::NotInstalled);
}

// The pid file of a run killed on the way: its office is ended at the next
// start, a process that only got the same number is not. The stand-in runs
// the shell itself: a "python3" on PATH may be a launcher that execs the real
// one, and a pid file written in between named a process whose arguments were
// changing under the check (the test failed now and then). Started detached,
// it is no child of this process, as the office of a killed run is not.
TEST(WarmConverter, AStaleInstanceOfTheProfileIsEndedAtStart)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    QDir().mkpath(profile);
    const struct
    {
        QString argument;
        bool ended;
    } cases[] = {
        {officeProcess::profileArgument(profile), true},
        {officeProcess::profileArgument(profile + QStringLiteral("-other")), false},
    };
    // Gone, or a zombie nobody reaps yet: either way it runs no more.
    const auto running = [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
    };
    for (const auto &c : cases) {
        qint64 pid = 0;
        ASSERT_TRUE(QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("while :; do sleep 1; done"), c.argument},
            QString(), &pid));
        // Its arguments are its own once it runs.
        QElapsedTimer started;
        started.start();
        while (!processesNaming(c.argument).contains(pid) && started.elapsed() < 5000)
            QThread::msleep(10);
        ASSERT_TRUE(processesNaming(c.argument).contains(pid));
        QFile pidFile(WarmConverter::pidFilePath(profile));
        ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
        pidFile.write(QByteArray::number(pid));
        pidFile.close();

        WarmConverter::endStaleInstance(profile);
        QElapsedTimer t;
        t.start();
        while (running(pid) && t.elapsed() < 3000)
            QThread::msleep(20);
        EXPECT_EQ(!running(pid), c.ended) << c.argument.toStdString();
        EXPECT_FALSE(QFile::exists(pidFile.fileName()));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

TEST(WarmConverter, RealOfficeAfterItsInstanceWasKilled)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Pdftotext);
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString input = sheetWithNumber(dir.filePath(QStringLiteral("смета.xlsx")));
    {
        WarmConverter converter(DocumentConverter::program(), profile);
        ASSERT_TRUE(converter.waitUntilReady(60000));
        const qint64 first = converter.instancePid();
        ASSERT_TRUE(alive(first));

        // Handed to the running office, which then ends and is replaced.
        const ConversionResult warm = converter.convert(input, dir.path(), QStringLiteral("pdf"));
        ASSERT_EQ(warm.status, Status::Ok) << warm.errorText.toStdString();
        // The kept profile reads numbers the Russian way, as the cold one does.
        EXPECT_TRUE(test::pdfText(warm.outputPath).contains(QStringLiteral("1234,5")))
            << test::pdfText(warm.outputPath).toStdString();
        ASSERT_TRUE(converter.waitUntilReady(60000));
        const qint64 second = converter.instancePid();
        EXPECT_NE(second, first);

        ::kill(static_cast<pid_t>(second), SIGKILL);
        QFile::remove(warm.outputPath);
        const ConversionResult after = converter.convert(input, dir.path(), QStringLiteral("pdf"));
        ASSERT_EQ(after.status, Status::Ok) << after.errorText.toStdString();
        EXPECT_TRUE(test::pdfText(after.outputPath).contains(QStringLiteral("1234,5")));
        ASSERT_TRUE(converter.waitUntilReady(60000)) << "no office was started again";
        EXPECT_TRUE(alive(converter.instancePid()));
    }
    EXPECT_TRUE(waitUntilNoneNaming(profile, 5000)) << "an office outlived its converter";
}

// A program that is killed takes its office with it.
TEST(WarmConverter, RealOfficeEndsWithAKilledProgram)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString program = DocumentConverter::program();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WarmConverter converter(program, profile);
        const char answer = converter.waitUntilReady(60000) ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    EXPECT_FALSE(processesNaming(profile).isEmpty());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(waitUntilNoneNaming(profile, 5000)) << "the office outlived the killed program";
}

// A program killed during a conversion of its own (no kept office) takes the
// office with it, and the folders it worked in are found and removed later.
TEST(DocumentConverterCold, AKilledConversionLeavesNoOfficeAndNoFoldersBehind)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString input = sheetWithNumber(dir.filePath(QStringLiteral("смета.xlsx")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", QFile::encodeName(temp).constData(), 1);
        DocumentConverter::toPdf(input, 120000);
        ::_exit(0);
    }
    QElapsedTimer clock;
    clock.start();
    while (processesNaming(temp).isEmpty() && clock.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_FALSE(processesNaming(temp).isEmpty()) << "no office was started";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(waitUntilNoneNaming(temp, 5000)) << "the office outlived the killed program";
    EXPECT_EQ(ruvo::ScratchFolder::removeAbandoned(temp), 2);
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
