#include "Version.h"
#include "core/app/EstimateSession.h"
#include "core/app/InstanceChannel.h"
#include "core/app/InstanceLock.h"
#include "core/common/ScratchFolder.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "ui/app/MainWindow.h"
#include "ui/common/Application.h"
#include "ui/common/Prompts.h"

#include "core/common/CoreResources.h"
#include "office/DocumentConverter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace {

// Help and version are answered before the window system is needed, so
// that they work from a console without a display.
bool asksOnlyForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

struct Options
{
    QCommandLineOption workdir {
        QStringLiteral("workdir"),
        QStringLiteral("Рабочая папка. Без неё: папка из переменной RUVO_WORKDIR, иначе "
                       "$XDG_DATA_HOME/ruvo-smeta (~/.local/share/ruvo-smeta)."),
        QStringLiteral("DIR")};
    QCommandLineOption quitAfterShow {
        QStringLiteral("quit-after-show"),
        QStringLiteral("Закрыть программу сразу после запуска (замер времени старта).")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral("Руво-Смета"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(workdir);
        parser.addOption(quitAfterShow);
        parser.addPositionalArgument(QStringLiteral("файл"),
                                     QStringLiteral("Смета (.sim), которую открыть."),
                                     QStringLiteral("[файл]"));
    }
};

// The data never land in the folder the program was started from (a start
// from a terminal in the home folder would fill it): the option, else the
// environment, else where the desktop keeps every program's data.
QString workingFolder(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString fromEnvironment = qEnvironmentVariable("RUVO_WORKDIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/ruvo-smeta");
}

} // namespace

int main(int argc, char **argv)
{
    const Options options;
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication console(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ruvo-smeta"));
        QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
        QCommandLineParser parser;
        options.addTo(parser);
        parser.process(console); // prints and ends the program
        return 0;
    }
    ruvo::Application app(argc, argv);
    ruvo::initCoreResources();
    QApplication::setApplicationName(QStringLiteral("ruvo-smeta"));
    // The desktop adds this to every window title that does not end with it:
    // the main window's title is this, and reads once.
    QApplication::setApplicationDisplayName(ruvo::MainWindow::programTitle());
    QApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ruvo-smeta"));

    // Standard buttons and dialogs in Russian, whatever the machine's locale.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QCommandLineParser parser;
    options.addTo(parser);
    parser.process(app);
    // Named before the working folder changes, relative to where it was started.
    const QStringList given = parser.positionalArguments();
    const QString givenFile
        = given.isEmpty() ? QString() : QFileInfo(given.first()).absoluteFilePath();

    const QString dir = workingFolder(parser.value(options.workdir));
    if (!QDir().mkpath(dir) || !QDir::setCurrent(dir)) {
        ruvo::Prompts::instance().error(nullptr,
                                        QStringLiteral("Рабочая папка недоступна: %1").arg(dir));
        return 1;
    }
    const ruvo::WorkPaths paths(QDir::currentPath());

    ruvo::InstanceLock lock(paths);
    if (!lock.tryLock()) {
        // The program running on this folder opens the file instead.
        if (ruvo::InstanceChannel::sendToRunning(
                paths, givenFile.isEmpty() ? QStringList() : QStringList {givenFile}))
            return 0;
        ruvo::Prompts::instance().warn(nullptr, lock.refusalText());
        return 1;
    }
    ruvo::InstanceChannel channel(paths);
    if (!channel.listen())
        qWarning().noquote() << "ruvo-smeta: files from other starts cannot be taken:"
                             << channel.errorText();
    // The data module opens nothing when it is made; the session outlives
    // the window that shows it, and the data module outlives both.
    ruvo::Databases databases(paths);
    ruvo::EstimateSession session(&databases);
    auto window = std::make_unique<ruvo::MainWindow>(paths, session);
    // Named before the start, the file is opened in place of a new document.
    if (!givenFile.isEmpty())
        window->openGivenFile(givenFile);
    window->show();
    QObject::connect(&channel, &ruvo::InstanceChannel::filesReceived, window.get(),
                     &ruvo::MainWindow::openHandedOver);
    // PDF, preview and print go to an office of the program's own, started
    // at low priority once the window is up, so that the first one is fast too.
    ruvo::office::DocumentConverter::useWarmInstance(paths.file(QStringLiteral("Sp/office")));
    if (parser.isSet(options.quitAfterShow)) {
        QTimer::singleShot(0, window.get(), &QWidget::close);
    } else {
        QTimer::singleShot(1500, [] {
            // What runs killed on the way left behind: nothing of this run
            // is among it, and the first screen does not wait for the look.
            ruvo::ScratchFolder::removeAbandoned();
            ruvo::office::DocumentConverter::prepareWarmInstance();
        });
    }
    const int rc = app.exec();
    ruvo::office::DocumentConverter::useWarmInstance({});
    window.reset();
    return rc;
}
