/*
 * Folds text to one comparison form: ASCII and basic Cyrillic capitals go to lower case, Ё and ё
 * both go to е, and every other code point goes through QChar::toLower. The same per-code-point
 * fold serves QString input through folded and contains, and raw UTF-8 through appendFoldedUtf8,
 * which decodes, folds and re-encodes with appendUtf8. Both paths therefore give matching results.
 */
#include "core/common/WordMatch.h"

#include <QChar>
#include <QList>

namespace ruvo::WordMatch {

namespace {

constexpr char32_t kYeSmall = 0x0435;

// The Cyrillic ranges are handled by hand. Ё and ё are tested before the lower-case range, which
// would otherwise keep ё unchanged. For example, U+040E becomes U+045E by the +0x50 step.
char32_t foldedCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
    if (c == 0x0401 || c == 0x0451)
        return kYeSmall;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0x0430 && c <= 0x045F)
        return c;
    return QChar::toLower(c);
}

// Writes one code point as one to four UTF-8 bytes, chosen by its size; e.g. U+0435 gives D0 B5.
void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

QString folded(const QString &text)
{
    const QList<uint> codes = text.toUcs4();
    QString out;
    out.reserve(text.size());
    // Works per code point rather than per UTF-16 unit, so folded characters beyond U+FFFF are
    // written back as surrogate pairs.
    for (const uint c : codes) {
        const char32_t f = foldedCodePoint(c);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(char16_t(f));
        }
    }
    return out;
}

bool contains(const QString &text, const QString &word)
{
    // Both sides are folded, so an empty word folds to an empty string, which QString::contains
    // finds in any text.
    return folded(text).contains(folded(word));
}

void appendFoldedUtf8(std::string_view utf8, std::string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    // Bytes are read as UTF-8 by hand. A bad lead byte, a sequence cut off by the end, or a
    // missing continuation byte copies just that one byte and moves on by one. Example: Ё as D0 81
    // decodes to U+0401 and is appended as D0 B5.
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += char((b >= 'A' && b <= 'Z') ? b + 0x20 : b);
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            c = b & 0x07;
        }
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) {
            valid = continuation(p[i + k]);
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (!valid) {
            out += char(b);
            ++i;
            continue;
        }
        const char32_t f = foldedCodePoint(c);
        // An unchanged code point keeps its own original bytes rather than being re-encoded.
        if (f == c)
            out.append(utf8.substr(i, len));
        else
            appendUtf8(f, out);
        i += len;
    }
}

} // namespace ruvo::WordMatch
