#pragma once

#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/Ks2ActData.h"

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

class SqliteDatabase;
struct ExportDocument;
struct PartyRegistry;

// Rows of the filled act that callers and tests look at.
struct Ks2SheetRows
{
    int firstPosition = 0;
    int worksTotal = 0; // the form's "Итого" line; AD holds the works sum
    int grandTotal = 0; // "ВСЕГО"; AD holds the act's total
    int handed = 0; // "Сдал"
    int accepted = 0; // "Принял"
};

// The KS-2 act: the parties, contract and period in the form's header, the
// positions inserted into its table, then the chain of total lines in the
// form's columns and the signatures. The template's places are found by
// their markers and followed through every row inserted, so rows added to
// the form by its user move nothing out of place. Throws Error when the
// template lacks its table.
Ks2SheetRows fillKs2Sheet(office::Worksheet &sheet, const ExportDocument &doc,
                          const TotalsResult &totals, const MaterialsTotals &materials);

// The act's data of the document with both parties looked up by name: in the
// registry, else in the copies that the document file carries.
Ks2ActData ks2ActData(const NameValueList &rows, SqliteDatabase &document,
                      const PartyRegistry &registry);

// "Иванов, Москва, ул. Лесная, +7 900" or, with `legal`, the name and the
// legal data line.
QString ks2PartyText(const QString &name, const Ks2PartyDetails &details, bool legal);

} // namespace ruvo
