#include "core/common/NumberText.h"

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
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == kNbsp || c == QChar(0x202F) || c == QLatin1Char('\t'))
            continue;
        s += c == QLatin1Char('.') ? QLatin1Char(',') : c;
    }
    bool ok = false;
    double v = 0;
    if (!s.isEmpty()) {
        // The C locale parser is strict and exact; the comma is our decimal sign.
        QString c = s;
        c.replace(QLatin1Char(','), QLatin1Char('.'));
        if (c.count(QLatin1Char('.')) <= 1) {
            v = QLocale::c().toDouble(c, &ok);
            if (ok && !std::isfinite(v))
                ok = false;
        }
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
    return build(toDecimal(value), decimals, false);
}

QString format2n(double value)
{
    return build(toDecimal(value), 2, true);
}

QString formatGrouped(double value, int decimals)
{
    return build(toDecimal(value), decimals, true);
}

double roundHalfAway(double value, int decimals)
{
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
