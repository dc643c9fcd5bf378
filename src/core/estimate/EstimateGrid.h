#pragma once

#include "core/estimate/EstimateChange.h"
#include "core/estimate/EstimateRow.h"
#include "core/estimate/EstimateRowStore.h"
#include "core/estimate/SectionNumbering.h"

#include <array>
#include <functional>
#include <utility>

namespace ruvo {

class EstimateGridObserver;
class UndoJournal;
struct SectionSum;

// How an operation treats the undo journal.
enum class UndoMode {
    Record, // write the operation's entry
    Untracked, // no entry; the journal's entries follow inserted rows, and
               // those pointing at rows go after any other change
    Undoing, // run by the journal itself: neither
};

// What the next "Создать раздел" will create, as its button shows it.
enum class SectionButtonState { Section, Subsection };

// The rows of the current estimate in grid order, the current cell, and the
// row operations of the grid's toolbar, menu, keyboard and mouse. The model
// of the grid view sits on top: it reads row(), listens through
// EstimateGridObserver and calls the operations, each of which returns what
// the window has to follow up with.
class EstimateGrid
{
public:
    EstimateGrid() = default;
    EstimateGrid(const EstimateGrid &) = delete;
    EstimateGrid &operator=(const EstimateGrid &) = delete;

    void setObserver(EstimateGridObserver *observer) { m_observer = observer; }
    // Without a journal nothing is recorded and there is no row clipboard.
    void setJournal(UndoJournal *journal) { m_journal = journal; }
    UndoJournal *journal() const { return m_journal; }

    // Every row decoded: for outputs that take the whole estimate.
    QList<EstimateRow> rows() const { return m_rows.toList(); }
    int rowCount() const { return m_rows.size(); }
    // The row decoded; the rows last asked for are kept decoded.
    EstimateRow row(int index) const;
    // One cell of a row, without decoding the rest.
    QString cell(int row, int column) const { return m_rows.field(row, column); }
    // The rows in order, one decoded at a time; only the cells of `fields`
    // (see EstimateRowStore::decode) when given.
    void eachRow(const std::function<void(const EstimateRow &)> &visit,
                 quint32 fields = EstimateRowStore::allFields) const;
    const EstimateRowStore &store() const { return m_rows; }
    SectionCounts sectionCounts() const;

    // A new document: no rows, no current cell, the section button reset.
    void clear();
    // The rows of an opened file; "№" is rewritten.
    void setRows(const QList<EstimateRow> &rows);
    void setRows(EstimateRowStore rows);

    // --- current cell
    int currentRow() const { return m_currentRow; }
    int currentColumn() const { return m_currentColumn; }
    bool hasCurrentRow() const { return m_currentRow >= 0 && m_currentRow < rowCount(); }
    // False (and nothing changes) for the "№" column or a cell outside the grid.
    bool selectCell(int row, int column);
    void selectNone();
    // The status bar text: the current row's name, empty without one.
    QString statusText() const;
    void selectFirstRow();
    void selectLastRow();

    // --- section button
    SectionButtonState sectionButton() const { return m_sectionButton; }
    void resetSectionButton() { m_sectionButton = SectionButtonState::Section; }
    static QString sectionButtonHint(SectionButtonState state);
    static int sectionButtonImage(SectionButtonState state);

