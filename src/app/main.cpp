#include "Version.h"
#include "core/app/InstanceChannel.h"
#include "core/app/InstanceLock.h"
#include "core/common/ScratchFolder.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "core/app/EstimateSession.h"
#include "ui/app/MainWindow.h"
#include "ui/common/Application.h"
#include "ui/common/Prompts.h"

#include "core/common/CoreResources.h"
#include "office/DocumentConverter.h"

#include <QApplication>
#include <QDebug>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace {

// Installed by the package or `cmake --install`: the desktop entry lies in
// the share folder beside the program's bin folder.
bool installedProgram()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return QFileInfo::exists(bin.filePath(QStringLiteral("../share/applications/ruvo-smeta.desktop")));
}

} // namespace

int main(int argc, char **argv)
{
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
    parser.setApplicationDescription(QStringLiteral("Руво-Смета"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption workdir(QStringLiteral("workdir"),
                               QStringLiteral("Рабочая папка (по умолчанию текущая; у установленной программы "
                                              "~/.local/share/ruvo-smeta)."),
                               QStringLiteral("DIR"));
    QCommandLineOption quitAfterShow(
        QStringLiteral("quit-after-show"),
        QStringLiteral("Закрыть программу сразу после запуска (замер времени старта)."));
    parser.addOption(workdir);
    parser.addOption(quitAfterShow);
    parser.addPositionalArgument(QStringLiteral("файл"),
                                 QStringLiteral("Смета (.sim), которую открыть."),
                                 QStringLiteral("[файл]"));
    parser.process(app);
    // Named before the working folder changes, relative to where it was started.
    const QStringList given = parser.positionalArguments();
    const QString givenFile
        = given.isEmpty() ? QString() : QFileInfo(given.first()).absoluteFilePath();

    // The working folder is the current directory, or --workdir; an installed
    // program (its desktop entry beside it) keeps its data where the desktop
    // keeps every program's.
    QString dir = parser.value(workdir);
    if (dir.isEmpty() && installedProgram())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/ruvo-smeta");
    if (!dir.isEmpty()) {
        if (!QDir().mkpath(dir) || !QDir::setCurrent(dir)) {
            ruvo::Prompts::instance().error(
                nullptr, QStringLiteral("Рабочая папка недоступна: %1").arg(dir));
            return 1;
        }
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
    // What runs killed on the way left behind.
    ruvo::ScratchFolder::removeAbandoned();

    // The data module opens nothing when it is made; the session outlives
    // the window that shows it, and the data module outlives both.
    ruvo::Databases databases(paths);
    ruvo::EstimateSession session(&databases);
    auto window = std::make_unique<ruvo::MainWindow>(paths, session);
    window->show();
    QObject::connect(&channel, &ruvo::InstanceChannel::filesReceived, window.get(),
                     &ruvo::MainWindow::openHandedOver);
    if (!givenFile.isEmpty())
        window->openGivenFile(givenFile);
    // PDF, preview and print go to an office of the program's own, started
    // at low priority once the window is up, so that the first one is fast too.
    ruvo::office::DocumentConverter::useWarmInstance(paths.file(QStringLiteral("Sp/office")));
    if (parser.isSet(quitAfterShow))
        QTimer::singleShot(0, window.get(), &QWidget::close);
    else
        QTimer::singleShot(1500, [] { ruvo::office::DocumentConverter::prepareWarmInstance(); });
    const int rc = app.exec();
    ruvo::office::DocumentConverter::useWarmInstance({});
    window.reset();
    return rc;
}
