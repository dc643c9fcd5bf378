/*
 * Checks EstimateGrid through its public calls. Each test builds rows with the test helpers, picks
 * a current cell, runs one operation, then compares names, ordinals, the current row and the flags
 * of the returned EstimateChange. Headings and totals are held to the section and subsection
 * rules, and cell edits to number parsing and rounding of the sum. Cut, copy and paste go through
 * an UndoJournal that keeps the clipboard. GridWithJournal gives a grid a journal on a temporary
 * database file, CheckingObserver checks the grid's change notifications, and EstimateCellStyle is
 * checked for colour and alignment by row kind.
 */
#include "core/estimate/EstimateGrid.h"
#include "core/TestSupport.h"
#include "core/data/LocalConnection.h"
#include "core/estimate/EstimateCellStyle.h"
#include "core/estimate/EstimateGridObserver.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/UndoJournal.h"

using namespace ruvo;
using ruvo::test::named;
using ruvo::test::namedRows;
using ruvo::test::namesOf;
using ruvo::test::ordinalsOf;
using ruvo::test::position;
using ruvo::test::sequence;

namespace {

// Eight spaces, the indent that the expected names put before subsection headings and subsection
// totals.
const QString k8(8, QLatin1Char(' '));

// A grid with its undo journal in a temporary actions.db.
class GridWithJournal
{
public:
    // Members are built in declaration order, so dir exists before the connection and is destroyed
    // after it, and the journal outlives the grid that keeps a pointer to it.
    GridWithJournal()
        : connection(QStringLiteral("actions.db"), LockingMode::DriverDefault, {}),
          journal(connection)
    {
        // The connection is first built with only the bare file name. It is then pointed at that
        // file inside the temporary folder, so each test gets its own database.
        connection.setFile(dir.file(QStringLiteral("actions.db")));
        // The reset comes after setFile, so it acts on the file in the temporary folder.
        journal.reset();
        grid.setJournal(&journal);
    }

    test::TempFolder dir;
    LocalConnection connection;
    UndoJournal journal;
    EstimateGrid grid;
};

} // namespace

// Builds a whole section from nothing with heading and total calls, checking names, the current
// cell and the section button state after each step.
TEST(EstimateGrid, HeadingsAndTotalsFromAnEmptyGrid)
{
    EstimateGrid grid;
    EXPECT_EQ(grid.sectionButton(), SectionButtonState::Section);

    // The first heading is a numbered section with an empty title. The cursor lands on its name
    // cell, and the button now offers a subsection, with hint and image 30.
    EstimateChange c = grid.addHeading();
    EXPECT_TRUE(c.done && c.recalc && c.modified);
    EXPECT_EQ(namesOf(grid), QStringList({"РАЗДЕЛ 1. "}));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), int(colNameRabDoc));
    EXPECT_EQ(grid.sectionButton(), SectionButtonState::Subsection);
    EXPECT_EQ(EstimateGrid::sectionButtonHint(grid.sectionButton()), "Создать подраздел");
    EXPECT_EQ(EstimateGrid::sectionButtonImage(grid.sectionButton()), 30);

    // Section 1 is open: the next heading is a subsection, on a new last row.
    grid.addHeading();
    EXPECT_EQ(namesOf(grid), QStringList({"РАЗДЕЛ 1. ", k8 + "§ 1.1. "}));
    EXPECT_EQ(grid.currentRow(), 1);

    // The first total closes the open subsection. The second closes the section, which sets the
    // button back to Section.
    grid.addTotal();
    EXPECT_EQ(grid.row(2).name(), k8 + "Итого по § 1.1");
    EXPECT_EQ(grid.sectionButton(), SectionButtonState::Subsection);
    grid.addTotal();
    EXPECT_EQ(grid.row(3).name(), "Итого по разделу 1");
    EXPECT_EQ(grid.sectionButton(), SectionButtonState::Section);

    // Standing on a section total, another total does nothing.
    EXPECT_FALSE(grid.addTotal().done);
    EXPECT_EQ(grid.rowCount(), 4);

    // With everything closed, the next heading starts section 2. The rows are then numbered 1 to 5
    // with no gaps.
    grid.addHeading();
    EXPECT_EQ(grid.row(4).name(), "РАЗДЕЛ 2. ");
    EXPECT_EQ(ordinalsOf(grid), sequence(5));
}

