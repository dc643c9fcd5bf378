#include "core/output/OfferSheetLayout.h"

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
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

namespace {

// Inserts a row at `next` and returns the row above it, which is written.
int nextRow(Worksheet &s, int &next)
{
    ++next;
    s.insertRows(next);
    return next - 1;
}

void tableRow(Worksheet &s, int row, int number, const QString &name, const QString &unit,
              const QString &quantity, const QString &price, const QString &sum)
{
    s.range(row, A, row, G)
        .setBorders(Range::Continuous, Range::Thin)
        .setVerticalAlignment(VAlign::Top);
    s.setNumber(row, A, number);
    s.range(row, A, row, A).setHorizontalAlignment(HAlign::Center);
    s.range(row, B, row, C).merge().setWrapText().setHorizontalAlignment(HAlign::Left);
    s.setText(row, B, name);
    s.setText(row, D, unit);
    putNumber(s, row, E, quantity);
    putNumber(s, row, F, price);
    putNumber(s, row, G, sum);
    s.range(row, F, row, G).setNumberFormat(moneyFormat);
    s.range(row, A, row, G).autoFit();
}

QString party(const QString &name, bool addLegal, const QString &legal)
{
    return addLegal ? name + QStringLiteral(", ") + legal : name;
}

// Chain lines: the title over the name and unit, the amount over quantity
// and price, the running total in "Сумма".
constexpr ChainColumns chainColumns {.titleFirst = B,
                                     .titleLast = D,
                                     .amountFirst = E,
                                     .amountLast = F,
                                     .totalFirst = G,
                                     .totalLast = G};

// A chain line's row: plain, in the table's borders.
void chainRow(Worksheet &s, int row)
{
    plainRow(s, row, A, G);
    s.range(row, A, row, G).setBorders(Range::Continuous, Range::Thin);
}

// The template's "ВСЕГО:" row; a template without it gets one.
int grandTotalRow(Worksheet &s, int row)
{
    if (!trimLow(s.text(row, A)).startsWith(u"ВСЕГО")) {
        s.insertRows(row);
        plainRow(s, row, A, G);
        s.setText(row, A, QStringLiteral("ВСЕГО:"));
        s.range(row, A, row, F).merge().setHorizontalAlignment(HAlign::Right);
        s.range(row, A, row, G).setBold();
    }
    s.range(row, G, row, G).setNumberFormat(moneyFormat);
    return row;
}

} // namespace

