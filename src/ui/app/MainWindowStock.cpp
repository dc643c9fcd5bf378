#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/catalogue/MaterialLists.h"
#include "core/data/Databases.h"
#include "core/stock/StockRegisters.h"
#include "core/stock/Warehouse.h"
#include "ui/app/StorageAdapter.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/common/Prompts.h"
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
    if (auto *sklad = m_catalogue->findChild<QAction *>(QStringLiteral("ToolRasSklad"))) {
        sklad->setEnabled(true);
        connect(sklad, &QAction::triggered, this, &MainWindow::openWarehouse);
    }
    connect(m_catalogue->materialsPanel(), &MaterialsListPanel::stockLineChosen, this,
            &MainWindow::issueFromStock);
}

WarehouseWindow *MainWindow::warehouseWindow()
{
    if (!m_warehouseWindow && m_databases) {
        m_warehouseWindow = new WarehouseWindow(stockRegistersFor(*m_databases), this);
        connect(m_warehouseWindow, &WarehouseWindow::salesRequested, this, &MainWindow::openSales);
    }
    return m_warehouseWindow;
}

MaterialSalesWindow *MainWindow::salesWindow()
{
    if (!m_salesWindow && m_databases)
        m_salesWindow = new MaterialSalesWindow(stockRegistersFor(*m_databases), this);
    return m_salesWindow;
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
    if (!m_databases)
        return;
    if (!MaterialLists::kindTakesMaterials(m_session.params().kind)) {
        showStatus(QStringLiteral("Материалы перечисляются только в смете и акте КС-2"));
        return;
    }
    MaterialsListPanel *panel = m_catalogue->materialsPanel();
    Expected<IssueResult> issued = Outcome::cancelled();
    QString material;
    try {
        Warehouse warehouse(m_databases->materialLists().db());
        const std::optional<StockLine> line = warehouse.line(id);
        if (!line) {
            panel->reload();
            return;
        }
        // Asked before anything is written: a refused or cancelled issue
        // leaves the estimate as it was.
        const QString typed
            = Prompts::instance().askText(this, QStringLiteral("Склад материалов"),
                                          QStringLiteral("Введите количество"), line->quantity);
        if (typed.trimmed().isEmpty())
            return;
        material = line->name;
        const IssueParty party {m_customerBox->currentText(), m_objectBox->currentText(),
                                m_dateEdit->date()};
        issued = warehouse.issue(id, typed, party, m_databases->cashBook().db(),
                                 m_databases->estimate().db(),
                                 m_catalogue->customersMaterialsBox()->isChecked());
    } catch (const Error &e) {
        issued = Outcome::fromError(e);
    }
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
    for (int r = 0; r < materials->rowCount(); ++r)
        if (materials->row(r).id == issued->estimateMaterialId)
            m_catalogue->materialsGrid()->setCurrentIndex(
                materials->index(r, EstimateMaterialsModel::QuantityColumn));
    m_estimate->computeTotals();
    m_session.setModified();
    panel->reload();
}

} // namespace ruvo