    // --- row operations (each on the current row)
    // Appends an empty row and makes it current.
    EstimateChange appendRow(UndoMode mode = UndoMode::Record);
    // Inserts an empty row at the current row, which moves down.
    EstimateChange InsertRow(UndoMode mode = UndoMode::Record);
    // "Удалить запись № 3?" for the current row; empty without one.
    QString deleteQuestion() const;
    // Deletes the current row (the window has asked deleteQuestion()).
    EstimateChange DeleteRowDoc(UndoMode mode = UndoMode::Record);
    // "Создать раздел": a section or subsection heading at the current row.
    EstimateChange addHeading();
    // The same with the heading named `name` (kept after renumbering): the
    // room panel's "Создать раздел с именем схемы".
    EstimateChange addNamedHeading(const QString &name);
    // "Вставить окончание раздела": a section or subsection total.
    EstimateChange addTotal();
    // Makes the current row an empty one to write into: an empty current row
    // is used as it is, otherwise an empty row is appended after the last row
    // or inserted at the current one. Without a current row one is appended.
    EstimateChange makeRoom();
    // Moves row `source` so that it ends at index `target`.
    EstimateChange MoveRowDoc(int source, int target, UndoMode mode = UndoMode::Record);
    // Renumbers headings and totals.
    void renumberSections();

    // --- row clipboard (kept in the undo journal)
    EstimateChange cutMarked();
    EstimateChange copyMarked();
    // Inserts the clipboard rows above the current row, in their order.
    EstimateChange paste();
    bool canCutOrCopy() const { return hasMarks(); }
    bool canPaste() const;

    // --- marks ("sel" in the hidden column)
    void toggleMark(int row);
    void clearMark(int row);
    void clearMarks();
    bool hasMarks() const;
    QList<int> markedRows() const;

    // --- editing
    static bool isSelectableColumn(int column) { return column > colNumDoc; }
    // What the user may type into, by the row's name.
    bool isEditable(int row, int column) const;
    // Writes a cell as it is, with no rule applied (file reading, rate
    // transfer). False for a cell outside the grid.
    bool setCell(int row, int column, const QString &text);
    // The row's brigade k; false for a row outside the grid.
    bool setBrigadeFactor(int row, const QString &factor);
    // The user typed `text` into a cell: refused unless editable, then the
    // end-of-edit rules run.
    EstimateChange editCell(int row, int column, const QString &text);
    // End of editing a cell: a quantity or price gets its "." turned into ",",
    // and the sum is recomputed.
    EstimateChange finishEdit(int row, int column);
    // A measured quantity for the current row: written when its quantity is
    // empty; either way the quantity's end-of-edit rules run.
    EstimateChange putQuantity(const QString &text);

    // Writes the section and subsection sums of a totals run and "№".
    void applySectionSums(const QList<SectionSum> &sums);

private:
    friend class UndoJournal;

    void insertRows(int index, const QList<EstimateRow> &rows);
    void removeRow(int index);
    void moveRow(int from, int to);
    void renumberOrdinals(int from);
    void notifyCells(int first, int last);
    void noteUntracked(UndoMode mode);
    void noteInserted(UndoMode mode, int index, int count);
    // Rows that come without an entry of their own; the journal's entries
    // keep pointing at their rows.
    void insertUntracked(int index, const QList<EstimateRow> &rows);
    // Puts back the quantity, price and sum a typed value replaced.
    EstimateChange restoreValues(int index, const EstimateRow &before);
    EstimateChange deleteRowAt(int index);
    // Puts rows back at their indexes, taken in ascending order (undo of a
    // delete or a cut). Indexes at or beyond the end append.
    EstimateChange restoreRows(QList<std::pair<int, EstimateRow>> rows);
    bool makeRoomRow();
    EstimateChange openHeading(const QString &name);

    bool isMarkedRow(int index) const;
    void putRow(int index, const EstimateRow &row);
    void putCell(int index, int column, const QString &text);
    // Drops the decoded rows; every change of rows calls it.
    void forgetDecoded() const;

    struct DecodedRow
    {
        int index = -1;
        EstimateRow row;
    };

    EstimateRowStore m_rows;
    mutable std::array<DecodedRow, 64> m_decoded;
    int m_currentRow = -1;
    int m_currentColumn = colNameRabDoc;
    SectionButtonState m_sectionButton = SectionButtonState::Section;
    EstimateGridObserver *m_observer = nullptr;
    UndoJournal *m_journal = nullptr;
};

} // namespace ruvo
