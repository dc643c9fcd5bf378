#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// One row of a rate catalogue as the grid holds it: text cells, the price of
// the current currency only.
struct CatalogueRow
{
    QString id; // empty for a row typed in since the catalogue was read
    QString edras; // number
    QString nameras;
    QString edizm;
    QString price; // the current currency's column
    QString rec; // rate key
    QString link; // brigade price ("price1" only)
    QString mat;
    QString koef; // brigade coefficient ("price1" only)

    bool operator==(const CatalogueRow &) const = default;
};

enum class CatalogueRowKind { WorkKind, SubKind, Rate };

// A work kind has no "-" in its number (also kinds numbered 100 and above);
// a sub-kind has one and the unit "пв"; everything else is a rate.
CatalogueRowKind catalogueRowKind(const QString &edras, const QString &edizm);
inline CatalogueRowKind catalogueRowKind(const CatalogueRow &row)
{
    return catalogueRowKind(row.edras, row.edizm);
}
// The unit marks a sub-kind: "пв" in any letter case, blanks ignored.
bool isSubKindUnit(const QString &edizm);

// The price columns by currency index: rub, dol, grn, br, tenge.
const QStringList &currencyColumns();
// The column of a currency index; "rub" for an index out of range.
QString currencyColumn(int index);
// The index of a column name ("rub" ... "tenge"), -1 when unknown.
int currencyIndex(const QString &column);
// "Рубль РФ", "Доллар США", "Гривна", "Белорусский рубль", "Тенге".
const QStringList &currencyNames();

} // namespace ruvo