// Each case gives the rows, the current row and what addHeading should leave. The heading kind and
// its place depend on which headings above are still open.
TEST(EstimateGrid, HeadingFollowsTheCountRule)
{
    const EstimateRow section = named(QStringLiteral("РАЗДЕЛ 1. А"));
    const EstimateRow sectionTotal = named(QStringLiteral("Итого по разделу 1"));
    const struct
    {
        const char *what;
        QList<EstimateRow> rows;
        int current;
        // currentAfter is also the row where the new heading should end up whenever it is not -1.
        int currentAfter; // -1: nothing happens
        QStringList expected;
    } cases[] = {
        {"section and subsection open: nothing",
         {section, named(k8 + "§ 1.1. Б")},
         1,
         -1,
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. Б"}},
        {"section open, subsection closed: a subsection after the last row",
         {section, named(k8 + "§ 1.1. Б"), named(k8 + "Итого по § 1.1")},
         2,
         3,
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. Б", k8 + "Итого по § 1.1", k8 + "§ 1.2. "}},
        {"everything closed: a section inserted at the current row",
         {section, sectionTotal, position("Хвост"), position("Конец")},
         2,
         2,
         {"РАЗДЕЛ 1. А", "Итого по разделу 1", "РАЗДЕЛ 2. ", "Хвост", "Конец"}},
        {"an empty current row is used as it is",
         {section, sectionTotal, named(""), position("Хвост")},
         2,
         2,
         {"РАЗДЕЛ 1. А", "Итого по разделу 1", "РАЗДЕЛ 2. ", "Хвост"}},
        // The second pass after the cut numbers the total below as closing the
        // new section rather than a subsection.
        {"a total below the new heading closes its section",
         {section, sectionTotal, position("Позиция"), named("итого")},
         2,
         2,
         {"РАЗДЕЛ 1. А", "Итого по разделу 1", "РАЗДЕЛ 2. ", "Позиция", "Итого по разделу 2"}},
        {"no current row: a new last row",
         {section, sectionTotal},
         -1,
         2,
         {"РАЗДЕЛ 1. А", "Итого по разделу 1", "РАЗДЕЛ 2. "}},
    };
    // Each case gets a fresh grid, so no state carries over between cases.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EstimateGrid grid;
        grid.setRows(c.rows);
        // The last case selects row -1, which leaves no current row, and expects the new section
        // to be appended after the existing rows.
        grid.selectCell(c.current, colNameRabDoc);
        // done must be true exactly when the case expects a change.
        EXPECT_EQ(grid.addHeading().done, c.currentAfter >= 0);
        EXPECT_EQ(namesOf(grid), c.expected);
        if (c.currentAfter >= 0) {
            EXPECT_EQ(grid.currentRow(), c.currentAfter);
        }
    }
}

// A total needs an open heading above the current row: a lone position is refused and the grid
// keeps one row.
TEST(EstimateGrid, TotalNeedsAHeading)
{
    EstimateGrid grid;
    grid.setRows({position("Штукатурка")});
    grid.selectCell(0, colNameRabDoc);
    EXPECT_FALSE(grid.addTotal().done);
    EXPECT_EQ(grid.rowCount(), 1);

    // With subsection § 0.1 above, the total is added below the current row 1 as row 2, named
    // after that subsection's number.
    grid.setRows({named(k8 + "§ 0.1. Б"), position("Штукатурка")});
    grid.selectCell(1, colNameRabDoc);
    EXPECT_TRUE(grid.addTotal().done);
    EXPECT_EQ(grid.row(2).name(), k8 + "Итого по § 0.1");
}

// Covers append, insert above the current row and delete, and checks that ordinals are renumbered
// after each change.
TEST(EstimateGrid, AppendInsertAndDelete)
{
    EstimateGrid grid;
    grid.setRows({position("a"), position("b"), position("c")});

    // No cell is selected after setRows, so InsertRow is refused.
    EXPECT_FALSE(grid.InsertRow().done); // nothing selected
    // The appended row becomes current, and its number cell shows its one-based ordinal: row 3
    // shows "4".
    grid.appendRow();
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.row(3).cell(colNumDoc), "4");

    // InsertRow puts a blank row above the current row 1, so "b" moves down to row 2.
    grid.selectCell(1, colKolvoDoc);
    EXPECT_FALSE(grid.InsertRow().modified);
    EXPECT_EQ(namesOf(grid), QStringList({"a", "", "b", "c", ""}));
    EXPECT_EQ(ordinalsOf(grid), sequence(5));

    grid.selectCell(2, colNameRabDoc);
    // The question uses the one-based number: row index 2 is record № 3.
    EXPECT_EQ(grid.deleteQuestion(), "Удалить запись № 3?");
    EstimateChange c = grid.DeleteRowDoc();
    EXPECT_TRUE(c.recalc && c.modified);
    EXPECT_EQ(namesOf(grid), QStringList({"a", "", "c", ""}));
    // The current index stays 2, now holding "c", which moved up from row 3.
    EXPECT_EQ(grid.currentRow(), 2); // the row that moved up
    EXPECT_EQ(ordinalsOf(grid), sequence(4));

    // Deleting the last row (3 of 4) leaves 3 rows, so the current row falls back to index 2, the
    // new last row.
    grid.selectCell(3, colNameRabDoc);
    grid.DeleteRowDoc();
    EXPECT_EQ(grid.currentRow(), 2);

    // Deleting the only row leaves no current row, and the status text goes empty.
    EstimateGrid single;
    single.setRows({position("x")});
    single.selectCell(0, colNameRabDoc);
    EXPECT_TRUE(single.DeleteRowDoc().modified);
    EXPECT_FALSE(single.hasCurrentRow());
    EXPECT_TRUE(single.statusText().isEmpty());
}

