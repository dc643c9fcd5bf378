/*
 * Fills a worksheet made from the KS-2 template with one act. It finds its anchor rows by their
 * text: the row of column numbers, the "Итого" line under the table and the two signature lines.
 * Then it fits the columns to the printed page, writes the header and inserts one row for each
 * priced estimate row. The chain lines go in below "Итого", each one a new row inserted after a
 * cursor. Ks2SheetFiller keeps the anchors in Ks2SheetRows and moves them on every insert or
 * delete, and TotalsChain writes its lines through the same nextLine callback. The last steps set
 * borders, print titles, the print area and page breaks. ks2ActData loads the act's rows and looks
 * up each party in the registers or in the document's own copies.
 */
#include "core/output/Ks2SheetLayout.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/RowText.h"
#include "core/output/ExportDocument.h"
#include "core/output/ExportDocumentBuilder.h"
#include "core/output/Ks2Template.h"
#include "core/output/SheetCells.h"
#include "core/output/TotalsChain.h"
#include "core/parties/PartyNames.h"
#include "office/Error.h"
#include "office/FontModel.h"
#include "office/Range.h"
#include "office/StyleTable.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

using namespace Ks2Template::Col;
namespace Row = Ks2Template::Row;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;
using SheetCells::moneyFormat;
using SheetCells::putNumber;
using SheetCells::ref;

namespace {

// The printed page of the act, in points of the sheet as it prints.
struct PrintedPage
{
    double width = 0;
    double height = 0;
};

// The paper is always taken as A4, and only the orientation is read; the margins are in inches and
// 72 points make an inch. For example, portrait with 0.5-inch margins gives a width of (8.27 - 1)
// * 72 = 523.44 points.
PrintedPage printedPage(const Worksheet &s)
{
    const office::PageSetup &p = s.pageSetup();
    const bool landscape = p.orientation == office::PageSetup::Orientation::Landscape;
    const double paperWidth = landscape ? 11.69 : 8.27; // A4, inches
    const double paperHeight = landscape ? 8.27 : 11.69;
    return {(paperWidth - p.left - p.right) * 72, (paperHeight - p.top - p.bottom) * 72};
}

// Adds up the pixel widths of columns first..last, measured with the default font's widest digit.
// Multiplying by 0.75 turns 96-dpi pixels into points, so 100 px gives 75 points.
double printedWidth(const Worksheet &s, int first, int last)
{
    const double mdw = office::FontModel::maxDigitWidth(s.workbook()->styles().defaultFont());
    double px = 0;
    for (int c = first; c <= last; ++c)
        px += office::FontModel::columnPixels(s.columnWidth(c), mdw);
    return px * 0.75;
}

// Free helpers that fill() calls; they are defined further down.
void fillPageWidth(Worksheet &s);
void wholeContractCaption(Worksheet &s);

// The column groups of a table row: number, estimate position, name, rate,
// unit, quantity, price, sum.
const QList<std::pair<int, int>> tableGroups
    = {{A, B}, {C, E}, {F, N}, {O, P}, {Q, T}, {U, X}, {Y, AC}, {AD, AG}};

// Returns the first row at or below `from` whose text, after trimLow, equals `text`, or 0 when
// there is none; 0 is never a sheet row, so callers test for > 0.
int findInColumn(const Worksheet &s, int column, const QString &text, int from)
{
    for (int r = from; r <= s.lastRow(); ++r) {
        if (trimLow(s.text(r, column)) == text)
            return r;
    }
    return 0;
}

// The same search along a row, from column 1 to the last used column.
int findInRow(const Worksheet &s, int row, const QString &text)
{
    for (int c = 1; c <= s.lastColumn(); ++c) {
        if (trimLow(s.text(row, c)) == text)
            return c;
    }
    return 0;
}

// Writes one act into one sheet; fill() is meant to run once, since it inserts rows and moves the
// anchor rows as it goes. The document, totals and materials are only referenced and must outlive
// the filler.
class Ks2SheetFiller
{
public:
    // The chain gets nextLine as its line source, so its rows are inserted at the same cursor as
    // the filler's own lines. The chain is declared last, so it is built after the fields its
    // callback uses.
    Ks2SheetFiller(Worksheet &sheet, const ExportDocument &doc, const TotalsResult &totals,
                   const MaterialsTotals &materials)
        : s(sheet), doc(doc), act(doc.ks2), totals(totals), mat(materials),
          chain(sheet, doc, chainColumns, [this] { return nextLine(); })
    { }

    Ks2SheetRows fill();

private:
    // The same column groups as tableGroups: the title spans the name group, the note spans rate,
    // unit and quantity, the amount spans price, and the total spans sum.
    static constexpr ChainColumns chainColumns {.titleFirst = F,
                                                .titleLast = N,
                                                .noteFirst = O,
                                                .noteLast = X,
                                                .amountFirst = Y,
                                                .amountLast = AC,
                                                .totalFirst = AD,
                                                .totalLast = AG};

