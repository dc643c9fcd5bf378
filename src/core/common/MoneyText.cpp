/*
 * Reads amounts as people type them and writes them back for storage and JSON. parse strips one
 * trailing currency word and the blanks before it, requires a digit, and leaves the rest to
 * tryParseNumber. normalized formats parse's value in the general form.
 */
#include "core/common/MoneyText.h"

#include "core/common/NumberText.h"
#include "office/Error.h"

#include <cmath>

namespace ruvo::Money {

namespace {

// Longest first: "руб." must not leave "уб." behind "р".
const char16_t *const kCurrencyWords[]
    = {u"рублей", u"рубля", u"рубль", u"руб.", u"руб", u"р.", u"р", u"₽"};

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == u'\t';
}

} // namespace

double round(double value)
{
    // NaN and infinities come back unchanged.
    return std::isfinite(value) ? roundHalfAway(value, 2) : value;
}

std::optional<double> parse(const QString &text)
{
    QString s = text.trimmed();
    const QString lower = s.toLower();
    for (const char16_t *word : kCurrencyWords) {
        const QString w = QString::fromUtf16(word);
        // At most one word is removed, the first match in the list, so "1 250 руб." loses "руб."
        // and then its blank.
        if (lower.endsWith(w)) {
            s.chop(w.size());
            break;
        }
    }
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    // A digit must be there: a lone sign or point is no amount.
    bool digit = false;
    for (const QChar c : std::as_const(s))
        digit = digit || c.isDigit();
    double v = 0;
    // tryParseNumber skips inner blanks and reads a comma as the point: "1 250,50" gives 1250.5.
    if (!digit || !tryParseNumber(s, &v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<QString> normalized(const QString &text)
{
    const std::optional<double> v = parse(text);
    if (!v)
        return std::nullopt;
    return formatGeneral(*v);
}

QJsonValue json(double value)
{
    if (!std::isfinite(value))
        throw Error(ErrorCode::Document, QStringLiteral("Сумма не является конечным числом"));
    // Rounded to the kopeck, so 17749.5 is written "17749.5".
    return Money::round(value);
}

QString refusal(const QString &typed)
{
    return QStringLiteral("«%1» не является суммой: введите число, например 1 250,50").arg(typed);
}

} // namespace ruvo::Money
