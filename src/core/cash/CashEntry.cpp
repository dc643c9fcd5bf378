/*
 * Maps the amount columns and the category filter onto each other and onto table columns and
 * captions, and turns typed amounts and listed entries into kopeck-exact totals. Each amount is
 * rounded before it is added, so sums do not drift.
 */
#include "core/cash/CashEntry.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"

#include <QStringList>
#include <cmath>

namespace ruvo {

QString cashAmountColumn(CashAmount amount)
{
    // Indexed by the CashAmount value, so the order here must stay the enum's order.
    static const char *const columns[]
        = {"incoming", "my_salary", "material", "transport", "salary_workers", "other"};
    return QString::fromLatin1(columns[int(amount)]);
}

QString cashAmountCaption(CashAmount amount)
{
    static const QStringList captions
        = {QStringLiteral("Приход"),    QStringLiteral("Моя з/п"),     QStringLiteral("Материал"),
           QStringLiteral("Транспорт"), QStringLiteral("З/п рабочим"), QStringLiteral("Прочее")};
    return captions.at(int(amount));
}

std::optional<CashAmount> amountOfCategory(CashCategory category)
{
    if (category == CashCategory::All)
        return std::nullopt;
    // Income is 2, so Income gives 0 (CashAmount::Income) and Other (7) gives 5.
    return CashAmount(int(category) - int(CashCategory::Income));
}

double CashTotals::expenses() const
{
    return Money::round(amount(CashAmount::MySalary) + amount(CashAmount::Material)
                        + amount(CashAmount::Transport) + amount(CashAmount::WorkersPay)
                        + amount(CashAmount::Other));
}

bool CashTotals::tooLarge() const
{
    // A single infinite column makes expenses and remainder meaningless, so it is checked first.
    for (const double a : amounts) {
        if (!std::isfinite(a))
            return true;
    }
    return !std::isfinite(expenses()) || !std::isfinite(remainder());
}

double CashTotals::remainder() const
{
    return Money::round(amount(CashAmount::Income) - expenses());
}

std::optional<QString> typedCashAmount(const QString &typed)
{
    // Blank input gives an empty string, not nullopt, so clearing a cell is accepted.
    if (typed.trimmed().isEmpty())
        return QString();
    const std::optional<double> v = Money::parse(typed);
    if (!v || std::abs(*v) > kCashAmountLimit)
        return std::nullopt;
    return formatGeneral(Money::round(*v));
}

QStringList CashTotals::cells() const
{
    QStringList out;
    // The six amount cells, then the three derived cells and the day count, make the ten cells.
    for (double v : amounts)
        out << format2n(v);
    out << format2n(expenses()) << format2n(remainder()) << format2n(profit());
    out << (periodDays ? QString::number(*periodDays) : QString());
    return out;
}

CashTotals computeTotals(const QList<CashEntry> &entries)
{
    CashTotals t;
    for (const CashEntry &e : entries) {
        for (int i = 0; i < kCashAmountCount; ++i)
            t.amounts[size_t(i)] = Money::round(t.amounts[size_t(i)]
                                                + Money::round(parseNumber(e.amounts[size_t(i)])));
    }
    if (!entries.isEmpty()) {
        const QDate first = parseShortDate(entries.first().date);
        const QDate last = parseShortDate(entries.last().date);
        if (first.isValid() && last.isValid())
            t.periodDays = first.daysTo(last);
    }
    return t;
}

} // namespace ruvo