    void findPlaces();
    // Rows inserted into the sheet: every place found below them moves down.
    void insertRows(int at, int count);
    // Rows below `at` move up by one; a place at the deleted row itself keeps its number.
    void deleteRow(int at);
    // Inserts a fresh row just below the last chain row, plain from A to AG and boxed from F to
    // AG, and returns its number.
    int nextLine();

    void header();
    void positions();
    void incomeAndExpenses();
    void materialsBlock();
    void materialRow(const ExportMaterial &m, double sum, bool customers);
    void grandTotal();
    void comment();
    void signatures();

    Worksheet &s;
    const ExportDocument &doc;
    const Ks2ActData &act;
    const TotalsResult &totals;
    const MaterialsTotals &mat;
    // The anchor rows handed back to the caller, kept current through every insert and delete.
    Ks2SheetRows out;
    int m_numbers = 0; // the row of column numbers above the table
    int m_spare = 0; // the template's empty table row
    int m_totalColumn = AD;
    // Set to the works total row before the chain starts, so the first chain line goes directly
    // below "Итого".
    int m_cursor = 0; // the last chain row written
    TotalsChain chain;

    void boxOnlyWhatChainLinesHold();
    void pageBreaks();
};

// The column-numbers row is the first one whose column A reads "1" and column F reads "3". The
// spare table row lies directly below it. "Итого" is the first row below the spare that holds the
// total marker in any column, and both signature lines are searched in column C from there. Either
// signature may stay 0, and signatures() then skips it.
void Ks2SheetFiller::findPlaces()
{
    for (int r = 1; r <= s.lastRow() && m_numbers == 0; ++r) {
        if (trimLow(s.text(r, A)) == u"1" && trimLow(s.text(r, F)) == u"3")
            m_numbers = r;
    }
    if (m_numbers == 0)
        throw Error(ErrorCode::Document,
                    QStringLiteral("В шаблоне не найдена строка с номерами столбцов таблицы."));
    m_spare = m_numbers + 1;
    for (int r = m_spare + 1; r <= s.lastRow() && out.worksTotal == 0; ++r) {
        if (findInRow(s, r, Ks2Template::totalMarker) > 0)
            out.worksTotal = r;
    }
    if (out.worksTotal == 0)
        throw Error(ErrorCode::Document,
                    QStringLiteral("В шаблоне не найдена строка «Итого» под таблицей."));
    out.handed = findInColumn(s, C, Ks2Template::handedMarker, out.worksTotal);
    out.accepted = findInColumn(s, C, Ks2Template::acceptedMarker, out.worksTotal);
}

// A place exactly at `at` moves too, because the new rows go in before it. For example, with
// worksTotal at 20, insertRows(20, 3) makes it 23, while a grandTotal still at 0 stays 0.
void Ks2SheetFiller::insertRows(int at, int count)
{
    s.insertRows(at, count);
    for (int *row : {&out.worksTotal, &out.handed, &out.accepted, &out.grandTotal}) {
        if (*row >= at)
            *row += count;
    }
}

void Ks2SheetFiller::deleteRow(int at)
{
    s.deleteRows(at, 1);
    for (int *row : {&out.worksTotal, &out.handed, &out.accepted, &out.grandTotal}) {
        if (*row > at)
            *row -= 1;
    }
}

// Every anchor below the cursor (the signatures, and grandTotal once it is set) moves down with
// the insertion.
int Ks2SheetFiller::nextLine()
{
    ++m_cursor;
    insertRows(m_cursor, 1);
    SheetCells::plainRow(s, m_cursor, A, AG);
    s.range(m_cursor, F, m_cursor, AG).setBorders(Range::Continuous, Range::Thin);
    return m_cursor;
}

// The order matters. The anchors are found before anything moves, the widths are fixed before any
// row height is fitted, and positions() runs before the chain, so the chain starts at the already
// shifted "Итого" row.
Ks2SheetRows Ks2SheetFiller::fill()
{
    findPlaces();
    // Before anything is fitted: row heights follow the widths.
    fillPageWidth(s);
    wholeContractCaption(s);
    header();
    // Written before the table grows: the insertion carries it down.
    s.setNumber(out.worksTotal, m_totalColumn, totals.worksSum);
    s.range(out.worksTotal, X, out.worksTotal, AD).setBold();
    positions();

    // worksTotal already includes the rows that positions() inserted.
    m_cursor = out.worksTotal;
    chain.startWorks(ref(AD, out.worksTotal));
    chain.workCoefficients();
    chain.parameterLines();
    incomeAndExpenses();
    // Without materials, the materials block and its coefficient, payroll and "with materials"
    // lines are left out of the chain.
    if (!doc.materials.isEmpty()) {
        materialsBlock();
        chain.materialCoefficients();
        chain.payrollLine();
        chain.totalWithMaterials();
    }
    chain.totalCoefficients();
    chain.overheadsAndVat();
    grandTotal();
    comment();
    signatures();
    boxOnlyWhatChainLinesHold();

    // The two rows above the column numbers and the numbers row itself repeat on every page. This
    // needs at least two rows above them: with the numbers at row 30, rows 28 to 30 repeat.
    const int numbersAbove = m_numbers;
    if (numbersAbove > 2)
        SheetCells::setPrintTitleRows(s, numbersAbove - 2, numbersAbove);
    // pageBreaks() reads this print area for its last row.
    s.setPrintArea(office::CellRange(1, A, s.lastRow(), AG));
    pageBreaks();
    return out;
}

void fillPageWidth(Worksheet &s)
{
    // Narrower columns would print the act small in a corner of the page,
    // wider ones shrink it: they are stretched or narrowed to the page's width.
    const double page = printedPage(s).width;
    // A page with no width left once the margins are taken off leaves the widths as they are.
    if (page <= 0)
        return;
    // At most three passes scale every column by page / now and cut the result to hundredths.
    // Pixel rounding keeps one pass from landing exactly on the page width, so the loop stops once
    // it is within 2 points. For example, a page of 523 points and columns of 600 give a factor of
    // about 0.872.
    for (int pass = 0; pass < 3; ++pass) {
        const double now = printedWidth(s, A, AG);
        if (now <= 0 || std::abs(page - now) < 2)
            break;
        const double factor = page / now;
        for (int c = A; c <= AG; ++c)
            s.setColumnWidth(c, std::floor(s.columnWidth(c) * factor * 100) / 100);
    }
    // Whole pixels of each column: never wider than the page.
    while (printedWidth(s, A, AG) > page) {
        // Narrows the widest column by 0.15 at a time until the columns fit; it gives up when even
        // the widest is 0.15 wide or less.
        int widest = A;
        for (int c = A; c <= AG; ++c) {
            if (s.columnWidth(c) > s.columnWidth(widest))
                widest = c;
        }
        if (s.columnWidth(widest) <= 0.15)
            break;
        s.setColumnWidth(widest, s.columnWidth(widest) - 0.15);
    }
}

void wholeContractCaption(Worksheet &s)
{
    // Older forms merged the caption over fewer columns than its words take:
    // printed right-aligned, it lost its first letters. Its cells grow to the
    // left over empty ones until it fits; what still does not fit wraps.
    static const QString caption = QStringLiteral("договор подряда (контракт)");
    // Only the contract-number row of the template is searched.
    const int row = Row::contractNumber;
    int column = 0;
    for (int c = A; c <= AG && column == 0; ++c) {
        if (trimLow(s.text(row, c)).toLower() == caption)
            column = c;
    }
    if (column == 0)
        return;
    // Starts from the caption's merged area, or from its single cell when it is not merged.
    office::CellRange area
        = s.mergedAreaAt(row, column).value_or(office::CellRange(row, column, row, column));
    const office::CellStyle style = s.style(row, column);
    const QString text = s.text(row, column);
    // The caption fits when it takes one line at the area's width, with the points turned back
    // into pixels (/ 0.75).
    const auto fits = [&] {
        return office::FontModel::lineCount(text, style.font, true,
                                            printedWidth(s, area.first.column, area.last.column)
                                                / 0.75)
            <= 1;
    };
    bool grown = false;
    // Grows one column at a time and never left of column B. It stops at a column that holds a
    // value or belongs to a merge.
    while (!fits() && area.first.column > B) {
        const int left = area.first.column - 1;
        if (s.value(row, left).isValid() || s.mergedAreaAt(row, left))
            break;
        area.first.column = left;
        grown = true;
    }
    // A merged area shows the text of its first cell. So the old cell is cleared, its style is
    // copied over the whole area and the text is written to the new first cell before merging.
    if (grown) {
        s.clearContents(row, column);
        for (int c = area.first.column; c <= area.last.column; ++c)
            s.setStyle(row, c, style);
        s.setText(row, area.first.column, text);
        s.range(area).merge();
    }
    // When even the widest free area is too narrow, the text wraps and the row height is fitted to
    // it.
    if (!fits()) {
        s.range(area).setWrapText();
        s.range(area).autoFit();
    }
}

void Ks2SheetFiller::boxOnlyWhatChainLinesHold()
{
    // A chain line boxes its title and the values it has; boxes around
    // empty cells would only draw a ladder under the table.
    for (int r = out.worksTotal + 1; r <= m_cursor; ++r) {
        // Walks F..AG one merged area at a time. An area counts as empty when its first cell holds
        // neither a value nor a formula.
        for (int c = F; c <= AG;) {
            const office::CellRange area
                = s.mergedAreaAt(r, c).value_or(office::CellRange(r, c, r, c));
            const int first = area.first.column;
            const bool empty = !s.value(r, first).isValid() && s.formula(r, first).isEmpty();
            if (empty)
                s.range(r, first, r, area.last.column)
                    .setBorders(Range::LineStyleNone, Range::Thin);
            c = area.last.column + 1;
        }
    }
}

void Ks2SheetFiller::pageBreaks()
{
    // The act is printed at the page's width and runs on over as many pages
    // as it takes. The breaks are the program's own, so that the closing
    // block (the last rows of the table, the total lines, "ВСЕГО" and both
    // signatures) is never split and never stands alone under the repeated
    // heading. Pages are filled a little short of their height: the office
    // that prints the sheet measures rows a little differently.
    office::PageSetup &p = s.pageSetup();
    // One page wide and any number of pages tall (0); the row breaks below decide where the pages
    // end.
    p.fitToPage = true;
    p.fitToWidth = 1;
    p.fitToHeight = 0;

    const int last = s.printArea() ? s.printArea()->last.row : s.lastRow();
    const PrintedPage page = printedPage(s);
    // A sheet wider than the page prints shrunk, so a page holds more sheet points than its
    // height. For example, height 770 and scale 0.9 give a room of 770 / 0.9 * 0.97, about 830
    // points.
    const double scale = std::min(1.0, page.width / std::max(1.0, printedWidth(s, A, AG)));
    const double room = page.height / scale * 0.97;
    const auto height = [this](int first, int lastRow) {
        double h = 0;
        for (int r = first; r <= lastRow; ++r)
            h += s.rowHeight(r);
        return h;
    };
    // Pages that start below the numbers row also carry the repeated title rows, so their height
    // is taken off those pages' room.
    const int titlesFirst = m_numbers > 2 ? m_numbers - 2 : 0;
    const double titles = titlesFirst > 0 ? height(titlesFirst, m_numbers) : 0;
    const auto roomFrom = [&](int first) {
        return first > m_numbers ? room - titles : room;
    };

    // Rows kept on one page with the row before them.
    QList<std::pair<int, int>> together;
    // The heading, the column numbers and the first position stay on the first page together.
    together.append({1, std::min(out.firstPosition, last)});
    const int lastTableRows = 3;
    // With a chain too long for that, "ВСЕГО" keeps at least its last lines.
    for (int start : {std::max(out.firstPosition, out.worksTotal - lastTableRows),
                      out.grandTotal - 2, out.handed}) {
        if (start > 0 && start <= last && height(start, last) <= roomFrom(start)) {
            together.append({start, last});
            break;
        }
    }
    // A break may not fall inside a block, though it may fall just before the block's first row.
    const auto breakAllowedBefore = [&](int r) {
        for (const auto &[first, end] : together) {
            if (r > first && r <= end)
                return false;
        }
        return true;
    };

    QList<int> breaks;
    int pageStart = 1;
    double used = 0;
    // Rows are added until the next one would overflow the page's room. The break then steps back
    // to the nearest row a break is allowed before, but never to the page's own first row. For
    // example, a page starting at row 1 that overflows at row 40, with a block 35..60, breaks
    // after row 34. The new page then starts with rows 35..39 already counted.
    for (int r = 1; r <= last; ++r) {
        const double h = s.rowHeight(r);
        if (used + h > roomFrom(pageStart) && r > pageStart) {
            int next = r;
            while (next > pageStart + 1 && !breakAllowedBefore(next))
                --next;
            if (!breakAllowedBefore(next))
                next = r; // a block taller than a page: cut where it is full
            breaks.append(next - 1);
            pageStart = next;
            used = height(next, r - 1);
        }
        used += h;
    }
    s.setRowBreaks(breaks);
}

// An invalid date prints as an empty cell rather than as text.
QString ks2Date(const QDate &date)
{
    return date.isValid() ? shortDate(date) : QString();
}

void Ks2SheetFiller::header()
{
    // The customer's text goes both to the investor's row and to the customer's row.
    const QString customer = ks2PartyText(act.customer, act.customerDetails, doc.customerAddLegal);
    const QString contractor
        = ks2PartyText(act.contractor, act.contractorDetails, doc.contractorAddLegal);
    // Writes a party at E, left- and top-aligned and wrapped over E–Z, with the row top-aligned
    // from B to AA. Legal data lines use 9-point, non-bold text, and the row height is fitted to
    // the text.
    const auto party = [this](int row, const QString &text, bool legal) {
        s.setText(row, E, text);
        Range line = s.range(row, E, row, Z);
        line.setHorizontalAlignment(HAlign::Left).setVerticalAlignment(VAlign::Top).setWrapText();
        s.range(row, B, row, AA).setVerticalAlignment(VAlign::Top);
        if (legal)
            line.setFontSize(9).setBold(false);
        line.autoFit();
    };
    party(Row::investor, customer, doc.customerAddLegal);
    party(Row::customer, customer, doc.customerAddLegal);
    // The contractor's caption comes from the document's headings rather than the template.
    s.setText(Row::contractor, B, doc.headings.contractorHeading);
    party(Row::contractor, contractor, doc.contractorAddLegal);

    QString site = act.workName;
    // For a ground line, the caption in column B becomes the ground item's text and the caption at
    // J is cleared; the ground text stands with no address. Otherwise the address follows the name
    // after a comma.
    if (act.workType == Ks2ActData::WorkType::Ground) {
        s.setText(Row::construction, B, Ks2ActData::workTypeText(act.workType));
        s.clearContents(Row::constructionCaption, J);
    } else if (!act.workAddress.isEmpty()) {
        site += QStringLiteral(", ") + act.workAddress;
    }
    party(Row::construction, site, false);
    // The act's own object is used first, and the document's object only when the act's is empty.
    s.setText(Row::object, C, act.object.isEmpty() ? doc.object : act.object);
    s.range(Row::object, C, Row::object, Z).autoFit();
    s.setText(Row::contractNumber, AD, act.contractNumber);
    s.setText(Row::contractDate, AD, ks2Date(act.contractDate));
    s.setText(Row::document, N, DocumentNumber {doc.numberPrefix, doc.number}.dashed());
    s.setText(Row::document, Q, ks2Date(doc.date));
    s.setText(Row::document, W, ks2Date(act.periodFrom));
    s.setText(Row::document, AA, ks2Date(act.periodTo));
    s.setText(Row::costInWords, B, totals.words);
    s.range(Row::costInWords, B, Row::costInWords, AG).autoFit();
}

void Ks2SheetFiller::positions()
{
    // Each priced row is inserted at the spare row, which pushes the spare row and every anchor
    // below it down.
    const QList<EstimateRow> rows = doc.pricedRows();
    out.firstPosition = m_spare;
    if (!rows.isEmpty())
        insertRows(m_spare, int(rows.size()));
    int r = m_spare;
    for (const EstimateRow &row : rows) {
        SheetCells::plainRow(s, r, A, AG);
        for (const auto &[first, last] : tableGroups)
            s.range(r, first, r, last).merge();
        const QString name = trimLow(row.name());
        // Section and subsection total lines are recognised by their names.
        const bool total
            = RowText::hasSectionTotalText(name) || RowText::hasSubsectionTotalText(name);
        s.setText(r, A, row.cell(colNumDoc));
        s.setText(r, F, name);
        // Rate numbers such as "01-02-003" stay texts, their zeros kept.
        s.range(r, O, r, P).setNumberFormat(u"@");
        s.setText(r, O, row.rateNumber());
        s.setText(r, Q, row.unit());
        // The quantity is shown only when the row has a price text. The price is shown only on
        // rows with a sum that are not totals, and the sum whenever there is one.
        if (!row.price().isEmpty())
            putNumber(s, r, U, row.quantity());
        if (!row.sum().isEmpty() && !total)
            putNumber(s, r, Y, row.price());
        if (!row.sum().isEmpty())
            putNumber(s, r, AD, row.sum());
        s.range(r, A, r, AG).setVerticalAlignment(VAlign::Top);
        s.range(r, A, r, T).setHorizontalAlignment(HAlign::Center);
        // Headings and totals carry no price: their names stand out instead.
        s.range(r, F, r, N)
            .setWrapText()
            .setHorizontalAlignment(total ? HAlign::Center : HAlign::Left);
        // Rows without a sum (headings) and total rows have bold names.
        if (row.sum().isEmpty() || total)
            s.range(r, F, r, N).setBold();
        if (total)
            s.range(r, AD, r, AG).setBold();
        s.range(r, U, r, AG).setHorizontalAlignment(HAlign::Right);
        s.range(r, Y, r, AG).setNumberFormat(moneyFormat);
        ++r;
    }
    // With no priced rows, the spare row stays and nothing gets a box.
    if (!rows.isEmpty()) {
        s.range(m_spare, A, r - 1, AG).setBorders(Range::Continuous, Range::Thin);
        s.range(m_spare, A, r - 1, AG).autoFit();
        // After the loop, r equals the spare row's new position, m_spare plus the number of rows.
        deleteRow(r); // the template's spare row
    }
}

void Ks2SheetFiller::incomeAndExpenses()
{
    const DocumentAmounts &a = doc.amounts;
    // The remainder line appears when there is both income and some expense, or when the balance
    // is deducted and is not zero. With no income, no expense and no remainder, nothing is
    // written.
    const bool anyExpense = a.wages > 0 || a.receipts > 0 || a.other > 0 || a.transport > 0;
    const double balance = a.balance();
    const bool remainder = (a.income > 0 && anyExpense) || (a.deductBalance && balance != 0);
    if (a.income <= 0 && !anyExpense && !remainder)
        return;
    // The title spans F–K, the amount (rounded) L–N and an optional italic note O–W; the lambda
    // returns the row it wrote.
    const auto line = [this](const QString &title, double amount, const QString &note) {
        const int r = nextLine();
        s.range(r, F, r, K).merge().setHorizontalAlignment(HAlign::Left);
        s.range(r, L, r, N)
            .merge()
            .setHorizontalAlignment(HAlign::Right)
            .setNumberFormat(moneyFormat);
        s.range(r, O, r, W).merge().setItalic().setHorizontalAlignment(HAlign::Left);
        s.setText(r, F, title);
        s.setNumber(r, L, Money::round(amount));
        if (!note.isEmpty())
            s.setText(r, O, note);
        return r;
    };
    if (a.income > 0) {
        const int r = line(QStringLiteral("Приход"), a.income, doc.incomeComment);
        s.range(r, F, r, N).setBold();
        s.range(r, F, r, W).setFontColor(SheetCells::green);
    }
    if (anyExpense) {
        // A heading row only, with no amount.
        const int r = nextLine();
        s.range(r, F, r, K).merge();
        s.setText(r, F, QStringLiteral("Расход:"));
        s.range(r, F, r, W).setBold().setFontColor(SheetCells::blue);
    }
    if (a.wages > 0)
        line(doc.wagesLabel + u':', a.wages, doc.wagesComment);
    if (a.receipts > 0)
        line(QStringLiteral("Чеки"), a.receipts, {});
    if (a.other > 0)
        line(QStringLiteral("Прочие расходы"), a.other, doc.otherComment);
    if (a.transport > 0)
        line(QStringLiteral("Доставка материалов"), a.transport, {});
    if (anyExpense) {
        const int r = line(QStringLiteral("Итого расходы"), a.expenses(), {});
        s.range(r, F, r, L).setBold();
        s.range(r, F, r, K).setHorizontalAlignment(HAlign::Center);
    }
    if (!remainder)
        return;
    // A negative balance is titled as an overspend.
    const int r = line(balance < 0 ? QStringLiteral("(Перерасход)") : QStringLiteral("Остаток"),
                       balance, QStringLiteral("(Приход - расходы)"));
    s.range(r, F, r, N).setFontColor(SheetCells::red);
    if (a.deductBalance) {
        // The works chain goes on from here, as the program's works value does.
        s.range(r, AD, r, AG)
            .merge()
            .setHorizontalAlignment(HAlign::Right)
            .setNumberFormat(moneyFormat);
        // Takes this row's balance at L from the chain's last value and rounds to two decimals.
        // For example, with the chain at AD25 and this row 31, the formula is
        // "=ОКРУГЛ(AD25-L31;2)".
        s.setFormula(r, AD,
                     QStringLiteral("=ОКРУГЛ(") + chain.last() + QStringLiteral("-L")
                         + QString::number(r) + QStringLiteral(";2)"));
        chain.continueWorks(ref(AD, r));
    }
}

// Only the groups from F onward are merged, and the number and position columns stay plain. The
// sum is written only when the material has some quantity, price or sum text, so an empty row
// shows no 0. Customer materials are italic and green.
void Ks2SheetFiller::materialRow(const ExportMaterial &m, double sum, bool customers)
{
    const int r = nextLine();
    for (const auto &[first, last] : tableGroups) {
        if (first >= F)
            s.range(r, first, r, last).merge();
    }
    s.setText(r, F, m.name);
    s.setText(r, Q, m.unit);
    putNumber(s, r, U, m.quantity);
    putNumber(s, r, Y, m.price);
    if (!m.quantity.isEmpty() || !m.price.isEmpty() || !m.sum.isEmpty())
        s.setNumber(r, AD, sum);
    s.range(r, F, r, N).setHorizontalAlignment(HAlign::Left).setWrapText();
    s.range(r, Q, r, T).setHorizontalAlignment(HAlign::Center);
    s.range(r, U, r, AG).setHorizontalAlignment(HAlign::Right);
    s.range(r, Y, r, AG).setNumberFormat(moneyFormat);
    s.range(r, F, r, AG).setVerticalAlignment(VAlign::Top);
    if (customers)
        s.range(r, F, r, AG).setItalic().setFontColor(SheetCells::green);
    s.range(r, F, r, AG).autoFit();
}

void Ks2SheetFiller::materialsBlock()
{
    int r = nextLine();
    s.range(r, F, r, N).merge();
    s.setText(r, F, QStringLiteral("Материалы"));
    s.range(r, F, r, N).setBold().setUnderline().setFontSize(12);
    // The first callback writes the customer materials' heading; the second writes each material
    // as a row.
    SheetCells::forEachMaterialInListOrder(
        doc.materials, mat,
        [&] {
            r = nextLine();
            s.range(r, F, r, N).merge();
            s.setText(r, F, QStringLiteral("Материалы заказчика:"));
            s.range(r, F, r, N).setBold().setItalic().setFontColor(SheetCells::green);
        },
        [this](const ExportMaterial &m, double sum, bool customers) {
            materialRow(m, sum, customers);
        });
    // The plain sum of the listed materials; the coefficient lines below
    // bring it to the materials cost.
    r = nextLine();
    s.range(r, F, r, AC).merge().setHorizontalAlignment(HAlign::Right);
    s.setText(r, F, QStringLiteral("Итого материалы"));
    s.range(r, AD, r, AG)
        .merge()
        .setNumberFormat(moneyFormat)
        .setHorizontalAlignment(HAlign::Right);
    s.setNumber(r, AD, mat.base);
    s.range(r, F, r, AG).setBold();
    // The materials part of the chain starts from this row's cell.
    chain.startMaterials(ref(AD, r));
}

void Ks2SheetFiller::grandTotal()
{
    // Recorded so that pageBreaks() can keep the closing block together. Rows that comment()
    // inserts later go below it, so the number stays valid.
    const int r = nextLine();
    out.grandTotal = r;
    s.range(r, A, r, AG).setBorders(Range::LineStyleNone, Range::Thin).setBold();
    s.range(r, F, r, N).merge().setHorizontalAlignment(HAlign::Left);
    s.setText(r, F, QStringLiteral("ВСЕГО"));
    s.range(r, AD, r, AG)
        .merge()
        .setNumberFormat(moneyFormat)
        .setHorizontalAlignment(HAlign::Right)
        .setUnderline();
    s.setFormula(r, AD, chain.grandTotalFormula());
    // With the balance deducted, a note explains whether the total adds the overspend or takes off
    // the remainder.
    if (doc.amounts.deductBalance) {
        s.range(r, O, r, X).merge().setItalic();
        s.setText(r, O,
                  doc.amounts.balance() < 0 ? QStringLiteral("(Плюс перерасход)")
                                            : QStringLiteral("(С вычетом остатка из зарплаты)"));
    }
    // The header's cost cell refers to this total, so both always show the same figure.
    s.setFormula(Row::cost, O, QStringLiteral("=AD") + QString::number(r));
}

void Ks2SheetFiller::comment()
{
    // The comment line appears only when the document turns it on; it spans F–AG, is wrapped and
    // has its height fitted.
    if (!doc.commentOn)
        return;
    const int r = nextLine();
    s.range(r, A, r, AG).setBorders(Range::LineStyleNone, Range::Thin);
    s.range(r, F, r, AG)
        .merge()
        .setItalic()
        .setBold(false)
        .setHorizontalAlignment(HAlign::Left)
        .setWrapText();
    s.setText(r, F, doc.comment);
    s.range(r, F, r, AG).autoFit();
}

void Ks2SheetFiller::signatures()
{
    // Each signature line is filled only when its row was found in the template.
    if (out.handed > 0) {
        s.setText(out.handed, F, act.handedByPosition);
        s.setText(out.handed, U, act.handedBy);
    }
    const int p = out.accepted;
    if (p == 0)
        return;
    // Organisations sign with a position at F and a name at U on the template's own line.
    if (act.organisations) {
        s.setText(p, F, act.acceptedByPosition);
        s.setText(p, U, act.acceptedBy);
        return;
    }
    // A private owner signs with the apartment and a phone instead of a position.
    s.unmerge(office::CellRange(p, C, p + 1, L));
    for (int c = C; c <= L; ++c) {
        s.clearContents(p, c);
        s.clearContents(p + 1, c);
    }
    s.range(p, C, p + 1, L).setBorders(Range::LineStyleNone, Range::Thin);
    s.range(p, C, p, F).merge().setBold();
    s.setText(p, C, QStringLiteral("Принял № кв."));
    const auto ruled = [this, p](int first, int last, const QString &value, const QString &under) {
        s.range(p, first, p, last)
            .merge()
            .setHorizontalAlignment(HAlign::Center)
            .setBorder(Range::EdgeBottom, Range::Continuous, Range::Thin);
        s.setText(p, first, value);
        if (!under.isEmpty()) {
            s.range(p + 1, first, p + 1, last)
                .merge()
                .setFontSize(8)
                .setHorizontalAlignment(HAlign::Center);
            s.setText(p + 1, first, under);
        }
    };
    ruled(G, H, act.apartment, {});
    // The phone on the register's card is used when the customer was found; otherwise the phone
    // typed in the act.
    const QString phone = act.customerDetails.found ? act.customerDetails.phone : act.customerPhone;
    ruled(I, L, phone, QStringLiteral("(номер телефона)"));
    ruled(N, S, {}, QStringLiteral("(подпись)"));
    ruled(U, AG, act.acceptedBy, QStringLiteral("(расшифровка подписи)"));
    s.range(p, U, p, AG).setItalic();
}

// The file's copy of a party: the row of `table` whose `column` names `name`.
QueryResult fileCopy(SqliteDatabase &document, const QString &table, const QString &column,
                     const QString &name)
{
    // The first row whose single `column` equals `name`.
    return PartyNames::firstNamed(document, table, {{column, name}});
}

Ks2PartyDetails customerDetails(const QString &name, SqliteDatabase &document,
                                const PartyRegistry &registry)
{
    // Looks up only the part of the name before the first comma. The people register's customer
    // table is searched first, then the document's own Customer table; an empty name or no match
    // returns not found. The card's note becomes the legal line.
    Ks2PartyDetails d;
    const QString stored = trimLow(upToFirstComma(name));
    if (stored.isEmpty())
        return d;
    QueryResult c;
    if (registry.people)
        c = fileCopy(*registry.people, QStringLiteral("customer"), QStringLiteral("fio"), stored);
    if (c.isEmpty())
        c = fileCopy(document, QStringLiteral("Customer"), QStringLiteral("fio"), stored);
    if (c.isEmpty())
        return d;
    d.found = true;
    d.legal = c.value(0, QStringLiteral("note"));
    d.address = c.value(0, QStringLiteral("address"));
    d.phone = c.value(0, QStringLiteral("phone"));
    d.fax = c.value(0, QStringLiteral("fax"));
    return d;
}

Ks2PartyDetails contractorDetails(const QString &name, SqliteDatabase &document,
                                  const PartyRegistry &registry)
{
    // Searches the people register by short name, then by long name, using the whole name. A match
    // takes its phone from there, and its legal line, address and fax from the cash register's
    // requisite row with the same id, when that register is given. Otherwise the document's
    // Requisite table is searched by name, and that match has no phone.
    Ks2PartyDetails d;
    const QString stored = trimLow(name);
    if (stored.isEmpty())
        return d;
    if (registry.people) {
        const QString contractor = QStringLiteral("contractor");
        QueryResult c = fileCopy(*registry.people, contractor, QStringLiteral("shotname"), stored);
        if (c.isEmpty())
            c = fileCopy(*registry.people, contractor, QStringLiteral("longname"), stored);
        if (!c.isEmpty()) {
            d.found = true;
            d.phone = c.value(0, QStringLiteral("phone"));
            if (registry.cash) {
                const QueryResult q
                    = registry.cash->query(QStringLiteral("SELECT * FROM requisite WHERE id=?"),
                                           {c.value(0, QStringLiteral("id"))});
                d.legal = q.value(0, QStringLiteral("note"));
                d.address = q.value(0, QStringLiteral("adres"));
                d.fax = q.value(0, QStringLiteral("fax"));
            }
            return d;
        }
    }
    const QueryResult q
        = fileCopy(document, QStringLiteral("Requisite"), QStringLiteral("name"), stored);
    if (q.isEmpty())
        return d;
    d.found = true;
    d.legal = q.value(0, QStringLiteral("note"));
    d.address = q.value(0, QStringLiteral("adres"));
    d.fax = q.value(0, QStringLiteral("fax"));
    return d;
}

} // namespace

