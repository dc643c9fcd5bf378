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
    int summary = 0; // the first summary row
    int works = 0; // F holds the plain cost of works
    int worksTotal = 0; // "Итого по работам": F holds the works after the work steps
    int materials = 0; // F holds the sum of the materials
    int grandTotal = 0; // "ВСЕГО ПО СМЕТЕ": F holds the program's total
};

// Resource tables a position may name; anything else is never read.
bool isResourceTable(const QString &table);

// The local resource estimate: dated header, every position followed by the
// resources of its rate, the totals in the template's summary rows.
LocalSheetRows fillLocalSheet(office::Worksheet &sheet, const ExportDocument &doc,
                              const TotalsResult &totals, const MaterialsTotals &materials);

} // namespace ruvo
