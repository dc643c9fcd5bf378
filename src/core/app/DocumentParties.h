#pragma once

#include "core/parties/DocumentFolders.h"
#include "core/parties/PartyRegistration.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace ruvo {

class Databases;
class Ks2Parties;

// The parties of the open document as its header and parameters window pick
// them: the registry's names, registration of what was typed, the object of
// a customer and back, the document folders and the recent documents. The
// registry's databases are opened on first use; a failure to open or read
// them is thrown as Error.
class DocumentParties
{
public:
    explicit DocumentParties(Databases &databases);

    struct Names
    {
        QStringList customers;
        QStringList objects;
        QStringList contractors;
    };
    Names names() const;

    // Registers the names given (empty ones are skipped).
    PartyRegistrationResult registerTyped(const QString &customer, const QString &object,
                                          const QString &contractor) const;
    QString firstObjectOf(const QString &customer) const;
    QString customerOfObject(const QString &object) const;
    QString ownerOfObject(const QString &object, const QString &current) const;
    QString customerFolder(const QString &documentsFolder, const QString &customer,
                           const QString &object, const FolderOptions &options) const;
    // Registries of older versions lack the address parts.
    void upgradeTables() const;

    // Records `path` (none when empty) in the recent documents; the list,
    // newest first.
    QStringList recordRecent(const QString &path) const;

    // Where the names of works typed into documents are kept.
    QString nameOfWorksFile() const;
    QString iniFile() const;

    // The registers of the KS-2 act.
    std::unique_ptr<Ks2Parties> ks2Parties() const;

private:
    Databases &m_databases;
};

} // namespace ruvo
