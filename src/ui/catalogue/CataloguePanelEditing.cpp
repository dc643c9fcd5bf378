// The catalogue panel's editing of rates: the edit mode, rows added and
// deleted, clearing, copying, recalculation, notes and imports.
#include "ui/catalogue/CataloguePanel.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/estimate/BrigadeView.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CopyRatesDialog.h"
#include "ui/catalogue/EstimateMaterialsView.h"
#include "ui/catalogue/ImportRunner.h"
#include "ui/catalogue/PendingEdits.h"
#include "ui/catalogue/RateNoteDialog.h"
#include "ui/catalogue/RecalculateRatesDialog.h"
#include "ui/catalogue/RemoteRatesTab.h"
#include "ui/common/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace ruvo {

// Entering edit mode remembers the current rate, fixes where the edits will be written, and loads
// every row unfiltered. Leaving it writes the rows back first and stays in edit mode if that write
// fails. A call with the mode already in force does nothing.
void CataloguePanel::setEditMode(bool on)
{
    if (on == m_editMode)
        return;
    QAbstractItemView *v = m_grid;
    if (on) {
        const int cur = currentRow();
        // The current rate is remembered by its rec key, not by its position, because the reload
        // below drops the filter and so moves the rows. With no current row the key is empty.
        m_rememberedKey = cur >= 0 ? m_model->row(cur).rec : QString();
        m_changed = false;
        m_editMode = true;
        // The edits go back where they came from, whatever the document does
        // with the currency or the brigade mode meanwhile.
        m_editTable = m_catalogue.table();
        m_editPriceColumn = m_catalogue.priceColumn();
        m_editBrigadeView = m_catalogue.brigadeView();
        m_editBrigadeMode = m_catalogue.brigadeMode;
        // Mode 2 shows the catalogue alone while editing.
        emit viewModeRequested(2);
        setBrowsingEnabled(false);
        m_model->setEditable(true);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        // The filter is reset to all rows so that the write-back covers the whole catalogue, not
        // only the filtered part.
        m_catalogue.filter = CatalogueFilter::all();
        m_catalogue.rebuild = false;
        reloadRates();
        // Editing renumbers and writes back the whole catalogue.
        m_model->fetchAll();
        // The row to select is picked in one of three ways. A remembered key found at index 12
        // selects row 12. With no key but a current row, the position is clamped, so row 40 in 30
        // rows selects row 29. A key that is not found leaves row 0.
        int found = 0;
        if (!m_rememberedKey.isEmpty()) {
            for (int i = 0; i < m_model->rows().size(); ++i) {
                if (m_model->row(i).rec == m_rememberedKey) {
                    found = i;
                    break;
                }
            }
        } else if (cur >= 0) {
            found = std::min(cur, m_model->rowCount() - 1);
        }
        selectRow(found,
                  m_catalogue.brigadeView() ? CatalogueModel::BrigadePriceColumn
                                            : CatalogueModel::PriceColumn);
        // Editing enables the row commands. Leaving turns insert, append and delete off again.
        for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction, m_clearAction})
            a->setEnabled(true);
        m_editAction->setChecked(true);
        return;
    }
    // Released, the edits and deletions are written first, as one change; a
    // write that fails keeps them, and the edit mode, for another try.
    if (!writeBackIfChanged()) {
        // The user has just unchecked the action, so it is checked again to match the edit mode
        // that stays on.
        m_editAction->setChecked(true);
        return;
    }
    m_model->setEditable(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
    const int cur = currentRow();
    // The flag is read before it is reset, so ratesEdited is emitted only for a session in which
    // something was edited.
    const bool ratesWritten = m_changed;
    m_changed = false;
    m_editMode = false;
    m_editAction->setChecked(false);
    if (ratesWritten)
        emit ratesEdited();
    emit viewModeRequested(0);
    setBrowsingEnabled(true);
    // A brigade mode switched meanwhile shows now, as it would have at once.
    if (m_catalogue.brigadeMode != m_editBrigadeMode) {
        if (m_catalogue.tab != RateCatalogue::Tab::Price2) {
            showPrices2();
            return;
        }
        layoutColumns();
    }
    m_catalogue.rebuild = true;
    reloadRates();
    // The rows are fetched up to the old position so that it exists before it is selected and
    // clamped.
    m_model->fetchUpTo(cur);
    selectRow(std::min(cur, m_model->rowCount() - 1));
}

