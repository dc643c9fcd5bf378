#pragma once

#include <QLocale>
#include <QString>

namespace ruvo {

// Number texts as the documents store and show them: decimal comma, group
// separator U+00A0, whatever the machine's locale.

const QLocale &russianLocale();

// Parses a cell: "." becomes ",", blanks and U+00A0 are removed. Returns false
// (and 0) when the text is not a number.
bool tryParseNumber(const QString &text, double *value);
// A cell that does not parse counts as 0.
double parseNumber(const QString &text);

// Fixed notation with `decimals` digits, halves rounded away from zero on the
// value's 15-significant-digit decimal form ("%.0f", "%.2f"): 2,5 gives 3 and
// 1,15*10 (11,4999999...) gives 12, as a user expects.
QString formatFixed(double value, int decimals);
// "%.2n": two decimals with thousands grouped by U+00A0 ("1 920,00").
QString format2n(double value);
// Grouped thousands with any number of decimals.
QString formatGrouped(double value, int decimals);
// Shortest general form: at most 15 significant digits, decimal comma,
// scientific ("1E-6", "1,5E20") only for very small or very large values.
QString formatGeneral(double value);

// The value rounded as formatFixed rounds it.
double roundHalfAway(double value, int decimals);

} // namespace ruvo
