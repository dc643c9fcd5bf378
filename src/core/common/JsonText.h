#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ruvo {

// Appends `size` bytes of UTF-8 text as a JSON string, quoted and escaped
// exactly as QJsonDocument writes the same text: quote, backslash and control
// characters escaped (\b \f \n \r \t, else \u00xx), everything else as is,
// each invalid UTF-8 sequence as U+FFFD, a byte order mark opening the text
// left out. For output that streams rows
// without making a QString or a QJsonObject of each.
void appendJsonString(QByteArray &out, const char *text, qsizetype size);

// Appends `text` as a JSON string, escaped as above, to text that is written
// out as UTF-8 later.
void appendJsonString(QString &out, QStringView text);

} // namespace ruvo
