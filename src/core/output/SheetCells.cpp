/*
 * Shared cell-writing helpers for the document exports. Each one works only on the worksheet or
 * data passed in and keeps no state. Number texts are parsed with tryParseNumber before they reach
 * a cell or a formula, so formulas are built from parsed values. The print-title and plain-row
 * helpers reach the workbook through the sheet for its defined names and its first style.
 */
#include "core/output/SheetCells.h"

#include "core/common/NumberText.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/ExportDocument.h"
#include "office/CellRef.h"
#include "office/FormulaLexer.h"
#include "office/Range.h"
#include "office/StyleTable.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

namespace ruvo::SheetCells {

QString ref(int column, int row)
{
    return office::CellRef::columnName(column) + QString::number(row);
}

QString operand(const QString &numberText)
{
    double v = 0;
    // An unparsable text becomes "0", so it adds nothing to a sum. A negative value comes back
    // bracketed: -2 gives "(-2)", so P*(-2) is written instead of P*-2.
    if (!tryParseNumber(numberText, &v))
        return QStringLiteral("0");
    const QString text = formatGeneral(v);
    // A negative operand after "*" or "-" needs its brackets.
    return v < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

void putNumber(office::Worksheet &sheet, int row, int column, const QString &text)
{
    if (text.isEmpty())
        return;
    double v = 0;
    if (tryParseNumber(text, &v))
        sheet.setNumber(row, column, v);
    else
        sheet.setText(row, column, text);
}

QHash<int, double> sectionSumsByRow(const TotalsResult &totals)
{
    QHash<int, double> out;
    // If two sums name the same row, the later one replaces the earlier.
    for (const SectionSum &sum : totals.sectionSums)
        out.insert(sum.row, sum.value);
    return out;
}

void a4PageSetup(office::Worksheet &s)
{
    office::PageSetup &p = s.pageSetup();
    p.orientation = office::PageSetup::Orientation::Portrait;
    p.paperSize = 9;
    p.fitToPage = true;
    p.fitToWidth = 1;
    // fitToHeight 0 leaves the page count down open while the width is held to one page.
    p.fitToHeight = 0;
    p.hasMargins = true;
    p.left = 0.6;
    p.right = 0.4;
    p.top = 0.5;
    p.bottom = 0.6;
    p.headerMargin = 0.3;
    p.footerMargin = 0.3;
    p.footer = pageFooter.toString();
}

void mendPageFooter(office::Worksheet &s)
{
    QString &footer = s.pageSetup().footer;
    // Only that exact older footer is replaced. Any other footer, including one the user edited,
    // is kept.
    if (footer == u"&8&CСтраница &P из &N")
        footer = pageFooter.toString();
}

void setPrintTitleRows(office::Worksheet &s, int first, int last)
{
    // The print titles are a defined name local to this sheet's index. An existing one, matched
    // case-insensitively, is updated in place so the book never gets a second one. For first 5 and
    // last 6, the formula ends in "!$5:$6".
    static const QString titles = QStringLiteral("_xlnm.Print_Titles");
    office::Workbook *book = s.workbook();
    const int index = book->indexOf(&s);
    const QString formula = office::FormulaLexer::quoteSheet(s.name()) + QStringLiteral("!$")
        + QString::number(first) + QStringLiteral(":$") + QString::number(last);
    for (office::DefinedName &n : book->definedNames()) {
        if (n.localSheet == index && n.name.compare(titles, Qt::CaseInsensitive) == 0) {
            n.formula = formula;
            return;
        }
    }
    book->definedNames().append({titles, index, formula, {}});
}

void plainRow(office::Worksheet &s, int row, int firstColumn, int lastColumn)
{
    // Style 0 of the workbook's style table serves as the plain format. The row is also unmerged
    // and set back to the default height, since it may have copied a neighbour's merges and
    // height.
    const office::CellStyle plain = s.workbook()->styles().style(0);
    for (int c = firstColumn; c <= lastColumn; ++c)
        s.setStyle(row, c, plain);
    s.unmerge(office::CellRange(row, firstColumn, row, lastColumn));
    s.setRowHeight(row, s.defaultRowHeight());
}

void amountInWordsLine(office::Worksheet &s, int row, int firstColumn, int lastColumn,
                       const QString &words)
{
    s.range(row, firstColumn, row, lastColumn)
        .merge()
        .setItalic()
        .setHorizontalAlignment(office::HAlign::Left)
        .setVerticalAlignment(office::VAlign::Top)
        .setWrapText();
    s.setText(row, firstColumn, QStringLiteral("Сумма прописью: ") + words);
    // Fitting comes after the text, so the row height follows the wrapped words.
    s.range(row, firstColumn, row, lastColumn).autoFit();
}

int signatureLines(office::Worksheet &s, int row, const ExportDocument &doc)
{
    // The lambda moves row by reference, and only enabled signatures move it. From row 40 with
    // both on, the captions land in rows 42 and 44 and 44 is returned. With both off, 40 comes
    // back unchanged.
    const auto signature = [&s, &row](const ExportSignature &sig, const QString &caption) {
        if (!sig.on)
            return;
        row += 2;
        s.setText(row, B, caption);
        s.setText(row, C, sig.name);
        s.range(row, C, row, D).setItalic();
    };
    // An act is handed over and accepted: the window's captions for its kind.
    signature(doc.compiledBy, EstimateTotals::compiledByCaption(doc.kind) + u':');
    signature(doc.checkedBy, EstimateTotals::checkedByCaption(doc.kind) + u':');
    return row;
}

void forEachMaterialInListOrder(
    const QList<ExportMaterial> &materials, const MaterialsTotals &totals,
    const std::function<void()> &customersHeading,
    const std::function<void(const ExportMaterial &, double sum, bool customers)> &row)
{
    // Sums are matched to materials by index. A material past the end of totals.sums gets 0.
    const auto sumOf = [&totals](qsizetype i) {
        return i < totals.sums.size() ? totals.sums.at(i).value : 0.0;
    };
    // The first pass writes the contractor's materials in list order; the second writes the
    // customer's.
    for (qsizetype i = 0; i < materials.size(); ++i) {
        if (!materials.at(i).customers)
            row(materials.at(i), sumOf(i), false);
    }
    bool heading = false;
    for (qsizetype i = 0; i < materials.size(); ++i) {
        if (!materials.at(i).customers)
            continue;
        // The heading comes once, before the first customer material, and not at all when there is
        // none.
        if (!heading) {
            customersHeading();
            heading = true;
        }
        row(materials.at(i), sumOf(i), true);
    }
}

} // namespace ruvo::SheetCells
