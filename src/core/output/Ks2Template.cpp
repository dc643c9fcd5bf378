/*
 * Builds the blank KS-2 act template in code. buildSheet lays out one sheet top to bottom: column
 * widths, the form header with its code boxes, the party, object and contract lines, the document
 * box, the cost line, the positions table, the signatures, and the print area and page setup.
 * Small helpers each write and format one recurring piece. Rows above the table come from Row. The
 * table, total line and signature rows are counted from Row::costInWords and carry the markers
 * that the sheet layout searches for. xlsx() builds a fresh workbook this way and serializes it.
 */
#include "core/output/Ks2Template.h"

#include "core/output/SheetCells.h"
#include "office/Range.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

namespace ruvo::Ks2Template {

using namespace Col;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

namespace {

const office::Color captionColor = office::Color::fromArgb(0xFF595959);

// Writes the value into the first cell and returns the whole span so callers can chain formatting.
// A one-cell span (first == last) is left unmerged, so the same helper serves single cells.
Range text(Worksheet &s, int row, int first, int last, const QString &value)
{
    s.setText(row, first, value);
    Range r = s.range(row, first, row, last);
    if (last > first)
        r.merge();
    return r;
}

// The small caption under a line to fill in.
void caption(Worksheet &s, int row, int first, int last, const QString &value)
{
    // Centered, top-aligned small print, so the caption sits right under the ruled line above it.
    text(s, row, first, last, value)
        .setFontSize(7)
        .setFontColor(captionColor)
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Top);
}

// A box of the code column at the right.
void codeBox(Worksheet &s, int row)
{
    // Merges AD..AG and borders it on every side. The value itself is written by the caller or the
    // act's filler.
    s.range(row, AD, row, AG)
        .merge()
        .setHorizontalAlignment(HAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
}

// A party line: its heading, the line to fill in, its caption and its code box.
void partyLine(Worksheet &s, int row, const QString &heading, const QString &under)
{
    // Heading in B..D, a bold wrapping fill line E..Z ruled at the bottom, the "по ОКПО" label in
    // AA..AC and a code box. A caption goes on the next row only when `under` is non-empty.
    text(s, row, B, D, heading).setVerticalAlignment(VAlign::Top);
    s.range(row, E, row, Z)
        .merge()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top)
        .setWrapText()
        .setBold()
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    text(s, row, AA, AC, QStringLiteral("по ОКПО"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    codeBox(s, row);
    if (!under.isEmpty())
        caption(s, row + 1, E, Z, under);
}

// A signature row: position, signature and name, each ruled, captions below.
void signature(Worksheet &s, int row, const QString &who)
{
    text(s, row, C, E, who).setBold();
    // Three ruled spans for position, signature and name, captioned one row below, with the stamp
    // label two rows below. Each signature therefore takes three rows.
    for (const auto &[first, last] : {std::pair {F, L}, {N, S}, {U, AG}})
        s.range(row, first, row, last)
            .merge()
            .setHorizontalAlignment(HAlign::Center)
            .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    caption(s, row + 1, F, L, QStringLiteral("(должность)"));
    caption(s, row + 1, N, S, QStringLiteral("(подпись)"));
    caption(s, row + 1, U, AG, QStringLiteral("(расшифровка подписи)"));
    text(s, row + 2, C, E, QStringLiteral("М.П.")).setFontSize(8);
}

void buildSheet(Worksheet &s)
{
    // Together as wide as the landscape page between its margins.
    const QList<std::pair<int, double>> widths
        = {{A, 4.6},  {B, 5.6},  {C, 3.4},  {D, 3.4},  {E, 3.4},  {F, 5.85}, {G, 5.85},
           {H, 5.85}, {I, 5.85}, {J, 5.85}, {K, 5.85}, {L, 5.85}, {M, 5.85}, {N, 5.85},
           {O, 5.85}, {P, 5.85}, {Q, 3.1},  {R, 3.1},  {S, 3.1},  {T, 3.1},  {U, 3.6},
           {V, 3.6},  {W, 3.6},  {X, 3.6},  {Y, 3.6},  {Z, 3.6},  {AA, 3.6}, {AB, 3.6},
           {AC, 3.6}, {AD, 4.6}, {AE, 4.6}, {AF, 4.6}, {AG, 4.6}};
    // Every column A..AG gets an explicit width. The 33 values add up to 147.95.
    for (const auto &[column, width] : widths)
        s.setColumnWidth(column, width);

    text(s, 1, U, AG, QStringLiteral("Унифицированная форма № КС-2"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    text(s, 2, N, AG,
         QStringLiteral("Утверждена постановлением Госкомстата России от 11.11.99 № 100"))
        .setFontSize(7)
        .setHorizontalAlignment(HAlign::Right);
    text(s, 4, AD, AG, QStringLiteral("Код")).setHorizontalAlignment(HAlign::Center);
    s.range(4, AD, 4, AG).setBorders(Range::Continuous, Range::Thin);
    text(s, 5, T, AC, QStringLiteral("Форма по ОКУД"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    codeBox(s, 5);
    // Written after codeBox merged AD..AG, so the code lands in the merged box. The range is then
    // made bold.
    s.setText(5, AD, QStringLiteral("0322005"));
    s.range(5, AD, 5, AG).setBold();

    partyLine(s, Row::investor, QStringLiteral("Инвестор"),
              QStringLiteral("(организация, адрес, телефон, факс)"));
    partyLine(s, Row::customer, QStringLiteral("Заказчик"),
              QStringLiteral("(организация, адрес, телефон, факс)"));
    partyLine(s, Row::contractor, QStringLiteral("Подрядчик"),
              QStringLiteral("(организация, адрес, телефон, факс)"));
    // The construction line passes no caption. Its caption is written separately on
    // Row::constructionCaption and spans J..T rather than E..Z.
    partyLine(s, Row::construction, QStringLiteral("Стройка"), {});
    caption(s, Row::constructionCaption, J, T, QStringLiteral("(наименование, адрес)"));
    // Laid out like a party line, but the heading takes A..B and the fill line starts at C.
    text(s, Row::object, A, B, QStringLiteral("Объект")).setVerticalAlignment(VAlign::Top);
    s.range(Row::object, C, Row::object, Z)
        .merge()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top)
        .setWrapText()
        .setBold()
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    text(s, Row::object, AA, AC, QStringLiteral("по ОКПО"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    codeBox(s, Row::object);
    caption(s, Row::object + 1, C, Z, QStringLiteral("(наименование)"));
    // Rows 17 and 20 are literal numbers, not Row constants, because nothing fills them.
    text(s, 17, T, AC, QStringLiteral("Вид деятельности по ОКДП"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    codeBox(s, 17);

    text(s, Row::contractNumber, N, X, QStringLiteral("Договор подряда (контракт)"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    text(s, Row::contractNumber, Y, AC, QStringLiteral("номер"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    text(s, Row::contractDate, Y, AC, QStringLiteral("дата"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    text(s, 20, Y, AC, QStringLiteral("Вид операции"))
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Right);
    // Code boxes for the contract number, the contract date and the operation row.
    for (int r : {Row::contractNumber, Row::contractDate, 20})
        codeBox(s, r);

    // The document box: number, date and the reporting period.
    const int head = Row::document - 2;
    // With Row::document = 24, head is 22: the number and date headings merge over rows 22–23. The
    // period heading spans row 22 and splits into "с" and "по" in row 23.
    s.range(head, N, head + 1, P).merge();
    s.setText(head, N, QStringLiteral("Номер документа"));
    s.range(head, Q, head + 1, V).merge();
    s.setText(head, Q, QStringLiteral("Дата составления"));
    text(s, head, W, AD, QStringLiteral("Отчетный период"));
    text(s, head + 1, W, Z, QStringLiteral("с"));
    text(s, head + 1, AA, AD, QStringLiteral("по"));
    s.range(head, N, head + 1, AD)
        .setFontSize(7)
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
    // Value cells of row 24 are merged in the same four groups as the headings above, so each
    // value lines up under its heading.
    for (const auto &[first, last] : {std::pair {N, P}, {Q, V}, {W, Z}, {AA, AD}})
        s.range(Row::document, first, Row::document, last)
            .merge()
            .setHorizontalAlignment(HAlign::Center);
    s.range(Row::document, N, Row::document, AD)
        .setBold()
        .setBorders(Range::Continuous, Range::Medium);
    // The title sits left of the document box, right-aligned against it in F..L.
    text(s, Row::document, F, L, QStringLiteral("АКТ"))
        .setBold()
        .setFontSize(14)
        .setHorizontalAlignment(HAlign::Right);
    s.setRowHeight(Row::document, 20);
    text(s, Row::document + 1, B, AG, QStringLiteral("О ПРИЕМКЕ ВЫПОЛНЕННЫХ РАБОТ"))
        .setBold()
        .setFontSize(12)
        .setHorizontalAlignment(HAlign::Center);

    text(s, Row::cost, B, N,
         QStringLiteral("Сметная (договорная) стоимость в соответствии с договором подряда "
                        "(субподряда)"))
        .setFontSize(9)
        .setWrapText()
        .setVerticalAlignment(VAlign::Bottom);
    // O..T on the cost row takes the act's total. It is pre-formatted as money so a filled number
    // shows as currency.
    s.range(Row::cost, O, Row::cost, T)
        .merge()
        .setBold()
        .setNumberFormat(SheetCells::moneyFormat)
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Bottom)
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
    text(s, Row::cost, U, V, QStringLiteral("руб.")).setVerticalAlignment(VAlign::Bottom);
    s.setRowHeight(Row::cost, 24);
    s.range(Row::costInWords, B, Row::costInWords, AG)
        .merge()
        .setItalic()
        .setFontSize(9)
        .setWrapText()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top);

    // The table: two heading rows, the column numbers, one spare row that the
    // positions are inserted above, and the total line.
    const int t = Row::costInWords + 2;
    // With Row::costInWords = 28, t is 30. Headings are in rows 30–31, column numbers in 32, the
    // spare row in 33 and the total line in 34.
    s.range(t, A, t, E).merge();
    s.setText(t, A, QStringLiteral("Номер"));
    text(s, t + 1, A, B, QStringLiteral("по порядку"));
    text(s, t + 1, C, E, QStringLiteral("позиции по смете"));
    s.range(t, F, t + 1, N).merge();
    s.setText(t, F, QStringLiteral("Наименование работ"));
    s.range(t, O, t + 1, P).merge();
    s.setText(t, O, QStringLiteral("Номер единичной расценки"));
    s.range(t, Q, t + 1, T).merge();
    s.setText(t, Q, QStringLiteral("Единица измерения"));
    text(s, t, U, AG, QStringLiteral("Выполнено работ"));
    text(s, t + 1, U, X, QStringLiteral("количество"));
    text(s, t + 1, Y, AC, QStringLiteral("цена за единицу, руб."));
    text(s, t + 1, AD, AG, QStringLiteral("стоимость, руб."));
    s.range(t, A, t + 1, AG)
        .setFontSize(8)
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
    s.setRowHeight(t + 1, 24);
    // Eight column groups, numbered 1 to 8 in row t+2. The spare row t+3 is merged in the same
    // groups, so it carries the table's column layout.
    const QList<std::pair<int, int>> groups
        = {{A, B}, {C, E}, {F, N}, {O, P}, {Q, T}, {U, X}, {Y, AC}, {AD, AG}};
    int number = 1;
    for (const auto &[first, last] : groups) {
        s.range(t + 2, first, t + 2, last).merge();
        s.setText(t + 2, first, QString::number(number++));
        s.range(t + 3, first, t + 3, last).merge();
    }
    s.range(t + 2, A, t + 2, AG)
        .setFontSize(8)
        .setHorizontalAlignment(HAlign::Center)
        .setBorders(Range::Continuous, Range::Thin);
    s.range(t + 3, A, t + 3, AG).setBorders(Range::Continuous, Range::Thin);
    const int total = t + 4;
    // The total line's label is the marker the sheet layout looks for. Its amount box AD..AG is
    // money-formatted.
    text(s, total, X, AC, totalMarker).setHorizontalAlignment(HAlign::Right);
    s.range(total, AD, total, AG)
        .merge()
        .setNumberFormat(SheetCells::moneyFormat)
        .setHorizontalAlignment(HAlign::Right)
        .setBorders(Range::Continuous, Range::Thin);
    s.range(total, X, total, AG).setBold();

    // Signatures start at 37 and 41, each using three rows, so the form ends at row 43. That row
    // is `last` and the bottom of the print area.
    signature(s, total + 3, handedMarker);
    signature(s, total + 7, acceptedMarker);
    const int last = total + 9;
    s.setPrintArea(office::CellRange(1, A, last, AG));

    // Orientation and margins are assigned after a4PageSetup, so these values are the ones kept.
    SheetCells::a4PageSetup(s);
    office::PageSetup &p = s.pageSetup();
    p.orientation = office::PageSetup::Orientation::Landscape;
    p.left = 0.5;
    p.right = 0.4;
    p.top = 0.4;
    // The rows between the blocks only part them: a short act fits one page.
    for (int r : {3, 6, 21, Row::document + 2})
        s.setRowHeight(r, 6);
    s.setRowHeight(Row::document + 1, 18);
}

} // namespace

QString fileName()
{
    return QStringLiteral("Шаблон КС-2.xlsx");
}

// Names and fills the workbook's first sheet.
void build(office::Workbook &book)
{
    Worksheet *s = book.sheet(0);
    s->setName(QStringLiteral("АКТ КС-2"));
    buildSheet(*s);
}

// A new workbook built as above, serialized to xlsx bytes.
QByteArray xlsx()
{
    office::Workbook book;
    build(book);
    return book.toXlsx();
}

} // namespace ruvo::Ks2Template