// A value still open in a cell editor is committed first. The rates are always renumbered, even
// when nothing was changed. The method returns true when there is nothing to write or no store. A
// store Error is shown to the user with its details and gives false, and the database keeps its
// previous rates.
bool CataloguePanel::writeBackIfChanged()
{
    commitOpenEditor(m_grid);
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    if (!m_changed || !m_store)
        return true;
    try {
        m_store->writeRates(m_editTable, m_editPriceColumn, m_model->rows(), m_editBrigadeView);
        return true;
    } catch (const Error &e) {
        const Outcome failed = Outcome::fromError(e);
        showOutcome(
            this,
            Outcome::failed(QStringLiteral("Расценки не сохранены, в базе остались прежние: %1")
                                .arg(e.message()),
                            failed.details()));
        return false;
    }
}

bool CataloguePanel::hasPendingEdits()
{
    // The open editor is committed first, so a value still being typed reaches the model before
    // the check.
    commitOpenEditor(m_grid);
    return m_editMode && m_changed;
}

bool CataloguePanel::resolvePendingEdits()
{
    if (!hasPendingEdits())
        return true;
    // The callback leaves edit mode and reports success only when the mode really ended. A failed
    // write leaves m_editMode on, so the close is held back.
    return settleEditMode(this, QStringLiteral("Сохранить изменения в расценках?"), m_changed,
                          [this] {
                              setEditMode(false);
                              return !m_editMode;
                          });
}

void CataloguePanel::insertRate()
{
    // While the estimate's materials are shown, the row commands act on them rather than on the
    // rates.
    if (m_materialsShown) {
        m_materialsView->insertEmpty();
        return;
    }
    if (!m_editMode)
        return;
    const int cur = currentRow();
    // On an empty grid the row is appended at index 0. Otherwise the new row takes the current
    // position and pushes the current rate down, and the name cell is selected for typing.
    if (cur < 0) {
        m_model->appendEmptyRow();
        selectRow(0, CatalogueModel::NameColumn);
    } else {
        m_model->insertEmptyRow(cur);
        selectRow(cur, CatalogueModel::NameColumn);
    }
    m_changed = true;
    m_grid->setFocus();
}

void CataloguePanel::appendRate()
{
    if (m_materialsShown) {
        m_materialsView->appendEmpty();
        return;
    }
    if (!m_editMode)
        return;
    m_model->appendEmptyRow();
    selectRow(m_model->rowCount() - 1, CatalogueModel::NameColumn);
    m_changed = true;
    m_grid->setFocus();
}

void CataloguePanel::deleteCurrentRate()
{
    if (m_materialsShown) {
        m_materialsView->deleteCurrent();
        return;
    }
    const int cur = currentRow();
    if (!m_editMode || cur < 0)
        return;
    // The row is copied before removal so that its number can go into the question.
    const CatalogueRow row = m_model->row(cur);
    if (!confirmRemoval(this,
                        QStringLiteral("Удалить расценку № ") + row.edras + QStringLiteral(" ?")))
        return;
    // Written with the edits, as one change, when the edit mode is released.
    m_model->removeRowAt(cur);
    // The rows are renumbered at once so the grid shows the new numbers. The deletion is written
    // to the store only when edit mode is left.
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    m_changed = true;
    // The selection stays at the same index, clamped. Deleting row 4 of 5 selects row 3.
    selectRow(std::min(cur, m_model->rowCount() - 1), CatalogueModel::UnitColumn);
}

void CataloguePanel::goToFirstRate()
{
    if (m_materialsShown) {
        m_materialsView->goToFirst();
        return;
    }
    if (m_model->rowCount() == 0)
        return;
    m_grid->setFocus();
    selectRow(0, CatalogueModel::UnitColumn);
}