// Deleting a position reports a resource key only when both its rate key and its resource name are
// set.
TEST(EstimateGrid, DeletingAPositionWithKeysAsksForItsResources)
{
    EstimateGrid grid;
    EstimateRow withKeys = position("a");
    withKeys.cell(colidRasDoc) = QStringLiteral("17");
    withKeys.cell(colNamePrice) = QStringLiteral("resurs1");
    EstimateRow keyOnly = position("b");
    keyOnly.cell(colidRasDoc) = QStringLiteral("18");
    grid.setRows({withKeys, keyOnly});

    // "b" has a rate key but no resource name, so nothing is reported.
    grid.selectCell(1, colNameRabDoc);
    EXPECT_TRUE(grid.DeleteRowDoc().resources.isEmpty());
    // After the first delete, "a" is still row 0. Its pair ("17", "resurs1") comes back for the
    // caller.
    grid.selectCell(0, colNameRabDoc);
    EXPECT_EQ(grid.DeleteRowDoc().resources,
              QList<RateResourceKey>({{QStringLiteral("17"), QStringLiteral("resurs1")}}));
}

// Each case moves one row of five and states the expected order. The source row is marked first,
// so the test can check that the move drops the mark.
TEST(EstimateGrid, MovesARowToItsTarget)
{
    const struct
    {
        int source;
        int target;
        QStringList expected;
    } cases[] = {
        {3, 0, {"d", "a", "b", "c", "e"}}, // onto row 0
        {0, 4, {"b", "c", "d", "e", "a"}}, // onto the last row
        {1, 3, {"a", "c", "d", "b", "e"}}, // downwards
        {4, 1, {"a", "e", "b", "c", "d"}}, // upwards
        {2, 2, {"a", "b", "c", "d", "e"}}, // onto itself: nothing
        {2, 5, {"a", "b", "c", "d", "e"}}, // outside the grid: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        EstimateGrid grid;
        QList<EstimateRow> rows;
        for (const char *n : {"a", "b", "c", "d", "e"})
            rows.append(position(QString::fromUtf8(n)));
        // The mark is set on the source before setRows, so the grid takes it over with the rows.
        rows[c.source].cell(colSelect) = EstimateRow::markText();
        grid.setRows(rows);
        const EstimateChange change = grid.MoveRowDoc(c.source, c.target);
        EXPECT_EQ(namesOf(grid), c.expected);
        EXPECT_EQ(ordinalsOf(grid), sequence(5));
        // Same rule as the table: a move happens only for a different target that lies inside the
        // five rows.
        const bool moves = c.source != c.target && c.target < 5;
        EXPECT_EQ(change.done, moves);
        if (moves) {
            EXPECT_EQ(grid.currentRow(), c.target);
            EXPECT_FALSE(grid.row(c.target).isMarked()); // the drag carries no mark
        }
    }
}

