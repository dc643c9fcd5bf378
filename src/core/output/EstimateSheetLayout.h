#pragma once

#include "core/estimate/EstimateTotals.h"
#include "core/output/SheetMarkers.h"

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct ExportDocument;

// Rows of the filled estimate or act sheet that callers and tests look at.
struct EstimateSheetRows
{
    int firstPosition = 0;
    int positionsTotal = 0; // "Итого"
    int grandTotal = 0; // "ВСЕГО"; I holds it; the total in words follows it
    int headerTotal = 0; // "Сметная стоимость" line; 0 without a title block
    int last = 0; // last row written
};

// The estimate and act layout of the own template: the positions with their
// section formulas, then the chain of total lines. Each line refers to the
// previous one, so the sheet recalculates by itself and ends where the
// program's totals end.
EstimateSheetRows fillEstimateSheet(office::Worksheet &sheet, const ExportDocument &doc,
                                    const MarkerScan &scan, const TotalsResult &totals,
                                    const MaterialsTotals &materials);

} // namespace ruvo
