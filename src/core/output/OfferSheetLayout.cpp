#include "core/output/OfferSheetLayout.h"

#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "office/Range.h"
#include "office/Worksheet.h"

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

} // namespace

OfferSheetRows fillOfferSheet(Worksheet &s, const ExportDocument &doc, const MarkerScan &scan,
                              const TotalsResult &totals, const MaterialsTotals &materials)
{
    OfferSheetRows out;
    int next = scan.tableRow;
    const QList<EstimateRow> rows = doc.pricedRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EstimateRow &row = rows.at(i);
        const int w = nextRow(s, next);
        tableRow(s, w, int(i + 1), trimLow(row.name()), row.unit(), row.quantity(), row.price(),
                 row.sum());
        s.range(w, A, w, G).setBold(false).setItalic(false).setFontColor(black);
    }
    s.deleteRows(next);
    // The cost of works: the positions listed above add up to it.
    s.setNumber(next, G, totals.worksSum);
    out.worksTotal = next;
    next += 2;

    // Each material's sum as the materials cost computes it.
    const auto sumOf = [&](qsizetype i) {
        const ExportMaterial &m = doc.materials.at(i);
        if (m.quantity.isEmpty() && m.price.isEmpty() && m.sum.isEmpty())
            return QString();
        return i < materials.sums.size() ? formatGeneral(materials.sums.at(i).value) : m.sum;
    };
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
    s.setNumber(next, G, materials.total);
    out.materialsTotal = next;
    next += 6;

    out.foot = next;
    const auto partyCell = [&s](int row, const QString &text, bool small) {
        s.setText(row, C, text);
        if (small)
            s.range(row, C, row, G).setFontSize(10).setBold(false);
        s.range(row, C, row, C)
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
    return out;
}

} // namespace ruvo
