/*
 * Fetches the user's rate catalogue from the configured catalogue server and prints it in the same
 * JSON line form as the rates command. Options are parsed into a RemoteFilter, and the online
 * settings are read from the settings file. After the user's remote table is checked,
 * readRemoteRates runs under waitForRemoteWork and fills a shared CatalogueRead, whose rows are
 * printed only after the wait succeeds. Option errors return Usage, and a bad user id, a failed
 * read or a thrown Error returns BadInput.
 */
#include "cli/CliContext.h"

#include "core/app/OnlineSettings.h"
#include "core/common/WorkPaths.h"
#include "core/online/RemoteCatalogue.h"
#include "core/online/RemoteJob.h"
#include "core/online/RemoteRates.h"
#include "core/online/RemoteSql.h"
#include "core/settings/IniFile.h"
#include "office/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace ruvo::cli {

// The rows of the user's rate catalogue on the maker's server (settings of
// section "Online") as JSON lines, in the form of "rates".
int runRemoteRates(CliContext &ctx)
{
    // Without --filter every row is requested, and each --filter replaces the previous one. The
    // option name is checked before its value, so a trailing unknown word is reported as unknown,
    // not as missing a value.
    RemoteFilter filter = RemoteFilter::all();
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a != QLatin1String("--filter")) {
            ctx.err << "remote-rates: unknown option " << a << "\n";
            return Usage;
        }
        if (i + 1 >= ctx.args.size()) {
            ctx.err << "remote-rates: " << a << " needs a value\n";
            return Usage;
        }
        filter = RemoteFilter::word(ctx.args.at(++i));
    }
    try {
        const WorkPaths paths(ctx.workdir);
        IniFile ini(paths.iniFile());
        const OnlineSettings online = OnlineSettings::read(ini);
        const QString userId = online.userId;
        // remoteUserTable serves only as a check on the user id, and the table name is not kept.
        // An unusable id is reported here before any server work starts.
        if (const Expected<QString> table = remoteUserTable(userId); !table) {
            ctx.err << table.outcome().message() << "\n";
            return BadInput;
        }
        // Read on a thread of its own, so that a server that never finishes
        // answering ends the command at the deadline all the same.
        auto read = std::make_shared<CatalogueRead>();
        const Outcome done = waitForRemoteWork(online.catalogueServer,
                                               readRemoteRates(userId, filter, false, read));
        if (!done.succeeded()) {
            ctx.err << done.message() << "\n";
            return BadInput;
        }
        for (const CatalogueRow &row : read->rows) {
            // Unlike the rates command, price and unit are written as the row holds them for every
            // kind, not blanked for kinds and sub-kinds.
            const CatalogueRowKind kind = catalogueRowKind(row);
            const QJsonObject o {
                {QStringLiteral("kind"),
                 kind == CatalogueRowKind::WorkKind      ? QStringLiteral("kind")
                     : kind == CatalogueRowKind::SubKind ? QStringLiteral("subkind")
                                                         : QStringLiteral("rate")},
                {QStringLiteral("name"), row.nameras},
                {QStringLiteral("number"), row.edras},
                {QStringLiteral("price"), row.price},
                {QStringLiteral("unit"), row.edizm},
            };
            ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        }
        return Ok;
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
}

} // namespace ruvo::cli
