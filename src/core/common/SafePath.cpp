/*
 * Turns arbitrary text into one file-name component: outer whitespace is trimmed, the length is
 * capped, and trailing dots and blanks are then chopped.
 */
#include "core/common/SafePath.h"

#include "core/common/TextUtil.h"

namespace ruvo {

QString safePathComponent(const QString &text, int maxLength)
{
    static const QString forbidden = QStringLiteral("/\\\"|*?:<>");
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            s += QLatin1Char('`');
        else
            s += c;
    }
    s = trimLow(s);
    // The cap comes before the chop, so a cut that ends on a dot is still cleaned: "ab. c" capped
    // at 3 gives "ab.", then "ab".
    if (s.size() > maxLength)
        s.truncate(maxLength);
    while (!s.isEmpty() && (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' '))))
        s.chop(1);
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        return QString();
    return s;
}

} // namespace ruvo
