/*
 * Tests UndoJournal, which stores one entry per undoable EstimateGrid action in the ReturnAction
 * table of an SQLite file and takes the latest entry back on each undo. The fixture opens
 * actions.db in a temporary folder, resets the journal and attaches it to the grid. From then on,
 * appends, inserts, deletes, moves, cuts, copies and typed values each write an entry with a hint
 * for the undo button. undo(grid) replays the top entry on the grid and returns an EstimateChange.
 * The tests cover hints, restored rows and totals, entries that still find their rows after
 * untracked insertions, the clipboard, malformed entries, reset and the stored columns.
 */
#include "core/estimate/UndoJournal.h"
#include "core/TestSupport.h"
#include "core/data/LocalConnection.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/RateTransfer.h"

#include <QFile>
#include <QtEndian>
#include <functional>

using namespace ruvo;
using ruvo::test::named;
using ruvo::test::namesOf;
using ruvo::test::ordinalsOf;
using ruvo::test::position;
using ruvo::test::sequence;

namespace {

class UndoJournalTest : public ::testing::Test
{
protected:
    // The connection is first named actions.db and then pointed at the temporary folder's file
    // before the journal is reset there; the grid records entries only after setJournal.
    UndoJournalTest()
        : connection(QStringLiteral("actions.db"), LockingMode::DriverDefault, {}),
          journal(connection)
    {
        connection.setFile(dir.file(QStringLiteral("actions.db")));
        journal.reset();
        grid.setJournal(&journal);
    }

    // Five positions a..e with sums 10, 20, ... and distinct cells.
    void fillFive()
    {
        QList<EstimateRow> rows;
        int i = 1;
        for (const char *n : {"a", "b", "c", "d", "e"}) {
            // Quantity i at price 10 gives sum 10*i, so the sums agree with the cells: "c" is 3 ×
            // 10 = 30.
            EstimateRow r = position(QString::fromUtf8(n), QString::number(10 * i));
            r.cell(colKolvoDoc) = QString::number(i);
            r.cell(colPriceDoc) = QStringLiteral("10");
            r.cell(colEdIzmDoc) = QStringLiteral("м2");
            r.cell(colidDoc) = QString::number(100 + i);
            ++i;
            rows.append(r);
        }
        // setRows writes no entry: in the first test, four undos after four actions empty the
        // journal.
        grid.setRows(rows);
    }

    QStringList names() const { return namesOf(grid); }

    // Writes a ReturnAction row straight through SQL, bypassing the grid, so a test can plant an
    // entry with any action and row fields; the hint is always "h".
    void rawEntry(const QString &action, const QString &down, const QString &up = QString())
    {
        connection.db().exec(QStringLiteral("INSERT INTO ReturnAction (_action, MouseDownRow, "
                                            "MouseUpRow, hint) values(?, ?, ?, ?)"),
                             {action, down, up, QStringLiteral("h")});
    }

    // Members are built in declaration order, so connection exists before journal(connection) uses
    // it, and dir exists before the constructor body asks it for a path.
    test::TempFolder dir;
    LocalConnection connection;
    UndoJournal journal;
    EstimateGrid grid;
};

} // namespace

TEST_F(UndoJournalTest, ButtonStartsDisabledAndFollowsTheLastEntry)
{
    EXPECT_FALSE(journal.buttonEnabled());
    EXPECT_EQ(journal.buttonHint(), "Отменить последнее действие");
    fillFive();

    grid.appendRow();
    EXPECT_TRUE(journal.buttonEnabled());
    EXPECT_EQ(journal.buttonHint(), "Отменить добавление строки в конец документа");
    grid.selectCell(1, colNameRabDoc);
    grid.InsertRow();
    EXPECT_EQ(journal.buttonHint(), "Отменить вставку строки");
    grid.DeleteRowDoc();
    EXPECT_EQ(journal.buttonHint(), "Отменить удаление строк");
    grid.MoveRowDoc(0, 2);
    EXPECT_EQ(journal.buttonHint(), "Отменить перемещение строк");

    // Undo removes the top entry, so the hint falls back to the one before it: the delete's.
    journal.undo(grid);
    EXPECT_EQ(journal.buttonHint(), "Отменить удаление строк");
    journal.undo(grid);
    journal.undo(grid);
    journal.undo(grid);
    // Four actions and four undos: the journal is empty and the five rows are back.
    EXPECT_FALSE(journal.buttonEnabled());
    EXPECT_EQ(journal.buttonHint(), "Отменить последнее действие");
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));

    // A click on an empty journal changes nothing.
    EXPECT_FALSE(journal.undo(grid).recalc);
}

