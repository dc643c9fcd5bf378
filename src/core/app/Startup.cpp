#include "core/app/Startup.h"

#include "core/cash/CashReport.h"
#include "core/catalogue/MaterialLists.h"
#include "core/catalogue/StarterCatalogue.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/common/AmountInWords.h"
#include "core/data/Databases.h"
#include "core/output/DocumentTemplates.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QDebug>
#include <algorithm>

namespace ruvo::Startup {

bool upgradeListNumpos(Databases &module)
{
    SqliteDatabase &db = module.materialLists().db();
    // Each list on its own: a database from before the second and third
    // lists had them made new, with the column, when it was opened.
    QStringList statements;
    for (const QString &table :
         {QStringLiteral("list1"), QStringLiteral("list2"), QStringLiteral("list3")}) {
        const QStringList columns = db.columnNames(table);
        const bool has = std::any_of(columns.begin(), columns.end(), [](const QString &c) {
            return c.compare(u"numpos", Qt::CaseInsensitive) == 0;
        });
        if (has)
            continue;
        statements << QStringLiteral("ALTER TABLE ") + table
                + QStringLiteral(" ADD COLUMN numpos INTEGER;")
                   // The rows keep the order they had: lists are read by position.
                   << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET numpos=id;");
    }
    if (statements.isEmpty())
        return false;
    runBatch(db, statements, true);
    return true;
}

Result run(Databases &module)
{
    const WorkPaths &paths = module.paths();
    paths.ensureFolders();
    Result r;
    // The currency word lists the user may edit; an edited one is kept.
    try {
        AmountInWords::writeMissingWordListFiles(paths.sh());
    } catch (const Error &e) {
        // A read-only template folder leaves the built-in lists in force.
        qWarning().noquote() << e.message();
    }
    // The document templates, never over one the user has edited.
    DocumentTemplates::writeMissingTemplates(paths.sh(), &r.templateError);
    if (const QString cause = CashReport::writeTemplateIfMissing(paths.sh()); !cause.isEmpty())
        r.templateError += (r.templateError.isEmpty() ? QString() : QStringLiteral("; ")) + cause;
    r.listsUpgraded = upgradeListNumpos(module);
    // What the start writes to the settings store (the keys a first start or
    // an update brings) goes in one transaction: one sync, or none when
    // nothing is new. A start that fails on the way writes none of them; the
    // next one finds the same and writes them then.
    IniFile ini(paths.iniFile());
    IniFile::Batch batch(ini);
    r.settings = AppSettings::readStartup(ini, paths);
    r.online = OnlineSettings::read(ini);
    module.setCashbookFile(r.settings.cashbook);
    module.setCashPassword(r.online.userId);
    module.remoteCatalogue().setConfig(r.online.catalogueServer);
    module.remoteFiles().setConfig(r.online.fileServer);

    module.parties().open();
    {
        // A new installation starts with the ready coefficients in its
        // library, all switched off, so that a user finds them in the panel;
        // once, so that a set the user emptied stays empty.
        if (!settings::starterCoefficientsLoaded.read(ini)) {
            SqliteDatabase &people = module.parties().db();
            if (people.scalar(QStringLiteral("SELECT count(*) FROM Koef")) == QLatin1String("0"))
                CoefficientSet::restoreDefault(people);
            settings::starterCoefficientsLoaded.write(ini, true);
        }
    }
    // A cash book this installation cannot read stops only the cash
    // functions, each of which says so when used; the file is left alone.
    try {
        module.cashBook().open();
    } catch (const Error &e) {
        r.cashError = e.message();
    }
    module.catalogue().open();
    r.starterRates = StarterCatalogue::loadOnce(module.catalogue().db(), ini);
    module.estimate().open();
    module.estimate().close();
    // Their owners open these on demand; opening them now means a first start
    // leaves every file of the working folder in place.
    try {
        module.mobileCashBook().open();
    } catch (const Error &e) {
        if (r.cashError.isEmpty())
            r.cashError = e.message();
    }
    module.materialLists().open();
    r.starterMaterials = MaterialLists::loadStarterOnce(module.materialLists().db(), ini);
    module.roomSchemes().open();
    module.undoJournal().open();
    batch.commit();
    return r;
}

} // namespace ruvo::Startup
