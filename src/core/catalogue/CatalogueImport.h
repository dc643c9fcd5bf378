#pragma once

#include "core/catalogue/CatalogueRow.h"
#include "core/catalogue/MaterialLists.h"
#include "office/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>

namespace ruvo {

class RateCatalogue;
class SpreadsheetTable;
class SqliteDatabase;

// Where a rate import goes, decided by the tab shown when it starts.
struct RateImportTarget
{
    QString table; // "price1" or "price2"
    QString priceColumn; // a currency column, or "link" on the brigade view
    QString resursTable; // "resurs1" or "resurs2"
    QString caption; // as the question names it
    bool brigade = false; // only the brigade prices of "price1" change

    static RateImportTarget of(const RateCatalogue &catalogue);
};

// What an import found in the file (and, for resources on the brigade view,
// what it added).
struct ImportSummary
{
    int kinds = 0;
    int subkinds = 0;
    int rates = 0;
    int resources = 0;
    int materials = 0;
    int groups = 0;
    int subgroups = 0;
    // Rows of the file read with a formula the engine could not compute
    // (its cell imported empty).
    QList<int> uncomputedRows;
    // The brigade view only: rows of the file whose record counter found a
    // catalogue row and got its brigade price, and those that found none.
    int matched = -1; // -1: not a brigade import
    int unmatched = 0;

    // The counts; the rows above go to the user as a warning instead.
    QByteArray toJson() const;
};

// Rows of a rate file, classified and numbered; the record counter of a
// heading or rate is its position in `rows` plus 1.
struct ParsedRates
{
    struct Row
    {
        CatalogueRowKind kind = CatalogueRowKind::Rate;
        QString number;
        QString name;
        QString unit;
        QString price;
    };
    struct Resource
    {
        QString name;
        QString unit;
        QString price;
        QString norm;
        QString ras; // record counter of the heading or rate above; "0" before any
    };
    QList<Row> rows;
    QList<Resource> resources;
    ImportSummary summary;
};

struct ParsedMaterials
{
    QList<MaterialListRow> rows; // numbered; positions are 1..n in this order
    ImportSummary summary;
};

// Shared with a window that shows how far the work got and may stop it.
struct ImportProgress
{
    std::atomic_int done {0};
    std::atomic_int total {0};
    std::atomic_bool cancelled {false};
};

// What one import may bring: a longer text is no name of work or material
// but a column read wrongly or a file made to fill the disk.
struct ImportLimits
{
    qsizetype maxText = 4000; // characters of one cell
    qint64 maxTotal = 100'000'000; // characters of all cells stored together
};

namespace CatalogueImport {

// "Заменить Мои расценки?" / "... и ресурсы, привязанные к расценкам?".
QString question(const QString &caption, bool withResources);
QString doneMessage(); // "Импорт завершён"
// Names the rows of the file whose formulas gave no value; empty when none.
QString uncomputedWarning(const ImportSummary &summary);
// "Импорт завершён", and on the brigade view how many rows got their price
// and how many of the file found no row of the catalogue.
QString doneMessage(const ImportSummary &summary);

// The rows of the table below its header cell (the first one holding
// "цена"). A table without one, or without rows below it, is refused
// before anything changes.
// A cell or a file beyond `limits` is refused whole, naming the row: a name
// cut short would go into the catalogue unseen.
Expected<ParsedRates> parseRates(const SpreadsheetTable &table, ImportProgress *progress = nullptr,
                                 const ImportLimits &limits = {});
Expected<ParsedMaterials> parseMaterials(const SpreadsheetTable &table,
                                         ImportProgress *progress = nullptr,
                                         const ImportLimits &limits = {});
// The file read and parsed; nothing is written.
Expected<ParsedRates> readRates(const QString &path, ImportProgress *progress = nullptr);
Expected<ParsedMaterials> readMaterials(const QString &path, ImportProgress *progress = nullptr);

// Replaces the target by the parsed rows in one transaction: a failure
// leaves it whole. On the brigade view only the brigade prices change, by
// record counter, and only resources the resource table lacks are added.
// Returns the summary with the resources written. Throws Error.
ImportSummary writeRates(SqliteDatabase &db, const RateImportTarget &target,
                         const ParsedRates &parsed);
// Replaces a materials list ("list1".."list3") in one transaction. Throws Error.
void writeMaterials(SqliteDatabase &db, const QString &listTable, const ParsedMaterials &parsed);

// readRates() and writeRates() in one, the rows going into the target as
// the file is read: a price list of a million rows is never held whole.
// One transaction still: a refused or cancelled file, or a failure, leaves
// the target as it was. The file's refusals are returned; a failure of the
// database throws Error.
Expected<ImportSummary> importRates(SqliteDatabase &db, const RateImportTarget &target,
                                    const QString &path, ImportProgress *progress = nullptr);
// readMaterials() and writeMaterials() in one, row by row, as importRates().
Expected<ImportSummary> importMaterials(SqliteDatabase &db, const QString &listTable,
                                        const QString &path, ImportProgress *progress = nullptr);

} // namespace CatalogueImport
} // namespace ruvo