// Each case types a quantity into a row whose price was set beforehand and whose sum starts as
// "old". The result is compared in the grid's own format, with a comma as the decimal sign.
TEST(EstimateGrid, QuantityAndPriceEditing)
{
    const struct
    {
        const char *quantity;
        const char *price;
        const char *wantQuantity;
        const char *wantPrice;
        const char *wantSum;
    } cases[] = {
        {"2.5", "100", "2,5", "100", "250"},
        {"1,5", "0,5", "1,5", "0,5", "1"}, // 0.75 rounds up
        {"2,5", "0,1", "2,5", "0,1", "0"}, // 0.25 rounds down
        {"1.15", "10", "1,15", "10", "12"}, // 11.5, not 11.4999...
        {"-1,5", "1", "-1,5", "1", "-2"}, // halves away from zero
        {"3", "x1", "3", "0", "0"}, // the other cell, read from a file, counts as 0
        {"3", "", "3", "", "old"}, // no price yet: the sum stays
        {"2*9", "10", "18", "10", "180"}, // a calculation becomes its result
        {"=1,5*(2+0.5)", "2", "3,75", "2", "8"},
        {"", "100", "", "100", ""}, // a cleared quantity clears the sum
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.quantity << " x " << c.price);
        EstimateGrid grid;
        // The second argument of position fills the sum cell, which is why the untouched case
        // still reads "old".
        grid.setRows({position("Штукатурка", "old")});
        grid.setCell(0, colKolvoDoc, QStringLiteral("4"));
        grid.setCell(0, colPriceDoc, QString::fromUtf8(c.price));
        const EstimateChange change = grid.editCell(0, colKolvoDoc, QString::fromUtf8(c.quantity));
        EXPECT_TRUE(change.modified);
        EXPECT_EQ(grid.row(0).quantity(), QString::fromUtf8(c.wantQuantity));
        EXPECT_EQ(grid.row(0).price(), QString::fromUtf8(c.wantPrice));
        EXPECT_EQ(grid.row(0).sum(), QString::fromUtf8(c.wantSum));
        // recalc is expected exactly when the sum ends up different from "old".
        EXPECT_EQ(change.recalc, QString::fromUtf8(c.wantSum) != "old");
    }
}

// A cleared price or quantity leaves no sum behind for the totals.
TEST(EstimateGrid, ClearingAValueClearsTheSum)
{
    // The same check runs once for clearing the quantity and once for clearing the price.
    for (const int column : {int(colKolvoDoc), int(colPriceDoc)}) {
        SCOPED_TRACE(column);
        EstimateGrid grid;
        grid.setRows({position("Штукатурка", "40")});
        grid.setCell(0, colKolvoDoc, QStringLiteral("4"));
        grid.setCell(0, colPriceDoc, QStringLiteral("10"));
        const EstimateChange change = grid.editCell(0, column, QString());
        EXPECT_TRUE(change.recalc && change.modified);
        EXPECT_EQ(grid.row(0).sum(), QString());
        // The totals are computed again from the edited rows, so an emptied sum has to add nothing
        // to the works sum.
        EXPECT_EQ(EstimateTotals::computeTotals(grid.rows(), {}).worksSum, 0);
    }
}

// Text that is neither a number nor a calculation is refused with a message
// and the cell keeps what it had.
TEST(EstimateGrid, TypedTextThatIsNoNumberIsRefused)
{
    // Covers plain letters, a doubled operator, a division by zero and an unclosed bracket, each
    // typed into both number columns.
    for (const char *typed : {"абв", "2**9", "1/0", "(2"}) {
        for (const int column : {int(colKolvoDoc), int(colPriceDoc)}) {
            SCOPED_TRACE(testing::Message() << typed << " in column " << column);
            EstimateGrid grid;
            grid.setRows({position("Штукатурка", "40")});
            grid.setCell(0, colKolvoDoc, QStringLiteral("4"));
            grid.setCell(0, colPriceDoc, QStringLiteral("10"));
            const EstimateChange change = grid.editCell(0, column, QString::fromUtf8(typed));
            EXPECT_TRUE(change.refused);
            EXPECT_FALSE(change.done || change.modified || change.recalc);
            // The refusal message has to quote the typed text. On failure the message is printed
            // to show why.
            EXPECT_TRUE(change.message.contains(QString::fromUtf8(typed)))
                << change.message.toStdString();
            EXPECT_EQ(grid.row(0).quantity(), "4");
            EXPECT_EQ(grid.row(0).price(), "10");
            EXPECT_EQ(grid.row(0).sum(), "40");
        }
    }
}

