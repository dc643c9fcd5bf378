/*
 * Keeps the estimate grid's rows in a compact EstimateRowStore (m_rows) and reads them through a
 * small cache of decoded rows, m_decoded, where each slot is chosen by the row index modulo the
 * cache size. Every change to the rows goes through putRow/putCell, which clear the touched slot,
 * or through insertRows/removeRow/moveRow, which tell the observer before and after, renumber "№"
 * from the first affected row and report the shifted cells. The editing and clipboard operations
 * return an EstimateChange whose done, recalc and modified flags, and whose resource list, tell
 * the caller what to do next. In UndoMode::Record the step goes into the journal before the grid
 * changes. In Untracked mode the journal is told of the shift afterwards.
 */
#include "core/estimate/EstimateGrid.h"

#include "core/common/NumberText.h"
#include "core/estimate/EstimateGridObserver.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/RowText.h"
#include "core/estimate/SectionNumbering.h"
#include "core/estimate/TypedNumber.h"
#include "core/estimate/UndoJournal.h"

#include <algorithm>

namespace ruvo {

namespace {

// A clipboard or journal row as it goes back into the grid: cells 1 to 9.
EstimateRow gridCellsOf(const EstimateRow &source)
{
    // Only columns colNumRasDoc to colNamePrice are copied, so every other field starts as in a
    // fresh EstimateRow.
    EstimateRow row;
    for (int c = colNumRasDoc; c <= colNamePrice; ++c)
        row.cell(c) = source.cell(c);
    return row;
}

// Rows without resource keys are skipped. The (rateKey, resourceTable) pairs gathered here tell
// the caller which materials to count again.
void addResource(EstimateChange &change, const EstimateRow &row)
{
    if (row.hasResourceKeys())
        change.resources.append({row.rateKey(), row.resourceTable()});
}

} // namespace

// --- contents

EstimateRow EstimateGrid::row(int index) const
{
    // Two indexes that differ by the cache size share a slot and evict each other. The row is
    // returned by value, so it stays valid after the slot is reused.
    DecodedRow &slot = m_decoded[size_t(index) % m_decoded.size()];
    if (slot.index != index) {
        // The slot is marked invalid before decoding, so a decode that does not finish cannot
        // leave the old row labelled with the new index.
        slot.index = -1;
        m_rows.decode(index, slot.row);
        slot.index = index;
    }
    return slot.row;
}

// This bypasses the cache and reuses one row for every index; `fields` limits what decode() fills
// in, so the other fields of the visited row are not to be relied on.
void EstimateGrid::eachRow(const std::function<void(const EstimateRow &)> &visit,
                           quint32 fields) const
{
    EstimateRow row;
    for (int i = 0; i < rowCount(); ++i) {
        m_rows.decode(i, row, fields);
        visit(row);
    }
}

// Sections are counted from the name column's text of each row.
SectionCounts EstimateGrid::sectionCounts() const
{
    return countSections(rowCount(), [this](int i) { return cell(i, colNameRabDoc); });
}

// Slots are keyed by index, so any change that shifts indexes must clear them all, not just the
// touched one.
void EstimateGrid::forgetDecoded() const
{
    for (DecodedRow &slot : m_decoded)
        slot.index = -1;
}

// This neither notifies the observer nor renumbers; callers send notifyCells themselves.
void EstimateGrid::putRow(int index, const EstimateRow &row)
{
    m_rows.set(index, row);
    m_decoded[size_t(index) % m_decoded.size()].index = -1;
}

void EstimateGrid::putCell(int index, int column, const QString &text)
{
    m_rows.setField(index, column, text);
    m_decoded[size_t(index) % m_decoded.size()].index = -1;
}

// Unlike setRows(), this also resets the section button.
void EstimateGrid::clear()
{
    if (m_observer)
        m_observer->aboutToReset();
    m_rows.clear();
    forgetDecoded();
    m_currentRow = -1;
    m_currentColumn = colNameRabDoc;
    resetSectionButton();
    if (m_observer)
        m_observer->resetDone();
}

// Builds a store from the list and hands it to the store overload below.
void EstimateGrid::setRows(const QList<EstimateRow> &rows)
{
    EstimateRowStore store;
    store.insert(0, rows);
    setRows(std::move(store));
}

void EstimateGrid::setRows(EstimateRowStore rows)
{
    if (m_observer)
        m_observer->aboutToReset();
    m_rows = std::move(rows);
    // "№" is renumbered from row 0, so ordinals carried in by the incoming store are replaced.
    m_rows.resetOrdinals(0);
    forgetDecoded();
    m_currentRow = -1;
    m_currentColumn = colNameRabDoc;
    if (m_observer)
        m_observer->resetDone();
}

// --- current cell

bool EstimateGrid::selectCell(int row, int column)
{
    // On false the current cell is left as it was.
    if (row < 0 || row >= rowCount() || !isSelectableColumn(column)
        || column >= EstimateColumnCount)
        return false;
    m_currentRow = row;
    m_currentColumn = column;
    return true;
}

// Only the row is cleared; m_currentColumn keeps its value for the next selection.
void EstimateGrid::selectNone()
{
    m_currentRow = -1;
}

QString EstimateGrid::statusText() const
{
    return hasCurrentRow() ? cell(m_currentRow, colNameRabDoc) : QString();
}

void EstimateGrid::selectFirstRow()
{
    if (!m_rows.isEmpty())
        selectCell(0, colNameRabDoc);
}

void EstimateGrid::selectLastRow()
{
    if (!m_rows.isEmpty())
        selectCell(rowCount() - 1, colNameRabDoc);
}

QString EstimateGrid::sectionButtonHint(SectionButtonState state)
{
    return state == SectionButtonState::Section ? QStringLiteral("Создать раздел")
                                                : QStringLiteral("Создать подраздел");
}

// Section gives 31, Subsection gives 30.
int EstimateGrid::sectionButtonImage(SectionButtonState state)
{
    return state == SectionButtonState::Section ? 31 : 30;
}

// --- primitives: every change of rows goes through these, so that "№" and
// the observer always follow

void EstimateGrid::renumberOrdinals(int from)
{
    m_rows.resetOrdinals(from);
    forgetDecoded();
}

void EstimateGrid::notifyCells(int first, int last)
{
    // Empty or out-of-range spans are ignored, so callers may pass last+1..rowCount()-1 after
    // inserting at the end without checking first.
    if (m_observer && first >= 0 && first <= last && last < rowCount())
        m_observer->cellsChanged(first, last);
}

// Example: with 5 rows, inserting 2 at index 7 clamps to 5, so last is 6 and rows 5..6 are
// announced; notifyCells(7, 6) then does nothing. Inserting 2 at index 2 gives last 3, and rows
// 4..6 are reported because their ordinals moved.
void EstimateGrid::insertRows(int index, const QList<EstimateRow> &rows)
{
    if (rows.isEmpty())
        return;
    index = std::clamp(index, 0, rowCount());
    const int last = index + int(rows.size()) - 1;
    if (m_observer)
        m_observer->rowsAboutToBeInserted(index, last);
    m_rows.insert(index, rows);
    renumberOrdinals(index);
    if (m_observer)
        m_observer->rowsInserted();
    notifyCells(last + 1, rowCount() - 1);
}

// The index is not checked here; callers pass a valid row. Rows from `index` down are renumbered
// and reported.
void EstimateGrid::removeRow(int index)
{
    if (m_observer)
        m_observer->rowsAboutToBeRemoved(index, index);
    m_rows.remove(index);
    renumberOrdinals(index);
    if (m_observer)
        m_observer->rowsRemoved();
    notifyCells(index, rowCount() - 1);
}

void EstimateGrid::moveRow(int from, int to)
{
    if (m_observer)
        m_observer->rowAboutToBeMoved(from, to);
    m_rows.move(from, to);
    // A moved row loses its mark.
    m_rows.setField(to, colSelect, QString());
    // Renumbering starts at the lower of the two positions. The notified span covers every row
    // between them, since all of those shifted by one.
    renumberOrdinals(std::min(from, to));
    if (m_observer)
        m_observer->rowMoved();
    notifyCells(std::min(from, to), std::max(from, to));
}

void EstimateGrid::noteUntracked(UndoMode mode)
{
    // Only an untracked change makes the journal drop its positional entries; a Record change was
    // already journalled by the caller.
    if (mode == UndoMode::Untracked && m_journal)
        m_journal->dropPositional();
}

void EstimateGrid::noteInserted(UndoMode mode, int index, int count)
{
    // An untracked insertion is reported as rowsInserted(index, count), so the journal can shift
    // what it holds; a Record insertion was already journalled by the caller.
    if (mode == UndoMode::Untracked && m_journal)
        m_journal->rowsInserted(index, count);
}

void EstimateGrid::insertUntracked(int index, const QList<EstimateRow> &rows)
{
    // The index is clamped here as well as in insertRows(), so the index given to the journal is
    // where the rows really went. An empty list still reaches the journal with count 0.
    index = std::clamp(index, 0, rowCount());
    insertRows(index, rows);
    noteInserted(UndoMode::Untracked, index, int(rows.size()));
}

// --- row operations

EstimateChange EstimateGrid::appendRow(UndoMode mode)
{
    const int index = rowCount();
    // The journal records the add before the row exists, at the index it will take.
    if (mode == UndoMode::Record && m_journal)
        m_journal->recordAdd(index);
    insertRows(index, {EstimateRow()});
    selectCell(index, colNameRabDoc);
    noteInserted(mode, index, 1);
    EstimateChange change;
    change.done = true;
    return change;
}

// The blank row goes in at the current index, so m_currentRow now points at the blank and the
// former current row moves down one.
EstimateChange EstimateGrid::InsertRow(UndoMode mode)
{
    EstimateChange change;
    if (!hasCurrentRow())
        return change;
    if (mode == UndoMode::Record && m_journal)
        m_journal->recordInsert(m_currentRow);
    insertRows(m_currentRow, {EstimateRow()});
    noteInserted(mode, m_currentRow, 1);
    change.done = true;
    return change;
}

QString EstimateGrid::deleteQuestion() const
{
    if (!hasCurrentRow())
        return {};
    // Empty when there is no current row; otherwise it quotes the row's "№" text.
    return QStringLiteral("Удалить запись № ") + cell(m_currentRow, colNumDoc) + QLatin1Char('?');
}

EstimateChange EstimateGrid::deleteRowAt(int index)
{
    EstimateChange change;
    // The row is copied before removal so its resources can still be reported.
    const EstimateRow gone = row(index);
    removeRow(index);
    if (m_rows.isEmpty()) {
        m_currentRow = -1;
    } else {
        // The current row becomes the one that took the deleted row's place, or the new last row.
        // Example: 3 rows, delete index 2 → current 1.
        m_currentRow = std::min(index, rowCount() - 1);
        m_currentColumn = colNameRabDoc;
    }
    change.done = true;
    change.recalc = true;
    // Also when the last row goes: the file still holds it until saved.
    change.modified = true;
    addResource(change, gone);
    return change;
}

EstimateChange EstimateGrid::DeleteRowDoc(UndoMode mode)
{
    if (!hasCurrentRow())
        return {};
    // The row and its index are recorded before deletion so an undo can put it back in place.
    if (mode == UndoMode::Record && m_journal)
        m_journal->recordDelete(row(m_currentRow), m_currentRow);
    EstimateChange change = deleteRowAt(m_currentRow);
    noteUntracked(mode);
    return change;
}

// Finds a row for a new heading or total. With no current row, a blank row is appended and
// selected. A current row with an empty name is reused and false is returned. A current last row
// gets a blank appended after it, which becomes current. Any other current row gets a blank
// inserted above it, and the unchanged m_currentRow then points at the blank. True means a row was
// added.
bool EstimateGrid::makeRoomRow()
{
    if (!hasCurrentRow()) {
        insertUntracked(rowCount(), {EstimateRow()});
        m_currentRow = rowCount() - 1;
        return true;
    }
    if (m_rows.fieldBytes(m_currentRow, colNameRabDoc).isEmpty())
        return false;
    if (m_currentRow == rowCount() - 1) {
        insertUntracked(rowCount(), {EstimateRow()});
        m_currentRow = rowCount() - 1;
    } else {
        insertUntracked(m_currentRow, {EstimateRow()});
    }
    return true;
}

EstimateChange EstimateGrid::makeRoom()
{
    EstimateChange change;
    // done is false when the current empty row was reused rather than a new row added.
    change.done = makeRoomRow();
    m_currentColumn = colNameRabDoc;
    return change;
}

void EstimateGrid::renumberSections()
{
    // Renumbering rewrites names through putCell, and one notification then covers the span it
    // reports as changed.
    const ChangedRange changed = ruvo::renumberSections(
        rowCount(), [this](int i) { return row(i); },
        [this](int i, const QString &name) { putCell(i, colNameRabDoc, name); });
    notifyCells(changed.first, changed.last);
}

EstimateChange EstimateGrid::addHeading()
{
    return openHeading(QString());
}

EstimateChange EstimateGrid::addNamedHeading(const QString &name)
{
    return openHeading(name);
}

EstimateChange EstimateGrid::openHeading(const QString &name)
{
    EstimateChange change;
    // An empty grid first gets a row to hold the heading.
    if (m_rows.isEmpty()) {
        insertUntracked(0, {EstimateRow()});
        m_currentRow = 0;
    }
    const SectionCounts counts = sectionCounts();
    const bool sectionsClosed = counts.sectionsClosed();
    // When both sections and subsections are open, no heading is added. Otherwise a section opens
    // when sections are closed, and a subsection opens when only subsections are.
    if (!sectionsClosed && !counts.subsectionsClosed())
        return change;
    // After any heading, the button next offers a subsection.
    m_sectionButton = SectionButtonState::Subsection;
    makeRoomRow();
    const int row = m_currentRow;
    if (name.isEmpty()) {
        // An unnamed heading starts as a bare section word with a leading space, or the subsection
        // sign. Renumbering then turns it into a numbered label.
        putCell(row, colNameRabDoc,
                sectionsClosed ? QStringLiteral(" ") + RowText::sectionWord
                               : QString(RowText::subsectionSign));
    } else {
        putCell(row, colNameRabDoc,
                (sectionsClosed ? RowText::sectionWord : QString(RowText::subsectionSign))
                    + QStringLiteral(". ") + name);
    }
    notifyCells(row, row);
    renumberSections();
    if (name.isEmpty()) {
        // Leave the numbered prefix for the user to type the name after.
        QString text = cell(row, colNameRabDoc);
        // When renumbering produced no ". ", the text is left whole and only notified.
        const qsizetype cut = text.indexOf(QStringLiteral(". "));
        if (cut >= 0) {
            text.truncate(cut + 2);
            putCell(row, colNameRabDoc, text);
        }
        notifyCells(row, row);
        // The first pass took the new heading for an unnamed one, which
        // numbers the totals below it as if no section had opened; a second
        // pass sees the heading as it now stands.
        renumberSections();
    }
    m_currentColumn = colNameRabDoc;
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

EstimateChange EstimateGrid::addTotal()
{
    EstimateChange change;
    // No total is added on a row that already carries a section-total label.
    if (hasCurrentRow() && RowText::hasSectionTotalLabel(cell(m_currentRow, colNameRabDoc)))
        return change;
    bool anyHeading = false;
    // The scan stops at the first section or subsection heading. Without one, a total has nothing
    // to close, so nothing is done.
    for (int i = 0; i < rowCount() && !anyHeading; ++i) {
        const QString name = cell(i, colNameRabDoc);
        anyHeading = RowText::startsWithSectionWord(name) || RowText::hasSubsectionLabel(name);
    }
    if (!anyHeading)
        return change;
    makeRoomRow();
    const int row = m_currentRow;
    putCell(row, colNameRabDoc, RowText::totalWord);
    notifyCells(row, row);
    renumberSections();
    // The total's renumbered text decides the button: a total that closes a subsection (it bears
    // the subsection sign) offers a subsection next, and any other offers a section.
    m_sectionButton = RowText::hasSubsectionSign(cell(row, colNameRabDoc))
        ? SectionButtonState::Subsection
        : SectionButtonState::Section;
    m_currentColumn = colNameRabDoc;
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

EstimateChange EstimateGrid::MoveRowDoc(int source, int target, UndoMode mode)
{
    EstimateChange change;
    // Both positions must be distinct rows in range; otherwise the returned change has done false.
    if (source == target || source < 0 || target < 0 || source >= rowCount()
        || target >= rowCount())
        return change;
    if (mode == UndoMode::Record && m_journal)
        m_journal->recordMove(source, target);
    moveRow(source, target);
    noteUntracked(mode);
    m_currentRow = target;
    m_currentColumn = colNameRabDoc;
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

// --- clipboard

EstimateChange EstimateGrid::cutMarked()
{
    EstimateChange change;
    const QList<int> marked = markedRows();
    // Without a journal there is no clipboard, so cutting is refused rather than losing the rows.
    if (marked.isEmpty() || !m_journal)
        return change;
    QList<std::pair<int, EstimateRow>> taken;
    taken.reserve(marked.size());
    for (int index : marked)
        taken.append({index, row(index)});
    // The rows are recorded with their original indexes before removal, so an undo can restore
    // them in place.
    m_journal->recordCut(taken);
    // From the bottom, so that the indexes above stay valid.
    for (auto it = marked.crbegin(); it != marked.crend(); ++it)
        removeRow(*it);
    for (const auto &[index, row] : taken)
        addResource(change, row);
    // The current row lands where the first cut row was, or on the new last row.
    m_currentRow = m_rows.isEmpty() ? -1 : std::min(marked.first(), rowCount() - 1);
    m_currentColumn = colNameRabDoc;
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

EstimateChange EstimateGrid::copyMarked()
{
    EstimateChange change;
    const QList<int> marked = markedRows();
    if (marked.isEmpty() || !m_journal)
        return change;
    QList<EstimateRow> taken;
    taken.reserve(marked.size());
    for (int index : marked)
        taken.append(row(index));
    // The copies are taken while the rows still carry their marks; the marks are cleared
    // afterwards.
    m_journal->recordCopy(taken);
    for (int index : marked)
        putCell(index, colSelect, QString());
    // One notification spans from the first to the last marked row, unmarked rows between
    // included.
    notifyCells(marked.first(), marked.last());
    change.done = true;
    return change;
}

bool EstimateGrid::canPaste() const
{
    return m_journal && m_journal->hasClipboard();
}

EstimateChange EstimateGrid::paste()
{
    EstimateChange change;
    if (!hasCurrentRow() || !m_journal)
        return change;
    const QList<EstimateRow> clip = m_journal->clipboardRows();
    if (clip.isEmpty())
        return change;
    QList<EstimateRow> rows;
    rows.reserve(clip.size());
    for (const EstimateRow &r : clip) {
        rows.append(gridCellsOf(r));
        // Pasted positions count in their materials again.
        addResource(change, r);
    }
    // The pasted rows are back: a cut of them is no longer to be undone.
    m_journal->clipboardPasted();
    // The rows go in above the current row, untracked, so the journal is only told of the shift.
    insertUntracked(m_currentRow, rows);
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

EstimateChange EstimateGrid::restoreRows(QList<std::pair<int, EstimateRow>> rows)
{
    EstimateChange change;
    // Ascending order lets each row go back at its recorded index, because the rows above it are
    // already in place. stable_sort keeps equal indexes in recorded order. Example: (4, a), (1, b)
    // puts b at 1, then a at 4.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    int lastIndex = -1;
    for (const auto &[index, row] : rows) {
        // An index past the end, left over from a shorter grid, clamps to an append.
        lastIndex = std::min(index, rowCount());
        insertRows(lastIndex, {gridCellsOf(row)});
        addResource(change, row);
    }
    // An empty list leaves the change with done false and the current row untouched.
    if (lastIndex >= 0) {
        m_currentRow = lastIndex;
        m_currentColumn = colNameRabDoc;
        change.done = true;
        change.recalc = true;
        change.modified = true;
    }
    return change;
}

EstimateChange EstimateGrid::restoreValues(int index, const EstimateRow &before)
{
    EstimateChange change;
    if (index < 0 || index >= rowCount())
        return change;
    EstimateRow r = row(index);
    // Resources are reported only when the quantity differs, since only the quantity changes
    // material counts.
    const bool quantity = r.quantity() != before.quantity();
    // Only quantity, price and sum are put back; every other cell of the current row stays.
    for (int c : {int(colKolvoDoc), int(colPriceDoc), int(colSumDoc)})
        r.cell(c) = before.cell(c);
    putRow(index, r);
    notifyCells(index, index);
    if (quantity)
        addResource(change, r);
    m_currentRow = index;
    change.done = true;
    change.recalc = true;
    change.modified = true;
    return change;
}

// --- marks

void EstimateGrid::toggleMark(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Flips between empty and EstimateRow::markText().
    putCell(row, colSelect, isMarkedRow(row) ? QString() : EstimateRow::markText());
    notifyCells(row, row);
}

void EstimateGrid::clearMark(int row)
{
    // A row with an empty mark column is skipped, so no notification is sent for it.
    if (row < 0 || row >= rowCount() || m_rows.fieldBytes(row, colSelect).isEmpty())
        return;
    putCell(row, colSelect, QString());
    notifyCells(row, row);
}

void EstimateGrid::clearMarks()
{
    ChangedRange changed;
    // All rows are cleared first; a single notification then covers the first to the last cleared
    // row.
    for (int i = 0; i < rowCount(); ++i) {
        if (!m_rows.fieldBytes(i, colSelect).isEmpty()) {
            putCell(i, colSelect, QString());
            changed.add(i);
        }
    }
    notifyCells(changed.first, changed.last);
}

bool EstimateGrid::isMarkedRow(int index) const
{
    // The raw bytes must be exactly "sel". Any other non-empty text is not a mark, yet clearMark()
    // and clearMarks() still erase it.
    return m_rows.fieldBytes(index, colSelect) == QByteArrayView("sel");
}

bool EstimateGrid::hasMarks() const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (isMarkedRow(i))
            return true;
    }
    return false;
}

// The indexes come in ascending order; cutMarked() relies on this to remove from the bottom and to
// place the current row.
QList<int> EstimateGrid::markedRows() const
{
    QList<int> marked;
    for (int i = 0; i < rowCount(); ++i) {
        if (isMarkedRow(i))
            marked.append(i);
    }
    return marked;
}

// --- editing

bool EstimateGrid::isEditable(int row, int column) const
{
    if (row < 0 || row >= rowCount() || !EstimateRow::isVisibleColumn(column)
        || EstimateRow::isReadOnlyColumn(column))
        return false;
    const QString name = cell(row, colNameRabDoc);
    // Total rows are read-only in every column.
    if (RowText::hasTotalWord(name))
        return false;
    // Section and subsection heading rows allow only their name to be edited.
    if (RowText::hasSubsectionSign(name) || RowText::hasSectionWord(name))
        return column == colNameRabDoc;
    return true;
}

bool EstimateGrid::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= EstimateColumnCount)
        return false;
    // Nothing is notified when the text is the same; the call still returns true. No isEditable()
    // check is made here.
    if (cell(row, column) != text) {
        putCell(row, column, text);
        notifyCells(row, row);
    }
    return true;
}

bool EstimateGrid::setBrigadeFactor(int row, const QString &factor)
{
    if (row < 0 || row >= rowCount())
        return false;
    // The factor field is written without notifying the observer.
    if (m_rows.field(row, EstimateRowStore::FactorField) != factor)
        putCell(row, EstimateRowStore::FactorField, factor);
    return true;
}

EstimateChange EstimateGrid::editCell(int row, int column, const QString &text)
{
    if (!isEditable(row, column))
        return {};
    const bool value = column == colKolvoDoc || column == colPriceDoc;
    QString typed = text;
    if (value) {
        // Quantity and price text goes through TypedNumber::cellText; text it rejects is refused
        // with TypedNumber's message and the cell stays as it was.
        const std::optional<QString> taken = TypedNumber::cellText(text);
        if (!taken) {
            EstimateChange refused;
            refused.refused = true;
            refused.message = TypedNumber::refusal(text);
            return refused;
        }
        typed = *taken;
    }
    const bool changed = cell(row, column) != typed;
    // Only a changed quantity or price is journalled, with the row as it was before the edit.
    if (value && changed && m_journal)
        m_journal->recordEdit(this->row(row), row, column);
    setCell(row, column, typed);
    EstimateChange change = finishEdit(row, column);
    change.done = true;
    // A typed quantity or price is a change of the document even before both
    // are there to give a sum.
    if (changed && value)
        change.modified = true;
    return change;
}

EstimateChange EstimateGrid::finishEdit(int row, int column)
{
    EstimateChange change;
    if (row < 0 || row >= rowCount() || (column != colKolvoDoc && column != colPriceDoc))
        return change;
    EstimateRow r = this->row(row);
    QString &edited = r.cell(column);
    // A dot typed in the edited cell becomes a comma before parsing.
    edited.replace(QLatin1Char('.'), QLatin1Char(','));
    QString &quantity = r.cell(colKolvoDoc);
    QString &price = r.cell(colPriceDoc);
    // A sum is computed only when both quantity and price are present. An unparseable quantity or
    // price is replaced by "0" in the cell, and the product is written with no decimals.
    if (!quantity.isEmpty() && !price.isEmpty()) {
        double q = 0;
        double p = 0;
        if (!tryParseNumber(quantity, &q))
            quantity = QStringLiteral("0");
        if (!tryParseNumber(price, &p))
            price = QStringLiteral("0");
        r.cell(colSumDoc) = formatFixed(q * p, 0);
        change.recalc = true;
        change.modified = true;
    } else if (edited.isEmpty() && !r.sum().isEmpty()) {
        // A cleared quantity or price leaves the position without a cost.
        r.cell(colSumDoc).clear();
        change.recalc = true;
        change.modified = true;
    }
    // Every finished quantity edit reports the row's resources, even when the sum did not change.
    if (column == colKolvoDoc)
        addResource(change, r);
    putRow(row, r);
    notifyCells(row, row);
    change.done = true;
    return change;
}

EstimateChange EstimateGrid::putQuantity(const QString &text)
{
    if (!hasCurrentRow())
        return {};
    const int row = m_currentRow;
    // A quantity already there is kept.
    if (m_rows.fieldBytes(row, colKolvoDoc).isEmpty())
        setCell(row, colKolvoDoc, text);
    EstimateChange change = finishEdit(row, colKolvoDoc);
    change.modified = true;
    return change;
}

void EstimateGrid::applySectionSums(const QList<SectionSum> &sums)
{
    ChangedRange changed;
    for (int i = 0; i < rowCount(); ++i) {
        // A kept "№" text is one other than the ordinal.
        if (!m_rows.fieldBytes(i, colNumDoc).isEmpty()) {
            putCell(i, colNumDoc, QString());
            changed.add(i);
        }
    }
    for (const SectionSum &s : sums) {
        // Sums for rows out of range are skipped.
        if (s.row < 0 || s.row >= rowCount())
            continue;
        // A sum is written only when its UTF-8 bytes differ from what is stored, so unchanged rows
        // raise no notification.
        if (m_rows.fieldBytes(s.row, colSumDoc) != QByteArrayView(s.text.toUtf8())) {
            putCell(s.row, colSumDoc, s.text);
            changed.add(s.row);
        }
    }
    notifyCells(changed.first, changed.last);
}

} // namespace ruvo
