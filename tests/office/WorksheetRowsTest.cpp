/*
 * Checks how a worksheet keeps its rows consistent when they change. It covers inserting and
 * deleting rows, which must move cells, row heights, merges, formulas on this and other sheets,
 * the print area and page breaks together. It also checks the lookup of a cell's merge and the
 * copying of a row's format into new rows, and confirms that line-by-line and block insertion give
 * the same sheet. The auto-fit tests check row heights computed from text, wrapping and font size
 * through FontModel. The Fixture and the merges and dump helpers give every test the same layout
 * and a text form to compare.
 */
#include "office/FontModel.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ruvo::office;

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

// The names are sorted as strings, so "B10:F10" comes before "B5:F5" in the expected lists.
QString merges(const Worksheet *ws)
{
    QStringList out;
    for (const CellRange &m : ws->mergedRanges())
        out << m.name();
    out.sort();
    return out.join(u' ');
}

// Positions B5:F9 merged per row, a heading merge over two rows, totals below.
struct Fixture
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    Worksheet *other = book.addSheet(QStringLiteral("Итоги"));

    Fixture()
    {
        for (int r = 5; r <= 9; ++r) {
            ws->range(r, 2, r, 6).merge();
            // Column J holds the row number, so J5:J9 is 5..9 and J10 computes 5+6+7+8+9-7 = 28.
            ws->setNumber(r, 10, r);
        }
        ws->range(u"A2:J3").merge();
        ws->setRowHeight(6, 30);
        ws->range(u"J10").setFormula(u"=СУММ(J5:J9)-J7");
        ws->range(u"J11").setFormula(u"=J10*1,2");
        // Refers to this sheet from the second sheet, so row changes here must rewrite J11 there
        // while J4, above any change, stays.
        other->range(u"A1").setFormula(u"=Лист1!J11+Лист1!J4");
        ws->setPrintArea(CellRange::fromName(u"A1:J12"));
    }
};

} // namespace

// Finding a cell's merge goes through an index by row: it must see every
// change of the merges (new, replaced, moved by rows, added by a reader).
TEST(WorksheetMerges, LookupFollowsEveryChangeOfTheMerges)
{
    Workbook book;
    Worksheet &s = *book.addSheet(QStringLiteral("Смета"));
    const auto at = [&s](int row, int column) {
        const auto m = s.mergedAreaAt(row, column);
        return m ? m->name() : QString();
    };
    s.merge(CellRange(2, 2, 2, 6)); // B2:F2
    s.merge(CellRange(4, 1, 30, 1)); // A4:A30, a tall one
    EXPECT_EQ(at(2, 4), QStringLiteral("B2:F2"));
    EXPECT_EQ(at(29, 1), QStringLiteral("A4:A30"));
    EXPECT_EQ(at(29, 2), QString());

    // E2:H3 overlaps B2:F2, so B2:F2 is dropped and C2 belongs to no merge.
    s.merge(CellRange(2, 5, 3, 8)); // overlaps B2:F2 and replaces it
    EXPECT_EQ(at(2, 3), QString());
    EXPECT_EQ(at(3, 8), QStringLiteral("E2:H3"));

    // Two rows at the top shift both merges down by 2, for example A4:A30 to A6:A32.
    s.insertRows(1, 2);
    EXPECT_EQ(at(5, 6), QStringLiteral("E4:H5"));
    EXPECT_EQ(at(32, 1), QStringLiteral("A6:A32"));
    // Removes rows 6 to 25, which lie inside the tall merge, so it shrinks by 20 rows to A6:A12.
    s.deleteRows(6, 20);
    EXPECT_EQ(at(12, 1), QStringLiteral("A6:A12"));

    // A merge appended straight to the list, as a reader does, must be found without any other
    // call.
    s.merges().append(CellRange(40, 1, 41, 2));
    EXPECT_EQ(at(41, 2), QStringLiteral("A40:B41"));
    // Unmerging a single cell inside A6:A12 removes that whole merge, leaving E4:H5 and A40:B41.
    s.unmerge(CellRange(12, 1, 12, 1));
    EXPECT_EQ(at(8, 1), QString());
    EXPECT_EQ(s.mergedRanges().size(), 2);
}

