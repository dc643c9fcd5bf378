#pragma once

#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/DocumentFolders.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace ruvo {

class Databases;
class Ks2Parties;
class WorkPaths;

// The registers of a working folder as the windows reach them: customers
// with their objects, contractors, the act's parties, the document folders.
// The databases are opened when a register is asked for, not before, so a
// cash book that cannot be opened is reported by the action that needs it;
// each accessor throws Error then.
class PartyRegisters
{
public:
    explicit PartyRegisters(Databases &databases);

    const WorkPaths &paths() const;
    QString settingsFile() const;

    CustomerRegistry customers();
    ContractorRegistry contractors();
    std::unique_ptr<Ks2Parties> ks2Parties();

    // The folders below `documentsFolder` that lead to the customer's
    // documents, as DocumentFolders::searchLevels finds them.
    QStringList documentSearchLevels(const QString &documentsFolder, const QString &customer,
                                     const QString &object, const FolderOptions &options);

private:
    Databases &m_databases;
};

} // namespace ruvo
