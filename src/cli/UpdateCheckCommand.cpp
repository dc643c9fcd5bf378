/*
 * Asks the update service for the server's published version and prints one JSON line with the
 * running version and either the server's version and whether it is newer, or the error and its
 * details. The server address and the optional trusted certificate file come from the working
 * folder's settings file.
 */
#include "cli/CliContext.h"

#include "Version.h"
#include "core/common/WorkPaths.h"
#include "core/online/UpdateService.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace ruvo::cli {

// Asks the maker's server (setting "WebServer" of "Online") for the published
// version, as the program does shortly after start.
int runUpdateCheck(CliContext &ctx)
{
    if (!ctx.args.isEmpty()) {
        ctx.err << "update-check: unknown argument " << ctx.args.first() << "\n";
        return Usage;
    }
    const WorkPaths paths(ctx.workdir);
    OnlineServer server;
    server.workFolder = paths.root();
    // A settings file that cannot be read ends the command before any network request.
    try {
        IniFile ini(paths.iniFile());
        server.baseUrl = settings::webServer.read(ini);
        // Trimmed, so a value that is only spaces reads as empty.
        server.trustedCertificateFile = settings::trustedCertificate.read(ini).trimmed();
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
    QNetworkAccessManager network;
    UpdateService updates(network, server);
    const QString running = QStringLiteral(RUVO_VERSION);
    QJsonObject o {{QStringLiteral("current"), running}};
    QEventLoop loop;
    bool failed = false;
    // The answer arrives through the callback; the local event loop keeps the command waiting
    // until the callback quits it.
    updates.checkVersion([&](Expected<QString> answer) {
        if (answer) {
            o.insert(QStringLiteral("server"), *answer);
            o.insert(QStringLiteral("newer"), UpdateService::offers(*answer, running));
        } else {
            failed = true;
            o.insert(QStringLiteral("error"), answer.outcome().message());
            o.insert(QStringLiteral("details"), answer.outcome().details());
        }
        loop.quit();
    });
    loop.exec();
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    // A failed check still prints its JSON line, but the exit code is BadInput.
    return failed ? BadInput : Ok;
}

} // namespace ruvo::cli
