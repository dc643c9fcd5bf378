// A second start on the same working folder hands its file to the program
// that runs there: two real processes.
#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/app/InstanceChannel.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

using namespace ruvo;

namespace {

// A saved estimate with one position that names itself.
QString makeEstimate(const QString &folder, const QString &name)
{
    // Builds the estimate with the core session and no window, in a folder apart from the working
    // folder, which stays untouched until the programs run.
    WorkPaths paths(folder);
    paths.ensureFolders();
    Databases databases(paths);
    EstimateSession session(&databases);
    EXPECT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
    EstimateRow row;
    row.cell(colNameRabDoc) = name;
    row.cell(colKolvoDoc) = QStringLiteral("1");
    row.cell(colPriceDoc) = QStringLiteral("100");
    // One row carrying name; rowsNamed later counts exactly this name in the working copy.
    session.grid().setRows({row});
    const QString file = paths.file(QStringLiteral("Sm/передача.sim"));
    EXPECT_TRUE(session.saveAs(file).succeeded());
    return file;
}

// Rows of the working copy with that name; -1 while it cannot be read.
int rowsNamed(const WorkPaths &paths, const QString &name)
{
    // Opens a new connection on each poll; any Error becomes -1, which never equals 0 or 1, so the
    // polling loop keeps waiting.
    try {
        SqliteDatabase db;
        db.open(paths.estimateDb(), LockingMode::DriverDefault, {}, true);
        return db.scalar(QStringLiteral("SELECT count(*) FROM smeta WHERE nameras=?"), {name})
            .toInt();
    } catch (const Error &) {
        return -1;
    }
}

// Owns the first program; the destructor kills it and waits up to 10 s, so a failed ASSERT does
// not leave it running.
struct RunningProgram
{
    QProcess process;
    explicit RunningProgram(const QStringList &args)
    {
        // ForwardedChannels sends the program's output into the test's own output.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(RUVO_APP_PATH), args);
    }
    ~RunningProgram()
    {
        process.kill();
        process.waitForFinished(10000);
    }
};

} // namespace

TEST(SecondStart, HandsItsFileToTheProgramRunningOnTheFolder)
{
    test::TempFolder source;
    test::TempFolder work;
    const QString name = QStringLiteral("Передана вторым запуском");
    const QString file = makeEstimate(source.path(), name);
    const WorkPaths paths(work.path());

    RunningProgram first({QStringLiteral("--workdir"), work.path()});
    ASSERT_TRUE(first.process.waitForStarted(10000));
    // Up once it answers on the folder's channel (an empty message only
    // brings its window forward).
    QDeadlineTimer up(60000);
    // Polls every 200 ms until the empty message gets through or 60 s pass, and stops early if the
    // first process has ended.
    while (!InstanceChannel::sendToRunning(paths, {}, 1000) && !up.hasExpired()) {
        ASSERT_EQ(first.process.state(), QProcess::Running) << "the first program ended";
        QThread::msleep(200);
    }
    ASSERT_FALSE(up.hasExpired()) << "the first program never listened";
    // Before the handover the working copy has no such row, so a later count of 1 can only come
    // from the second start.
    ASSERT_EQ(rowsNamed(paths, name), 0);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // The second start gets the same --workdir plus the file; an exit code of 0 means it handed
    // the file over instead of refusing.
    second.start(QStringLiteral(RUVO_APP_PATH), {QStringLiteral("--workdir"), work.path(), file});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "the second start was refused instead of handing over";

    // The running program opens the file on its own schedule, so the row count is polled for up to
    // 30 s.
    QDeadlineTimer opened(30000);
    while (rowsNamed(paths, name) != 1 && !opened.hasExpired())
        QThread::msleep(200);
    EXPECT_EQ(rowsNamed(paths, name), 1) << "the running program did not open the file";
    // The first program must still be running after it received the file.
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(SecondStart, ChannelNameFollowsTheFolderNotItsSpelling)
{
    test::TempFolder a;
    test::TempFolder b;
    // The path with /./ appended names the same folder; it must give the same channel name, while
    // another folder gives another name.
    EXPECT_EQ(InstanceChannel::serverName(WorkPaths(a.path())),
              InstanceChannel::serverName(WorkPaths(a.path() + QStringLiteral("/./"))));
    EXPECT_NE(InstanceChannel::serverName(WorkPaths(a.path())),
              InstanceChannel::serverName(WorkPaths(b.path())));
}