void CataloguePanel::goToLastRate()
{
    if (m_materialsShown) {
        m_materialsView->goToLast();
        return;
    }
    // All rows are fetched first, because the model may hold only part of them. Without this the
    // "last" row would be only the last one loaded.
    m_model->fetchAll();
    if (m_model->rowCount() == 0)
        return;
    m_grid->setFocus();
    selectRow(m_model->rowCount() - 1, CatalogueModel::UnitColumn);
}

void CataloguePanel::clearRates()
{
    if (!m_store)
        return;
    // On the server tab, clearing is handed to the remote tab.
    if (m_remote->isShown()) {
        m_remote->clear();
        return;
    }
    const QString table = m_catalogue.table();
    const QString caption = table == QLatin1String("price1") ? QStringLiteral("Мои расценки")
                                                             : QStringLiteral("Расценки 2");
    bool withResources = false;
    // runShown gives false when its work fails, and the clearing then stops. The resources check
    // only changes the wording of the question.
    if (!runShown(this, [&] { withResources = m_store->hasResources(m_catalogue.resursTable()); }))
        return;
    if (!confirmRemoval(this, CatalogueEditing::clearQuestion(caption, withResources)))
        return;
    if (!runShown(this, [&] { m_store->clearCatalogue(table, m_catalogue.resursTable()); }))
        return;
    // Any pending edit flag is dropped, since the rows it referred to are gone.
    m_changed = false;
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
}

namespace {

CatalogueCopy::Catalogue shownCatalogue(const RateCatalogue &catalogue)
{
    // Every tab other than MyPrice, including the server tab, maps to Prices2.
    return catalogue.tab == RateCatalogue::Tab::MyPrice ? CatalogueCopy::Catalogue::MyPrices
                                                        : CatalogueCopy::Catalogue::Prices2;
}

} // namespace

void CataloguePanel::openCopyRates()
{
    // Copying, recalculation and import are refused in edit mode, because they rewrite the tables
    // being edited.
    if (!m_store || m_editMode)
        return;
    CopyRatesDialog dialog(m_remote->isShown() ? CatalogueCopy::Catalogue::Server
                                               : shownCatalogue(m_catalogue),
                           *m_store, this);
    dialog.setRemote(m_remote->server(), m_remote->userId(), m_catalogue.priceColumn());
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    // The brigade prices of "Мои расценки" went with the copy over them.
    if (dialog.target() == CatalogueCopy::Catalogue::MyPrices && m_catalogue.brigadeMode) {
        m_brigadeAction->setChecked(false);
        setBrigadeMode(false);
    }
    m_catalogue.rebuild = true;
    reloadRates();
}

void CataloguePanel::openRecalculateRates()
{
    if (!m_store || m_editMode)
        return;
    const int cur = currentRow();
    // The current rate's coefficient is offered as the starting value, and an empty string is
    // given when there is no current row.
    RecalculateRatesDialog dialog(shownCatalogue(m_catalogue), *m_store,
                                  cur >= 0 ? m_model->row(cur).koef : QString(), this);
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    // rebuild is set before setCurrency, so the currency switch reads the recalculated rates
    // again.
    m_catalogue.rebuild = true;
    setCurrency(dialog.destinationCurrency());
    Prompts::instance().inform(this, QStringLiteral("Готово"));
    m_grid->setFocus();
}

void CataloguePanel::openRateNote()
{
    RateNoteDialog dialog(m_paths.sh(), this);
    Prompts::instance().runDialog(dialog);
}

void CataloguePanel::importRates()
{
    if (!m_store || m_editMode)
        return;
    if (m_remote->isShown()) {
        m_remote->importRates();
        return;
    }
    // The rates are read again only when the import actually imported something.
    if (ImportRunner::importRates(this, *m_store, m_catalogue, m_companionMode)
        == ImportRunner::Result::Imported)
        reloadAfterImport();
}

} // namespace ruvo
