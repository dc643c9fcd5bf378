#pragma once

#include "core/app/CatalogueStore.h"
#include "core/settings/OutputCheck.h"
#include "core/stock/Warehouse.h"

#include <memory>
#include <optional>

class QWidget;

namespace ruvo {

class CashBookWindow;
class Databases;
class OutputRegisters;
class PartyRegisters;
class ServerFilesDatabases;
class StockRegisters;
class DocumentParties;
class WorkPaths;

// The one piece of the windows that holds the working folder's databases:
// it builds the core models the windows are given, so that no window opens
// a database or runs a statement itself.
class StorageAdapter
{
public:
    // Owns the databases of the working folder (opened on first use).
    explicit StorageAdapter(const WorkPaths &paths);
    // Uses `databases`, owned elsewhere and outliving the adapter; null
    // means no storage: every model below is absent.
    explicit StorageAdapter(Databases *databases);
    ~StorageAdapter();
    StorageAdapter(const StorageAdapter &) = delete;
    StorageAdapter &operator=(const StorageAdapter &) = delete;

    bool hasStorage() const { return m_databases != nullptr; }
    // For the windows that are still given the databases whole.
    Databases *databases() const { return m_databases; }
    void closeAll();

    // The check of output files against the working folder's own.
    OutputCheck outputCheck() const;
    // The parties of the document; null without storage.
    std::unique_ptr<DocumentParties> documentParties() const;
    // What the catalogue panel and its dialogs read and write.
    std::unique_ptr<CatalogueStore> catalogueStore() const;

    // The material stock: a line, and its issue into the estimate. A
    // storage that cannot be opened throws Error.
    std::optional<StockLine> stockLine(const QString &id) const;
    Expected<IssueResult> issueFromStock(const QString &id, const QString &quantityText,
                                         const IssueParty &party, bool customersMaterials) const;

private:
    std::unique_ptr<Databases> m_owned;
    Databases *m_databases = nullptr;
};

// "Касса" on the cash book of `databases`, its report handed to the companion
// application through them.
CashBookWindow *makeCashBookWindow(Databases &databases, QWidget *parent);

// The registers of the windows of customers, contractors, documents, stock,
// and server files.
std::unique_ptr<PartyRegisters> partyRegistersFor(Databases &databases);
std::unique_ptr<OutputRegisters> outputRegistersFor(Databases &databases);
std::unique_ptr<StockRegisters> stockRegistersFor(Databases &databases);
std::unique_ptr<ServerFilesDatabases> serverFilesDatabasesFor(Databases &databases);

} // namespace ruvo
