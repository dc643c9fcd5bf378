#pragma once

#include "core/estimate/EstimateTotals.h"
#include "core/output/SheetMarkers.h"

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct ExportDocument;

struct OfferSheetRows
{
    int worksTotal = 0; // G holds the cost of works
    int materialsTotal = 0; // G holds the sum of the materials listed
    int grandTotal = 0; // "ВСЕГО:"; G holds the program's total
    int foot = 0; // contractor row
};

// The commercial offer: positions and materials inserted above the template's
// spare rows, each followed by its lines of the totals chain, the grand total
// and the parties at the foot.
OfferSheetRows fillOfferSheet(office::Worksheet &sheet, const ExportDocument &doc,
                              const MarkerScan &scan, const TotalsResult &totals,
                              const MaterialsTotals &materials);

} // namespace ruvo
