#include "core/common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ruvo {

namespace {

const QChar kNbsp(0x00A0);

// Decimal digits of |value| with 15 significant digits: digits "d1d2...d15"
// and the decimal exponent of d1 (value = 0.d1d2... * 10^(exp+1)).
struct Decimal
{
    std::string digits; // without leading zeros, empty for zero
    int exp = 0; // power of ten of the first digit
    bool negative = false;
};

Decimal toDecimal(double value)
{
    Decimal d;
    if (value == 0.0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: "d.dddddddddddddde[+-]xx"
    const char *e = std::strchr(buf, 'e');
    d.exp = std::atoi(e + 1);
    d.digits.push_back(buf[0]);
    d.digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds to `decimals` places after the point, halves away from zero.
// Returns the integer part digits and the fraction digits.
void roundDecimal(const Decimal &d, int decimals, std::string *intPart, std::string *fracPart)
{
    // Absolute digit string with the point after position `pointPos`.
    std::string all;
    int pointPos;
    if (d.digits.empty()) {
        all = "0";
        pointPos = 1;
    } else if (d.exp >= 0) {
        all = d.digits;
        if (static_cast<int>(all.size()) < d.exp + 1)
            all.append(d.exp + 1 - all.size(), '0');
        pointPos = d.exp + 1;
    } else {
        all = std::string(-d.exp, '0') + d.digits; // leading "0" then zeros
        pointPos = 1;
    }
    const int keep = pointPos + decimals;
    if (static_cast<int>(all.size()) < keep)
        all.append(keep - all.size(), '0');
    bool roundUp = static_cast<int>(all.size()) > keep && all[keep] >= '5';
    all.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0) {
            if (all[i] == '9') {
                all[i] = '0';
                --i;
            } else {
                ++all[i];
                break;
            }
        }
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++pointPos;
        }
    }
    *intPart = all.substr(0, pointPos);
    *fracPart = all.substr(pointPos);
    size_t nz = intPart->find_first_not_of('0');
    *intPart = nz == std::string::npos ? "0" : intPart->substr(nz);
}

// The common case without the decimal expansion: a positive value whose
// scaled fraction is clearly off a half rounds the same in binary. False
// when the exact route must decide.
bool fastRound(double value, int decimals, long long *scaled)
{
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    if (!(value > 0) || decimals < 0 || decimals > 4)
        return false;
    const double v = value * kScale[decimals];
    if (v >= 1e12)
        return false;
    const double whole = std::floor(v);
    const double frac = v - whole;
    // An exact half is exact in decimal too and goes up; 15 significant
    // digits move a large value by up to 5e-15 of it, so near a half the
    // decimal route decides.
    if (frac == 0.5) {
        *scaled = static_cast<long long>(whole) + 1;
        return true;
    }
    if (std::fabs(frac - 0.5) < 1e-6 + v * 1e-13)
        return false;
    // The decimal route keeps 15 digits: a fraction a hair below 1 or above 0
    // may read as a whole number there, which std::round also gives.
    *scaled = static_cast<long long>(frac > 0.5 ? whole + 1 : whole);
    return true;
}

QString buildScaled(long long scaled, int decimals, bool grouped)
{
    char digits[24];
    char *end = std::to_chars(digits, digits + sizeof digits, scaled).ptr;
    // At least one digit before the comma: 5 with two decimals is "0,05".
    qsizetype count = end - digits;
    char padded[32];
    const qsizetype pad = count <= decimals ? decimals + 1 - count : 0;
    std::memset(padded, '0', static_cast<size_t>(pad));
    std::memcpy(padded + pad, digits, static_cast<size_t>(count));
    count += pad;
    const qsizetype whole = count - decimals;
    QString out(whole + whole / 3 + decimals + 1, Qt::Uninitialized);
    QChar *o = out.data();
    for (qsizetype i = 0; i < whole; ++i) {
        if (grouped && i > 0 && (whole - i) % 3 == 0)
            *o++ = kNbsp;
        *o++ = QLatin1Char(padded[i]);
    }
    if (decimals > 0) {
        *o++ = QLatin1Char(',');
        for (qsizetype i = whole; i < count; ++i)
            *o++ = QLatin1Char(padded[i]);
    }
    out.truncate(o - out.constData());
    return out;
}

