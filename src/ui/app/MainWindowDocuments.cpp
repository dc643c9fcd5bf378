// The invoice and the contract of the main window.
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/output/Contract.h"
#include "core/output/Ks2ActData.h"
#include "core/output/OutputRegisters.h"
#include "core/settings/IniFile.h"
#include "office/Error.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/output/ContractWindow.h"
#include "ui/output/InvoiceWindow.h"
#include "ui/output/Ks2ActDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>

namespace ruvo {

namespace {

// Collects every item text of a combo box in order; a null box gives an empty list, which is how a
// missing parameters dialog or a missing child combo is handled.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

void MainWindow::openInvoice(const QString &seller)
{
    if (!m_storage->hasStorage())
        return;
    // Totals are recomputed first, so the estimate total and the params collected below match the
    // current grid.
    computeTotals();
    const DocumentParams p = collectParams();
    InvoiceContext c;
    c.date = p.date;
    c.contractors = itemsOf(m_contractorBox);
    // An empty seller falls back to the contractor currently chosen in the main window's box.
    c.contractor = seller.isEmpty() ? m_contractorBox->currentText() : seller;
    c.customers = itemsOf(m_customerBox);
    c.customer = m_customerBox->currentText();
    // The works names come from the parameters dialog's combo, found by object name; without the
    // dialog or that child the list is empty.
    const auto *works = m_paramsDialog
        ? m_paramsDialog->findChild<QComboBox *>(QStringLiteral("ComboBoxNameWork"))
        : nullptr;
    c.worksNames = itemsOf(works);
    c.worksName = p.nameOfWorks;
    c.currency = p.currency;
    c.estimateTotal = m_session.totals().total;
    c.folder = documentFolder();
    c.companion = m_exportRouteBox->currentIndex() == 1;
    InvoiceWindow w(outputRegistersFor(*m_storage->databases()), this);
    // The window can pull a fresh total later; each call recalculates before reading it, so edits
    // made meanwhile are counted.
    w.estimateTotal = [this] {
        computeTotals();
        return m_session.totals().total;
    };
    w.prepare(c);
    Prompts::instance().runDialog(w);
}

void MainWindow::openContract()
{
    if (!m_storage->hasStorage())
        return;
    computeTotals();
    const DocumentParams p = collectParams();
    ContractContext c;
    c.input.date = p.date;
    c.input.customer = m_customerBox->currentText();
    c.input.paramsCustomer = p.customer;
    c.input.contractor = p.contractor;
    c.input.object = p.object;
    c.input.nameOfWorks = p.nameOfWorks;
    c.input.total = m_session.totals().total;
    c.input.totalText = m_session.totals().totalText;
    // The currency index becomes the contract's currency, which also picks the words file used to
    // write the amount in words.
    c.input.currency = AmountInWords::currencyAt(p.currency);
    AmountInWords words;
    words.useCurrencyFile(c.input.currency, m_paths.sh());
    c.input.wordList = words.wordList();
    c.input.number = Ks2ActData::fromRows(m_session.ks2()).contractNumber;
    c.input.documentNumber = p.documentNumber().joined();
    // An empty stored template path falls back to the default contract template file from the
    // program's paths.
    c.templatePath = m_settings.contract.isEmpty()
        ? m_paths.file(settings::kContractTemplateFile.toString())
        : m_settings.contract;
    c.folder = documentFolder();
    // The folder is created before the window opens, so it exists when the window uses it.
    QDir().mkpath(c.folder);
    c.advancePercent = m_settings.advancePercent.toInt();
    ContractWindow w(outputRegistersFor(*m_storage->databases()), this);
    w.prepare(c);
    Prompts::instance().runDialog(w);
    // A number typed in the window, or that of the contract made for an act
    // without one, becomes the act's contract number.
    const QString number = w.contractNumber();
    if (!number.isEmpty()) {
        m_session.setKs2Value(QStringLiteral("EditNumDoc"), number);
        // An act's window that is up shows it, lest it hand back the old one.
        if (m_ks2Dialog && m_ks2Dialog->isVisible())
            refillKs2Act();
    }
    // After the window closes, its advance percent and template path are stored back into settings
    // for the next contract.
    m_settings.advancePercent = QString::number(w.advancePercent());
    m_settings.contract = w.templatePath();
}

} // namespace ruvo
