#pragma once

#include "core/catalogue/CatalogueRow.h"

#include <QList>

namespace ruvo {

class SqliteDatabase;
class Databases;

namespace CatalogueEditing {

// The outline numbering the rate catalogue and the materials lists share:
// groups K (no unit, no price), sub-groups K-S (unit "пв", no price), items
// K-S-N, or K-N in a group without sub-groups. Fed the rows from the top.
class OutlineNumbering
{
public:
    // The number of the next row. A row marked as inserted by hand is never
    // a group or sub-group, whatever it holds; the unit "пв" without a price
    // makes a sub-group. Otherwise a row keeps the level its number so far
    // gives ("3" a heading, "3-1-2" an item), as the import classified it
    // from the file's other column and as the grid draws it; only a row
    // without a number is a heading for want of both unit and price.
    QString next(const QString &unit, const QString &price, bool insertedItem = false,
                 const QString &number = QString());

private:
    int m_group = 0;
    int m_sub = 0;
    int m_item = 0;
};

// Numbers the rows anew from top to bottom: work kinds K, sub-kinds K-S,
// rates K-S-N (K-N in a kind without sub-kinds). Rows without a name keep
// their number.
void renumberRates(QList<CatalogueRow> &rows);

// The brigade coefficient after an edit of the brigade price: brigade ÷
// client in the shortest general form; empty (no change) unless both are
// non-zero numbers.
QString brigadeKoef(const QString &clientPrice, const QString &brigadePrice);

// Replaces the rows of `table` ("price1" or "price2") by `rows`, in their
// order, inside one transaction: a failure leaves the old catalogue whole.
// Columns the grid does not carry (the other currencies, "mat", and for
// "price2" also "link" and "koef") are kept from the old row of the same id;
// new rows get empty values. The brigade price of "price1" is written from
// the rows only when the grid showed it (`linkShown`), and kept otherwise.
// Rows whose name, unit and price are all empty are not written.
void writeRates(SqliteDatabase &db, const QString &table, const QString &priceColumn,
                const QList<CatalogueRow> &rows, bool linkShown = false);

// Removes one rate of a local catalogue ("price1" or "price2") by its id; the
// other rows keep their numbers until the catalogue is written again.
void deleteRate(SqliteDatabase &db, const QString &table, const QString &id);

// Whether the resource table of a catalogue holds any row (the clear question
// then mentions them).
bool hasResources(SqliteDatabase &db, const QString &resursTable);
// "Удалить Мои расценки?" / "... и ресурсы, привязанные к расценкам?".
QString clearQuestion(const QString &caption, bool withResources);
// Empties a local catalogue and its resources in one transaction.
void clearCatalogue(SqliteDatabase &db, const QString &table, const QString &resursTable);

// The first row at or after `start` whose `column` text (0 number, 1 name)
// contains `text`, letter case ignored; -1 when there is none.
int findRow(const QList<CatalogueRow> &rows, int column, const QString &text, int start);

// The price a position takes from a catalogue price: blanks removed, "." as
// ",", the lower bound of a range A-B; empty when it is not a number above 0
// ("1 200.50-1 500" gives "1200,50").
QString positionPrice(const QString &catalogueText);

// Adds the materials of a rate's resources to the estimate's materials list,
// skipping names the list already has. Returns how many were added.
int addLinkedMaterials(SqliteDatabase &price, const QString &resursTable, const QString &key,
                       SqliteDatabase &smeta);

} // namespace CatalogueEditing
} // namespace ruvo
