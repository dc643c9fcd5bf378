/*
 * CompanionJob keeps one job row in the estimate database's Afiles table. write replaces every row
 * with that one, read returns it and setAction changes only its action. submit writes the job and
 * then starts the companion through CompanionLauncher. The launcher reports NotInstalled when the
 * program folder has no ruvo_manager and Started once it runs it. The tests stand in a shell
 * script for the companion, which touches a marker file so the start can be seen.
 */
#include "core/output/CompanionJob.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/output/CompanionLauncher.h"

using namespace ruvo;

namespace {

TEST(CompanionJob, RowOneIsRewrittenAndActionUpdated)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    // A stale job with more rows must not survive.
    m.estimate().db().exec(QStringLiteral("INSERT INTO Afiles (name) VALUES ('old1')"));
    m.estimate().db().exec(QStringLiteral("INSERT INTO Afiles (name) VALUES ('old2')"));
    // Fields go in the order name, type, action, template and note. The name holds an apostrophe
    // and Cyrillic letters and must read back unchanged.
    CompanionJob::write(m,
                        {QStringLiteral("/d/Счёт 'N1'.xlsx"), QString(),
                         QString::fromLatin1(CompanionJob::kPreviewAccount),
                         QStringLiteral("/sh/t.xlsx"), QString()},
                        true);
    EXPECT_EQ(m.estimate().db().scalar(QStringLiteral("SELECT count(*) FROM Afiles")),
              QStringLiteral("1"));
    CompanionJobRow row = CompanionJob::read(m);
    EXPECT_EQ(row.name, QStringLiteral("/d/Счёт 'N1'.xlsx"));
    // The action constants are stored as their text values "previewAccount" and "pdfsmeta". The
    // row field is named actionn as it stands.
    EXPECT_EQ(row.actionn, QStringLiteral("previewAccount"));
    EXPECT_EQ(row.type, QString(""));
    CompanionJob::setAction(m, QString::fromLatin1(CompanionJob::kPdfEstimate));
    row = CompanionJob::read(m);
    EXPECT_EQ(row.actionn, QStringLiteral("pdfsmeta"));
    EXPECT_EQ(row.templateIndex, QStringLiteral("/sh/t.xlsx"));
}

TEST(CompanionJob, SubmitWritesTheJobAndStartsTheCompanion)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    // The script marks its own start by touching the "started" file and is made executable for its
    // owner only.
    const QString started = dir.file(QStringLiteral("started"));
    QFile f(dir.file(QStringLiteral("ruvo_manager")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case
    {
        QString programFolder;
        const char *action;
        CompanionLauncher::StartResult expected;
    };
    const test::TempFolder empty;
    // Even when the companion is not installed, submit must still have written the job, so the row
    // is checked after both results.
    for (const Case &c : {Case {empty.path(), CompanionJob::kPdfPrice,
                                CompanionLauncher::StartResult::NotInstalled},
                          Case {dir.path(), CompanionJob::kPreviewPrice,
                                CompanionLauncher::StartResult::Started}}) {
        const CompanionJobRow job {QStringLiteral("/sm/Расценки.pdf"), QStringLiteral("price1"),
                                   QString::fromLatin1(c.action), QStringLiteral("/sh/t.xlsx"),
                                   QStringLiteral("rub")};
        EXPECT_EQ(CompanionJob::submit(m, job, CompanionLauncher(c.programFolder, dir.path())),
                  c.expected);
        const CompanionJobRow row = CompanionJob::read(m);
        EXPECT_EQ(row.actionn, QString::fromLatin1(c.action));
        EXPECT_EQ(row.type, QStringLiteral("price1"));
        EXPECT_EQ(row.note, QStringLiteral("rub"));
    }
    // The companion starts asynchronously, so the marker is polled for up to 100 × 20 ms = 2 s.
    for (int i = 0; i < 100 && !QFile::exists(started); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(started));
}

TEST(CompanionLauncher, MissingCompanionAsksToInstall)
{
    test::TempFolder dir;
    CompanionLauncher launcher(dir.path(), dir.path());
    // An empty folder has no ruvo_manager, so the start must report NotInstalled.
    EXPECT_EQ(launcher.start(QStringLiteral("exportsmeta")),
              CompanionLauncher::StartResult::NotInstalled);
}

TEST(CompanionLauncher, PresentCompanionIsStarted)
{
    test::TempFolder dir;
    const QString marker = dir.file(QStringLiteral("started"));
    QFile f(dir.file(QStringLiteral("ruvo_manager")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CompanionLauncher launcher(dir.path(), dir.path());
    EXPECT_EQ(launcher.start(QStringLiteral("previewsmeta")),
              CompanionLauncher::StartResult::Started);
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));
}

} // namespace
