#pragma once

#include <QString>

namespace ruvo {

// One path component built from data (a customer, object, address or server
// answer). Each of / \ " | * ? : < > and every control character becomes a
// backquote; trailing dots and blanks go; the result is capped at `maxLength`
// characters. Returns an empty string when nothing usable is left or the text
// is "." or "..": callers treat that as "no such folder".
QString safePathComponent(const QString &text, int maxLength = 120);

} // namespace ruvo
