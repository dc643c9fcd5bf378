#pragma once

#include "core/estimate/EstimateTotals.h"

#include <QList>
#include <QString>

namespace ruvo {

// One line of "Детализация расходов/коэффициентов": its text, the change
// of the step and the running sum, each already formatted ("%.2n"); an empty
// text where the grid shows nothing.
struct CostBreakdownLine
{
    QString title;
    QString value;
    QString sum;

    bool operator==(const CostBreakdownLine &other) const = default;
};

// The detail panel: how the works sum becomes the total, step by step, by
// the same steps as the totals.
QList<CostBreakdownLine> costBreakdown(double worksSum, const QList<Coefficient> &koef,
                                       const DocumentAmounts &amounts, DocumentKind kind,
                                       const QList<MaterialLine> &materials);

} // namespace ruvo
