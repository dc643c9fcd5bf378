/*
 * Fills a local estimate sheet copied from its template. The dated header and title lines come
 * first. Next, every priced position and, when the document supplies a resource lookup, the
 * resources of its rate go into one block of rows inserted below tableStart. The template row
 * pushed below that block is then deleted, so the rows after it form the summary. A TotalsChain
 * inserts its coefficient lines between the template's summary rows through a callback that moves
 * `at` down. The returned row numbers locate the summary rows after all insertions.
 */
#include "core/output/LocalSheetLayout.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "core/output/TotalsChain.h"
#include "office/Range.h"
#include "office/Worksheet.h"

#include <QHash>

namespace ruvo {

using namespace SheetCells;
using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

namespace {

// The rows above tableStart never move: the header, headerTotalRow and the heading row tableStart
// - 1 keep fixed numbers.
constexpr int tableStart = 12;
constexpr int headerTotalRow = 9; // "Сметная стоимость:"

void header(Worksheet &s, const ExportDocument &doc)
{
    s.setText(1, D, QStringLiteral("«") + QString::number(doc.date.day()) + QStringLiteral("»"));
    s.setText(1, E, sentenceCase(monthGenitive(doc.date.month())));
    s.setText(1, G, QString::number(doc.date.year()) + QStringLiteral("г."));
    s.setText(3, A, QStringLiteral("Наименование стройки (объекта): ") + doc.object);
    s.setText(5, A, doc.headings.localTitle + QLatin1Char(' ') + doc.numberLine());
    s.setText(6, A, doc.headings.localSubtitle);
}

// The row copies the format of the line above, which may be a grey italic resource line. Colour,
// fill, italic and weight are therefore reset explicitly.
void position(Worksheet &s, int r, int number, const EstimateRow &row, const QString &sum)
{
    s.range(r, A, r, G)
        .setInteriorColor(white)
        .setFontColor(black)
        .setItalic(false)
        .setBold()
        .setFontSize(10)
        .setVerticalAlignment(VAlign::Top)
        .setBorders(Range::Continuous, Range::Thin);
    s.range(r, B, r, C).merge().setHorizontalAlignment(HAlign::Left).setWrapText();
    s.setNumber(r, A, number);
    s.setText(r, B, trimLow(row.name()));
    s.setText(r, D, row.unit());
    putNumber(s, r, E, row.quantity());
    putNumber(s, r, F, row.price());
    putNumber(s, r, G, sum);
    s.range(r, F, r, G).setNumberFormat(moneyFormat);
    s.range(r, A, r, G).autoFit();
}

// Chain lines: the title over the name, the amount over unit and quantity,
// the running total in the summary's amount cells.
constexpr ChainColumns chainColumns {.titleFirst = A,
                                     .titleLast = C,
                                     .amountFirst = D,
                                     .amountLast = E,
                                     .totalFirst = F,
                                     .totalLast = G};

// E is the resource norm times the position's quantity, and G is that times the price, rounded as
// money. For example, norm 0.5, quantity 4 and price 100 give E = 2, F = 100 and G = 200. A
// missing norm or quantity leaves E and G empty, and a missing price leaves F and G empty.
void resource(Worksheet &s, int r, const ExportResource &res, const QString &quantity)
{
    s.range(r, A, r, G)
        .setBold(false)
        .setFontColor(grey)
        .setFontSize(8)
        .setInteriorColor(white)
        .setBorders(Range::Continuous, Range::Thin);
    s.range(r, C, r, G).setItalic();
    s.range(r, B, r, B).setInteriorColor(grey);
    s.range(r, C, r, C).setWrapText();
    s.setText(r, C, res.name);
    s.setText(r, D, res.unit);
    double norm = 0;
    double q = 0;
    double price = 0;
    const bool hasNorm = !res.norm.isEmpty() && !quantity.isEmpty();
    const bool hasPrice = !res.price.isEmpty();
    if (hasNorm) {
        norm = parseNumber(res.norm);
        q = parseNumber(quantity);
        s.setNumber(r, E, norm * q);
    }
    if (hasPrice) {
        price = parseNumber(res.price);
        s.setNumber(r, F, price);
    }
    if (hasNorm && hasPrice)
        s.setNumber(r, G, Money::round(norm * q * price));
    s.range(r, F, r, G).setNumberFormat(moneyFormat);
    // The inserted row took the height of the position above.
    s.setRowHeight(r, s.defaultRowHeight());
    s.range(r, A, r, G).autoFit();
}

} // namespace

bool isResourceTable(const QString &table)
{
    // Exact, case-sensitive comparison against the three names.
    return table == u"resurs1" || table == u"resurs2" || table == u"resurs_s";
}

LocalSheetRows fillLocalSheet(Worksheet &s, const ExportDocument &doc, const TotalsResult &totals,
                              const MaterialsTotals &materials)
{
    header(s, doc);
    int r = tableStart;
    const QList<EstimateRow> rows = doc.pricedRows();
    const QHash<int, double> sectionSums = sectionSumsByRow(totals);
    QList<QList<ExportResource>> resources(rows.size());
    // One line per position plus one per resource found. For example, three positions, one with
    // two resources, give 5 lines.
    int lines = int(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EstimateRow &row = rows.at(i);
        if (doc.resources && row.hasResourceKeys() && isResourceTable(row.resourceTable())) {
            resources[i] = doc.resources(row.resourceTable(), row.rateKey());
            lines += int(resources[i].size());
        }
    }
    // Every line is inserted below the one written before it and takes its
    // format; the block is inserted at once, as inserting the lines one by
    // one would move every formula of the sheet for each of them.
    s.insertRows(r + 1, lines);
    // The first line (row 13) keeps the format the insertion gave it. Each later line copies the
    // format of the line just written above it.
    const auto nextLine = [&s, &r] {
        ++r;
        if (r > tableStart + 1)
            s.copyRowFormat(r - 1, r);
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EstimateRow &row = rows.at(i);
        nextLine();
        // A position index with a section sum shows that computed sum instead of the sum stored in
        // the file.
        const auto sum = sectionSums.constFind(int(i));
        position(s, r, int(i + 1), row,
                 sum != sectionSums.cend() ? formatGeneral(*sum) : row.sum());
        for (const ExportResource &res : std::as_const(resources[i])) {
            nextLine();
            resource(s, r, res, row.quantity());
        }
    }
    ++r;
    // With 5 lines, rows 13–17 are written and the template row pushed down to 18 is deleted. The
    // row moving up into 18 becomes the summary.
    s.deleteRows(r);
    LocalSheetRows out;
    out.summary = r;
    s.range(tableStart - 1, A, tableStart - 1, G).setBorders(Range::Continuous, Range::Thin);
    s.range(r, A, r, G).setInteriorColor(Color::fromBgr(14079702));
    s.range(r, A, r, E).merge();
    s.range(r, F, r, G).merge();

    // The summary rows of the template, with the lines of the totals chain
    // inserted after the works and after the materials.
    out.works = r + 1;
    s.setNumber(out.works, F, totals.worksSum);
    s.range(out.works, F, out.works, G).setBold().setFontColor(black);
    // The callback inserts at `at` and returns it before stepping down, so each chain line lands
    // below the previous one. For example, with works at 20 and two lines, the lines go to 21 and
    // 22, `at` becomes 23, and worksTotal is 24.
    int at = out.works + 1;
    TotalsChain chain(s, doc, chainColumns, [&s, &at] {
        s.insertRows(at);
        plainRow(s, at, A, G);
        return at++;
    });
    chain.startWorks(ref(F, out.works));
    chain.workCoefficients();
    chain.parameterLines();
    chain.remainderLine();
    out.worksTotal = at + 1;
    s.setFormula(out.worksTotal, F, QLatin1Char('=') + chain.last());
    s.range(out.worksTotal, F, out.worksTotal, G).setBold().setFontColor(black);
    // Later chain steps, such as the total with materials, build on the works after their
    // coefficients rather than the plain sum.
    chain.startWorks(ref(F, out.worksTotal));

    out.materials = out.worksTotal + 1;
    s.setNumber(out.materials, F, materials.base);
    at = out.materials + 1;
    // For an act no materials start is set, so the materials reference may stay empty and the
    // grand total takes the chain's own formula.
    if (doc.kind != DocumentKind::Act)
        chain.startMaterials(ref(F, out.materials));
    chain.materialCoefficients();
    if (chain.hasTotalLines())
        chain.totalWithMaterials();
    chain.totalCoefficients();
    chain.overheadsAndVat();

    out.grandTotal = at + 1;
    // Without total lines, but with a materials reference, the grand total is works plus materials
    // rounded to two places.
    const QString grand = chain.hasTotalLines() || chain.materials().isEmpty()
        ? chain.grandTotalFormula()
        : QStringLiteral("=ОКРУГЛ(") + chain.works() + u'+' + chain.materials()
            + QStringLiteral(";2)");
    s.setFormula(out.grandTotal, F, grand);
    s.range(out.grandTotal, F, out.grandTotal, G).setBold();
    // The header's line shows the grand total; the template's own reference
    // would keep the value it was saved with until a full recalculation.
    if (trimLow(s.text(headerTotalRow, A)).startsWith(u"Сметная стоимость"))
        s.setFormula(headerTotalRow, F, QStringLiteral("=F") + QString::number(out.grandTotal));
    // Runs before the amount-in-words row is inserted, so it covers the rows from the table down
    // to two below the grand total.
    s.range(tableStart, F, out.grandTotal + 2, G).setHorizontalAlignment(HAlign::Right);
    if (doc.totalInWords) {
        s.insertRows(out.grandTotal + 1);
        plainRow(s, out.grandTotal + 1, A, G);
        amountInWordsLine(s, out.grandTotal + 1, A, G, totals.words);
    }
    // Every page of a long estimate shows the table's heading.
    setPrintTitleRows(s, tableStart - 1, tableStart);
    return out;
}

} // namespace ruvo
