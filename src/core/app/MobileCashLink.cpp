/*
 * Gives the cash book its exchange server, built from the "Online" settings of the working
 * folder's settings file, and creates exchange objects on the same databases.
 */
#include "core/app/MobileCashLink.h"

#include "core/app/OnlineSettings.h"
#include "core/data/Databases.h"
#include "core/online/MobileCashExchange.h"
#include "core/settings/IniFile.h"

namespace ruvo {

MobileCashLink::MobileCashLink(Databases &databases) : m_databases(databases) { }

MobileCashServer MobileCashLink::server() const
{
    // The settings file is read on every call, so later changes apply. On a first start,
    // OnlineSettings::read also writes a newly made user identifier back into the file.
    IniFile ini(m_databases.paths().iniFile());
    const OnlineSettings s = OnlineSettings::read(ini);
    MobileCashServer server;
    server.baseUrl = s.webServer;
    server.userId = s.userId;
    server.trustedCertificate = s.trustedCertificate;
    return server;
}

MobileCashExchange *MobileCashLink::newExchange(QNetworkAccessManager &network,
                                                const MobileCashServer &server,
                                                QObject *parent) const
{
    return new MobileCashExchange(network, m_databases, server, parent);
}

} // namespace ruvo
