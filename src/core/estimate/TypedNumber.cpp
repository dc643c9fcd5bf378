/*
 * Turns what the user typed into a quantity or price cell into the text the cell keeps. evaluate
 * strips blanks and one leading "=", then hands the rest to Calculation, a recursive-descent
 * parser whose sum, product and factor rules mirror the grammar. cellText keeps a plain number as
 * typed, replaces a calculation with its result, and returns nothing for other text so that the
 * caller leaves the cell alone.
 */
#include "core/estimate/TypedNumber.h"

#include "core/common/NumberText.h"

#include <cmath>

namespace ruvo::TypedNumber {

namespace {

// Recursive descent over the text without its blanks:
//   sum := product (("+" | "-") product)*
//   product := factor (("*" | "/") factor)*
//   factor := ("-" | "+") factor | "(" sum ")" | number
class Calculation
{
public:
    // A Calculation is used once: m_pos and m_depth advance and are never reset.
    explicit Calculation(QString text) : m_text(std::move(text)) { }

    bool run(double *value)
    {
        double v = 0;
        // The whole text must be consumed, so "2*3)" fails at the ")"; an infinite or NaN result,
        // such as an overflow, is also refused.
        if (!sum(&v) || m_pos != m_text.size() || !std::isfinite(v))
            return false;
        *value = v;
        return true;
    }

private:
    // Deep enough for any sum a person types; a bound for what is pasted.
    static constexpr int kMaxDepth = 64;

    bool at(char16_t c) const { return m_pos < m_text.size() && m_text.at(m_pos) == c; }

    bool sum(double *value)
    {
        if (!product(value))
            return false;
        // The loop makes operators left-associative: "8-3-2" is (8-3)-2 = 3.
        while (at(u'+') || at(u'-')) {
            const bool plus = at(u'+');
            ++m_pos;
            double rhs = 0;
            if (!product(&rhs))
                return false;
            *value = plus ? *value + rhs : *value - rhs;
        }
        return true;
    }

    bool product(double *value)
    {
        if (!factor(value))
            return false;
        while (at(u'*') || at(u'/')) {
            const bool times = at(u'*');
            ++m_pos;
            double rhs = 0;
            if (!factor(&rhs))
                return false;
            // Dividing by an exact zero is refused rather than giving an infinity.
            if (!times && rhs == 0)
                return false;
            *value = times ? *value * rhs : *value / rhs;
        }
        return true;
    }

    bool factor(double *value)
    {
        // Each unary sign and each bracket level adds one to the depth, so 65 nested "(" or "-"
        // make the parse fail instead of recursing further.
        if (++m_depth > kMaxDepth)
            return false;
        bool ok = false;
        if (at(u'-') || at(u'+')) {
            const bool minus = at(u'-');
            ++m_pos;
            ok = factor(value);
            if (minus)
                *value = -*value;
        } else if (at(u'(')) {
            ++m_pos;
            // A missing ")" fails; m_pos moves on regardless, but ok is already false.
            ok = sum(value) && at(u')');
            ++m_pos;
        } else {
            ok = number(value);
        }
        --m_depth;
        return ok;
    }

    // Digits with at most one decimal sign; at least one digit.
    bool number(double *value)
    {
        const qsizetype start = m_pos;
        bool digits = false;
        bool sign = false;
        for (; m_pos < m_text.size(); ++m_pos) {
            const QChar c = m_text.at(m_pos);
            // Either separator is taken once; a second one ends the number, so "1.2.3" reads "1.2"
            // and run then fails on the leftover ".3".
            if (c >= u'0' && c <= u'9') {
                digits = true;
            } else if ((c == u',' || c == u'.') && !sign) {
                sign = true;
            } else {
                break;
            }
        }
        if (!digits)
            return false;
        QString n = m_text.mid(start, m_pos - start);
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        *value = QLocale::c().toDouble(n, &ok);
        return ok;
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

QString withoutBlanks(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        // Space, no-break space, narrow no-break space and tab are dropped, so "1 500" reads as
        // 1500.
        if (c != u' ' && c != QChar(0x00A0) && c != QChar(0x202F) && c != u'\t')
            s += c;
    }
    return s;
}

} // namespace

bool evaluate(const QString &text, double *value)
{
    QString s = withoutBlanks(text);
    if (s.startsWith(u'='))
        s.remove(0, 1);
    if (s.isEmpty())
        return false;
    return Calculation(s).run(value);
}

std::optional<QString> cellText(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return QString();
    // Text that already reads as a number is kept as typed with "." turned into ",": "2.5" becomes
    // "2,5".
    if (tryParseNumber(typed, nullptr)) {
        QString text = typed;
        text.replace(QLatin1Char('.'), QLatin1Char(','));
        return text;
    }
    double v = 0;
    // Otherwise the result is written in the general form, so "2*9" becomes "18".
    if (evaluate(typed, &v))
        return formatGeneral(v);
    return std::nullopt;
}

QString refusal(const QString &typed)
{
    return QStringLiteral("Значение «%1» не является числом или выражением, ячейка не изменена")
        .arg(typed);
}

} // namespace ruvo::TypedNumber
