#pragma once

#include "core/estimate/EstimateRow.h"

#include <QList>
#include <QStringList>

namespace ruvo {

// Brigade prices in the coefficient mode: the client price × k of the row
// (its own brigadeFactor, else `defaultFactor`), in whole numbers.
// Headings, totals and rows without quantity or price get no price.
QList<EstimateRow> brigadeRowsByFactor(const QList<EstimateRow> &rows,
                                       const QString &defaultFactor);

} // namespace ruvo