QString build(const Decimal &d, int decimals, bool grouped)
{
    std::string ip, fp;
    roundDecimal(d, decimals, &ip, &fp);
    const bool allZero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
    QString out;
    if (d.negative && !allZero)
        out += QLatin1Char('-');
    if (grouped) {
        const int n = static_cast<int>(ip.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                out += kNbsp;
            out += QLatin1Char(ip[i]);
        }
    } else {
        out += QLatin1String(ip.c_str());
    }
    if (decimals > 0) {
        out += QLatin1Char(',');
        out += QLatin1String(fp.c_str());
    }
    return out;
}

} // namespace

const QLocale &russianLocale()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

bool tryParseNumber(const QString &text, double *value)
{
    // Blanks and tabs are skipped and "," is the decimal sign; what is left
    // must be one plain number of the C locale. Numbers are short and ASCII:
    // they are read from a buffer on the stack.
    char buf[96];
    size_t n = 0;
    int points = 0;
    bool ok = false;
    double v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || c == kNbsp || u == 0x202F || u == u'\t')
            continue;
        // The typographic minus reads as a minus, as it always has.
        if (u == 0x2212 && n + 1 < sizeof buf) {
            buf[n++] = '-';
            continue;
        }
        // Not a number of the C locale, or longer than any sum: refused.
        if (u > 127 || n + 1 >= sizeof buf) {
            points = 2;
            break;
        }
        char ch = static_cast<char>(u);
        if (ch == ',')
            ch = '.';
        if (ch == '.')
            ++points;
        buf[n++] = ch;
    }
    if (n > 0 && points <= 1) {
        const char *first = buf;
        const char *last = buf + n;
        if (*first == '+' && n > 1 && first[1] != '-' && first[1] != '+')
            ++first;
        const auto [end, ec] = std::from_chars(first, last, v);
        ok = ec == std::errc() && end == last && std::isfinite(v);
    }
    if (value)
        *value = ok ? v : 0.0;
    return ok;
}

double parseNumber(const QString &text)
{
    double v = 0;
    tryParseNumber(text, &v);
    return v;
}

QString formatFixed(double value, int decimals)
{
    long long scaled = 0;
    if (fastRound(value, decimals, &scaled))
        return buildScaled(scaled, decimals, false);
    return build(toDecimal(value), decimals, false);
}

QString format2n(double value)
{
    return formatGrouped(value, 2);
}

QString formatGrouped(double value, int decimals)
{
    long long scaled = 0;
    if (fastRound(value, decimals, &scaled))
        return buildScaled(scaled, decimals, true);
    return build(toDecimal(value), decimals, true);
}

double roundHalfAway(double value, int decimals)
{
    // A quotient of two exact integers is the double nearest the decimal,
    // as reading the decimal text gives.
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    long long scaled = 0;
    if (fastRound(value, decimals, &scaled))
        return static_cast<double>(scaled) / kScale[decimals];
    QString s = formatFixed(value, decimals);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return QLocale::c().toDouble(s);
}

QString formatGeneral(double value)
{
    const Decimal d = toDecimal(value);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const QString digits = QLatin1String(d.digits.c_str());
    if (d.exp >= 15 || d.exp < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char(',') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exp);
        return out;
    }
    if (d.exp >= 0) {
        QString ip = digits.left(d.exp + 1);
        while (ip.size() < d.exp + 1)
            ip += QLatin1Char('0');
        out += ip;
        const QString fp = digits.mid(d.exp + 1);
        if (!fp.isEmpty())
            out += QLatin1Char(',') + fp;
    } else {
        out += QStringLiteral("0,") + QString(-d.exp - 1, QLatin1Char('0')) + digits;
    }
    return out;
}

} // namespace ruvo