TEST_F(UndoJournalTest, UndoDeleteRestoresTheRowAndTheTotals)
{
    fillFive();
    TotalsInput input;
    const QList<EstimateRow> before = grid.rows();
    const double totalBefore = EstimateTotals::computeTotals(grid.rows(), input).total;

    grid.selectCell(2, colNameRabDoc);
    grid.DeleteRowDoc();
    // Deleting "c" lowers the total by its sum, 30.
    EXPECT_EQ(EstimateTotals::computeTotals(grid.rows(), input).total, totalBefore - 30);

    const EstimateChange c = journal.undo(grid);
    EXPECT_TRUE(c.recalc && c.modified);
    EXPECT_EQ(grid.rows(), before);
    EXPECT_EQ(EstimateTotals::computeTotals(grid.rows(), input).total, totalBefore);
}

// Undoing a delete inserts at the old index; no row is written over.
TEST_F(UndoJournalTest, UndoDeleteNearTheEndOverwritesNothing)
{
    for (int index : {3, 4}) {
        SCOPED_TRACE(index);
        fillFive();
        // Both passes share the fixture, so the previous pass's entries are cleared first.
        journal.reset();
        grid.selectCell(index, colNameRabDoc);
        grid.DeleteRowDoc();
        journal.undo(grid);
        EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));
        // The ordinals run 1..5 again after the row is put back.
        EXPECT_EQ(ordinalsOf(grid), sequence(5));
    }
}