// A rate row has both a rate key and a resource name. Changing its quantity hands back that one
// resource for recounting, while a price change hands back none.
TEST(EstimateGrid, QuantityEditOfARateRecountsItsMaterials)
{
    EstimateGrid grid;
    EstimateRow row = position("Штукатурка");
    row.cell(colidRasDoc) = QStringLiteral("5");
    row.cell(colNamePrice) = QStringLiteral("resurs2");
    row.cell(colPriceDoc) = QStringLiteral("10");
    grid.setRows({row});
    EXPECT_EQ(grid.editCell(0, colKolvoDoc, QStringLiteral("2")).resources.size(), 1);
    EXPECT_TRUE(grid.editCell(0, colPriceDoc, QStringLiteral("20")).resources.isEmpty());
    // Sum after both edits: quantity 2 × price 20 = 40.
    EXPECT_EQ(grid.row(0).sum(), "40");
}

// The rows cover a position, a section heading, a subsection heading, a section total and an empty
// row. Each case lists the only columns that row may edit.
TEST(EstimateGrid, EditabilityByRowKind)
{
    EstimateGrid grid;
    grid.setRows({position("Штукатурка"), named("РАЗДЕЛ 1. А"), named(k8 + "§ 1.1. Б"),
                  named("Итого по разделу 1"), named("")});
    const struct
    {
        int row;
        QList<int> editable;
    } cases[] = {
        {0, {colNumRasDoc, colNameRabDoc, colEdIzmDoc, colKolvoDoc, colPriceDoc}},
        {1, {colNameRabDoc}},
        {2, {colNameRabDoc}},
        {3, {}},
        {4, {colNumRasDoc, colNameRabDoc, colEdIzmDoc, colKolvoDoc, colPriceDoc}},
    };
    for (const auto &c : cases) {
        // Every column of every case row is checked, so a column missing from a list must be
        // read-only there.
        for (int col = 0; col < EstimateColumnCount; ++col) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << col);
            EXPECT_EQ(grid.isEditable(c.row, col), c.editable.contains(col));
        }
    }
    // A total row is read-only, so editing its name is refused and the text stays as it was.
    EXPECT_FALSE(grid.editCell(3, colNameRabDoc, QStringLiteral("x")).done);
    EXPECT_EQ(grid.row(3).name(), "Итого по разделу 1");
    // The number column cannot be selected at all, but the sum column can, even though it cannot
    // be edited.
    EXPECT_FALSE(grid.selectCell(0, colNumDoc));
    EXPECT_TRUE(grid.selectCell(0, colSumDoc));
    // The status line shows the name of the row just selected.
    EXPECT_EQ(grid.statusText(), "Штукатурка");
}

// toggleMark flips a row's mark, and markedRows returns the marked indexes in ascending order.
TEST(EstimateGrid, MarksToggleAndClear)
{
    EstimateGrid grid;
    grid.setRows({position("a"), position("b"), position("c")});
    grid.toggleMark(0);
    grid.toggleMark(2);
    EXPECT_EQ(grid.markedRows(), QList<int>({0, 2}));
    grid.toggleMark(0);
    EXPECT_EQ(grid.markedRows(), QList<int>({2}));
    grid.clearMark(2);
    EXPECT_FALSE(grid.hasMarks());
    grid.toggleMark(1);
    grid.toggleMark(2);
    // Once every mark is cleared, there is nothing to cut or copy.
    grid.clearMarks();
    EXPECT_FALSE(grid.canCutOrCopy());
}

