#include "core/app/Startup.h"

#include "core/catalogue/StarterCatalogue.h"
#include "core/coefficients/KoefSet.h"
#include "core/data/IniFile.h"
#include "core/data/TModuleSQL.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/InWordError.h"
#include "core/output/TInWord.h"

namespace ruvo::Startup {

bool upgradeListNumpos(TModuleSQL &module)
{
    SqliteDatabase &db = module.FDConnectionMat.db();
    try {
        db.query(QStringLiteral("SELECT numpos FROM list1 WHERE 1"));
        return false;
    } catch (const DbError &) { }
    runBatch(db,
             {QStringLiteral("ALTER TABLE list1 ADD COLUMN numpos INTEGER;"),
              QStringLiteral("ALTER TABLE list2 ADD COLUMN numpos INTEGER;"),
              QStringLiteral("ALTER TABLE list3 ADD COLUMN numpos INTEGER;")},
             true);
    return true;
}

Result run(TModuleSQL &module)
{
    const WorkPaths &paths = module.paths();
    paths.ensureFolders();
    Result r;
    // The currency word lists the user may edit; an edited one is kept.
    try {
        TInWord::writeMissingWordListFiles(paths.sh());
    } catch (const InWordError &) {
        // A read-only template folder leaves the built-in lists in force.
    }
    // The document templates, never over one the user has edited.
    DocumentTemplates::writeMissingTemplates(paths.sh(), &r.templateError);
    r.listsUpgraded = upgradeListNumpos(module);
    {
        IniFile ini(paths.iniFile());
        r.settings = AppSettings::readStartup(ini, paths);
        r.online = OnlineSettings::read(ini);
    }
    module.setCashbookFile(r.settings.cashbook);
    module.setCashPassword(r.online.userId);
    module.FDConnectionServer.setConfig(r.online.catalogueServer);
    module.FDConnectionServerFile.setConfig(r.online.fileServer);

    module.FDConnectionPeople.open();
    {
        // A new installation starts with the ready coefficients in its
        // library, all switched off, so that a user finds them in the panel;
        // once, so that a set the user emptied stays empty.
        IniFile ini(paths.iniFile());
        if (!ini.readBool(QStringLiteral("Param"), QStringLiteral("StarterKoef"), false)) {
            SqliteDatabase &people = module.FDConnectionPeople.db();
            if (people.scalar(QStringLiteral("SELECT count(*) FROM Koef")) == QLatin1String("0"))
                KoefSet::restoreDefault(people);
            ini.writeBool(QStringLiteral("Param"), QStringLiteral("StarterKoef"), true);
        }
    }
    module.FDConnectionCash.open();
    module.FDConnectionPrice.open();
    {
        IniFile ini(paths.iniFile());
        r.starterRates = StarterCatalogue::loadOnce(module.FDConnectionPrice.db(), ini);
    }
    module.FDConnectionSmeta.open();
    module.FDConnectionSmeta.close();
    // Their owners open these on demand; opening them now means a first start
    // leaves every file of the working folder in place.
    module.FDConnectionCashMobail.open();
    module.FDConnectionShema.open();
    module.FDConnectionReturnAction.open();
    return r;
}

} // namespace ruvo::Startup