OfferSheetRows fillOfferSheet(Worksheet &s, const ExportDocument &doc, const MarkerScan &scan,
                              const TotalsResult &totals, const MaterialsTotals &materials)
{
    OfferSheetRows out;
    int next = scan.tableRow;
    const QList<EstimateRow> rows = doc.pricedRows();
    const QHash<int, double> sectionSums = sectionSumsByRow(totals);
    // Each position is written into the spare row above a fresh copy of it;
    // the copies are made at once, as inserting them one by one would move
    // every formula of the sheet for each of them.
    s.insertRows(next + 1, int(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EstimateRow &row = rows.at(i);
        const int w = next++;
        // A total row shows the grid's section sum, whatever the file held.
        const auto sum = sectionSums.constFind(int(i));
        tableRow(s, w, int(i + 1), trimLow(row.name()), row.unit(), row.quantity(), row.price(),
                 sum != sectionSums.cend() ? formatGeneral(*sum) : row.sum());
        s.range(w, A, w, G).setBold(false).setItalic(false).setFontColor(black);
    }

    // The chain lines of the works go above the spare row, like the positions.
    TotalsChain chain(s, doc, chainColumns, [&s, &next] {
        const int w = nextRow(s, next);
        chainRow(s, w);
        return w;
    });
    const bool worksLines = chain.hasWorksLines();
    if (worksLines) {
        const int w = nextRow(s, next);
        chainRow(s, w);
        s.range(w, B, w, D).merge();
        s.setText(w, B, QStringLiteral("Стоимость работ"));
        s.range(w, A, w, G).setBold();
        s.setNumber(w, G, totals.worksSum);
        s.range(w, G, w, G).setNumberFormat(moneyFormat);
        chain.startWorks(ref(G, w));
        chain.workCoefficients();
        chain.parameterLines();
        chain.remainderLine();
    }
    s.deleteRows(next);
    // The cost of works: the positions and the lines above add up to it.
    if (worksLines)
        s.setFormula(next, G, QLatin1Char('=') + chain.last());
    else
        s.setNumber(next, G, totals.worksSum);
    chain.startWorks(ref(G, next));
    out.worksTotal = next;
    next += 2;

    // Each material's sum as the materials cost computes it.
    const auto sumOf = [&](qsizetype i) {
        const ExportMaterial &m = doc.materials.at(i);
        if (m.quantity.isEmpty() && m.price.isEmpty() && m.sum.isEmpty())
            return QString();
        return i < materials.sums.size() ? formatGeneral(materials.sums.at(i).value) : m.sum;
    };
    const int firstMaterial = next;
    int number = 0;
    for (qsizetype i = 0; i < doc.materials.size(); ++i) {
        const ExportMaterial &m = doc.materials.at(i);
        if (m.customers)
            continue;
        const int w = nextRow(s, next);
        tableRow(s, w, ++number, m.name, m.unit, m.quantity, m.price, sumOf(i));
        s.range(w, A, w, G).setBold(false).setItalic(false).setFontColor(black);
    }
    bool heading = false;
    for (qsizetype i = 0; i < doc.materials.size(); ++i) {
        const ExportMaterial &m = doc.materials.at(i);
        if (!m.customers)
            continue;
        if (!heading) {
            const int w = nextRow(s, next);
            s.range(w, A, w, G)
                .setBorders(Range::Continuous, Range::Thin)
                .setItalic()
                .setBold()
                .setFontColor(green);
            s.range(w, B, w, C).merge();
            s.setText(w, B, QStringLiteral("Материалы заказчика:"));
            heading = true;
        }
        const int w = nextRow(s, next);
        tableRow(s, w, ++number, m.name, m.unit, m.quantity, m.price, sumOf(i));
        s.range(w, A, w, G).setBold(false).setItalic().setFontColor(green);
    }
    s.deleteRows(next);
    // The sum of the rows listed; the coefficient lines below make it the
    // materials cost.
    if (next > firstMaterial)
        s.setFormula(next, G,
                     QStringLiteral("=ОКРУГЛ(СУММ(G%1:G%2);2)").arg(firstMaterial).arg(next - 1));
    else
        s.setNumber(next, G, 0);
    out.materialsTotal = next;

    // The lines of the materials and the total steps follow, each inserted
    // above the grand total.
    int at = next + 1;
    TotalsChain totalsChain(s, doc, chainColumns, [&s, &at] {
        s.insertRows(at);
        chainRow(s, at);
        return at++;
    });
    totalsChain.startWorks(chain.works());
    if (doc.kind != DocumentKind::Act)
        totalsChain.startMaterials(ref(G, out.materialsTotal));
    totalsChain.materialCoefficients();
    if (totalsChain.hasTotalLines())
        totalsChain.totalWithMaterials();
    totalsChain.totalCoefficients();
    totalsChain.overheadsAndVat();

    out.grandTotal = grandTotalRow(s, at);
    const QString grand = totalsChain.hasTotalLines() || totalsChain.materials().isEmpty()
        ? totalsChain.grandTotalFormula()
        : QStringLiteral("=ОКРУГЛ(") + totalsChain.works() + u'+' + totalsChain.materials()
            + QStringLiteral(";2)");
    s.setFormula(out.grandTotal, G, grand);
    next = out.grandTotal + 5;
    if (doc.totalInWords) {
        s.insertRows(out.grandTotal + 1);
        plainRow(s, out.grandTotal + 1, A, G);
        amountInWordsLine(s, out.grandTotal + 1, A, G, totals.words);
        ++next;
    }

    out.foot = next;
    const auto partyCell = [&s](int row, const QString &text, bool small) {
        s.setText(row, C, text);
        if (small)
            s.range(row, C, row, G).setFontSize(10).setBold(false);
        // Up to the signature caption: a name with its legal data wraps
        // there, not in the narrow C.
        s.range(row, C, row, E)
            .merge()
            .setHorizontalAlignment(HAlign::Left)
            .setVerticalAlignment(VAlign::Top)
            .setWrapText();
        s.range(row, A, row, G).autoFit();
    };
    partyCell(next, party(doc.contractor, doc.contractorAddLegal, doc.contractorLegal),
              doc.contractorAddLegal);
    s.setText(next + 1, C, doc.compiledBy.name);
    s.setText(next + 2, C, doc.checkedBy.name);
    partyCell(next + 3,
              party(trimLow(upToFirstComma(doc.customer)), doc.customerAddLegal, doc.customerLegal),
              doc.customerAddLegal);
    s.setPrintArea(office::CellRange(1, A, next + 5, G));
    // Every page of a long offer shows the table's heading.
    if (scan.tableRow > 2)
        setPrintTitleRows(s, scan.tableRow - 2, scan.tableRow - 1);
    return out;
}

} // namespace ruvo
