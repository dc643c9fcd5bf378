/*
 * Text helpers shared by the core: trimming that drops every code unit up to 0x20, case changes,
 * the swap between quotes and backquotes in stored and shown names, and decoding of legacy bytes
 * as UTF-8 or Windows-1251.
 */
#include "core/common/TextUtil.h"

#include <QStringDecoder>

namespace ruvo {

QString trimLow(const QString &text)
{
    qsizetype b = 0, e = text.size();
    // Tabs, line breaks and other control codes are trimmed along with blanks; U+00A0 is above
    // 0x20 and stays.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

QString trimLowRight(const QString &text)
{
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.left(e);
}

QString upperText(const QString &text)
{
    return text.toUpper();
}

QString lowerText(const QString &text)
{
    return text.toLower();
}

QString sentenceCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Only the first UTF-16 unit is upper-cased and the rest lower-cased: "иВАН" gives "Иван".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString storedName(const QString &shown)
{
    QString s = shown;
    // storedName and shownName undo each other only when the shown text has no backquote; a
    // backquote in it comes back as a quote.
    s.replace(QLatin1Char('"'), QLatin1Char('`'));
    return s;
}

QString shownName(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1Char('`'), QLatin1Char('"'));
    return s;
}

QString upToFirstComma(const QString &text)
{
    const qsizetype i = text.indexOf(QLatin1Char(','));
    return i < 0 ? text : text.left(i);
}

namespace {

// Bytes 0x80-0xBF of Windows-1251; 0xC0-0xFF are А-я in order.
constexpr char16_t cp1251High[64]
    = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
       0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
       0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
       0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
       0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

} // namespace

QString fromCp1251(const QByteArray &data)
{
    QString text;
    text.reserve(data.size());
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 map to the same code point; from 0xC0 up, each byte is an offset from
        // U+0410.
        if (byte < 0x80)
            text += QChar(byte);
        else if (byte < 0xC0)
            text += QChar(cp1251High[byte - 0x80]);
        else
            text += QChar(char16_t(0x0410 + (byte - 0xC0)));
    }
    return text;
}

QString decodeLegacyText(const QByteArray &data)
{
    // A recognised encoding decides. Otherwise stateless UTF-8 is kept only when it decodes
    // without error, else the bytes are read as Windows-1251.
    if (const auto encoding = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return fromCp1251(data);
}

} // namespace ruvo
