#pragma once

#include "core/data/CashEncryption.h"
#include "core/data/LocalConnection.h"
#include "core/data/RemoteConnection.h"
#include "core/data/WorkPaths.h"

namespace ruvo {

// The data module: owns every database connection of the program. Creating it
// sets the files and opens nothing; each connection opens on first use and
// creates its missing tables then.
class TModuleSQL
{
public:
    explicit TModuleSQL(const WorkPaths &paths, const QString &cashPassword = QString());
    TModuleSQL(const TModuleSQL &) = delete;
    TModuleSQL &operator=(const TModuleSQL &) = delete;

    LocalConnection FDConnectionSmeta;
    LocalConnection FDConnectionPrice;
    LocalConnection FDConnectionPeople;
    LocalConnection FDConnectionCash;
    LocalConnection FDConnectionCashMobail;
    LocalConnection FDConnectionMat;
    LocalConnection FDConnectionShema;
    LocalConnection FDConnectionReturnAction;

    RemoteConnection FDConnectionServer; // remote rate catalogue
    RemoteConnection FDConnectionServerFile; // remote file storage

    // The encryption companions of the two cash databases.
    CashEncryption cashCrypt;
    CashEncryption cashMobailCrypt;

    const WorkPaths &paths() const { return m_paths; }

    // Sets the cash book file, the mobile-exchange file beside it, and the
    // same two files for their encryption companions.
    void setCashbookFile(const QString &path);
    // The installation's user identifier is the cash databases' password.
    void setCashPassword(const QString &password);

    // Closes every connection in the order the main window's close uses.
    void closeAll();

private:
    WorkPaths m_paths;
};

} // namespace ruvo
