#pragma once

#include <QDate>

namespace ruvo {

// The general VAT rate of the law, which a new coefficient library and a new
// invoice start from. What a user or a document already holds is never
// changed by it.
namespace VatRate {

struct Change
{
    int year;
    int month;
    int day;
    int percent; // in force from that day on
};

// Oldest first.
inline constexpr Change Changes[] = {
    {2004, 1, 1, 18},
    {2019, 1, 1, 20},
    {2026, 1, 1, 22},
};

// The rate in force on `day`; the oldest one before the table starts.
int percentOn(const QDate &day);
// The rate in force today: the default of the ready VAT coefficient and of
// the invoice's VAT rate.
int defaultPercent();

} // namespace VatRate
} // namespace ruvo
