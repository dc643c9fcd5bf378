#include "core/catalogue/CatalogueFilter.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"

namespace ruvo::CatalogueFilter {

namespace {
QString escapedLike(const QString &column, const QString &pattern)
{
    return column + QStringLiteral(" LIKE ") + quoted(pattern) + QStringLiteral(" ESCAPE '\\'");
}

// Names are written with and without "ё" alike, so both the stored name and
// the typed word are compared with "е" in its place.
QString withoutYo(QString text)
{
    text.replace(QChar(0x0451), QChar(0x0435));
    text.replace(QChar(0x0401), QChar(0x0415));
    return text;
}

QString columnWithoutYo(const QString &column)
{
    return QStringLiteral("replace(replace(") + column + QStringLiteral(", 'ё', 'е'), 'Ё', 'Е')");
}
} // namespace

QString likeEscaped(const QString &text)
{
    QString s;
    s.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            s += QLatin1Char('\\');
        s += c;
    }
    return s;
}

QString all()
{
    return QStringLiteral("1");
}

QString kind(int index, const QString &column)
{
    return column + QStringLiteral(" LIKE ")
        + quoted(QString::number(index) + QStringLiteral("-%"));
}

QString below(const QString &number, const QString &column)
{
    return escapedLike(column, likeEscaped(trimLow(number)) + QStringLiteral("-%"));
}

QString numberPrefix(const QString &typed, const QString &column)
{
    return escapedLike(column, likeEscaped(trimLow(typed)) + QLatin1Char('%'));
}

QString word(const QString &typed, const QString &column)
{
    return escapedLike(columnWithoutYo(column),
                       QLatin1Char('%') + likeEscaped(withoutYo(trimLow(typed))) + QLatin1Char('%'));
}

} // namespace ruvo::CatalogueFilter