// An empty name gives empty text. A legal line appends only the legal data; otherwise address,
// phone and fax each follow after ", " when not blank. For example, name "N", address "A", phone
// "" and fax "F" give "N, A, F".
QString ks2PartyText(const QString &name, const Ks2PartyDetails &details, bool legal)
{
    QString text = name;
    if (text.isEmpty())
        return text;
    if (legal) {
        if (!details.legal.isEmpty())
            text += QStringLiteral(", ") + details.legal;
        return text;
    }
    for (const QString &part : {details.address, details.phone, details.fax}) {
        if (!trimLow(part).isEmpty())
            text += QStringLiteral(", ") + part;
    }
    return text;
}

Ks2ActData ks2ActData(const NameValueList &rows, SqliteDatabase &document,
                      const PartyRegistry &registry)
{
    // A party the registers do not know keeps found = false, with no legal line and the address,
    // phone and fax typed in the act.
    Ks2ActData d = Ks2ActData::fromRows(rows);
    d.customerDetails = customerDetails(d.customer, document, registry);
    d.contractorDetails = contractorDetails(d.contractor, document, registry);
    // A party the registers do not know is shown as it was typed in the act.
    if (!d.customerDetails.found)
        d.customerDetails = {false, {}, d.customerAddress, d.customerPhone, d.customerFax};
    if (!d.contractorDetails.found)
        d.contractorDetails = {false, {}, d.contractorAddress, d.contractorPhone, d.contractorFax};
    return d;
}

Ks2SheetRows fillKs2Sheet(Worksheet &sheet, const ExportDocument &doc, const TotalsResult &totals,
                          const MaterialsTotals &materials)
{
    // A fresh filler for each sheet, since fill() consumes its state.
    return Ks2SheetFiller(sheet, doc, totals, materials).fill();
}

} // namespace ruvo
