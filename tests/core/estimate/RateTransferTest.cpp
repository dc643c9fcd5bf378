/*
 * Checks RateTransfer::transfer, which copies one catalogue row into an EstimateGrid. A rate fills
 * the current row when that row is empty and otherwise goes to the end. A row with unit "пв"
 * becomes an upper-case section heading only while no section is open. Numbers without a dash are
 * refused.
 */
#include "core/estimate/RateTransfer.h"
#include "core/TestSupport.h"
#include "core/estimate/EstimateGrid.h"

using namespace ruvo;

namespace {

// Fills edras, nameras, edizm, price and rec from the number, name, unit, price and rec arguments;
// rec defaults to empty, so most rows carry no key.
CatalogueRow catRow(const char *number, const char *name, const char *unit, const char *price,
                    const char *rec = "")
{
    CatalogueRow r;
    r.edras = QString::fromUtf8(number);
    r.nameras = QString::fromUtf8(name);
    r.edizm = QString::fromUtf8(unit);
    r.price = QString::fromUtf8(price);
    r.rec = QString::fromUtf8(rec);
    return r;
}

TEST(RateTransfer, RateFillsAnEmptyCurrentRowOrGoesToTheEnd)
{
    EstimateGrid grid;
    // The price "1 200.50-1 500" keeps only the part before the dash, with the blank dropped and
    // the point written as a comma: "1200,50". rec "77" becomes the rate key, and the cursor goes
    // to colKolvoDoc for the quantity.
    RateTransfer::Result r = RateTransfer::transfer(
        grid, catRow("1-1-1", "Демонтаж", "м2", "1 200.50-1 500", "77"), QStringLiteral("resurs1"));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_TRUE(r.editQuantity);
    EXPECT_TRUE(r.change.modified);
    EXPECT_EQ(grid.row(0).price(), QStringLiteral("1200,50"));
    EXPECT_EQ(grid.row(0).rateNumber(), QStringLiteral("1-1-1"));
    EXPECT_EQ(grid.row(0).rateKey(), QStringLiteral("77"));
    EXPECT_EQ(grid.row(0).resourceTable(), QStringLiteral("resurs1"));
    EXPECT_EQ(r.rateKey, QStringLiteral("77"));
    EXPECT_EQ(grid.currentColumn(), int(colKolvoDoc));

    // A named current row: the next rate goes to the end.
    grid.selectCell(0, colNameRabDoc);
    RateTransfer::transfer(grid, catRow("1-2", "Вывоз", "т", "договорная"),
                           QStringLiteral("resurs1"));
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.row(1).price(), QString()); // not a number: the user types it
    // The appended row gets ordinal 2 in colNumDoc.
    EXPECT_EQ(grid.row(1).cell(colNumDoc), QStringLiteral("2"));

    // An empty inserted row is filled in place.
    grid.selectCell(0, colNameRabDoc);
    grid.InsertRow(UndoMode::Untracked);
    // Insertion left three rows and the transfer keeps three, so it filled the empty inserted row
    // at index 0 instead of appending.
    RateTransfer::transfer(grid, catRow("2-1", "Грунтовка", "м2", "45"), QStringLiteral("resurs2"));
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.row(0).name(), QStringLiteral("Грунтовка"));
}

TEST(RateTransfer, SubKindBecomesASectionOnlyWhenSectionsAreClosed)
{
    EstimateGrid grid;
    RateTransfer::transfer(grid, catRow("3-2", "Полы", "пв", "999", "k"),
                           QStringLiteral("resurs1"));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.row(0).name(), QStringLiteral("РАЗДЕЛ 1. ПОЛЫ"));
    EXPECT_EQ(grid.row(0).price(), QString());
    EXPECT_EQ(grid.row(0).resourceTable(), QString());
    // Section 1 is still open: the second sub-kind writes nothing.
    const RateTransfer::Result r
        = RateTransfer::transfer(grid, catRow("3-3", "Стены", "пв", ""), QStringLiteral("resurs1"));
    // The grid still ends with two rows, the second unnamed, and the result is not marked
    // modified.
    EXPECT_FALSE(r.change.modified);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.row(1).name(), QString());
}

TEST(RateTransfer, WorkKindsAreNeverCarried)
{
    EstimateGrid grid;
    // Neither "3" nor "100" adds a row or reports the change as done.
    for (const char *number : {"3", "100"})
        EXPECT_FALSE(
            RateTransfer::transfer(grid, catRow(number, "Вид", "", ""), QStringLiteral("resurs1"))
                .change.done);
    EXPECT_EQ(grid.rowCount(), 0);
}

} // namespace
