/*
 * Serves the document header and parameters window with party data. The names in the registry,
 * registering typed names, the customer and object relations, document folders and the
 * recent-documents list all come from it. Each method takes its connection from the shared
 * Databases when called, mostly the parties connection and the cash book as well for registration,
 * the table upgrade and KS-2. No state is kept apart from the Databases reference.
 */
#include "core/app/DocumentParties.h"

#include "core/app/RecentDocuments.h"
#include "core/data/Databases.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/Ks2Parties.h"

namespace ruvo {

// The Databases object is held by reference and must outlive this object.
DocumentParties::DocumentParties(Databases &databases) : m_databases(databases) { }

DocumentParties::Names DocumentParties::names() const
{
    SqliteDatabase &people = m_databases.parties().db();
    // Each list is read in its own query on the same connection, so the three come from the
    // registry as it stands at call time.
    return {PartyRegistration::customerNames(people), PartyRegistration::objectNames(people),
            PartyRegistration::contractorNames(people)};
}

PartyRegistrationResult DocumentParties::registerTyped(const QString &customer,
                                                       const QString &object,
                                                       const QString &contractor) const
{
    // Registration writes to the parties registry and also uses the cash book, so both connections
    // are opened here.
    return PartyRegistration::registerParties(
        m_databases.parties().db(), m_databases.cashBook().db(), customer, object, contractor);
}

QString DocumentParties::firstObjectOf(const QString &customer) const
{
    return PartyRegistration::firstObjectOf(m_databases.parties().db(), customer);
}

QString DocumentParties::customerOfObject(const QString &object) const
{
    return PartyRegistration::customerOfObject(m_databases.parties().db(), object);
}

// `current` goes to the lookup as given; what it returns when the object has no owner is decided
// there.
QString DocumentParties::ownerOfObject(const QString &object, const QString &current) const
{
    return PartyRegistration::ownerOfObject(m_databases.parties().db(), object, current);
}

QString DocumentParties::customerFolder(const QString &documentsFolder, const QString &customer,
                                        const QString &object, const FolderOptions &options) const
{
    return DocumentFolders::customerFolder(m_databases.parties().db(), documentsFolder, customer,
                                           object, options);
}

// A temporary registry is built over both connections only to run the table upgrade.
void DocumentParties::upgradeTables() const
{
    CustomerRegistry(m_databases.parties().db(), m_databases.cashBook().db()).upgradeTables();
}

QStringList DocumentParties::recordRecent(const QString &path) const
{
    SqliteDatabase &people = m_databases.parties().db();
    // An empty path only reads the list, which lets callers fetch recent documents without
    // recording anything.
    if (!path.isEmpty())
        RecentDocuments::record(people, path);
    return RecentDocuments::newestFirst(people);
}

QString DocumentParties::nameOfWorksFile() const
{
    // The path is resolved relative to the work folder held by the Databases paths.
    return m_databases.paths().file(QStringLiteral("Sp/namework.txt"));
}

QString DocumentParties::iniFile() const
{
    return m_databases.paths().iniFile();
}

std::unique_ptr<Ks2Parties> DocumentParties::ks2Parties() const
{
    // The caller owns the returned object, which refers to connections owned by the Databases.
    return std::make_unique<Ks2Parties>(m_databases.parties().db(), m_databases.cashBook().db());
}

} // namespace ruvo
