/*
 * Handles the receipts side of the cash book: an entry's breakdown into receipt lines, shown on
 * the second tab. Selecting an entry row decides which receipt buttons are enabled and whether
 * that tab is visible. Attaching, removing and line edits go to the model first. Afterwards only
 * the affected grid cells are rewritten from the model's data. Every grid write sets m_filling, so
 * the cellChanged handlers do not pass it on as a user edit.
 */
#include "ui/cash/CashBookWindow.h"

#include "core/common/NumberText.h"
#include "ui/cash/CashBookWidgets.h"
#include "ui/common/Prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace ruvo {

using namespace cashwidgets;

// Runs on every current-cell change of the entries grid. An entry with a receipt key can have its
// receipts removed and shows the receipts tab. An entry without one can have receipts attached.
// With no entry selected, both buttons are disabled.
void CashBookWindow::rowSelected()
{
    const CashEntry *e = selectedEntry();
    const bool hasReceipts = e && !e->receiptKey.isEmpty();
    m_removeReceiptsButton->setEnabled(hasReceipts);
    m_attachButton->setEnabled(e && !hasReceipts);
    m_tabs->setTabVisible(1, hasReceipts);
    if (hasReceipts)
        readReceipts();
}

// Index 1 is the receipts tab. While it is shown, every widget in m_lockedWithReceipts is
// disabled, so the party lists, filters and entry buttons stay unusable until the user is back on
// the entries.
void CashBookWindow::showReceipts(bool on)
{
    m_tabs->setTabVisible(1, on);
    m_tabs->setCurrentIndex(on ? 1 : 0);
    for (QWidget *w : m_lockedWithReceipts)
        w->setEnabled(!on);
}

void CashBookWindow::readReceipts()
{
    // Row -1 is passed when no entry is selected.
    const int row = selectedEntry() ? m_grid->currentRow() : -1;
    runShown(this, [&] { m_model->readLines(row); });
    showLines();
}

void CashBookWindow::writeLine(int r)
{
    const ReceiptLine &l = m_model->lines().at(r);
    setCell(m_receipts, r, ReceiptKeyColumn, l.key);
    setCell(m_receipts, r, ReceiptDateColumn, l.date, false);
    setCell(m_receipts, r, ReceiptNameColumn, l.name);
    setCell(m_receipts, r, ReceiptUnitColumn, l.unit);
    setCell(m_receipts, r, ReceiptQuantityColumn, l.quantity);
    setCell(m_receipts, r, ReceiptPriceColumn, l.price);
    setCell(m_receipts, r, ReceiptSumColumn, l.sum, false);
    setCell(m_receipts, r, ReceiptIdColumn, l.id);
}

void CashBookWindow::showLines()
{
    m_filling = true;
    // The row count follows the model's line count, so leftover rows from a previously read entry
    // drop off.
    m_receipts->setRowCount(int(m_model->lines().size()));
    for (int r = 0; r < m_model->lines().size(); ++r)
        writeLine(r);
    m_filling = false;
    m_receiptsTotal->setText(format2n(m_model->linesTotal()));
}

void CashBookWindow::attachReceipts()
{
    if (!selectedEntry())
        return;
    const int row = m_grid->currentRow();
    // On failure the grids stay as they were. On success the entry row is rewritten, because the
    // entry now carries a receipt key. The buttons then swap and the receipts tab opens with the
    // entry's lines.
    if (!runShown(this, [&] { return m_model->attachReceipts(row); }).succeeded())
        return;
    m_filling = true;
    writeRow(row);
    m_filling = false;
    m_attachButton->setEnabled(false);
    m_removeReceiptsButton->setEnabled(true);
    showReceipts(true);
    readReceipts();
    m_receipts->setFocus();
}

void CashBookWindow::removeReceipts()
{
    const CashEntry *e = selectedEntry();
    if (!e || e->receiptKey.isEmpty())
        return;
    // The confirmation names the entry's date.
    if (!Prompts::instance().confirm(this,
                                     QStringLiteral("Удалить расшифровку по чекам от ") + e->date
                                         + QStringLiteral("?")))
        return;
    const int row = m_grid->currentRow();
    if (!runShown(this, [&] { m_model->removeReceipts(row); }))
        return;
    m_filling = true;
    writeRow(row);
    m_filling = false;
    showReceipts(false);
    // Re-runs the selection logic so the buttons and the tab match the entry now that it has no
    // receipts.
    rowSelected();
}

void CashBookWindow::addReceiptLine()
{
    if (!selectedEntry())
        return;
    // A negative index from the model means no draft line was added. Otherwise the grid grows to
    // include that row, and the cursor lands on its name cell.
    const int r = m_model->addDraftLine(m_grid->currentRow());
    if (r < 0)
        return;
    m_filling = true;
    m_receipts->setRowCount(r + 1);
    writeLine(r);
    m_filling = false;
    m_receipts->setCurrentCell(r, ReceiptNameColumn);
}

void CashBookWindow::receiptEdited(int row, int column)
{
    if (row < 0 || row >= m_model->lines().size())
        return;
    CashBookModel::LineField field;
    // Only name, unit, quantity and price map to model fields; edits in any other column are
    // ignored.
    switch (column) {
    case ReceiptNameColumn:
        field = CashBookModel::LineField::Name;
        break;
    case ReceiptUnitColumn:
        field = CashBookModel::LineField::Unit;
        break;
    case ReceiptQuantityColumn:
        field = CashBookModel::LineField::Quantity;
        break;
    case ReceiptPriceColumn:
        field = CashBookModel::LineField::Price;
        break;
    default:
        return;
    }
    const QString text = cellText(m_receipts, row, column);
    if (!runShown(this, [&] { m_model->editLine(row, field, text); }))
        return;
    // Once the model accepts the text, quantity, price, sum and id are written back from the
    // stored line, so the grid shows the model's values rather than the typed text.
    const ReceiptLine &l = m_model->lines().at(row);
    m_filling = true;
    setCell(m_receipts, row, ReceiptQuantityColumn, l.quantity);
    setCell(m_receipts, row, ReceiptPriceColumn, l.price);
    setCell(m_receipts, row, ReceiptSumColumn, l.sum, false);
    setCell(m_receipts, row, ReceiptIdColumn, l.id);
    m_filling = false;
    m_receiptsTotal->setText(format2n(m_model->linesTotal()));
}

void CashBookWindow::deleteReceiptLine()
{
    // The line comes from the receipts grid, the entry from the entries grid.
    const int line = m_receipts->currentRow();
    const int row = m_grid->currentRow();
    if (line < 0 || line >= m_model->lines().size() || !selectedEntry())
        return;
    if (!Prompts::instance().confirm(this, QStringLiteral("Удалить запись?")))
        return;
    if (!runShown(this, [&] { m_model->removeLine(line, row); }))
        return;
    readReceipts();
    // If the entry has no receipt key after the removal, its row is rewritten and the view returns
    // to the entries.
    if (selectedEntry()->receiptKey.isEmpty()) {
        m_filling = true;
        writeRow(row);
        m_filling = false;
        showReceipts(false);
    }
}

} // namespace ruvo
