/*
 * Classifies a catalogue row as work kind, sub-kind or rate from its number and unit, and maps
 * currency indexes to price column names and display names. Both currency lists are function-local
 * statics built on first use and share one order, so an index from currencyIndex() also picks the
 * matching entry of currencyNames().
 */
#include "core/catalogue/CatalogueRow.h"

#include "core/common/TextUtil.h"

namespace ruvo {

bool isSubKindUnit(const QString &edizm)
{
    return trimLow(edizm).toLower() == QStringLiteral("пв");
}

CatalogueRowKind catalogueRowKind(const QString &edras, const QString &edizm)
{
    // A number without "-" is a work kind whatever its unit; "пв" marks a sub-kind only once a
    // dash is present, e.g. "12-3" with "пв".
    if (!edras.contains(QLatin1Char('-')))
        return CatalogueRowKind::WorkKind;
    if (isSubKindUnit(edizm))
        return CatalogueRowKind::SubKind;
    return CatalogueRowKind::Rate;
}

const QStringList &currencyColumns()
{
    static const QStringList columns
        = {QStringLiteral("rub"), QStringLiteral("dol"), QStringLiteral("grn"),
           QStringLiteral("br"), QStringLiteral("tenge")};
    return columns;
}

QString currencyColumn(int index)
{
    // QStringList::value() returns the default for any index outside 0..4, so -1 or 5 gives "rub".
    return currencyColumns().value(index, QStringLiteral("rub"));
}

int currencyIndex(const QString &column)
{
    return int(currencyColumns().indexOf(column));
}

const QStringList &currencyNames()
{
    static const QStringList names
        = {QStringLiteral("Рубль РФ"), QStringLiteral("Доллар США"), QStringLiteral("Гривна"),
           QStringLiteral("Белорусский рубль"), QStringLiteral("Тенге")};
    return names;
}

} // namespace ruvo
