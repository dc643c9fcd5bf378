#pragma once

#include <QString>
#include <optional>

namespace ruvo {

// What a quantity or price cell keeps of what the user typed. Spreadsheet
// users type sums as well as numbers, so both are taken.
namespace TypedNumber {

// The cell's text: empty stays empty; a number stays as typed with "." made
// ","; a calculation such as "2*9", "=1,5*(2+0.5)" or "-3/4" becomes its
// result in the general form. Nothing for any other text: the cell keeps its
// value.
std::optional<QString> cellText(const QString &typed);

// A calculation of numbers (decimal comma or point, blanks ignored) with
// + - * /, brackets, unary minus and an optional leading "=". False when the
// text is none, or divides by zero.
bool evaluate(const QString &text, double *value);

// The status bar text for a refused entry.
QString refusal(const QString &typed);

} // namespace TypedNumber
} // namespace ruvo
