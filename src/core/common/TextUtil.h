#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo {

// Strips characters up to U+0020 at both ends, and no others (U+00A0 stays).
QString trimLow(const QString &text);
QString trimLowRight(const QString &text);
// Unicode upper and lower case; Cyrillic included ("раздел" -> "РАЗДЕЛ").
QString upperText(const QString &text);
QString lowerText(const QString &text);
// First character upper-cased, the rest lower-cased.
QString sentenceCase(const QString &text);
// Stored form of a party name: each double quote becomes a backquote.
QString storedName(const QString &shown);
// Shown form: each backquote becomes a double quote again.
QString shownName(const QString &stored);
// The text up to the first comma (all of it when there is none).
QString upToFirstComma(const QString &text);
// A text file from any installation: a byte-order mark decides; without one
// UTF-8 when it decodes cleanly, else the old Windows Cyrillic code page.
QString decodeLegacyText(const QByteArray &data);
// Bytes of the old Windows Cyrillic code page.
QString fromCp1251(const QByteArray &data);

} // namespace ruvo