TEST_F(UndoJournalTest, AppendThenInsertUndoneInTurn)
{
    fillFive();
    grid.appendRow();
    grid.setCell(5, colNameRabDoc, QStringLiteral("appended"));
    grid.selectCell(0, colNameRabDoc);
    grid.InsertRow();
    grid.setCell(0, colNameRabDoc, QStringLiteral("inserted"));
    EXPECT_EQ(grid.rowCount(), 7);

    // The latest entry goes first: the insert is undone, then the append, each removing its row
    // although a name was typed into it since.
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e", "appended"}));
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(UndoJournalTest, UndoMoveReturnsTheRow)
{
    fillFive();
    // Row 4, "e", is moved to index 1.
    grid.MoveRowDoc(4, 1);
    EXPECT_EQ(names(), QStringList({"a", "e", "b", "c", "d"}));
    const EstimateChange c = journal.undo(grid);
    EXPECT_TRUE(c.recalc);
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(journal.entryCount(), 0); // the undo recorded nothing
}

TEST_F(UndoJournalTest, UndoCutPutsTheRowsBackWhereTheyWere)
{
    fillFive();
    const QList<EstimateRow> before = grid.rows();
    grid.toggleMark(0);
    grid.toggleMark(2);
    grid.toggleMark(4);
    grid.cutMarked();
    EXPECT_EQ(names(), QStringList({"b", "d"}));

    const EstimateChange c = journal.undo(grid);
    EXPECT_TRUE(c.recalc && c.modified);
    EXPECT_EQ(grid.rows(), before);
    // One click takes the whole cut back, and the rows left the clipboard.
    EXPECT_EQ(journal.entryCount(), 0);
    EXPECT_FALSE(grid.canPaste());
}

TEST_F(UndoJournalTest, UndoCopyRemovesAClipboardRowAndLeavesTheGrid)
{
    fillFive();
    grid.appendRow();
    grid.toggleMark(1);
    grid.copyMarked();
    EXPECT_TRUE(journal.buttonEnabled());
    // A copy enables the button but gives an empty hint.
    EXPECT_EQ(journal.buttonHint(), "");

    const EstimateChange c = journal.undo(grid);
    // Undoing the copy leaves the grid alone and only takes the row off the clipboard; the
    // append's hint shows again.
    EXPECT_FALSE(c.recalc);
    EXPECT_EQ(grid.rowCount(), 6);
    EXPECT_FALSE(grid.canPaste());
    EXPECT_EQ(journal.buttonHint(), "Отменить добавление строки в конец документа");
}

// Rows inserted without an entry of their own (a heading, a total, a paste, a
// transfer) leave every entry undoable: the entries find their rows where they
// now stand, and the inserted rows stay where they were put.
TEST_F(UndoJournalTest, UntrackedInsertionsKeepEveryEntryUndoable)
{
    CatalogueRow rate;
    rate.edras = QStringLiteral("1-1-1");
    rate.nameras = QStringLiteral("Штукатурка");
    rate.edizm = QStringLiteral("м2");
    rate.price = QStringLiteral("90");
    rate.rec = QStringLiteral("7");
    // Before each change the grid is "c d a e _" with a copied "d" on the
    // clipboard, "_" appended, "b" deleted, "a" moved from the top and the
    // quantity of "e" typed over.
    const struct
    {
        const char *what;
        // Inserts rows that the journal does not record, after the five recorded actions below.
        std::function<void(EstimateGrid &)> change;
        QStringList afterUndo;
    } cases[] = {
        {"paste",
         [](EstimateGrid &g) {
             g.selectCell(1, colNameRabDoc);
             g.paste();
         },
         {"a", "b", "c", "d", "d", "e"}},
        {"heading",
         [](EstimateGrid &g) {
             g.selectCell(0, colNameRabDoc);
             g.addHeading();
         },
         {"a", "b", "РАЗДЕЛ 1. ", "c", "d", "e"}},
        {"heading and total",
         [](EstimateGrid &g) {
             g.selectCell(0, colNameRabDoc);
             g.addHeading();
             g.selectCell(4, colNameRabDoc);
             g.addTotal();
         },
         {"a", "b", "РАЗДЕЛ 1. ", "c", "d", "Итого по разделу 1", "e"}},
        {"transfer",
         [&rate](EstimateGrid &g) {
             g.selectCell(2, colNameRabDoc);
             RateTransfer::transfer(g, rate, QStringLiteral("resurs1"));
         },
         {"a", "b", "c", "d", "e", "Штукатурка"}},
        {"room made for a transfer",
         [](EstimateGrid &g) {
             g.selectCell(1, colNameRabDoc);
             g.makeRoom();
         },
         {"a", "b", "c", "", "d", "e"}},
        {"insert without an entry",
         [](EstimateGrid &g) {
             g.selectCell(3, colNameRabDoc);
             g.InsertRow(UndoMode::Untracked);
         },
         {"a", "b", "c", "d", "", "e"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fillFive();
        journal.reset();
        // Kept to check that undoing the edit restores the original quantity and sum of "e".
        const EstimateRow e = grid.row(4);
        grid.toggleMark(3);
        grid.copyMarked();
        grid.appendRow();
        grid.selectCell(1, colNameRabDoc);
        grid.DeleteRowDoc();
        grid.MoveRowDoc(0, 2);
        grid.editCell(3, colKolvoDoc, QStringLiteral("7"));
        ASSERT_EQ(names(), QStringList({"c", "d", "a", "e", ""}));

        c.change(grid);
        // Five entries were recorded: copy, append, delete, move and edit. Each undo must come
        // back without a message, so no entry was found out of place.
        for (int undo = 0; undo < 5; ++undo)
            EXPECT_TRUE(journal.undo(grid).message.isEmpty()) << undo;
        EXPECT_EQ(names(), c.afterUndo);
        // "e" is looked up wherever it ended, since inserted rows shift it.
        const int at = int(c.afterUndo.indexOf("e"));
        EXPECT_EQ(grid.row(at).quantity(), e.quantity());
        EXPECT_EQ(grid.row(at).sum(), e.sum());
        EXPECT_EQ(journal.entryCount(), 0);
        EXPECT_FALSE(journal.buttonEnabled());
    }
}

TEST_F(UndoJournalTest, UndoCutAfterAHeadingPutsTheRowsAroundIt)
{
    fillFive();
    grid.toggleMark(1);
    grid.toggleMark(3);
    grid.cutMarked();
    grid.selectCell(1, colNameRabDoc); // "c"
    grid.addHeading();
    ASSERT_EQ(names(), QStringList({"a", "РАЗДЕЛ 1. ", "c", "e"}));
    journal.undo(grid);
    // "b" returns above the heading and "d" below "c", so each cut row lands next to its old
    // neighbours.
    EXPECT_EQ(names(), QStringList({"a", "b", "РАЗДЕЛ 1. ", "c", "d", "e"}));
}

// Typed quantities and prices are undone one by one, each with its sum.
TEST_F(UndoJournalTest, ValueEditsAreUndoneInTurn)
{
    fillFive();
    const EstimateRow before = grid.row(1);
    // "2*4" is stored as 8, giving sum 80.
    grid.editCell(1, colKolvoDoc, QStringLiteral("2*4"));
    EXPECT_EQ(journal.buttonHint(), "Отменить изменение количества");
    grid.editCell(1, colPriceDoc, QStringLiteral("12"));
    EXPECT_EQ(journal.buttonHint(), "Отменить изменение цены");
    grid.editCell(1, colPriceDoc, QString());
    grid.editCell(1, colPriceDoc, QStringLiteral("абв")); // refused: nothing to undo
    grid.editCell(1, colNameRabDoc, QStringLiteral("bb")); // names are not journalled
    EXPECT_EQ(grid.row(1).sum(), QString());
    // Three entries: the quantity, price 12 and the cleared price; the refused text and the name
    // edit add none.
    EXPECT_EQ(journal.entryCount(), 3);

    EstimateChange c = journal.undo(grid);
    EXPECT_TRUE(c.recalc && c.modified);
    EXPECT_EQ(grid.row(1).price(), "12");
    // Undo takes back the cleared price, and the sum is recomputed: 8 × 12 = 96.
    EXPECT_EQ(grid.row(1).sum(), "96");
    journal.undo(grid);
    EXPECT_EQ(grid.row(1).quantity(), "8");
    EXPECT_EQ(grid.row(1).price(), before.price());
    // The price returns to 10 while the quantity stays 8: 8 × 10 = 80.
    EXPECT_EQ(grid.row(1).sum(), "80");
    journal.undo(grid);
    EXPECT_EQ(grid.row(1).quantity(), before.quantity());
    EXPECT_EQ(grid.row(1).sum(), before.sum());
    EXPECT_FALSE(journal.buttonEnabled());
}

TEST_F(UndoJournalTest, PasteAfterCutKeepsTheCutRowsAsClipboard)
{
    fillFive();
    grid.toggleMark(1);
    grid.cutMarked();
    grid.selectCell(3, colNameRabDoc);
    grid.paste();
    EXPECT_EQ(names(), QStringList({"a", "c", "d", "b", "e"}));
    // After the paste, the top entry has an empty hint, as a copy does.
    EXPECT_EQ(journal.buttonHint(), "");

    // The cut cannot be undone any more; undo only empties the clipboard.
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"a", "c", "d", "b", "e"}));
    EXPECT_FALSE(grid.canPaste());
}