TEST(WorksheetRows, InsertionMovesCellsMergesHeightsFormulasAndPrintArea)
{
    Fixture f;
    // Rows 6 and 7 are inserted, so old row 6 becomes 8. B5:F5 stays, and the formula's range
    // J5:J9 widens to J5:J11 because the insertion falls inside it.
    f.ws->insertRows(6, 2);
    EXPECT_EQ(s(merges(f.ws)), "A2:J3 B10:F10 B11:F11 B5:F5 B8:F8 B9:F9");
    EXPECT_EQ(f.ws->value(8, 10).toDouble(), 6);
    EXPECT_FALSE(f.ws->value(6, 10).isValid());
    EXPECT_EQ(f.ws->rowHeight(8), 30);
    EXPECT_EQ(s(f.ws->formula(12, 10)), "=СУММ(J5:J11)-J9");
    EXPECT_EQ(s(f.ws->formula(13, 10)), "=J12*1,2");
    EXPECT_EQ(s(f.other->formula(1, 1)), "=Лист1!J13+Лист1!J4");
    EXPECT_EQ(s(f.ws->printArea()->name()), "A1:J14");
    f.book.recalculate();
    // J9 now holds the old J7, so the subtraction still removes 7.
    EXPECT_EQ(f.ws->value(12, 10).toDouble(), 5 + 6 + 7 + 8 + 9 - 7);
}

TEST(WorksheetRows, InsertionInsideAMergeWidensIt)
{
    Fixture f;
    // Row 3 is inside A2:J3, so the merge grows to A2:J4 instead of moving.
    f.ws->insertRows(3, 1);
    EXPECT_TRUE(merges(f.ws).startsWith(u"A2:J4 "));
}

TEST(WorksheetRows, InsertedRowTakesTheFormatOfTheRowAbove)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->range(u"A3:G3").setBorders().setItalic();
    ws->insertRows(4, 1);
    EXPECT_TRUE(ws->style(4, 7).font.italic);
    EXPECT_EQ(ws->style(4, 1).borders.top.line, BorderLine::Thin);
    EXPECT_FALSE(ws->value(4, 1).isValid());
}

// Everything of a sheet's rows, merges and formulas, one line per row.
QString dump(const Worksheet &ws)
{
    QStringList out;
    for (const Worksheet::Row &r : ws.rows()) {
        QString line = QStringLiteral("%1 h%2%3 s%4:")
                           .arg(r.number)
                           .arg(r.height)
                           .arg(r.customHeight ? u"!" : u"")
                           .arg(r.style);
        for (const Cell &c : r.cells)
            line += QStringLiteral(" %1[%2]%3%4=%5")
                        .arg(c.column)
                        .arg(c.style)
                        .arg(c.text)
                        .arg(c.number)
                        .arg(c.formula);
        out << line;
    }
    out << merges(&ws) << ws.printArea()->name();
    return out.join(u'\n');
}

