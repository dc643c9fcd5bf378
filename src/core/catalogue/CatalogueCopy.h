#pragma once

#include "core/catalogue/CatalogueRow.h"

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// Work on whole rate catalogues: copying one into another, and recalculating
// prices from one currency column into another.
namespace CatalogueCopy {

// The catalogues by the captions of their tabs.
enum class Catalogue {
    MyPrices, // "Мои расценки": price1 / resurs1
    Prices2, // "Расценки 2": price2 / resurs2
    Server, // "Расценки на сервере Руво": the remote table / resurs_s
};

QString caption(Catalogue catalogue);
bool isLocal(Catalogue catalogue);
// "price1" / "price2"; empty for the remote catalogue.
QString table(Catalogue catalogue);
// "resurs1" / "resurs2" / "resurs_s".
QString resursTable(Catalogue catalogue);

// The catalogues a copy of `source` may go to, in the order the copy window
// offers them.
QList<Catalogue> targetsOf(Catalogue source);
// "Копировать \"Мои расценки\" в ...  ".
QString copyGroupCaption(Catalogue source);

// Replaces the rates and resources of the local catalogue `to` by those of
// `from`, in one transaction: a failure leaves `to` and its resources as they
// were. Columns are matched by name; the target's ids are assigned anew in
// the source's order (resources refer to rates by key, not by id). Returns
// the number of rates copied.
int copyLocal(SqliteDatabase &db, Catalogue from, Catalogue to);

// The rows of the local catalogue `from` as the remote catalogue stores
// them: number, name, unit and the price of `priceColumn`, trimmed, in the
// catalogue's order.
QList<CatalogueRow> rowsForServer(SqliteDatabase &db, Catalogue from, const QString &priceColumn);

// Replaces the local catalogue `to` by rows read from the remote catalogue,
// in one transaction: the rates get the keys "1", "2", ... in the rows'
// order, which is how "resurs_s" refers to them, and the resources of `to`
// become a copy of "resurs_s".
void replaceLocalByRows(SqliteDatabase &db, Catalogue to, const QString &priceColumn,
                        const QList<CatalogueRow> &rows);

// The recalculated text of one price: `factor` times the number, written
// without decimals (halves away from zero, as every "%.0f" of the program);
// both bounds of a range "A-B" (a bound that is not a number above 0 is
// dropped, with the "-"). Blanks are ignored and "." or "," is the decimal
// sign. A text that is no number at all is kept as it is. A null string when
// the row is left alone: an empty text, or a price of 0 or less.
QString recalculatedPrice(const QString &text, double factor);

// Writes recalculatedPrice(source column, factor) into `destColumn` of every
// row of `table` ("price1" or "price2") in one transaction; the columns are
// currency columns and may be the same. Returns how many rows were written.
int recalculate(SqliteDatabase &db, const QString &table, const QString &sourceColumn,
                const QString &destColumn, double factor);

// "Пересчитать \"Мои расценки\"".
QString recalculateCaption(Catalogue catalogue);
// "Пересчитать Рубль РФ  в  Доллар США?"
QString recalculateQuestion(const QString &sourceName, const QString &destName);

} // namespace CatalogueCopy
} // namespace ruvo