TEST_F(UndoJournalTest, ANewClipboardRetiresEntriesOlderThanTheCut)
{
    fillFive();
    grid.selectCell(0, colNameRabDoc);
    grid.DeleteRowDoc(); // b c d e
    grid.toggleMark(0);
    grid.cutMarked(); // c d e
    grid.selectCell(2, colNameRabDoc);
    grid.DeleteRowDoc(); // c d
    grid.toggleMark(0);
    grid.copyMarked(); // the cut of b is gone for good

    journal.undo(grid); // the copied row
    journal.undo(grid); // the second delete
    EXPECT_EQ(names(), QStringList({"c", "d", "e"}));
    // The first delete pointed at a grid that still had b; it is gone.
    EXPECT_EQ(journal.entryCount(), 0);
    // A further undo on the empty journal leaves the grid as it is.
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"c", "d", "e"}));
}

TEST_F(UndoJournalTest, ABadEntryIsRemovedAndTheJournalGoesOn)
{
    fillFive();
    grid.selectCell(1, colNameRabDoc);
    grid.DeleteRowDoc();
    const struct
    {
        const char *action;
        const char *down;
        const char *up;
    } bad[] = {
        {"delete", "x", ""},  {"delete", "-1", ""}, {"insert", "", ""}, {"insert", "9", ""},
        {"move", "1", "abc"}, {"move", "7", "1"},   {"cut", "two", ""}, {"edit", "x", ""},
        {"edit", "9", ""},    {"add", "x", ""},     {"add", "9", ""},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(testing::Message() << b.action << " " << b.down << " " << b.up);
        rawEntry(QString::fromUtf8(b.action), QString::fromUtf8(b.down), QString::fromUtf8(b.up));
        const QList<EstimateRow> rows = grid.rows();
        const EstimateChange c = journal.undo(grid);
        EXPECT_EQ(c.message, UndoJournal::badEntryMessage());
        EXPECT_EQ(grid.rows(), rows);
        // Only the planted entry is removed, so the delete's hint shows again.
        EXPECT_EQ(journal.buttonHint(), "Отменить удаление строк");
    }
    // The good entry below is still there.
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(UndoJournalTest, ResetEmptiesJournalAndClipboardButKeepsTheButton)
{
    fillFive();
    grid.toggleMark(0);
    grid.cutMarked();
    journal.reset();
    EXPECT_EQ(journal.entryCount(), 0);
    EXPECT_FALSE(grid.canPaste());
    // The button stays enabled after reset; only the next undo, which finds nothing, turns it off.
    EXPECT_TRUE(journal.buttonEnabled());
    journal.undo(grid);
    EXPECT_FALSE(journal.buttonEnabled());
    EXPECT_EQ(journal.buttonHint(), "Отменить последнее действие");
}

TEST_F(UndoJournalTest, ResettingAnEmptyJournalLeavesItsFileAloneButRemakesAnOldLayout)
{
    const QString file = dir.file(QStringLiteral("actions.db"));
    // SQLite's file change counter (header bytes 24..27) counts committed writes.
    const auto changes = [&file] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(28);
        // A file shorter than the header counts as zero changes.
        return header.size() < 28 ? 0u : qFromBigEndian<quint32>(header.constData() + 24);
    };
    journal.reset();
    // Counter after the first reset; a second reset of the empty journal must leave it unchanged.
    const quint32 empty = changes();
    journal.reset();
    EXPECT_EQ(changes(), empty) << "an empty journal was written again";

    // A journal left by an older version, without the hint column, is made new.
    connection.db().exec(QStringLiteral("DROP TABLE ReturnAction"));
    // The old table has only _id, numpos and _action. After reset, the cut must still be recorded
    // and undone.
    connection.db().exec(QStringLiteral("CREATE TABLE ReturnAction (_id INTEGER PRIMARY KEY "
                                        "AUTOINCREMENT, numpos TEXT, _action TEXT)"));
    journal.reset();
    fillFive();
    grid.toggleMark(0);
    grid.cutMarked();
    EXPECT_GT(journal.entryCount(), 0);
    journal.undo(grid);
    EXPECT_EQ(names(), QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(UndoJournalTest, EntriesAreWrittenAsTheFileLayoutHasThem)
{
    fillFive();
    grid.selectCell(1, colNameRabDoc);
    grid.DeleteRowDoc();
    grid.MoveRowDoc(3, 0);
    const QueryResult r = connection.db().query(
        QStringLiteral("SELECT edras, nameras, edizm, kolvo, price, summa, idRas, KoefBrig, "
                       "NamePrice, _action, MouseDownRow, MouseUpRow, hint, numpos FROM "
                       "ReturnAction ORDER BY _id"));
    ASSERT_EQ(r.size(), 2);
    // The delete entry keeps the deleted row's cells, with action "delete", MouseDownRow 1 and the
    // delete hint; MouseUpRow and numpos stay empty.
    EXPECT_EQ(r.rows.at(0),
              QStringList({"1-1", "b", "м2", "2", "10", "20", "", "102", "", "delete", "1",
                           QString(), "Отменить удаление строк", QString()}));
    // A move stores its source row 3 as MouseDownRow and its target 0 as MouseUpRow.
    EXPECT_EQ(r.value(1, "_action"), "move");
    EXPECT_EQ(r.value(1, "MouseDownRow"), "3");
    EXPECT_EQ(r.value(1, "MouseUpRow"), "0");
}