// A cut needs the journal, because the clipboard and the undo hint live there.
TEST(EstimateGrid, CutTwoRowsAndPasteThemAboveTheSelectedRow)
{
    GridWithJournal g;
    EstimateGrid &grid = g.grid;
    QList<EstimateRow> rows;
    for (const char *n : {"a", "b", "c", "d", "e"})
        rows.append(position(QString::fromUtf8(n)));
    // A row key is given to "b" so the test can check that it survives the cut and paste.
    rows[1].cell(colidDoc) = QStringLiteral("42");
    grid.setRows(rows);
    EXPECT_FALSE(grid.canPaste());

    // Rows 1 and 3 ("b" and "d") are cut together. The rest close up and are renumbered 1 to 3.
    grid.toggleMark(1);
    grid.toggleMark(3);
    const EstimateChange cut = grid.cutMarked();
    EXPECT_TRUE(cut.recalc && cut.modified);
    EXPECT_EQ(namesOf(grid), QStringList({"a", "c", "e"}));
    EXPECT_EQ(ordinalsOf(grid), sequence(3));
    EXPECT_TRUE(grid.canPaste());
    EXPECT_EQ(g.journal.buttonHint(), "Отменить вырезку строк");

    // Pasting at row 2 ("e") inserts the clipboard rows above it, in their original order and
    // without marks.
    grid.selectCell(2, colNameRabDoc);
    EXPECT_TRUE(grid.paste().modified);
    EXPECT_EQ(namesOf(grid), QStringList({"a", "c", "b", "d", "e"}));
    EXPECT_EQ(grid.row(2).rowKey(), "42"); // the row key travels too
    EXPECT_FALSE(grid.row(2).isMarked());
    EXPECT_EQ(ordinalsOf(grid), sequence(5));

    // The clipboard is kept.
    grid.selectCell(0, colNameRabDoc);
    // The clipboard stays full after a paste, so pasting again at row 0 puts another "b", "d" on
    // top.
    grid.paste();
    EXPECT_EQ(namesOf(grid), QStringList({"b", "d", "a", "c", "b", "d", "e"}));
}

// Copying needs marks. It leaves the rows in place, clears the marks and fills the journal's
// clipboard.
TEST(EstimateGrid, CopyKeepsTheRowsAndClearsTheirMarks)
{
    GridWithJournal g;
    EstimateGrid &grid = g.grid;
    grid.setRows({position("a"), position("b"), position("c")});
    // Nothing is marked yet, so the copy is refused.
    EXPECT_FALSE(grid.copyMarked().done);
    grid.toggleMark(0);
    grid.toggleMark(2);
    const EstimateChange c = grid.copyMarked();
    EXPECT_TRUE(c.done);
    EXPECT_FALSE(c.modified);
    EXPECT_FALSE(grid.hasMarks());
    EXPECT_EQ(namesOf(g.journal.clipboardRows()), QStringList({"a", "c"}));
    // A copy changes no rows, so it leaves the undo button disabled.
    EXPECT_FALSE(g.journal.buttonEnabled()); // copy leaves the button alone

    // A second copy replaces the clipboard.
    grid.toggleMark(1);
    grid.copyMarked();
    EXPECT_EQ(namesOf(g.journal.clipboardRows()), QStringList({"b"}));

    // With no row selected, paste has nowhere to go and is refused.
    grid.selectNone();
    EXPECT_FALSE(grid.paste().done);
}

namespace {

// Checks what a QAbstractItemModel relies on: "about to" comes with the old
// row count, "done" with the new one, and cell ranges lie inside the grid.
class CheckingObserver : public EstimateGridObserver
{
public:
    explicit CheckingObserver(const EstimateGrid &grid) : m_grid(grid) { }

    // Stores the row count the matching rowsInserted must find: inserting rows 2 to 3 into 5 rows
    // expects 7.
    void rowsAboutToBeInserted(int first, int last) override
    {
        EXPECT_LE(first, m_grid.rowCount());
        m_expected = m_grid.rowCount() + last - first + 1;
    }
    void rowsInserted() override { EXPECT_EQ(m_grid.rowCount(), m_expected); }
    // Before a removal the range must lie inside the grid. Removing rows 1 to 2 of 5 expects 3
    // afterwards.
    void rowsAboutToBeRemoved(int first, int last) override
    {
        EXPECT_LT(last, m_grid.rowCount());
        m_expected = m_grid.rowCount() - (last - first + 1);
    }
    void rowsRemoved() override { EXPECT_EQ(m_grid.rowCount(), m_expected); }
    // Remembers the name at the source row, so rowMoved can check that the same row now sits at
    // the target.
    void rowAboutToBeMoved(int from, int to) override
    {
        EXPECT_LT(from, m_grid.rowCount());
        EXPECT_LT(to, m_grid.rowCount());
        m_moved = m_grid.row(from).name();
        m_to = to;
    }
    void rowMoved() override { EXPECT_EQ(m_grid.row(m_to).name(), m_moved); }
    void aboutToReset() override { }
    void resetDone() override { }
    // Every change of cell values must name a non-empty range of existing rows. Each one is
    // counted so the test can check that such notes were sent.
    void cellsChanged(int first, int last) override
    {
        EXPECT_LE(0, first);
        EXPECT_LE(first, last);
        EXPECT_LT(last, m_grid.rowCount());
        ++cellNotes;
    }

