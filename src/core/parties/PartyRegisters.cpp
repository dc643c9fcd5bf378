/*
 * Hands out registry objects over the people (parties) and cash book databases of one Databases
 * instance. Each call builds a new object and holds no state beyond the reference.
 */
#include "core/parties/PartyRegisters.h"

#include "core/data/Databases.h"
#include "core/parties/Ks2Parties.h"

namespace ruvo {

PartyRegisters::PartyRegisters(Databases &databases) : m_databases(databases) { }

const WorkPaths &PartyRegisters::paths() const
{
    return m_databases.paths();
}

QString PartyRegisters::settingsFile() const
{
    return m_databases.paths().iniFile();
}

CustomerRegistry PartyRegisters::customers()
{
    return CustomerRegistry(m_databases.parties().db(), m_databases.cashBook().db());
}

ContractorRegistry PartyRegisters::contractors()
{
    return ContractorRegistry(m_databases.parties().db(), m_databases.cashBook().db());
}

// Ks2Parties gets its default ReadWrite access.
std::unique_ptr<Ks2Parties> PartyRegisters::ks2Parties()
{
    return std::make_unique<Ks2Parties>(m_databases.parties().db(), m_databases.cashBook().db());
}

QStringList PartyRegisters::documentSearchLevels(const QString &documentsFolder,
                                                 const QString &customer, const QString &object,
                                                 const FolderOptions &options)
{
    // Only the people database is passed on.
    return DocumentFolders::searchLevels(m_databases.parties().db(), documentsFolder, customer,
                                         object, options);
}

} // namespace ruvo
