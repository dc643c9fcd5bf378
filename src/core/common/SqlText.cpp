/*
 * Builds pieces of SQL text: a quoted string literal and identifier checks that accept only ASCII
 * letters, digits and underscores.
 */
#include "core/common/SqlText.h"

namespace ruvo {

QString quoted(const QString &value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool isSafeIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit passes only after the first character, so "1abc" fails and "a1" passes. Any
        // non-ASCII letter fails.
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

bool isAllowedIdentifier(const QString &name, const QStringList &allowed)
{
    return isSafeIdentifier(name) && allowed.contains(name);
}

} // namespace ruvo
