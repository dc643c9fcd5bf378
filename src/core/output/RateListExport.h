#pragma once

#include "core/catalogue/CatalogueRow.h"
#include "core/output/ExportExcel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

namespace ruvo::office {
class Worksheet;
}

namespace ruvo {

class RateCatalogue;
class SqliteDatabase;

// One resource of a rate, as its table holds it (texts as read).
struct RateResource
{
    QString name;
    QString edizm;
    QString cena;
    QString norma;
    bool operator==(const RateResource &) const = default;
};

// Everything a rate list shows.
struct RateList
{
    QList<CatalogueRow> rows; // `price` holds the text of the listed price column
    QHash<QString, QList<RateResource>> resources; // by the rate's `rec`, in table order
    // The resource table has at least one row: the list gets the quantity column E.
    bool withResources = false;
    bool brigade = false; // brigade prices: the date line says so
    QDate date;
    QStringList note;
};

namespace RateListExport {

// Every row of the active catalogue with its resources, whatever filter the
// panel shows; brigade view lists the brigade price column.
RateList read(SqliteDatabase &db, const RateCatalogue &catalogue);

// Lines of Sh/prim.txt when it exists, the window's text otherwise.
QStringList noteLines(const QString &shFolder, const QStringList &windowText);

// "Price  07.07.2019.xlsx" in `smFolder`.
QString outputPath(const QString &smFolder, const QDate &date);

// Fills the rate-list template loaded into `book`. Throws Error
// when a resource's price or norm is not a number.
void fill(office::Workbook &book, const RateList &list);

// Writes the template into `place.shFolder` when missing, fills it and writes
// the sheet through a temporary file to `place.outputFile`, or to
// outputPath(place.smFolder, list.date) when that is empty. A failed fill
// leaves no file behind and any earlier list at the path as it was.
ExportResult run(const RateList &list, const ExportPlace &place);

} // namespace RateListExport
} // namespace ruvo