    int cellNotes = 0;

private:
    const EstimateGrid &m_grid;
    int m_expected = 0;
    QString m_moved;
    int m_to = 0;
};

} // namespace

// One grid runs many kinds of change: heading, append, edits, total, move, insert, cut, paste,
// undo and delete. The observer checks each notification as it comes in.
TEST(EstimateGrid, ObserverSeesConsistentCounts)
{
    GridWithJournal g;
    EstimateGrid &grid = g.grid;
    CheckingObserver observer(grid);
    grid.setObserver(&observer);

    grid.addHeading();
    grid.appendRow();
    grid.editCell(1, colNameRabDoc, QStringLiteral("Штукатурка"));
    grid.editCell(1, colKolvoDoc, QStringLiteral("2"));
    grid.editCell(1, colPriceDoc, QStringLiteral("50"));
    grid.addTotal();
    grid.MoveRowDoc(1, 0);
    grid.selectCell(0, colNameRabDoc);
    grid.InsertRow();
    grid.toggleMark(1);
    grid.toggleMark(3);
    grid.cutMarked();
    grid.selectCell(0, colNameRabDoc);
    grid.paste();
    // Each undo goes through the journal and hands it the grid, so undone steps change the rows
    // and notify the observer too.
    g.journal.undo(grid);
    g.journal.undo(grid);
    grid.DeleteRowDoc();
    g.journal.undo(grid);
    // The edits above must have produced at least one cell-change note.
    EXPECT_GT(observer.cellNotes, 0);
}

// Each case gives a row, a column, and whether the cell is selected and dragged, then the
// background, text colour and alignment EstimateCellStyle::of must return.
TEST(EstimateGrid, CellColoursAndAlignment)
{
    using S = EstimateCellStyle;
    EstimateRow marked = position("a");
    marked.cell(colSelect) = EstimateRow::markText();
    EstimateRow sectionTotal = named("Итого по разделу 1");
    sectionTotal.cell(colSumDoc) = QStringLiteral("150");
    EstimateRow ratedSection = named("РАЗДЕЛ 1. А");
    ratedSection.cell(colNumRasDoc) = QStringLiteral("1");
    const struct
    {
        const char *what;
        EstimateRow row;
        int column;
        bool selected;
        bool dragging;
        quint32 background;
        quint32 text;
        S::Alignment alignment;
    } cases[] = {
        {"plain cell", position("a"), colNameRabDoc, false, false, S::White, S::Black, S::Left},
        {"selected", position("a"), colKolvoDoc, true, false, S::Bisque, S::Black, S::Right},
        {"selected while dragging", position("a"), colEdIzmDoc, true, true, S::ForestGreen,
         S::Black, S::Center},
        {"mark beats selection", marked, colPriceDoc, true, false, S::CornflowerBlue, S::Black,
         S::Right},
        {"number column always grey", marked, colNumDoc, true, false, S::LightGrey, S::Black,
         S::Left},
        {"section heading", named("РАЗДЕЛ 1. А"), colNameRabDoc, false, false, S::White,
         S::SteelBlue, S::Left},
        {"subsection heading", named(k8 + "§ 1.1. Б"), colNameRabDoc, false, false, S::White,
         S::DarkCyan, S::Left},
        {"section total name", sectionTotal, colNameRabDoc, false, false, S::White, S::SteelBlue,
         S::Center},
        {"section total sum", sectionTotal, colSumDoc, false, false, S::White, S::SteelBlue,
         S::Center},
        {"subsection total sum", named(k8 + "Итого по § 1.1"), colSumDoc, false, false, S::White,
         S::DarkCyan, S::Right},
        {"name colour needs blank rate and unit", ratedSection, colNameRabDoc, false, false,
         S::White, S::Black, S::Left},
        {"sum colour does not", ratedSection, colSumDoc, false, false, S::White, S::SteelBlue,
         S::Right},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const S s = S::of(c.row, c.column, c.selected, c.dragging);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.alignment, c.alignment);
    }
}
