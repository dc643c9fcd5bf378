#include "core/output/LocalSheetLayout.h"

#include "core/common/DateText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "office/Range.h"
#include "office/Worksheet.h"

namespace ruvo {

using namespace SheetCells;
using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

namespace {

constexpr int tableStart = 12;

void header(Worksheet &s, const ExportDocument &doc)
{
    s.setText(1, D, QStringLiteral("«") + QString::number(doc.date.day()) + QStringLiteral("»"));
    s.setText(1, E, sentenceCase(monthGenitive(doc.date.month())));
    s.setText(1, G, QString::number(doc.date.year()) + QStringLiteral("г."));
    s.setText(3, A, QStringLiteral("Наименование стройки (объекта): ") + doc.object);
    s.setText(5, A, doc.headings.localTitle + QLatin1Char(' ') + doc.numberLine());
    s.setText(6, A, doc.headings.localSubtitle);
}

void position(Worksheet &s, int r, int number, const EstimateRow &row)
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
    putNumber(s, r, G, row.sum());
    s.range(r, F, r, G).setNumberFormat(moneyFormat);
    s.range(r, A, r, G).autoFit();
}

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
        s.setNumber(r, G, norm * q * price);
    s.range(r, F, r, G).setNumberFormat(moneyFormat);
    // The inserted row took the height of the position above.
    s.setRowHeight(r, s.defaultRowHeight());
    s.range(r, A, r, G).autoFit();
}

} // namespace

bool isResourceTable(const QString &table)
{
    return table == u"resurs1" || table == u"resurs2" || table == u"resurs_s";
}

LocalSheetRows fillLocalSheet(Worksheet &s, const ExportDocument &doc, const TotalsResult &totals,
                              const MaterialsTotals &materials)
{
    header(s, doc);
    int r = tableStart;
    const QList<EstimateRow> rows = doc.pricedRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EstimateRow &row = rows.at(i);
        ++r;
        s.insertRows(r);
        position(s, r, int(i + 1), row);
        if (!doc.resources || !row.hasResourceKeys() || !isResourceTable(row.resourceTable()))
            continue;
        for (const ExportResource &res : doc.resources(row.resourceTable(), row.rateKey())) {
            ++r;
            s.insertRows(r);
            resource(s, r, res, row.quantity());
        }
    }
    ++r;
    s.deleteRows(r);
    s.range(tableStart - 1, A, tableStart - 1, G).setBorders(Range::Continuous, Range::Thin);
    s.range(tableStart, F, r + 8, G).setHorizontalAlignment(HAlign::Right);
    s.range(r, A, r, G).setInteriorColor(Color::fromBgr(14079702));
    s.range(r, A, r, E).merge();
    s.range(r, F, r, G).merge();
    s.setNumber(r + 1, F, totals.works);
    s.range(r + 1, F, r + 1, G).setBold().setFontColor(black);
    s.range(r + 3, F, r + 3, G).setBold().setFontColor(black);
    s.setNumber(r + 4, F, materials.total);
    s.range(r + 6, F, r + 6, G).setBold();
    return {r, r + 1, r + 4, r + 6};
}

} // namespace ruvo
