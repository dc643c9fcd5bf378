/*
 * Computes brigade prices in whole numbers, as client price times a coefficient, over a copy of
 * the estimate rows.
 */
#include "core/estimate/BrigadePrices.h"

#include "core/common/NumberText.h"
#include "core/estimate/RowText.h"

namespace ruvo {

QList<EstimateRow> brigadeRowsByFactor(const QList<EstimateRow> &rows,
                                       const QString &defaultFactor)
{
    QList<EstimateRow> out = rows;
    for (qsizetype i = 0; i < out.size(); ++i) {
        EstimateRow &r = out[i];
        // Both cells are cleared first, so a skipped row ends with no brigade price or sum even if
        // the input row had them.
        r.cell(colPriceDoc).clear();
        r.cell(colSumDoc).clear();
        const QString &name = r.name();
        if (RowText::hasSubsectionSign(name) || RowText::hasSectionWord(name)
            || RowText::hasTotalPhraseAnyCase(name) || rows.at(i).quantity().isEmpty()
            || rows.at(i).price().isEmpty())
            continue;
        const QString &own = rows.at(i).brigadeFactor;
        const QString k = own.isEmpty() ? defaultFactor : own;
        const QString price = formatFixed(parseNumber(rows.at(i).price()) * parseNumber(k), 0);
        r.cell(colPriceDoc) = price;
        // The sum uses the rounded price text: price 1000 with k 0,67 gives 670, and 3 units then
        // give 2010.
        r.cell(colSumDoc) = formatFixed(parseNumber(rows.at(i).quantity()) * parseNumber(price), 0);
    }
    return out;
}

} // namespace ruvo
