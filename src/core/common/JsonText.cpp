#include "core/common/JsonText.h"

#include <QString>

namespace ruvo {

namespace {

// The length of the valid UTF-8 sequence at `p`, or 0 when it is not one.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    int n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0; // overlong
        else if (b == 0xED)
            hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (end - p < n || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < n; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return n;
}

bool isValidUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// The escape of a character below 0x20, a quote or a backslash into `buf`
// (the JSON text that stands for it), or null for one written as it is.
const char *escapeOf(char32_t c, char (&buf)[7])
{
    if (c >= 0x20 && c != u'"' && c != u'\\')
        return nullptr;
    switch (c) {
    case u'"':
        return "\\\"";
    case u'\\':
        return "\\\\";
    case u'\b':
        return "\\b";
    case u'\f':
        return "\\f";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case u'\t':
        return "\\t";
    default:
        static const char hex[] = "0123456789abcdef";
        buf[0] = '\\';
        buf[1] = 'u';
        buf[2] = '0';
        buf[3] = '0';
        buf[4] = hex[c >> 4];
        buf[5] = hex[c & 0xF];
        buf[6] = 0;
        return buf;
    }
}

void appendEscaped(QByteArray &out, const char *text, qsizetype size)
{
    char buf[7];
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char *escape = escapeOf(static_cast<unsigned char>(text[i]), buf);
        if (!escape)
            continue;
        out.append(text + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        out += escape;
    }
    out.append(text + plainFrom, size - plainFrom);
}

} // namespace

void appendJsonString(QByteArray &out, const char *text, qsizetype size)
{
    out += '"';
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // QString::fromUtf8 drops a byte order mark that opens the text.
    const bool bom = size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    if (!bom && isValidUtf8(p, p + size)) {
        appendEscaped(out, text, size);
    } else {
        // Rare: the text the window would show, replacement characters and all.
        const QByteArray repaired = QString::fromUtf8(text, size).toUtf8();
        appendEscaped(out, repaired.constData(), repaired.size());
    }
    out += '"';
}

void appendJsonString(QString &out, QStringView text)
{
    char buf[7];
    out += u'"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char *escape = escapeOf(text[i].unicode(), buf);
        if (!escape)
            continue;
        out += text.mid(plainFrom, i - plainFrom);
        plainFrom = i + 1;
        out += QLatin1StringView(escape);
    }
    out += text.mid(plainFrom);
    out += u'"';
}

} // namespace ruvo
