/*
 * Adapts the folder's Databases to what server-file upload and download need, forwarding each call
 * to the parties or cash book database it holds by reference. Paths are made absolute so that
 * isOwnDatabase compares like with like. The close and open pairs let a caller replace a database
 * file between them, and upgradePeople works on the parties connection as it stands.
 */
#include "core/online/ServerFilesDatabases.h"

#include "core/data/Databases.h"
#include "core/online/RemoteFileDownload.h"
#include "core/settings/OutputCheck.h"

#include <QFileInfo>

namespace ruvo {

ServerFilesDatabases::ServerFilesDatabases(Databases &databases) : m_databases(databases) { }

RemoteCustomerKeys ServerFilesDatabases::customerKeys(const QString &customer,
                                                      const QString &object,
                                                      bool perCustomerFolders)
{
    return RemoteCustomerKeys::read(m_databases.parties().db(), customer, object,
                                    perCustomerFolders);
}

QString ServerFilesDatabases::peopleFile() const
{
    return QFileInfo(m_databases.parties().file()).absoluteFilePath();
}

QString ServerFilesDatabases::cashBookFile() const
{
    return QFileInfo(m_databases.cashBook().file()).absoluteFilePath();
}

bool ServerFilesDatabases::isOwnDatabase(const QString &path) const
{
    // Both sides go through absoluteFilePath, so a relative path and the stored one name the same
    // file; symbolic links are not resolved.
    const QString file = QFileInfo(path).absoluteFilePath();
    return file == peopleFile() || file == cashBookFile();
}

OutputCheck ServerFilesDatabases::outputCheck()
{
    return outputCheckFor(m_databases);
}

void ServerFilesDatabases::closePeople()
{
    m_databases.parties().close();
}

void ServerFilesDatabases::closeCashBook()
{
    m_databases.cashBook().close();
}

void ServerFilesDatabases::openPeople()
{
    m_databases.parties().open();
}

void ServerFilesDatabases::openCashBook()
{
    m_databases.cashBook().open();
}

void ServerFilesDatabases::upgradePeople()
{
    RemoteFileDownload::upgradePeopleDatabase(m_databases.parties().db());
}

} // namespace ruvo
