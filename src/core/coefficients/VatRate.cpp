/*
 * Picks the VAT percent in force on a given day by scanning the Changes table, and gives today's
 * percent as the default.
 */
#include "core/coefficients/VatRate.h"

namespace ruvo::VatRate {

int percentOn(const QDate &day)
{
    int percent = Changes[0].percent;
    // Each change whose first day is not after `day` overwrites the result, so with the table
    // oldest first the latest one applies.
    for (const Change &c : Changes) {
        if (day >= QDate(c.year, c.month, c.day))
            percent = c.percent;
    }
    return percent;
}

int defaultPercent()
{
    return percentOn(QDate::currentDate());
}

} // namespace ruvo::VatRate
