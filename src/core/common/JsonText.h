#pragma once

#include <QByteArray>

namespace ruvo {

// Appends `size` bytes of UTF-8 text as a JSON string, quoted and escaped
// exactly as QJsonDocument writes the same text: quote, backslash and control
// characters escaped (\b \f \n \r \t, else \u00xx), everything else as is,
// each invalid UTF-8 sequence as U+FFFD, a byte order mark opening the text
// left out. For output that streams rows
// without making a QString or a QJsonObject of each.
void appendJsonString(QByteArray &out, const char *text, qsizetype size);

} // namespace ruvo
