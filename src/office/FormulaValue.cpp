#include "office/FormulaValue.h"

namespace ruvo::office::formula {

// Numbers that differ only past the fifteenth digit or so compare equal, as
// the spreadsheet programs compare them: a sum that comes to 400.00000000000006
// is not above 400. Zero equals only zero.
int compareNumbers(double a, double b)
{
    if (a == b)
        return 0;
    const double d = std::fabs(a - b);
    constexpr double tolerance = 0x1p-48;
    if (a != 0 && b != 0 && d < std::fabs(a) * tolerance && d < std::fabs(b) * tolerance)
        return 0;
    return a < b ? -1 : 1;
}

// Round half away from zero after trimming binary noise to 15 digits.
double roundDigits(double x, int digits, int mode) // 0 round, 1 up, -1 down
{
    const double scale = std::pow(10.0, digits);
    double v = x * scale;
    v = QString::number(v, 'g', 15).toDouble();
    if (mode == 0)
        v = std::round(v);
    else if (mode > 0)
        v = v < 0 ? std::floor(v) : std::ceil(v);
    else
        v = std::trunc(v);
    return v / scale;
}

// "^" and POWER: zero to a power that is not above zero is an error there.
Value power(double a, double b)
{
    if (a == 0 && b == 0)
        return Value::error(u"#NUM!");
    if (a == 0 && b < 0)
        return Value::error(u"#DIV/0!");
    return Value::number(std::pow(a, b));
}

// A number as the spreadsheet turns it into text: up to 15 significant digits
// with a decimal comma. The exponent form is left to the program itself.
std::optional<QString> generalText(double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    if (s.contains(u'e'))
        return std::nullopt;
    s.replace(u'.', u',');
    return s;
}

// A text taken as a number, as the Russian settings read it: "12", "-1,5",
// "20%". A text without digits is no number; "1.5" could be a date there, and
// other forms are not guessed.
Parsed parseNumberText(QStringView text, double &out)
{
    const QString s = text.trimmed().toString();
    static const QRegularExpression plain(QStringLiteral("^([+-]?\\d+(?:,\\d+)?)(%?)$"));
    const auto m = plain.match(s);
    if (m.hasMatch()) {
        out = m.captured(1).replace(u',', u'.').toDouble();
        if (!m.captured(2).isEmpty())
            out /= 100;
        return Parsed::Number;
    }
    for (QChar c : s) {
        if (c.isDigit())
            return Parsed::Unsure;
    }
    return Parsed::NotNumber;
}

bool isTrueWord(QStringView s)
{
    return s.compare(u"TRUE", Qt::CaseInsensitive) == 0
        || s.compare(u"ИСТИНА", Qt::CaseInsensitive) == 0;
}

bool isFalseWord(QStringView s)
{
    return s.compare(u"FALSE", Qt::CaseInsensitive) == 0
        || s.compare(u"ЛОЖЬ", Qt::CaseInsensitive) == 0;
}

// "*" and "?" of a condition or an exact lookup; "~" takes the next one literally.
QRegularExpression wildcardPattern(const QString &text)
{
    QString re = QStringLiteral("^");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'~' && i + 1 < text.size()) {
            re += QRegularExpression::escape(QString(text[++i]));
        } else if (c == u'*') {
            re += QStringLiteral(".*");
        } else if (c == u'?') {
            re += u'.';
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    re += u'$';
    return QRegularExpression(re,
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::DotMatchesEverythingOption);
}

bool hasWildcards(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?') || text.contains(u'~');
}

// --- TEXT(): the formats templates use, in either the Russian ("# ##0,00",
// "ДД.ММ.ГГГГ") or the English ("#,##0.00", "dd.mm.yyyy") notation.

} // namespace ruvo::office::formula
