// The main window's side of the KS-2 act's data window.
#include "ui/app/MainWindow.h"

#include "core/app/DocumentParties.h"
#include "core/app/EstimateSession.h"
#include "core/parties/Ks2Parties.h"
#include "core/parties/PartyRegisters.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/app/StorageAdapter.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/output/Ks2ActDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace ruvo {

namespace {

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The act's data as the window shows them, with the words of the total.
NameValueList ks2Rows(const EstimateSession &session, const Ks2ActDialog &dialog)
{
    Ks2ActData d = dialog.data();
    d.amountInWords = session.totals().words;
    return d.toRows();
}

// The session keeps what the window shows, so that a save and an export
// take the act's data as they are now.
void storeKs2(EstimateSession &session, const Ks2ActDialog &dialog)
{
    session.setKs2(ks2Rows(session, dialog));
}

} // namespace

void MainWindow::showKs2Act()
{
    if (!m_parties)
        return;
    if (!m_ks2Dialog) {
        // The requisites live in the cash book: one that cannot be opened
        // is reported here, not thrown out of the kind selector.
        std::unique_ptr<Ks2Parties> parties;
        if (!runShown(this, [&] { parties = m_parties->ks2Parties(); }))
            return;
        m_ks2Dialog = new Ks2ActDialog(std::move(parties), this);
        Ks2ActDialog *w = m_ks2Dialog;
        connect(w, &Ks2ActDialog::changed, this, [this, w] {
            if (!m_session.isLoading())
                m_session.editKs2(ks2Rows(m_session, *w));
            else
                storeKs2(m_session, *w);
        });
        connect(w, &Ks2ActDialog::customerPicked, this, [this](const QString &customer) {
            m_customerBox->setCurrentText(customer);
            customerCommitted();
        });
        connect(w, &Ks2ActDialog::objectPicked, this, [this](const QString &object) {
            m_objectBox->setCurrentText(object);
            objectCommitted();
        });
        connect(w, &Ks2ActDialog::warning, this, [w](const QString &text, const QString &details) {
            Prompts::instance().warn(w, details.isEmpty() ? text : text + u'\n' + details);
        });
        connect(w, &Ks2ActDialog::customersRequested, this, &MainWindow::openCustomersWindow);
        connect(w, &Ks2ActDialog::contractorsRequested, this, &MainWindow::openContractorsWindow);
        connect(w, &Ks2ActDialog::coefficientsRequested, this, &MainWindow::editCoefficients);
        connect(w, &Ks2ActDialog::exportRequested, this, [this, w] {
            storeKs2(m_session, *w);
            exportDocument(ExportAction::Excel);
        });
        connect(w, &Ks2ActDialog::workTypeChosen, this, [this](int index) {
            runShown(this, [&] {
                IniFile ini(m_paths.iniFile());
                settings::actWorkType.write(ini, index);
            });
        });
        connect(w, &QDialog::finished, this, [this, w] { storeKs2(m_session, *w); });
        connect(&m_session, &EstimateSession::totalsChanged, w,
                [this, w] { w->setEstimateValue(m_session.totals().totalText); });
        // A document opened or begun while the window is up: the window shows
        // that document's act, and the act of the one before never reaches it.
        connect(&m_session, &EstimateSession::documentReplaced, w, [this, w] {
            if (!w->isVisible())
                return;
            if (m_session.params().kind == DocumentKind::Ks2Act)
                refillKs2Act();
            else
                w->hide();
        });
    }
    // The act as the document holds it, with what the registers fill in: a
    // change only when they filled something into an act the document had.
    refillKs2Act(!m_session.ks2().isEmpty());
    m_ks2Dialog->show();
    m_ks2Dialog->raise();
    m_ks2Dialog->activateWindow();
}

void MainWindow::refillKs2Act(bool asChange)
{
    computeTotals();
    Ks2ActContext context;
    context.customers = itemsOf(m_customerBox);
    context.contractors = itemsOf(m_contractorBox);
    context.objects = itemsOf(m_objectBox);
    context.customer = m_customerBox->currentText();
    context.contractor = m_contractorBox->currentText();
    context.object = m_objectBox->currentText();
    context.number = m_header->number();
    context.documentDate = m_header->date();
    context.estimateValue = m_session.totals().totalText;
    Ks2ActData stored = Ks2ActData::fromRows(m_session.ks2());
    if (m_session.ks2().isEmpty()) {
        runShown(this, [&] {
            IniFile ini(m_paths.iniFile());
            stored.workType = settings::actWorkType.read(ini) == 1
                ? Ks2ActData::WorkType::Ground
                : Ks2ActData::WorkType::Construction;
        });
    }
    m_ks2Dialog->refill(context, stored);
    if (asChange && !m_session.isLoading())
        m_session.editKs2(ks2Rows(m_session, *m_ks2Dialog));
    else
        storeKs2(m_session, *m_ks2Dialog);
}

} // namespace ruvo
