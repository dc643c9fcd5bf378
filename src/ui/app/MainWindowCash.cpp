/*
 * Opens the cash book window from the main window, creating it once on demand and filling it with
 * the customer, contractor, date, works name and folder currently shown.
 */
#include "ui/app/MainWindow.h"

#include "ui/app/StorageAdapter.h"
#include "ui/cash/CashBookWindow.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/DocumentHeader.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace ruvo {

CashBookWindow *MainWindow::cashBookWindow()
{
    // The window is built only once, and only when storage exists; otherwise null is returned and
    // openCashBook does nothing.
    if (!m_cashBookWindow && m_storage->hasStorage()) {
        m_cashBookWindow = makeCashBookWindow(*m_storage->databases(), this);
        connect(m_cashBookWindow, &CashBookWindow::salesRequested, this, &MainWindow::openSales);
        connect(m_cashBookWindow, &CashBookWindow::partiesChanged, this,
                &MainWindow::registryChanged);
    }
    return m_cashBookWindow;
}

void MainWindow::openCashBook()
{
    CashBookWindow *w = cashBookWindow();
    if (!w)
        return;
    CashBookContext c;
    c.customer = m_customerBox->currentText();
    c.date = m_header->date();
    c.contractor = m_contractorBox->currentText();
    c.workName = m_header->nameOfWorks();
    c.saveFolder = documentFolder();
    // Index 1 of the export route box selects the companion route, as in the export commands.
    c.companion = m_exportRouteBox->currentIndex() == 1;
    w->prepare(c);
    Prompts::instance().runDialog(*w);
}

} // namespace ruvo
