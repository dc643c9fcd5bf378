#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/output/ExportDocument.h"
#include "core/output/HeadingTexts.h"

#include <memory>

namespace ruvo {

class SqliteDatabase;

// The registry of customers and contractors: the people database and the
// cash database that holds the requisites. Either may be absent.
struct PartyRegistry
{
    SqliteDatabase *people = nullptr;
    SqliteDatabase *cash = nullptr;
};

// The export's view of the current document: its parameters, its grid rows,
// and the coefficients, materials and party copies of the working copy `db`.
// The customer's phone, e-mail and legal data line and the contractor's legal
// data line come from the registry when it knows the party (what a save would
// copy into the file), otherwise from the copies the file carries. Throws
// Error when a database cannot be read.
ExportDocument exportDocumentFrom(const DocumentParams &p, const QList<EstimateRow> &rows,
                                  SqliteDatabase &db, const HeadingTexts &headings,
                                  const PartyRegistry &registry = {});

// The resources of the local estimate from a rate catalogue database; the
// lookup keeps `catalogue` open as long as it lives.
ResourceLookup resourcesFrom(std::shared_ptr<SqliteDatabase> catalogue);

} // namespace ruvo
