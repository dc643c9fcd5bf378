#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace ruvo::Money {

// To the kopeck, halves away from zero on the value's decimal form, so that
// 922,525 gives 922,53 although its double lies a hair below.
double round(double value);

// An amount as people type it: blanks and U+00A0 between the digits, a
// decimal comma or point, and a currency word after it ("1 250,50 руб",
// "1250,5р", "1250.5", "1 250 ₽"). Nothing for any other text, for a
// thousands point ("1.000,50") and for a value that is not finite.
std::optional<double> parse(const QString &text);

// The amount's stored text: the value in the general form with a decimal
// comma ("1250,5"); nothing when the text is no amount.
std::optional<QString> normalized(const QString &text);

// An amount for JSON output: a number to the kopeck, so that 17749,5 is
// written "17749.5" by every command. A value that is not finite throws an
// Error: no output may pass it off as a figure.
QJsonValue json(double value);

// The status text for an amount that was refused.
QString refusal(const QString &typed);

} // namespace ruvo::Money
