/*
 * Builds UTF-8 XML text in one QByteArray; each method appends and returns the buffer so calls can
 * chain. Text and attribute values go through one escaper: markup characters become entities,
 * control characters take the spreadsheet _xHHHH_ form, and non-ASCII runs are copied as UTF-8.
 * Numbers are written with std::to_chars, so the output does not depend on the locale.
 */
#include "office/XmlBuffer.h"

#include <charconv>
#include <cmath>

namespace ruvo::office {

XmlBuffer &XmlBuffer::raw(QStringView s)
{
    // Converts the view to UTF-8 and appends it unescaped, so the caller must pass markup that is
    // already valid.
    m_data.append(s.toUtf8());
    return *this;
}

static bool isHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Walks UTF-16 code units, taking ASCII one unit at a time and anything from 0x80 up in runs. With
// attribute set, quote, newline and tab become character references so a reader's attribute-value
// normalisation keeps them; in element text they stay literal. Carriage return is a reference in
// both cases, because XML line-end handling would otherwise fold it into a newline.
static void appendEscaped(QByteArray &out, QStringView s, bool attribute)
{
    const qsizetype n = s.size();
    const char16_t *p = s.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                out.append("&amp;", 5);
                break;
            case u'<':
                out.append("&lt;", 4);
                break;
            case u'>':
                out.append("&gt;", 4);
                break;
            case u'"':
                if (attribute)
                    out.append("&quot;", 6);
                else
                    out.append('"');
                break;
            case u'\n':
                out.append(attribute ? "&#10;" : "\n");
                break;
            case u'\t':
                out.append(attribute ? "&#9;" : "\t");
                break;
            case u'\r':
                out.append("&#13;", 5);
                break;
            case u'_':
                // A literal "_x0041_" would read back as "A": escape the underscore.
                if (i + 6 < n && p[i + 1] == u'x' && p[i + 6] == u'_' && isHex(p[i + 2])
                    && isHex(p[i + 3]) && isHex(p[i + 4]) && isHex(p[i + 5]))
                    out.append("_x005F_", 7);
                else
                    out.append('_');
                break;
            default:
                // Other C0 controls may not appear in XML 1.0 even as references, so they take the
                // escaped form: 0x01 becomes "_x0001_", exactly seven bytes.
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(c));
                    out.append(buf, 7);
                } else {
                    out.append(char(c));
                }
            }
            continue;
        }
        // Non-ASCII: encode the run at once.
        qsizetype j = i;
        // The run stops before U+FFFE and U+FFFF. Surrogates are at 0xD800 and above, so both
        // halves of a pair stay in one run and toUtf8 sees them together.
        while (j < n && p[j] >= 0x80 && p[j] != 0xFFFE && p[j] != 0xFFFF)
            ++j;
        if (j == i) { // U+FFFE/U+FFFF are not allowed in XML: the escape form keeps them
            out.append(c == 0xFFFE ? "_xFFFE_" : "_xFFFF_", 7);
            continue;
        }
        out.append(s.mid(i, j - i).toUtf8());
        // Leaves i on the run's last unit, so the loop's ++i lands on the first unit after it.
        i = j - 1;
    }
}

XmlBuffer &XmlBuffer::text(QStringView s)
{
    appendEscaped(m_data, s, false);
    return *this;
}

XmlBuffer &XmlBuffer::attr(const char *name, QStringView value)
{
    m_data.append(' ').append(name).append("=\"");
    appendEscaped(m_data, value, true);
    m_data.append('"');
    return *this;
}

XmlBuffer &XmlBuffer::attr(const char *name, int value)
{
    m_data.append(' ').append(name).append("=\"");
    integer(value);
    m_data.append('"');
    return *this;
}

XmlBuffer &XmlBuffer::attrNumber(const char *name, double value)
{
    m_data.append(' ').append(name).append("=\"");
    number(value);
    m_data.append('"');
    return *this;
}

XmlBuffer &XmlBuffer::integer(qint64 v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_data.append(buf, r.ptr - buf);
    return *this;
}

XmlBuffer &XmlBuffer::number(double v)
{
    appendNumber(m_data, v);
    return *this;
}

void XmlBuffer::appendNumber(QByteArray &out, double v)
{
    // NaN and infinities are written as 0.
    if (!std::isfinite(v)) {
        out.append('0');
        return;
    }
    if (v == 0) { // also -0
        out.append('0');
        return;
    }
    char buf[32];
    // Whole numbers as integers: the shortest form of 1e7 is "1e+07", which
    // other readers take for a fraction.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        // For example, 1e7 becomes "10000000", while 2.5 fails the trunc test and goes to the
        // shortest form below. Below 1e15 the whole value converts to qint64 exactly.
        auto r = std::to_chars(buf, buf + sizeof buf, qint64(v));
        out.append(buf, r.ptr - buf);
        return;
    }
    // The double overload of to_chars without a format gives the shortest text that reads back as
    // the same value.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

} // namespace ruvo::office
