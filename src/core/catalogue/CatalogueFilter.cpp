/*
 * Builds WHERE conditions for reading a catalogue as SQL text. Typed values pass through quoted(),
 * and LIKE patterns also pass through likeEscaped() with a backslash escape.
 */
#include "core/catalogue/CatalogueFilter.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/common/WordMatch.h"

namespace ruvo::CatalogueFilter {

namespace {
QString escapedLike(const QString &column, const QString &pattern)
{
    // ESCAPE names a single backslash in the SQL, the character likeEscaped() puts before each
    // wildcard.
    return column + QStringLiteral(" LIKE ") + quoted(pattern) + QStringLiteral(" ESCAPE '\\'");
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
    // The index is a number, so its pattern needs no escaping.
    return column + QStringLiteral(" LIKE ")
        + quoted(QString::number(index) + QStringLiteral("-%"));
}

QString below(const QString &number, const QString &column)
{
    // The dash before % keeps "3-2" from matching "3-20-1".
    return escapedLike(column, likeEscaped(trimLow(number)) + QStringLiteral("-%"));
}

QString numberPrefix(const QString &typed, const QString &column)
{
    // With no dash before %, "3-2" also matches "3-20".
    return escapedLike(column, likeEscaped(trimLow(typed)) + QLatin1Char('%'));
}

QString word(const QString &typed, const QString &column)
{
    // SQLite's LIKE folds Latin letters only; the registered function folds
    // every letter and reads "ё" as "е".
    return QString::fromLatin1(WordMatch::kSqlFunction) + QLatin1Char('(') + column
        + QStringLiteral(", ") + quoted(trimLow(typed)) + QLatin1Char(')');
}

} // namespace ruvo::CatalogueFilter
