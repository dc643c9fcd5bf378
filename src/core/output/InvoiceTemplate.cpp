/*
 * Builds the invoice template workbook: one sheet laid out on the grid of column and row numbers
 * in Cell, with a bank requisites block, a heading, seller and buyer lines, a services table,
 * three total lines, a count line, an amount-in-words line and two signature rows, then a print
 * area and an A4 page setup. The local helpers wrap merging, outer borders and small captions, so
 * each block is a chain of merged ranges with formats. build writes only fixed labels and formats,
 * at the same Cell positions the filler later writes to. xlsx builds a fresh workbook the same way
 * and returns its bytes.
 */
#include "core/output/InvoiceTemplate.h"

#include "core/output/SheetCells.h"

#include "office/Range.h"
#include "office/Workbook.h"

namespace ruvo::InvoiceTemplate {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;
using namespace Cell;

namespace {

// The colour of the small captions printed under boxes and signature lines.
const Color captionColor = Color::fromArgb(0xFF595959);

// Draws only the four outer edges of the rectangle in a thin line; cells inside it get no inner
// lines.
void box(Worksheet &s, int r1, int c1, int r2, int c2)
{
    Range r = s.range(r1, c1, r2, c2);
    for (int edge : {Range::EdgeLeft, Range::EdgeTop, Range::EdgeBottom, Range::EdgeRight})
        r.setBorder(edge, Range::Continuous, Range::Thin);
}

// The text goes into the top-left cell before merging, the cell a merged range shows. An empty
// text writes nothing, so a cell already set keeps its content. The merged range is returned so
// that formats can be chained onto it.
Range merged(Worksheet &s, int r1, int c1, int r2, int c2, const QString &text = QString())
{
    if (!text.isEmpty())
        s.setText(r1, c1, text);
    return s.range(r1, c1, r2, c2).merge();
}

// An 8-point, top-aligned caption merged over one row, placed in the row under the box it names
// (row 5 under the bank box, row 9 under the recipient).
void smallCaption(Worksheet &s, int row, int c1, int c2, const QString &text)
{
    merged(s, row, c1, row, c2, text)
        .setFontSize(8)
        .setFontColor(captionColor)
        .setVerticalAlignment(VAlign::Top);
}

// One row of the services table: number, name, quantity, unit, price, sum.
void tableRow(Worksheet &s, int row)
{
    // Each entry is the first column of a span; LastColumn + 1 closes the last span, so the six
    // spans are 2, 4..22, 23..25, 26..28, 29..33 and 34..38.
    const int starts[] = {FirstColumn, NameColumn, QuantityColumn, UnitColumn,
                          PriceColumn, SumColumn,  LastColumn + 1};
    // Seven starts give six spans, each merged and then boxed on its own.
    for (int i = 0; i + 1 < int(std::size(starts)); ++i) {
        s.range(row, starts[i], row, starts[i + 1] - 1).merge();
        box(s, row, starts[i], row, starts[i + 1] - 1);
    }
    s.range(row, FirstColumn, row, LastColumn).setVerticalAlignment(VAlign::Top);
    s.range(row, NameColumn, row, NameColumn).setWrapText();
    for (int c : {FirstColumn, QuantityColumn, UnitColumn})
        s.range(row, c, row, c).setHorizontalAlignment(HAlign::Center);
    // c + 4 covers exactly the five columns of the price span (29..33) and of the sum span
    // (34..38).
    for (int c : {PriceColumn, SumColumn})
        s.range(row, c, row, c + 4)
            .setNumberFormat(u"# ##0,00")
            .setHorizontalAlignment(HAlign::Right);
}

// The label fills columns 2..33 and is right-aligned so that it reads against its bold sum in
// 34..38, which uses the same number format as the table.
void totalLine(Worksheet &s, int row, const QString &label)
{
    merged(s, row, FirstColumn, row, SumColumn - 1, label)
        .setBold()
        .setHorizontalAlignment(HAlign::Right);
    merged(s, row, SumColumn, row, LastColumn)
        .setBold()
        .setNumberFormat(u"# ##0,00")
        .setHorizontalAlignment(HAlign::Right);
}

// Label in columns 2..8, signature line in 10..27 and name line in
// SignatureNameColumn..LastColumn; columns 9 and 28 stay blank as gaps. The captions go in the row
// below.
void signature(Worksheet &s, int row, const QString &label)
{
    merged(s, row, FirstColumn, row, 8, label).setBold().setVerticalAlignment(VAlign::Bottom);
    s.range(row, 10, row, 27).merge().setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    merged(s, row, SignatureNameColumn, row, LastColumn)
        .setHorizontalAlignment(HAlign::Center)
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    smallCaption(s, row + 1, 10, 27, QStringLiteral("подпись"));
    smallCaption(s, row + 1, SignatureNameColumn, LastColumn,
                 QStringLiteral("расшифровка подписи"));
    s.range(row + 1, 10, row + 1, LastColumn).setHorizontalAlignment(HAlign::Center);
    s.setRowHeight(row, 20);
}

} // namespace

QString fileName()
{
    return QStringLiteral("Шаблон Счет на оплату.xlsx");
}

// Uses sheet 0 of the book without a check, so the book must already have a first sheet.
void build(office::Workbook &book)
{
    Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Счет на оплату"));
    // Column A is a narrow margin; B through AL, 37 columns, get the same width so the blocks line
    // up on one grid.
    s.setColumnWidth(1, 1.5);
    for (int c = FirstColumn; c <= LastColumn; ++c)
        s.setColumnWidth(c, 2.6);

    // The bank block: the recipient's bank on the left, its codes and the
    // accounts on the right. Requisites are texts: "@" keeps leading zeros.
    merged(s, BankRow, FirstColumn, BankRow + 1, LabelColumn - 1)
        .setWrapText()
        .setVerticalAlignment(VAlign::Top);
    // The bank box spans rows 3..5: the bank name is merged over rows 3..4 and its caption takes
    // row 5.
    smallCaption(s, 5, FirstColumn, LabelColumn - 1, QStringLiteral("Банк получателя"));
    box(s, BankRow, FirstColumn, 5, LabelColumn - 1);
    merged(s, BikRow, LabelColumn, BikRow, ValueColumn - 1, QStringLiteral("БИК"));
    merged(s, BikRow, ValueColumn, BikRow, LastColumn);
    // The correspondent account label and value are merged down to row 5 so they match the bank
    // box's height.
    merged(s, CorrAccountRow, LabelColumn, 5, ValueColumn - 1, QStringLiteral("Сч. №"))
        .setVerticalAlignment(VAlign::Top);
    merged(s, CorrAccountRow, ValueColumn, 5, LastColumn).setVerticalAlignment(VAlign::Top);
    // INN label in columns 2..3, value in 4..10; the KPP label follows in 11..12 and its value in
    // 13..19.
    merged(s, InnRow, FirstColumn, InnRow, InnColumn - 1, QStringLiteral("ИНН"));
    merged(s, InnRow, InnColumn, InnRow, 10);
    merged(s, InnRow, 11, InnRow, KppColumn - 1, QStringLiteral("КПП"));
    merged(s, InnRow, KppColumn, InnRow, LabelColumn - 1);
    // The recipient is merged over rows 7..8, with its caption in row 9, the last row of the bank
    // block.
    merged(s, RecipientRow, FirstColumn, 8, LabelColumn - 1)
        .setWrapText()
        .setVerticalAlignment(VAlign::Top);
    smallCaption(s, 9, FirstColumn, LabelColumn - 1, QStringLiteral("Получатель"));
    merged(s, AccountRow, LabelColumn, 9, ValueColumn - 1, QStringLiteral("Сч. №"))
        .setVerticalAlignment(VAlign::Top);
    merged(s, AccountRow, ValueColumn, 9, LastColumn).setVerticalAlignment(VAlign::Top);
    // The borders come after the merges; each box traces the edge of one merged field.
    box(s, BikRow, LabelColumn, BikRow, ValueColumn - 1);
    box(s, BikRow, ValueColumn, BikRow, LastColumn);
    box(s, CorrAccountRow, LabelColumn, 5, ValueColumn - 1);
    box(s, CorrAccountRow, ValueColumn, 5, LastColumn);
    box(s, InnRow, FirstColumn, InnRow, 10);
    box(s, InnRow, 11, InnRow, LabelColumn - 1);
    box(s, RecipientRow, FirstColumn, 9, LabelColumn - 1);
    box(s, AccountRow, LabelColumn, 9, ValueColumn - 1);
    box(s, AccountRow, ValueColumn, 9, LastColumn);
    s.range(BikRow, ValueColumn, 9, LastColumn).setNumberFormat(u"@");
    s.range(InnRow, InnColumn, InnRow, LabelColumn - 1).setNumberFormat(u"@");
    // Sets a 9-point font over the whole bank block, rows 3..9 and columns 2..38.
    s.range(BankRow, FirstColumn, 9, LastColumn).setFontSize(9);

    // The medium bottom border separates the heading from the parties below it.
    merged(s, HeadingRow, FirstColumn, HeadingRow, LastColumn, QStringLiteral("Счет на оплату № "))
        .setBold()
        .setFontSize(14)
        .setVerticalAlignment(VAlign::Bottom)
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Medium);
    s.setRowHeight(HeadingRow, 26);

