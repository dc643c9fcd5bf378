/*
 * Helpers for a stock line's texts, none of which touch a database. They compare a quantity with
 * its limit and derive a line's shown sum from its quantity and price. They also total the sums,
 * check typed quantities, and bring number and money cells to their stored form. Parsing goes
 * through the NumberText and Money helpers.
 */
#include "core/stock/StockLine.h"

#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"

#include <cmath>

namespace ruvo::Stock {

LimitMark limitMark(const StockLine &line)
{
    double quantity = 0;
    double limit = 0;
    // An empty or unparsable quantity or limit gives no mark rather than an error.
    if (line.quantity.trimmed().isEmpty() || line.limit.trimmed().isEmpty()
        || !tryParseNumber(line.quantity, &quantity) || !tryParseNumber(line.limit, &limit))
        return LimitMark::None;
    // Values within kTolerance count as equal, so a stock of 0,1+0,2 against a limit of 0,3 is
    // AtLimit, not BelowLimit.
    if (std::abs(quantity - limit) < kTolerance)
        return LimitMark::AtLimit;
    return quantity < limit ? LimitMark::BelowLimit : LimitMark::None;
}

QString shownSum(const QString &quantity, const QString &price, const QString &stored)
{
    // The sum is derived only when both texts are non-empty. For example, quantity 3 and price 2,5
    // give 7,5, rounded as money and written with two decimals.
    if (quantity.isEmpty() || price.isEmpty())
        return stored;
    // A price that priceValue cannot read counts as 0, so its derived sum is zero.
    return formatFixed(Money::round(parseNumber(quantity) * priceValue(price)), 2);
}

void recomputeSums(QList<StockLine> &lines)
{
    for (StockLine &l : lines)
        l.sum = shownSum(l.quantity, l.price, l.sum);
}

double total(const QList<StockLine> &lines)
{
    double sum = 0;
    for (const StockLine &l : lines)
        if (!l.sum.isEmpty())
            sum = Money::round(sum + Money::round(parseNumber(l.sum)));
    return sum;
}

Expected<double> positiveQuantity(const QString &text)
{
    double value = 0;
    // The text is read with every "." turned into ","; an infinite value is refused as not a
    // number.
    if (!tryParseNumber(numberCell(text), &value) || !std::isfinite(value))
        return Outcome::refused(QStringLiteral("«%1» не является числом").arg(text.trimmed()));
    if (value <= 0)
        return Outcome::refused(QStringLiteral("Количество должно быть больше нуля"));
    return value;
}

QString numberCell(const QString &text)
{
    QString t = text;
    // Every "." is replaced, not only the first; t is a copy, so the argument stays unchanged.
    return t.replace(u'.', u',');
}

QString moneyCell(const QString &text)
{
    // Falls back to numberCell when Money::normalized finds no amount in the text.
    return Money::normalized(text).value_or(numberCell(text));
}

double priceValue(const QString &text)
{
    return Money::parse(text).value_or(0);
}

} // namespace ruvo::Stock