// Lines written into a template's spare row, each inserted below the one
// written before it: inserting the block at once and giving each line the
// format of the line above ends with the same sheet.
TEST(WorksheetRows, BlockFormattedLineByLineEqualsLinesInsertedOneByOne)
{
    const auto build = [](bool block) {
        auto book = std::make_unique<Workbook>();
        Worksheet *ws = book->sheet(0);
        ws->range(u"A3:G3").setBorders().setBold(); // the table's last heading row
        ws->setRowHeight(3, 40);
        ws->range(u"A5:C5").merge(); // the template's tail
        ws->range(u"G5").setFormula(u"=СУММ(G3:G4)");
        ws->setPrintArea(CellRange::fromName(u"A1:G5"));
        // A plain line, a tall italic one, a line with no format at all.
        const auto write = [ws](int r, int kind) {
            // Removing the row record leaves that row with no format and no height of its own.
            if (kind == 2) {
                auto &rows = ws->rows();
                rows.erase(std::remove_if(rows.begin(), rows.end(),
                                          [r](const Worksheet::Row &x) { return x.number == r; }),
                           rows.end());
                return;
            }
            ws->range(r, 2, r, 3).merge();
            ws->setText(r, 2, QStringLiteral("Работа %1").arg(r));
            ws->setNumber(r, 7, r * 10);
            if (kind == 1) {
                ws->range(r, 1, r, 7).setItalic();
                ws->setRowHeight(r, 25);
            }
        };
        const int kinds[] = {0, 1, 2, 0, 1, 0};
        int r = 3;
        // The block is inserted at row 4, where new rows take row 3's format, so copying starts
        // only from row 5.
        if (block)
            ws->insertRows(4, 6);
        for (int kind : kinds) {
            ++r;
            if (!block)
                ws->insertRows(r, 1);
            else if (r > 4)
                ws->copyRowFormat(r - 1, r);
            write(r, kind);
        }
        return std::make_pair(std::move(book), dump(*ws));
    };
    // The first book must stay alive while its dump is compared, since the dump was taken from its
    // sheet.
    const auto [oneByOne, expected] = build(false);
    const auto [atOnce, got] = build(true);
    EXPECT_EQ(s(got), s(expected));
    // Six rows inserted inside G3:G4 widen the sum to G3:G10 and push the tail from row 5 to row
    // 11.
    EXPECT_TRUE(expected.contains(u"G3:G10")) << s(expected); // the tail moved
}

TEST(WorksheetRows, DeletionShrinksAndDropsMergesAndBreaksReferences)
{
    Fixture f;
    f.ws->deleteRows(7, 2); // J7 and J8 go
    EXPECT_EQ(s(merges(f.ws)), "A2:J3 B5:F5 B6:F6 B7:F7");
    // Rows 7 and 8 go, so J10 becomes J8. The sum shrinks to J5:J7, and the reference to the
    // deleted J7 becomes #REF!.
    EXPECT_EQ(s(f.ws->formula(8, 10)), "=СУММ(J5:J7)-#REF!");
    EXPECT_EQ(s(f.other->formula(1, 1)), "=Лист1!J9+Лист1!J4");
    EXPECT_EQ(s(f.ws->printArea()->name()), "A1:J10");
    f.ws->deleteRows(2, 1); // the upper row of the heading merge
    // Deleting the upper row of A2:J3 leaves a one-row merge, and the rows below move up by one.
    EXPECT_EQ(s(merges(f.ws)), "A2:J2 B4:F4 B5:F5 B6:F6");
}

