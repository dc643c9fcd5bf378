#pragma once

#include "core/catalogue/CatalogueRow.h"
#include "core/estimate/EstimateChange.h"

namespace ruvo {

class EstimateGrid;

// A catalogue row carried into the estimate by a double click.
namespace RateTransfer {

struct Result
{
    EstimateChange change;
    int row = -1; // the estimate row written (or prepared)
    // A rate: the window opens the quantity editor of `row` next.
    bool editQuantity = false;
    // The rate key and resource table whose materials join the estimate.
    QString rateKey;
    QString resursTable;
};

// Puts a rate, or a sub-kind as a section heading, into the current estimate
// row when it is empty, else into a row appended at the end. A sub-kind while
// a section is still open writes nothing (the appended row stays empty). Work
// kinds are never carried.
Result transfer(EstimateGrid &grid, const CatalogueRow &row, const QString &resursTable);

} // namespace RateTransfer
} // namespace ruvo