    // Seller and buyer share one layout: a small wrapped label in columns 2..7 and a bold wrapped
    // value in 8..38.
    const std::pair<int, QString> parties[]
        = {{SellerRow, QStringLiteral("Поставщик (Исполнитель):")},
           {BuyerRow, QStringLiteral("Покупатель (Заказчик):")}};
    for (const auto &[row, label] : parties) {
        merged(s, row, FirstColumn, row, PartyColumn - 1, label)
            .setWrapText()
            .setFontSize(9)
            .setVerticalAlignment(VAlign::Top);
        merged(s, row, PartyColumn, row, LastColumn)
            .setBold()
            .setWrapText()
            .setHorizontalAlignment(HAlign::Left)
            .setVerticalAlignment(VAlign::Top);
        s.setRowHeight(row, 26);
    }

    // The head row gets the same span merges as a service row first, so each caption is written
    // into the first cell of its span.
    tableRow(s, TableHeadRow);
    const std::pair<int, QString> heads[]
        = {{FirstColumn, QStringLiteral("№")},
           {NameColumn, QStringLiteral("Товары (работы, услуги)")},
           {QuantityColumn, QStringLiteral("Кол-во")},
           {UnitColumn, QStringLiteral("Ед.")},
           {PriceColumn, QStringLiteral("Цена")},
           {SumColumn, QStringLiteral("Сумма")}};
    for (const auto &[c, text] : heads)
        s.setText(TableHeadRow, c, text);
    s.range(TableHeadRow, FirstColumn, TableHeadRow, LastColumn)
        .setBold()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
    // Three service rows, 18..20; lastService is 20.
    for (int i = 0; i < ServiceRows; ++i)
        tableRow(s, FirstServiceRow + i);
    const int lastService = FirstServiceRow + ServiceRows - 1;
    // The medium outline is drawn after the thin boxes, so it replaces their outer edges and
    // frames the head row and the service rows as one table.
    for (int edge : {Range::EdgeLeft, Range::EdgeTop, Range::EdgeBottom, Range::EdgeRight})
        s.range(TableHeadRow, FirstColumn, lastService, LastColumn)
            .setBorder(edge, Range::Continuous, Range::Medium);

    totalLine(s, SubtotalRow, QStringLiteral("Итого:"));
    // The VAT line carries the label "Без НДС" in the template.
    totalLine(s, VatRow, QStringLiteral("Без НДС"));
    totalLine(s, TotalRow, QStringLiteral("Всего к оплате:"));
    merged(s, CountRow, FirstColumn, CountRow, LastColumn, QStringLiteral("Всего наименований "));
    merged(s, WordsRow, FirstColumn, WordsRow, LastColumn)
        .setBold()
        .setWrapText()
        .setVerticalAlignment(VAlign::Top)
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Medium);
    s.setRowHeight(WordsRow, 28);

    signature(s, HeadRow, QStringLiteral("Руководитель"));
    signature(s, AccountantRow, QStringLiteral("Главный бухгалтер"));

    // The print area starts at column A, margin included, and ends at row 35, column 38.
    s.setPrintArea(office::CellRange(1, 1, LastRow, LastColumn));
    SheetCells::a4PageSetup(s);
}

// Every call builds the workbook anew from build, so the bytes always follow the current layout.
QByteArray xlsx()
{
    office::Workbook book;
    build(book);
    return book.toXlsx();
}

} // namespace ruvo::InvoiceTemplate
