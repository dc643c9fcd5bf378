#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/output/ExportDocument.h"
#include "core/output/HeadingTexts.h"

#include <memory>

namespace ruvo {

class SqliteDatabase;

// The export's view of the current document: its parameters, its grid rows,
// and the coefficients and materials of the working copy `db`.
ExportDocument exportDocumentFrom(const DocumentParams &p, const QList<EstimateRow> &rows,
                                  SqliteDatabase &db, const HeadingTexts &headings);

// The resources of the local estimate from a rate catalogue database; the
// lookup keeps `catalogue` open as long as it lives.
ResourceLookup resourcesFrom(std::shared_ptr<SqliteDatabase> catalogue);

} // namespace ruvo
