/*
 * Builds the mailto, tel and web links behind the contact buttons from typed text, returning an
 * invalid QUrl whenever the text does not fit.
 */
#include "core/app/ContactLinks.h"

#include <QUrlQuery>

namespace ruvo::ContactLinks {

QUrl mailUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Leading and trailing blanks are trimmed so a pasted address still forms a clean mailto path.
    url.setPath(address.trimmed());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"), QStringLiteral("Руво-Смета 7"));
    url.setQuery(q);
    return url;
}

QUrl phoneUrl(const QString &typed)
{
    QString digits;
    bool anyDigit = false;
    for (QChar c : typed) {
        // QChar::isDigit also accepts digits of other scripts, so the check below 128 keeps only
        // ASCII 0-9; "+7 900-12" gives "tel:+7900-12", dropping the blanks.
        if (c.isDigit() && c.unicode() < 128) {
            anyDigit = true;
            digits += c;
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            digits += c;
        } else if (c != QLatin1Char(' ')) {
            // Any other character, such as a letter or a bracket, rejects the whole text at once.
            return QUrl();
        }
    }
    if (!anyDigit)
        return QUrl();
    return QUrl(QStringLiteral("tel:") + digits);
}

QUrl webUrl(const QString &address)
{
    // fromUserInput guesses a scheme for bare host names, and the scheme check then rejects
    // anything that is not http or https.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace ruvo::ContactLinks