// A page break belongs to the row below it; the file keeps it where it was set.
TEST(WorksheetRows, PageBreaksMoveWithTheirRowsAndSurviveTheFile)
{
    const struct
    {
        const char *what;
        std::function<void(Worksheet &)> change;
        QList<int> breaks;
    } cases[] = {
        {"as set: sorted, repeated and impossible ones dropped", [](Worksheet &) {}, {4, 9, 20}},
        {"rows inserted above a break", [](Worksheet &w) { w.insertRows(6, 3); }, {4, 12, 23}},
        {"rows inserted at the first row of a page",
         [](Worksheet &w) { w.insertRows(5, 2); },
         {6, 11, 22}},
        {"rows inserted below every break", [](Worksheet &w) { w.insertRows(22, 5); }, {4, 9, 20}},
        {"rows deleted above a break", [](Worksheet &w) { w.deleteRows(6, 2); }, {4, 7, 18}},
        {"the last row of a page deleted", [](Worksheet &w) { w.deleteRows(9, 1); }, {4, 8, 19}},
        {"a whole page deleted", [](Worksheet &w) { w.deleteRows(5, 5); }, {4, 15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Workbook book;
        Worksheet &w = *book.sheet(0);
        for (int r = 1; r <= 30; ++r)
            w.setNumber(r, 1, r);
        // Unsorted, with a duplicate 9, a zero and a negative value, expected to read back as {4,
        // 9, 20}.
        w.setRowBreaks({20, 9, 4, 9, 0, -3});
        c.change(w);
        // Break n sits above row n + 1. Inserting 2 rows at 5 moves row 5 to 7, so break 4 becomes
        // 6. Deleting rows 5 to 9 moves row 10 to 5, so break 9 lands on 4 and merges with the
        // existing break.
        EXPECT_EQ(w.rowBreaks(), c.breaks);
        Workbook read;
        read.loadXlsx(book.toXlsx());
        EXPECT_EQ(read.sheet(0)->rowBreaks(), c.breaks);
    }
}

TEST(WorksheetRows, UsedRangeFollowsTheLastCell)
{
    Fixture f;
    // The last cell is the formula in J11; the heading merge starts in column A.
    EXPECT_EQ(s(f.ws->usedRange().name()), "A1:J11");
    f.ws->deleteRows(1, 3);
    // Three rows deleted from the top move J11 to row 8.
    EXPECT_EQ(f.ws->lastRow(), 8);
}

TEST(WorksheetAutoFit, MergedCellGrowsItsFirstRowUntilTheTextFits)
{
    ASSERT_TRUE(FontModel::available());
    Workbook book;
    Worksheet *ws = book.sheet(0);
    for (int c = 3; c <= 8; ++c)
        ws->setColumnWidth(c, 10);
    const QString text = QStringLiteral(
        "ООО «Ремонтная компания», ИНН 7701234567, КПП 770101001, 123456, г. Москва, "
        "ул. Строителей, д. 15, корп. 2, офис 301, тел. +7 (495) 123-45-67");
    ws->setText(7, 3, text);
    ws->range(u"C7:H7").merge().setWrapText().setHorizontalAlignment(HAlign::Left);
    // The height of one line in the cell's font is the unit the fitted heights are measured
    // against.
    const double oneLine = FontModel::lineHeight(ws->style(7, 3).font);
    ws->range(u"C7:H7").autoFit();
    const double fitted = ws->rowHeight(7);
    EXPECT_GT(fitted, 2 * oneLine);
    EXPECT_LT(fitted, 6 * oneLine);

    // Twice as wide: fewer lines.
    for (int c = 3; c <= 8; ++c)
        ws->setColumnWidth(c, 20);
    // The row is set back to a small height first, so the new fit starts from one line instead of
    // the height the narrower columns needed.
    ws->setRowHeight(7, 12.75);
    ws->range(u"C7:H7").autoFit();
    EXPECT_LT(ws->rowHeight(7), fitted);

    // A merge over two rows grows only its first row, and only by what is missing.
    ws->setText(10, 3, QStringLiteral("Короткий текст"));
    ws->range(u"C10:H11").merge().setWrapText();
    ws->range(u"C10:H11").autoFit();
    // Two default rows already hold the short text, so the first row is left at its default
    // height.
    EXPECT_DOUBLE_EQ(ws->rowHeight(10), ws->defaultRowHeight());
}

TEST(WorksheetAutoFit, RowHeightFollowsLinesAndFontSize)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->setText(2, 1, QStringLiteral("одна строка"));
    ws->setText(3, 1, QStringLiteral("первая\nвторая\nтретья"));
    ws->range(u"A3").setWrapText();
    ws->setText(4, 1, QStringLiteral("крупно"));
    ws->range(u"A4").setFontSize(20);
    ws->autoFitRows(2, 4);
    EXPECT_NEAR(ws->rowHeight(2), 12.75, 0.8); // the spreadsheet's height for Arial 10
    // Three wrapped lines should give about three single-line heights, within 3 points.
    EXPECT_NEAR(ws->rowHeight(3), 3 * ws->rowHeight(2), 3);
    EXPECT_GT(ws->rowHeight(4), 1.8 * ws->rowHeight(2));
}
