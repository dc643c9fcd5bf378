/*
 * Sets up the Qt application, reads the global options that come before the command name, finds
 * the command in the command list and runs it with a context that holds the working folder, the
 * remaining arguments and the two output streams. Errors that no command caught, and running out
 * of memory, become a message and BadInput instead of a crash.
 */
#include "cli/CliContext.h"
#include "cli/CommandList.h"

#include "Version.h"

#include "core/common/CoreResources.h"
#include "core/common/ScratchFolder.h"
#include "office/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <new>

using namespace ruvo::cli;

int main(int argc, char **argv)
{
    // A PDF is drawn with real fonts, which need a GUI application; it runs
    // without a display.
    std::unique_ptr<QCoreApplication> application;
    // Every argument is scanned, including those after the command name, before Qt sees them.
    const bool drawsPdf = std::any_of(argv + 1, argv + argc,
                                      [](const char *a) { return qstrcmp(a, "--pdf") == 0; });
    if (drawsPdf) {
        // A platform already chosen in the environment is left as it is.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    ruvo::initCoreResources();
    QCoreApplication::setApplicationName(QStringLiteral("ruvo-smeta-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = app.arguments().mid(1);
    QString workdir = QDir::currentPath();
    // Only options before the command name are read here; any later "--" argument goes to the
    // command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--version")) {
            out << RUVO_VERSION << "\n";
            return Ok;
        }
        if (opt == QLatin1String("--help")) {
            printHelp(out);
            return Ok;
        }
        if (opt == QLatin1String("--workdir")) {
            if (args.isEmpty()) {
                err << "--workdir needs a folder\n";
                return Usage;
            }
            // May be relative; it becomes absolute when the context is built.
            workdir = args.takeFirst();
            continue;
        }
        err << "unknown option " << opt << "\n";
        printHelp(err);
        return Usage;
    }
    if (args.isEmpty()) {
        printHelp(err);
        return Usage;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (name == QLatin1String(c.name)) {
            const QFileInfo wd(workdir);
            // Checked only once a command matches, so an unknown command is reported as such even
            // with a bad folder.
            if (!wd.isDir()) {
                err << "Папка не найдена: " << workdir << "\n";
                return BadInput;
            }
            // What runs killed on the way left behind.
            ruvo::ScratchFolder::removeAbandoned();
            CliContext ctx {wd.absoluteFilePath(), args, out, err};
            try {
                return c.run(ctx);
            } catch (const std::bad_alloc &) {
                // Files are written whole or not at all, so nothing is left half done.
                out.flush();
                err << "Не хватило памяти: команда " << name << " прервана.\n";
                return BadInput;
            } catch (const ruvo::Error &e) {
                // A refusal no command caught itself, such as an amount that
                // is not finite: said, never a crash.
                err << e.message() << "\n";
                return BadInput;
            }
        }
    }
    err << "unknown command " << name << "\n";
    printHelp(err);
    return Usage;
}
