/*
 * Gives the windows their models over one set of databases. It either owns them, built from the
 * work paths, or borrows a pointer that may be null. Every member goes through `m_databases`.
 * `closeAll` and `documentParties` handle the null case. The other members expect storage to be
 * present. The free functions wrap a `Databases` into the register objects and the cash book
 * window. The caller owns each result.
 */
#include "ui/app/StorageAdapter.h"

#include "core/app/CatalogueStore.h"
#include "core/app/DocumentParties.h"
#include "core/app/MobileCashLink.h"
#include "core/cash/CashBookModel.h"
#include "core/data/Databases.h"
#include "core/online/ServerFilesDatabases.h"
#include "core/output/CompanionJob.h"
#include "core/output/OutputRegisters.h"
#include "core/parties/PartyRegisters.h"
#include "core/stock/StockRegisters.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/output/CompanionHandover.h"

namespace ruvo {

// `m_owned` is declared before `m_databases`, so it is built first, and `m_databases` then takes
// its raw pointer.
StorageAdapter::StorageAdapter(const WorkPaths &paths)
    : m_owned(std::make_unique<Databases>(paths)), m_databases(m_owned.get())
{ }

// `m_owned` stays empty, so the destructor never deletes the borrowed databases.
StorageAdapter::StorageAdapter(Databases *databases) : m_databases(databases) { }

// Defaulted here, where `Databases` is a complete type, because the header only declares it
// forward and `unique_ptr` needs the full type to delete it.
StorageAdapter::~StorageAdapter() = default;

void StorageAdapter::closeAll()
{
    // Does nothing without storage.
    if (m_databases)
        m_databases->closeAll();
}

OutputCheck StorageAdapter::outputCheck() const
{
    return outputCheckFor(*m_databases);
}

std::unique_ptr<DocumentParties> StorageAdapter::documentParties() const
{
    if (!m_databases)
        return nullptr;
    return std::make_unique<DocumentParties>(*m_databases);
}

std::unique_ptr<CatalogueStore> StorageAdapter::catalogueStore() const
{
    return std::make_unique<CatalogueStore>(*m_databases);
}

std::optional<StockLine> StorageAdapter::stockLine(const QString &id) const
{
    // Each call builds a short-lived `Warehouse` on the material lists database; nothing is kept
    // between calls.
    return Warehouse(m_databases->materialLists().db()).line(id);
}

Expected<IssueResult> StorageAdapter::issueFromStock(const QString &id, const QString &quantityText,
                                                     const IssueParty &party,
                                                     bool customersMaterials) const
{
    Warehouse warehouse(m_databases->materialLists().db());
    // Besides the stock database, the issue is handed the cash book and estimate databases, and
    // which party's materials they are.
    return warehouse.issue(id, quantityText, party, m_databases->cashBook().db(),
                           m_databases->estimate().db(), customersMaterials);
}

CashBookWindow *makeCashBookWindow(Databases &databases, QWidget *parent)
{
    // The window takes ownership of the model and the mobile link, both built on the same
    // databases.
    auto *window = new CashBookWindow(std::make_unique<CashBookModel>(databases),
                                      std::make_unique<MobileCashLink>(databases), parent);
    // The lambda holds `databases` by reference, so those databases must outlive the window for a
    // handover to work.
    window->setCompanionHandover([&databases](QWidget *from, const CompanionJobRow &job) {
        handToCompanion(from, databases, job);
    });
    return window;
}

std::unique_ptr<PartyRegisters> partyRegistersFor(Databases &databases)
{
    // A new register object on each call; nothing is shared between two windows built from it.
    return std::make_unique<PartyRegisters>(databases);
}

std::unique_ptr<OutputRegisters> outputRegistersFor(Databases &databases)
{
    return std::make_unique<OutputRegisters>(databases);
}

std::unique_ptr<StockRegisters> stockRegistersFor(Databases &databases)
{
    return std::make_unique<StockRegisters>(databases);
}

std::unique_ptr<ServerFilesDatabases> serverFilesDatabasesFor(Databases &databases)
{
    return std::make_unique<ServerFilesDatabases>(databases);
}

} // namespace ruvo
