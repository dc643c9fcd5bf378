#pragma once

#include "core/coefficients/Coefficient.h"
#include "core/common/AmountInWords.h"
#include "core/common/DocumentTemplate.h"
#include "core/estimate/EstimateRow.h"
#include "core/estimate/EstimateTotals.h"
#include "core/output/HeadingTexts.h"
#include "core/output/Ks2ActData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace ruvo {

// One row of the estimate's materials as the documents list them.
struct ExportMaterial
{
    QString id; // "_id"
    QString name;
    QString unit;
    QString quantity;
    QString price;
    QString sum;
    bool customers = false; // note "z": supplied by the customer
};

// One resource of a rate (a row of resurs1, resurs2 or resurs_s).
struct ExportResource
{
    QString name;
    QString unit;
    QString price; // "cena"
    QString norm; // "norma"
};

// The resources of a rate: (resource table, rate key) -> rows. The table name
// is one of the allowed names by the time it is asked.
using ResourceLookup
    = std::function<QList<ExportResource>(const QString &table, const QString &rateKey)>;

struct ExportSignature
{
    bool on = false;
    QString name;
};

// Everything a document sheet is made of. The sheet layouts are functions of
// this alone, so that the window, the command line and the tests fill the same
// sheet from the same values.
struct ExportDocument
{
    DocumentKind kind = DocumentKind::Estimate;
    DocumentTemplate templateKind = DocumentTemplate::Own;
    bool brigade = false; // exported from the brigade tab

    QString numberPrefix;
    QString number;
    QDate date;
    HeadingTexts headings;
    QString totalLabel = QStringLiteral("Сметная стоимость"); // Label5
    AmountInWords::Currency currency = AmountInWords::Ruble;
    // The word list the total is spelled with; empty: the currency's built-in one.
    QStringList wordList;

    // Parties. The customer text is the picker's text; only the part before
    // its first comma is written.
    QString customer;
    QString customerLegal; // legal data, written when customerAddLegal
    bool customerAddLegal = false;
    QString customerPhone;
    QString customerEmail;
    QString object;
    QString contractor;
    QString contractorLegal;
    bool contractorAddLegal = false;
    QString nameOfWorks;

    QList<EstimateRow> rows; // the estimate grid
    QList<EstimateRow> brigadeRows; // the brigade grid, row for row (brigade only)
    QList<Coefficient> koef; // the coefficient set in table order
    QList<ExportMaterial> materials; // in table order
    ResourceLookup resources; // may be empty: no resource rows

    // Parameters.
    DocumentAmounts amounts;
    QString advanceComment;
    double liftPrice = 0;
    double liftQuantity = 0;
    double liftFloors = 0;
    int liftUnit = 0; // 0 "Тонн", 1 "Меш."
    int purchasePercent = 5;
    bool purchaseAuto = false;
    QString receiptsLabel; // the receipts-materials label of the parameters window
    QString incomeComment;
    QString wagesLabel = QStringLiteral("З/п субподрядчиков");
    QString wagesComment;
    QString otherComment;
    bool commentOn = false;
    QString comment;
    ExportSignature compiledBy; // "Составил"
    ExportSignature checkedBy; // "Проверил"
    bool totalInWords = true; // "Сумма прописью" under the grand total
    Ks2ActData ks2; // the act's own data, for the kind "АКТ КС-2"

    // The kind as the selector shows it: "СМЕТА", "АКТ", "АКТ КС-2".
    QString kindText() const;
    // Kind, " № ", prefix and "-", number, "  от  ", date: the output's base name.
    QString title() const;
    // "№ ", prefix and "-", then the number, "  от  " and the date, or "от  " and
    // the date when there is no number.
    QString numberLine() const;
    // Rows whose prices and sums the sheet shows: the brigade grid's on the
    // brigade tab (with the estimate's quantities), the estimate's otherwise.
    QList<EstimateRow> pricedRows() const;
    QList<MaterialLine> materialLines() const;
};

} // namespace ruvo
