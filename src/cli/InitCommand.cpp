#include "cli/CliContext.h"

#include "core/app/InstanceLock.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

// Does what a first start does, without a window: folders, settings store,
// every database and table. Safe to repeat: existing rows stay.
int runInit(CliContext &ctx)
{
    if (!ctx.args.isEmpty()) {
        ctx.err << "init: unexpected argument " << ctx.args.first() << "\n";
        return Usage;
    }
    WorkPaths paths(ctx.workdir);
    if (!paths.ensureFolders()) {
        ctx.err << "Не удалось создать папки в " << paths.root() << "\n";
        return BadInput;
    }
    InstanceLock lock(paths);
    if (!lock.tryLock()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    Databases module(paths);
    try {
        const Startup::Result r = Startup::run(module);
        module.closeAll();
        // The folder is ready for estimates; the cash book is not.
        if (!r.cashError.isEmpty())
            ctx.err << r.cashError << "\n";
        QJsonArray files;
        for (const QString &f :
             {paths.iniFile(), paths.estimateDb(), paths.catalogueDb(), paths.partiesDb(),
              module.cashBook().file(), module.mobileCashBook().file(), paths.materialListsDb(),
              paths.schemaDb(), paths.actionsDb()})
            files.append(f);
        QJsonObject o {{QStringLiteral("workdir"), paths.root()},
                       {QStringLiteral("databases"), files},
                       {QStringLiteral("listsUpgraded"), r.listsUpgraded}};
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
        return Ok;
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
}

} // namespace ruvo::cli
