/*
 * Builds the register windows of the main window on first request and keeps each one, so later
 * calls return the same window with its state. Each window gets registers made from the storage
 * adapter's databases and has the main window as its parent. Without storage every accessor
 * returns null and nothing is built, so callers must check the pointer. The windows' signals are
 * re-emitted as the launcher's own, so listeners connect once to the launcher instead of to each
 * window as it appears.
 */
#include "ui/app/RegisterLauncher.h"

#include "core/parties/PartyRegisters.h"
#include "core/stock/StockRegisters.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/Prompts.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/stock/MaterialSalesWindow.h"
#include "ui/stock/WarehouseWindow.h"

namespace ruvo {

// As a QObject child of `window` the launcher is deleted with it; the windows built below are also
// children of `window`, so Qt deletes them with the main window too.
RegisterLauncher::RegisterLauncher(QWidget *window, StorageAdapter &storage)
    : QObject(window), m_window(window), m_storage(storage)
{ }

CustomersWindow *RegisterLauncher::customers()
{
    // The null test makes construction happen once; storage is tested on every call, so with no
    // storage this keeps returning null.
    if (!m_customers && m_storage.hasStorage()) {
        m_customers = new CustomersWindow(partyRegistersFor(*m_storage.databases()), m_window);
        // A signal-to-signal connection: the window's signal is passed straight on as the
        // launcher's.
        connect(m_customers, &CustomersWindow::registryChanged, this,
                &RegisterLauncher::registryChanged);
        connect(m_customers, &CustomersWindow::settingsChanged, this,
                &RegisterLauncher::partySettingsChanged);
    }
    return m_customers;
}

ContractorsWindow *RegisterLauncher::contractors()
{
    if (!m_contractors && m_storage.hasStorage()) {
        m_contractors = new ContractorsWindow(partyRegistersFor(*m_storage.databases()), m_window);
        connect(m_contractors, &ContractorsWindow::registryChanged, this,
                &RegisterLauncher::registryChanged);
        connect(m_contractors, &ContractorsWindow::settingsChanged, this,
                &RegisterLauncher::partySettingsChanged);
        // Only the contractors' window forwards an invoice request, with the seller it names.
        connect(m_contractors, &ContractorsWindow::invoiceRequested, this,
                &RegisterLauncher::invoiceRequested);
    }
    return m_contractors;
}

WarehouseWindow *RegisterLauncher::warehouse()
{
    if (!m_warehouse && m_storage.hasStorage()) {
        m_warehouse = new WarehouseWindow(stockRegistersFor(*m_storage.databases()), m_window);
        connect(m_warehouse, &WarehouseWindow::salesRequested, this,
                &RegisterLauncher::salesRequested);
    }
    return m_warehouse;
}

MaterialSalesWindow *RegisterLauncher::sales()
{
    // The sales window forwards no signals.
    if (!m_sales && m_storage.hasStorage())
        m_sales = new MaterialSalesWindow(stockRegistersFor(*m_storage.databases()), m_window);
    return m_sales;
}

void RegisterLauncher::openCustomers(const QString &current)
{
    // Null without storage, and then nothing is shown.
    if (CustomersWindow *w = customers()) {
        // The party is chosen before the modal run, so the dialog opens already at the document's
        // customer.
        w->reloadAndSelect(current);
        Prompts::instance().runDialog(*w);
    }
}

void RegisterLauncher::openContractors(const QString &current)
{
    if (ContractorsWindow *w = contractors()) {
        w->showContractor(current);
        Prompts::instance().runDialog(*w);
    }
}

} // namespace ruvo
