#pragma once

#include "core/estimate/EstimateTotals.h"

#include <QString>

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

struct ExportDocument;

struct LocalSheetRows
{
    int summary = 0; // the first summary row (R)
    int works = 0; // F holds the works after the work steps (R + 1)
    int materials = 0; // F holds the materials cost (R + 4)
    int grandTotal = 0; // the template's total row (R + 6)
};

// Resource tables a position may name; anything else is never read.
bool isResourceTable(const QString &table);

// The local resource estimate: dated header, every position followed by the
// resources of its rate, the totals in the template's summary rows.
LocalSheetRows fillLocalSheet(office::Worksheet &sheet, const ExportDocument &doc,
                              const TotalsResult &totals, const MaterialsTotals &materials);

} // namespace ruvo
