// Where a start of the real program keeps its data, and what it answers
// without a display.
#include "Version.h"
#include "core/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

using namespace ruvo;

namespace {

// An exitCode of -1 means the run timed out and was killed; -2 means it did not exit normally.
struct Start
{
    int exitCode = -1;
    QString output;
};

// Runs the real program with startFolder as its working directory and stdout and stderr merged,
// for up to 60 s; on timeout it kills the process and returns -1 with no output.
Start startProgram(const QString &startFolder, const QProcessEnvironment &env,
                   const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(startFolder);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(RUVO_APP_PATH), args);
    Start result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return result;
}

// A private home and none of the variables that choose a folder.
QProcessEnvironment cleanEnvironment(const QString &home)
{
    // Starts from the system environment, points HOME at a private folder and drops the variables
    // that choose a folder, so only each case's own settings count.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"RUVO_WORKDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    return env;
}

bool isWorkingFolder(const QString &dir)
{
    // A folder counts as a working folder once the program has made its Sp subfolder there.
    return QDir(dir).exists(QStringLiteral("Sp"));
}

} // namespace

TEST(StartFolder, DataGoWhereTheOptionTheEnvironmentOrTheDesktopSayNeverWhereItWasStarted)
{
    struct Case
    {
        const char *name;
        bool option;
        bool variable;
        bool xdg;
        QString expected; // relative to the case's root
    };
    // The cases rank the sources. With nothing set, the data go under HOME's
    // .local/share/ruvo-smeta. XDG_DATA_HOME replaces that base. RUVO_WORKDIR beats XDG_DATA_HOME,
    // and --workdir beats both.
    const Case cases[] = {
        {"nothing given: the desktop's data folder", false, false, false,
         QStringLiteral("home/.local/share/ruvo-smeta")},
        {"XDG_DATA_HOME", false, false, true, QStringLiteral("xdg/ruvo-smeta")},
        {"RUVO_WORKDIR over XDG_DATA_HOME", false, true, true, QStringLiteral("variable")},
        {"--workdir over RUVO_WORKDIR", true, true, true, QStringLiteral("option")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps the cases' folders apart.
        test::TempFolder root;
        const QString started = root.file(QStringLiteral("started"));
        ASSERT_TRUE(QDir().mkpath(started));
        QProcessEnvironment env = cleanEnvironment(root.file(QStringLiteral("home")));
        // The offscreen platform lets the window show without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (c.variable)
            env.insert(QStringLiteral("RUVO_WORKDIR"), root.file(QStringLiteral("variable")));
        if (c.xdg)
            env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("xdg")));
        // --quit-after-show is passed so that the start ends without any user action.
        QStringList args {QStringLiteral("--quit-after-show")};
        if (c.option)
            args << QStringLiteral("--workdir") << root.file(QStringLiteral("option"));

        const Start start = startProgram(started, env, args);
        EXPECT_EQ(start.exitCode, 0) << start.output.toStdString();
        EXPECT_TRUE(isWorkingFolder(root.file(c.expected))) << c.expected.toStdString();
        // The folder the program was started from must stay empty, hidden entries included.
        EXPECT_TRUE(QDir(started).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "the program wrote into the folder it was started from";
    }
}

TEST(StartFolder, HelpAndVersionNeedNoDisplay)
{
    test::TempFolder root;
    QProcessEnvironment env = cleanEnvironment(root.path());
    // With every display variable removed, --help and --version must still answer with exit code
    // 0.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));

    const Start help = startProgram(root.path(), env, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains(QStringLiteral("--workdir"))) << help.output.toStdString();

    const Start version = startProgram(root.path(), env, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.output.toStdString();
    EXPECT_TRUE(version.output.contains(QStringLiteral(RUVO_VERSION)))
        << version.output.toStdString();

    // HOME is the root here, so a default working folder made under it would leave the root
    // non-empty.
    EXPECT_TRUE(QDir(root.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "a question about the program made a working folder";
}
