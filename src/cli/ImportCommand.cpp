/*
 * Implements the import command, which replaces a rate catalogue or a materials list in the
 * working folder with rows read from a spreadsheet file, then prints a JSON summary. runImport
 * checks all of its arguments before touching the disk: the target kind, the options allowed for
 * that target and the brigade rule. It then checks the file, the target database and the
 * working-folder lock. The import runs on the working folder's own databases, which are closed
 * before warnings and the summary are printed.
 */
#include "cli/CliContext.h"

#include "core/app/InstanceLock.h"
#include "core/catalogue/CatalogueImport.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/Databases.h"

#include <QFileInfo>

namespace ruvo::cli {

// A rate catalogue or a materials list replaced by a spreadsheet file, as the
// import buttons do it, without the question.
int runImport(CliContext &ctx)
{
    QString file, into;
    RateCatalogue catalogue;
    bool catalogueGiven = false;
    int list = 1;
    bool listGiven = false;
    // Every option except --brigade takes the next argument as its value, so an unknown option is
    // reported as unknown only when a value follows it; otherwise the message is that it needs a
    // value.
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == QLatin1String("--brigade")) {
            catalogue.brigadeMode = true;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            if (!file.isEmpty()) {
                ctx.err << "import: one file at a time\n";
                return Usage;
            }
            file = a;
            continue;
        }
        if (i + 1 >= ctx.args.size()) {
            ctx.err << "import: " << a << " needs a value\n";
            return Usage;
        }
        const QString v = ctx.args.at(++i);
        if (a == QLatin1String("--into")) {
            into = v;
        } else if (a == QLatin1String("--catalogue")) {
            if (v != QLatin1String("1") && v != QLatin1String("2")) {
                ctx.err << "import: --catalogue is 1 or 2\n";
                return Usage;
            }
            catalogue.tab = v == QLatin1String("1") ? RateCatalogue::Tab::MyPrice
                                                    : RateCatalogue::Tab::Price2;
            catalogueGiven = true;
        } else if (a == QLatin1String("--list")) {
            list = v.toInt();
            listGiven = true;
            // A list number with no table is refused, and the message names 1, 2 and 3.
            if (MaterialLists::tableOf(list).isEmpty()) {
                ctx.err << "import: --list is 1, 2 or 3\n";
                return Usage;
            }
        } else if (a == QLatin1String("--currency")) {
            // currencyIndex returns a negative value for an unknown code.
            const int index = currencyIndex(v);
            if (index < 0) {
                ctx.err << "Неизвестная валюта: " << v << " (rub, dol, grn, br, tenge)\n";
                return Usage;
            }
            catalogue.currency = index;
        } else {
            ctx.err << "import: unknown option " << a << "\n";
            return Usage;
        }
    }
    const bool rates = into == QLatin1String("rates");
    if (file.isEmpty() || (!rates && into != QLatin1String("materials"))) {
        ctx.err << "import: FILE and --into rates|materials are needed\n";
        return Usage;
    }
    // Options meant for the other target are refused: --list with rates, and --catalogue or
    // --brigade with materials.
    if (rates ? listGiven : (catalogueGiven || catalogue.brigadeMode)) {
        ctx.err << "import: --list goes with materials, --catalogue and --brigade with rates\n";
        return Usage;
    }
    // Brigade prices are imported into the Price2 tab. An explicit --catalogue 2 is allowed and
    // changes nothing, while --catalogue 1 is refused.
    if (catalogue.brigadeMode) {
        if (catalogueGiven && catalogue.tab == RateCatalogue::Tab::MyPrice) {
            ctx.err << "import: the brigade prices are those of catalogue 1, shown on tab 2; "
                       "--brigade takes no --catalogue 1\n";
            return Usage;
        }
        catalogue.tab = RateCatalogue::Tab::Price2;
    }
    if (!QFileInfo(file).isFile()) {
        ctx.err << "Нет файла " << file << "\n";
        return BadInput;
    }

    WorkPaths paths(ctx.workdir);
    // The target database must already exist, and init is the command that creates it.
    if (!QFileInfo::exists(rates ? paths.catalogueDb() : paths.materialListsDb())) {
        ctx.err << "Нет базы " << (rates ? "расценок" : "материалов") << " в " << paths.sp()
                << " (сначала: ruvo-smeta-cli init)\n";
        return BadInput;
    }
    InstanceLock lock(paths);
    if (!lock.tryLock()) {
        ctx.err << lock.refusalText() << "\n";
        return BadInput;
    }
    Databases module(paths);
    try {
        // Rows go into the database as the file is read, in one transaction.
        const Expected<ImportSummary> imported = rates
            ? CatalogueImport::importRates(module.catalogue().db(), RateImportTarget::of(catalogue),
                                           file)
            : CatalogueImport::importMaterials(module.materialLists().db(),
                                               MaterialLists::tableOf(list), file);
        // A failed import comes back as an outcome; errors that are thrown instead are caught
        // below.
        if (!imported) {
            ctx.err << imported.outcome().message() << "\n";
            return BadInput;
        }
        const ImportSummary summary = *imported;
        // The databases are closed before any warning, message or JSON is written.
        module.closeAll();
        if (const QString warning = CatalogueImport::uncomputedWarning(summary); !warning.isEmpty())
            ctx.err << warning << "\n";
        // The done message goes to standard error only when some rows were left unmatched.
        if (summary.unmatched > 0)
            ctx.err << CatalogueImport::doneMessage(summary) << "\n";
        ctx.out << QString::fromUtf8(summary.toJson()) << "\n";
        return Ok;
    } catch (const Error &e) {
        ctx.err << e.message() << "\n";
        return BadInput;
    }
}

} // namespace ruvo::cli
