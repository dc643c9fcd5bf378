#pragma once

// One table of documents with the numbers their totals must come to, worked
// out by hand from the rules of the steps, each step to the kopeck. The
// totals, the detail panel and every exported sheet (as written and as a
// spreadsheet program recalculates it) are checked against the same rows.

#include "core/common/DocumentKind.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/ExportDocument.h"

#include <QList>
#include <QString>

namespace ruvo::test {

// One step from the works sum to the total: the detail panel's line and the
// sheet's line of it.
struct TotalsStep
{
    QString title; // the detail panel's line
    QString sheetTitle; // the sheet's chain line; a note may follow after ", "
    double amount = 0; // what the step adds or takes off (the balance for the remainder)
    double total = 0; // the running sum after it (of the materials, for their steps)
    bool amountInSheet = true; // a factor's line on works or total shows only the new sum
};

struct TotalsExpected
{
    double worksSum = 0; // W0, the plain sum of the positions
    double works = 0; // after the work steps and the parameters
    double materialsBase = 0; // M
    double materials = 0; // M' after the materials steps
    double overheads = 0;
    double vat = 0;
    double total = 0;
    bool emphasis = false; // the total is shown bold and dark blue
    QList<TotalsStep> steps; // in the order the steps are taken
};

struct TotalsScenario
{
    const char *name;
    QList<EstimateRow> rows;
    QList<ExportMaterial> materials;
    DocumentAmounts amounts;
    QList<Coefficient> koef;
    DocumentKind kind;
    TotalsExpected expected;
    // Texts of the parameters window that only the sheet shows.
    void (*notes)(ExportDocument &) = nullptr;
};

const QList<TotalsScenario> &totalsScenarios();
const TotalsScenario &totalsScenario(const char *name);

QList<MaterialLine> materialLines(const TotalsScenario &s);
// The scenario as the export gets it, on the sample document's heading.
ExportDocument exportDocument(const TotalsScenario &s, int templateIndex);

// A number the detail panel shows ("1 234,50"), or NaN for an empty text.
double shownNumber(const QString &text);

} // namespace ruvo::test
