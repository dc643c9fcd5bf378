/*
 * Connects the catalogue to the warehouse and to material sales, and issues stock lines into the
 * estimate's materials. The warehouse and sales windows are obtained from m_registers and run
 * modally; after the warehouse closes, the materials panel reloads when it shows stock. An issue
 * chosen in the materials panel looks up the stock line, asks for a quantity, and hands the issue
 * to storage with the customer, object and document date. On success the estimate's materials are
 * shown with the issued row's quantity selected, and the session is told its materials changed.
 */
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/catalogue/MaterialLists.h"
#include "core/stock/StockRegisters.h"
#include "core/stock/Warehouse.h"
#include "ui/app/RegisterLauncher.h"
#include "ui/app/StorageAdapter.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/stock/MaterialSalesWindow.h"
#include "ui/stock/WarehouseWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>

namespace ruvo {

void MainWindow::connectWarehouse()
{
    // The warehouse action is found by object name inside the catalogue and is enabled and
    // connected only when it is there.
    if (auto *sklad = m_catalogue->findChild<QAction *>(QStringLiteral("ToolRasSklad"))) {
        sklad->setEnabled(true);
        connect(sklad, &QAction::triggered, this, &MainWindow::openWarehouse);
    }
    connect(m_catalogue->materialsPanel(), &MaterialsListPanel::stockLineChosen, this,
            &MainWindow::issueFromStock);
}

WarehouseWindow *MainWindow::warehouseWindow()
{
    return m_registers->warehouse();
}

MaterialSalesWindow *MainWindow::salesWindow()
{
    return m_registers->sales();
}

void MainWindow::openWarehouse()
{
    WarehouseWindow *w = warehouseWindow();
    if (!w)
        return;
    // The estimate's materials are what a receipt takes from.
    if (!m_catalogue->materialsShown())
        m_catalogue->showEstimateMaterials();
    w->prepare(m_customerBox->currentText());
    Prompts::instance().runDialog(*w);
    // The panel reloads only when it shows stock, so changes made in the warehouse appear there.
    if (m_catalogue->materialsPanel()->stockShown())
        m_catalogue->materialsPanel()->reload();
}

void MainWindow::openSales()
{
    MaterialSalesWindow *w = salesWindow();
    if (!w)
        return;
    QStringList customers;
    for (int i = 0; i < m_customerBox->count(); ++i)
        customers << m_customerBox->itemText(i);
    w->prepare(customers);
    Prompts::instance().runDialog(*w);
}

void MainWindow::issueFromStock(const QString &id)
{
    if (!m_storage->hasStorage())
        return;
    // Only document kinds that take materials accept an issue; others get a status message and
    // nothing is read.
    if (!MaterialLists::kindTakesMaterials(m_session.params().kind)) {
        showStatus(QStringLiteral("Материалы перечисляются только в смете и акте КС-2"));
        return;
    }
    MaterialsListPanel *panel = m_catalogue->materialsPanel();
    Expected<IssueResult> issued = Outcome::cancelled();
    QString material;
    try {
        const std::optional<StockLine> line = m_storage->stockLine(id);
        // A line that storage no longer has makes the panel reload so it matches storage.
        if (!line) {
            panel->reload();
            return;
        }
        // Asked before anything is written: a refused or cancelled issue
        // leaves the estimate as it was.
        const QString typed
            = Prompts::instance().askText(this, QStringLiteral("Склад материалов"),
                                          QStringLiteral("Введите количество"), line->quantity);
        // A blank or cancelled answer ends here with nothing written.
        if (typed.trimmed().isEmpty())
            return;
        material = line->name;
        const IssueParty party {m_customerBox->currentText(), m_objectBox->currentText(),
                                m_header->date()};
        issued = m_storage->issueFromStock(id, typed, party,
                                           m_catalogue->customersMaterialsBox()->isChecked());
    } catch (const Error &e) {
        // An error thrown by the lookup or the issue becomes a failed outcome, handled below like
        // a refused issue.
        issued = Outcome::fromError(e);
    }
    // A failed or cancelled issue shows its outcome and reloads the panel, leaving the estimate
    // unchanged.
    if (!issued) {
        showOutcome(this, issued.outcome());
        panel->reload();
        return;
    }
    if (issued->remainder == 0)
        Prompts::instance().inform(this, QStringLiteral("Списано"));
    if (issued->joined)
        showStatus(QStringLiteral("%1: количество добавлено к строке сметы, теперь %2")
                       .arg(material, issued->estimateQuantity));
    m_catalogue->showEstimateMaterials();
    EstimateMaterialsModel *materials = m_catalogue->materialsModel();
    // Selects the quantity cell of the estimate row that received the issue; when no row matches,
    // no cell is selected.
    for (int r = 0; r < materials->rowCount(); ++r)
        if (materials->row(r).id == issued->estimateMaterialId)
            m_catalogue->materialsGrid()->setCurrentIndex(
                materials->index(r, EstimateMaterialsModel::QuantityColumn));
    m_session.materialsEdited();
    panel->reload();
}

} // namespace ruvo
