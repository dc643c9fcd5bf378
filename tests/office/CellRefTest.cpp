/*
 * Checks how cell names convert to row and column numbers and back, which names are refused, and
 * how a range given in either corner order is put into top-left to bottom-right order.
 */
#include "office/CellRef.h"
#include "office/CellRange.h"

#include <gtest/gtest.h>

using namespace ruvo::office;

TEST(CellRef, NamesRoundTrip)
{
    const struct
    {
        const char16_t *name;
        int row, column;
    } cases[] = {{u"A1", 1, 1},    {u"Z9", 9, 26},  {u"AA10", 10, 27},
                 {u"AZ1", 1, 52},  {u"BA1", 1, 53}, {u"XFD1048576", 1048576, 16384},
                 {u"AG32", 32, 33}};
    for (const auto &c : cases) {
        const CellRef r = CellRef::fromName(QStringView(c.name));
        EXPECT_EQ(r.row, c.row) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(r.column, c.column) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(r.name(), QString::fromUtf16(c.name));
    }
    // The `$` markers of an absolute reference are dropped, so `$B$7` is the same cell as B7.
    EXPECT_EQ(CellRef::fromName(u"$B$7"), (CellRef {7, 2}));
}

TEST(CellRef, RejectsWhatIsNotACell)
{
    // XFE1 and A1048577 are one step past the largest column and row. A1B has text after the row.
    // The last name starts with a non-Latin letter.
    for (const char16_t *bad : {u"", u"A", u"1", u"A0", u"XFE1", u"A1048577", u"A1B", u"Ж1"})
        EXPECT_FALSE(CellRef::fromName(QStringView(bad)).isValid())
            << QString::fromUtf16(bad).toStdString();
}

TEST(CellRange, NormalisesCorners)
{
    const CellRange r = CellRange::fromName(u"C5:A1");
    EXPECT_EQ(r.first, (CellRef {1, 1}));
    EXPECT_EQ(r.last, (CellRef {5, 3}));
    EXPECT_EQ(r.name(), QStringLiteral("A1:C5"));
    EXPECT_EQ(CellRange::fromName(u"B2").name(), QStringLiteral("B2"));
    // A colon with nothing after it makes the whole range invalid, not a single cell.
    EXPECT_FALSE(CellRange::fromName(u"A1:").isValid());
}
