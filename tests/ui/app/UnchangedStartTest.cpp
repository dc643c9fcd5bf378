// A start and close of the real program that change nothing leave the
// working folder as they found it: no file rewritten, no sync paid for.
#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteWriteFaults.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

using namespace ruvo;

namespace {

// A saved estimate of a hundred positions, made in a folder of its own.
QString makeEstimate(const QString &folder)
{
    // Made with the core session in a folder of its own, so the working folder under test receives
    // only what the program itself writes.
    WorkPaths paths(folder);
    paths.ensureFolders();
    Databases databases(paths);
    EstimateSession session(&databases);
    EXPECT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
    QList<EstimateRow> rows;
    for (int i = 1; i <= 100; ++i) {
        EstimateRow row;
        row.cell(colNameRabDoc) = QStringLiteral("Работа %1").arg(i);
        // Quantities run over 1..7 (i=1 gives 2, i=6 gives 7, i=7 gives 1), so the rows differ
        // from one another.
        row.cell(colKolvoDoc) = QString::number(i % 7 + 1);
        row.cell(colPriceDoc) = QStringLiteral("150");
        rows << row;
    }
    session.grid().setRows(rows);
    const QString file = paths.file(QStringLiteral("Sm/сто позиций.sim"));
    EXPECT_TRUE(session.saveAs(file).succeeded());
    return file;
}

// Holds a content hash and a modification time, and the defaulted == compares both; a rewrite with
// identical bytes still changes modified, so equality means the file was not written.
struct FileState
{
    QByteArray hash;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState &o) const = default;
};

QMap<QString, FileState> folderState(const QString &root)
{
    QMap<QString, FileState> files;
    // Walks every file, hidden ones and subfolders included; keys are paths relative to root, so
    // two scans can be compared key by key.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        FileState s;
        s.hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        // The path is encoded with QFile::encodeName so that non-Latin names reach std::filesystem
        // in the local file system's encoding.
        s.modified = std::filesystem::last_write_time(QFile::encodeName(path).toStdString());
        files.insert(QDir(root).relativeFilePath(path), s);
    }
    return files;
}

// Returns the exit code, -1 when the program has not finished within 120 s (it is then killed), or
// -2 on an abnormal exit.
int runProgram(const QString &workdir, const QString &home, const QStringList &files)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Only --workdir chooses the folder; the private HOME and the removed variables keep settings
    // out of the user's own folders.
    for (const char *name : {"RUVO_WORKDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(
        QStringLiteral(RUVO_APP_PATH),
        QStringList {QStringLiteral("--quit-after-show"), QStringLiteral("--workdir"), workdir}
            + files);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// The window started on the folder with `file` given, then closed as the
// user closes it.
void startAndCloseWindow(const WorkPaths &paths, const QString &file)
{
    // Any message recorded during the start and close fails the check at the end.
    test::RecordingPrompts prompts;
    Databases databases(paths);
    EstimateSession session(&databases);
    {
        MainWindow window(paths, session);
        window.resize(1200, 800);
        window.show();
        // Lets queued start-up events run before startupDone is checked.
        QApplication::processEvents();
        ASSERT_TRUE(window.startupDone());
        window.openGivenFile(file);
        QApplication::processEvents();
        // close returns false when the close is refused.
        EXPECT_TRUE(window.close());
    }
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
}

} // namespace

// The same in the test's own process, where the syncs of the databases can be
// counted: the second start and close wait for no disk.
TEST(UnchangedStart, ASecondWindowOnTheFolderWaitsForNoDisk)
{
    test::TempFolder source;
    const QString estimate = makeEstimate(source.path());
    test::TempFolder work;
    const WorkPaths paths(work.path());
    startAndCloseWindow(paths, estimate);
    const QMap<QString, FileState> before = folderState(work.path());

    // Syncs are counted from here on, so only the second window's start and close are measured,
    // not the first one, which fills the folder.
    SqliteSyncCount count;
    startAndCloseWindow(paths, estimate);
    EXPECT_EQ(count.syncs(), 0);
    const QMap<QString, FileState> after = folderState(work.path());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Sp/smeta.db is skipped because the working copy is made anew by each start; the key
        // comparison above still requires that it exists.
        if (it.key() == QLatin1String("Sp/smeta.db"))
            continue;
        EXPECT_TRUE(after.value(it.key()) == it.value())
            << it.key().toStdString() << " was written by an unchanged start";
    }
}

TEST(UnchangedStart, ASecondStartAndCloseRewritesNoFileOfTheWorkingFolder)
{
    test::TempFolder source;
    const QString estimate = makeEstimate(source.path());
    struct Case
    {
        const char *name;
        QStringList files;
    };
    // One case gives no file, and one gives the hundred-row estimate on the command line.
    const Case cases[]
        = {{"a new document", {}}, {"an estimate of a hundred positions", {estimate}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh work and home folders for each case, so every first start begins from empty.
        test::TempFolder work;
        test::TempFolder home;
        ASSERT_EQ(runProgram(work.path(), home.path(), c.files), 0) << "first start";
        const QMap<QString, FileState> before = folderState(work.path());
        // IniFile.db must exist after the first start, so the comparison always covers at least
        // that file.
        ASSERT_TRUE(before.contains(QStringLiteral("IniFile.db")));
        ASSERT_EQ(runProgram(work.path(), home.path(), c.files), 0) << "second start";
        const QMap<QString, FileState> after = folderState(work.path());

        // The same set of files: the second start neither adds nor removes any.
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The working copy of the document is made anew by every start.
            if (it.key() == QLatin1String("Sp/smeta.db"))
                continue;
            EXPECT_TRUE(after.value(it.key()) == it.value())
                << it.key().toStdString() << " was written by an unchanged start";
        }
    }
}
