/*
 * Owns the program's connections to its local databases and the encryptors of the two cash files.
 * The constructor gives each connection a file name, a locking mode and a schema, then points it
 * at its path from WorkPaths. It also makes the cash connections drop the files' password before
 * they open. setCashbookFile keeps the cash connection, its mobile companion and both encryptors
 * on the same pair of files. closeAll closes every connection.
 */
#include "core/data/TModuleSQL.h"

#include "core/data/DatabaseSchema.h"

namespace ruvo {

TModuleSQL::TModuleSQL(const WorkPaths &paths, const QString &cashPassword)
    : FDConnectionSmeta(QStringLiteral("smeta.db"), LockingMode::Normal, DatabaseSchema::smeta()),
      FDConnectionPrice(QStringLiteral("price.db"), LockingMode::Normal, DatabaseSchema::price()),
      FDConnectionPeople(QStringLiteral("peoplebase.db"), LockingMode::Normal,
                         DatabaseSchema::people()),
      FDConnectionCash(QStringLiteral("cashbase.db"), LockingMode::Normal, DatabaseSchema::cash()),
      FDConnectionCashMobail(QStringLiteral("cashbasemobail.db"), LockingMode::DriverDefault,
                             DatabaseSchema::cashMobail()),
      FDConnectionMat(QStringLiteral("listmat.db"), LockingMode::Normal, DatabaseSchema::mat()),
      FDConnectionShema(QStringLiteral("schema.db"), LockingMode::DriverDefault,
                        DatabaseSchema::shema()),
      FDConnectionReturnAction(QStringLiteral("actions.db"), LockingMode::DriverDefault, {}),
      FDConnectionServer(QStringLiteral("FDConnectionServer")),
      FDConnectionServerFile(QStringLiteral("FDConnectionServerFile")), cashCrypt(cashPassword),
      cashMobailCrypt(cashPassword), m_paths(paths)
{
    // The two server connections get only a name here and no file.
    FDConnectionSmeta.setFile(paths.smetaDb());
    FDConnectionPrice.setFile(paths.priceDb());
    FDConnectionPeople.setFile(paths.peopleDb());
    FDConnectionMat.setFile(paths.matDb());
    FDConnectionShema.setFile(paths.schemaDb());
    FDConnectionReturnAction.setFile(paths.actionsDb());
    // The cash path goes through setCashbookFile rather than setFile, so the mobile file beside it
    // and both encryptors move with it.
    setCashbookFile(paths.cashDb());
    // The live cash files are kept decrypted: a file that arrives encrypted
    // (a restored copy, a download) loses its password before it is opened.
    FDConnectionCash.beforeOpen = [this](const QString &) {
        // The callback captures this, so it relies on the encryptor members of this object.
        cashCrypt.removePassword();
    };
    FDConnectionCashMobail.beforeOpen = [this](const QString &) {
        cashMobailCrypt.removePassword();
    };
}

void TModuleSQL::setCashbookFile(const QString &path)
{
    FDConnectionCash.setFile(path);
    // The mobile file's path is derived from the cash file's path, so the pair always sits
    // together.
    FDConnectionCashMobail.setFile(WorkPaths::cashMobailBeside(path));
    cashCrypt.setFile(path);
    cashMobailCrypt.setFile(WorkPaths::cashMobailBeside(path));
}

void TModuleSQL::setCashPassword(const QString &password)
{
    // One password serves both cash files, kept in step by setting both encryptors.
    cashCrypt.setPassword(password);
    cashMobailCrypt.setPassword(password);
}

void TModuleSQL::closeAll()
{
    FDConnectionSmeta.close();
    FDConnectionPrice.close();
    FDConnectionPeople.close();
    FDConnectionCash.close();
    FDConnectionCashMobail.close();
    FDConnectionMat.close();
    FDConnectionShema.close();
    FDConnectionServerFile.close();
    FDConnectionReturnAction.close();
    FDConnectionServer.close();
}

} // namespace ruvo
