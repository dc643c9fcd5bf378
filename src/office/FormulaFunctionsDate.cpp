/*
 * Implements the TEXT function by reading number format codes, and lists TEXT, NOW and TODAY in
 * dateFunctions. formatNumber splits a code into sections and picks one by the value's sign. It
 * hands that section to generalText, to formatDate for codes with date or time letters, or to
 * formatPlain for digit codes. Each renderer returns nullopt for any code feature it does not
 * render, and TEXT then reports the formula instead of inventing text. NOW and TODAY are always
 * reported and never computed.
 */
#include "office/FormulaContext.h"

#include <QDate>
#include <cmath>

namespace ruvo::office {

namespace {

// Splits a format into its semicolon-separated sections. A semicolon that is quoted, or escaped
// with a backslash, stays inside its section together with the quotes or the backslash. At least
// one section is always returned (an empty format gives one empty section), so sections[0] always
// exists. Example: 0;-0;"нет" gives three sections.
QStringList formatSections(QStringView format)
{
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A quote toggles the quoted state but is still copied, so the renderers see each literal
        // in its quotes.
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c == u'\\' && i + 1 < format.size()) {
            current += c;
            current += format[++i];
            continue;
        }
        if (!quoted && c == u';') {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

// Maps a date or time letter, Latin or Cyrillic and of either case, to one Latin letter, so ДД and
// dd read alike. Any other character gives a null QChar, which callers read as "not a date
// letter".
QChar dateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case u'd':
    case u'д':
        return u'd';
    case u'm':
    case u'м':
        return u'm';
    case u'y':
    case u'г':
        return u'y';
    case u'h':
    case u'ч':
        return u'h';
    case u's':
    case u'с':
        return u's';
    default:
        return {};
    }
}

// Renders a serial date-time with one date section, or returns nullopt. The whole part counts days
// and the fraction is rounded to whole seconds. The code is cut into parts: literals, and runs of
// one date letter with their length. Each run is then written from the date or from the seconds of
// the day.
std::optional<QString> formatDate(double v, QStringView section, bool date1904)
{
    if (v < 0 || v >= 2958466)
        return std::nullopt;
    qint64 days = qint64(std::floor(v));
    // Rounding the fraction can reach a full day: 0.999999999 gives 86400 seconds, which is
    // carried into the next day as 0 seconds, so hours stay 0 to 23.
    qint64 seconds = std::llround((v - double(days)) * 86400);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // In the 1900 system the date stays invalid for serials 0 and 60. Only day, month and year
    // runs then refuse, so a time-only code still renders such serials.
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days >= 1 && days < 60)
        date = QDate(1899, 12, 31).addDays(days - 1);

    struct Part
    {
        QChar letter; // null: literal
        int count = 0;
        QString literal;
    };
    QList<Part> parts;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // A quoted run becomes one literal without its quotes; a quote that is never closed
        // refuses the whole code.
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            if (end < 0)
                return std::nullopt;
            parts.append({{}, 0, section.mid(i + 1, end - i - 1).toString()});
            i = end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            parts.append({{}, 0, QString(section[++i])});
        } else if (const QChar letter = dateLetter(c); !letter.isNull()) {
            int n = 1;
            while (i + 1 < section.size() && dateLetter(section[i + 1]) == letter) {
                ++i;
                ++n;
            }
            parts.append({letter, n, {}});
        } else if (c.isLetter() || c == u'[' || c == u'*' || c == u'0' || c == u'#') {
            return std::nullopt; // AM/PM, elapsed time, fractions of a second
        } else {
            parts.append({{}, 0, QString(c)});
        }
    }
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Part &p = parts[i];
        if (p.letter.isNull()) {
            out += p.literal;
            continue;
        }
        // Left-pads with zeros to the width and never cuts: pad(7, 2) is "07", while pad(123, 2)
        // stays "123".
        const auto pad = [&](qint64 n, int width) {
            return QString::number(n).rightJustified(width, u'0');
        };
        // "m" next to hours or seconds is minutes.
        const auto minutes = [&] {
            // The nearest run before this one decides if there is one, so m is minutes only right
            // after hours. Only when there is no run before does the nearest run after decide, so
            // m is minutes only right before seconds. Thus m is minutes in "mm:ss" and "чч:мм" but
            // the month in "dd.mm.yy".
            for (qsizetype j = i - 1; j >= 0; --j) {
                if (!parts[j].letter.isNull())
                    return parts[j].letter == u'h';
            }
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                if (!parts[j].letter.isNull())
                    return parts[j].letter == u's';
            }
            return false;
        };
        const char16_t l = p.letter.unicode();
        if (l == u'h') {
            // Hours come from the seconds of the day, so they never pass 23, and widths above 2
            // are written as 2. Example: 0.75 gives 64800 seconds, so "чч:мм" writes 18:00.
            out += pad(seconds / 3600, std::min(p.count, 2));
        } else if (l == u's') {
            out += pad(seconds % 60, std::min(p.count, 2));
        } else if (l == u'm' && minutes()) {
            out += pad(seconds / 60 % 60, std::min(p.count, 2));
        } else {
            if (!date.isValid() || (p.count > 2 && l != u'y'))
                return std::nullopt; // serial 0 and 60 or names of months and days
            // Day and month are padded to the run's length, so d writes 5 and dd writes 05. A year
            // run of up to two letters writes the last two digits; a longer one writes the whole
            // year.
            if (l == u'd')
                out += pad(date.day(), p.count);
            else if (l == u'm')
                out += pad(date.month(), p.count);
            else
                out += p.count <= 2 ? pad(date.year() % 100, 2) : QString::number(date.year());
        }
    }
    return out;
}

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

// Renders a non-negative number with a section that has no date letters, or returns nullopt. A
// first pass fixes the decimal and group signs. A second pass walks the code as a state machine,
// collecting the literals before the digits, the integer and decimal placeholders, and the
// literals after them. The number is then rounded to the decimal places, padded, grouped and
// trimmed.
std::optional<QString> formatPlain(double v, QStringView section)
{
    // Which notation: a point is the English decimal sign; a comma is the
    // English thousands sign only in "#,##0", otherwise the Russian decimal one.
    QString bare; // without literals, to decide
    // Each literal collapses to one x, so a point or comma inside quotes never picks the notation.
    // An unclosed quote refuses here, so the second pass always finds the closing quote.
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            if (end < 0)
                return std::nullopt;
            i = end;
            bare += u'x';
        } else if (section[i] == u'\\') {
            ++i;
            bare += u'x';
        } else {
            bare += section[i];
        }
    }
    QChar decimal = u',';
    QChar group;
    if (bare.contains(u'.')) {
        decimal = u'.';
        group = u',';
    } else {
        // "#,##0" and "0,000" match and read as English grouping. "0,00" does not match, with only
        // two placeholders after the comma, and reads as a Russian decimal comma.
        static const QRegularExpression englishGroup(QStringLiteral("[0#],[0#]{3}(?![0#,])"));
        if (bare.contains(englishGroup)) {
            decimal = u'.';
            group = u',';
        }
    }

    QString prefix, suffix, intPattern, decPattern;
    bool grouped = false, hasDecimal = false;
    int percent = 0;
    // Before: only literals so far. Integer: inside the integer placeholders. Decimals: after the
    // decimal sign. After: a literal has followed the digits, and no placeholder may come any
    // more.
    enum { Before, Integer, Decimals, After } state = Before;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString literal;
        if (c == u'"') {
            const qsizetype end = section.indexOf(u'"', i + 1);
            literal = section.mid(i + 1, end - i - 1).toString();
            i = end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            literal = section[++i];
        } else if (c == u'_' && i + 1 < section.size()) {
            ++i;
            literal = QStringLiteral(" ");
        } else if (c == u'?' || c == u'*' || c == u'[' || c == u'/' || c == u'E' || c == u'e'
                   || c == u'@') {
            return std::nullopt;
        } else if (isPlaceholder(c)) {
            if (state == Before || state == Integer) {
                state = Integer;
                intPattern += c;
            } else if (state == Decimals) {
                decPattern += c;
            } else {
                return std::nullopt; // digits around a literal: phone-like formats
            }
            continue;
        } else if (c == decimal && state != After && state != Decimals) {
            state = Decimals;
            hasDecimal = true;
            continue;
        } else if (state == Integer && i + 1 < section.size() && isPlaceholder(section[i + 1])
                   && (c == group || (group.isNull() && (c == u' ' || c == u'\u00A0')))) {
            grouped = true;
            if (group.isNull())
                group = QChar(0x00A0); // as the Russian settings group digits
            continue;
        } else if (c == u',' || c == u'.') {
            return std::nullopt; // scaling by thousands
        } else {
            if (c == u'%')
                ++percent;
            literal = c;
        }
        // A literal after any digit goes to the suffix and sets After, so a placeholder after it,
        // as in "0-00", refuses.
        if (state == Before) {
            prefix += literal;
        } else {
            state = After;
            suffix += literal;
        }
    }
    // A code of literals only writes them and ignores the number.
    if (intPattern.isEmpty() && decPattern.isEmpty())
        return prefix + suffix;
    // Each % multiplies by 100 before rounding to the number of decimal placeholders: 0.125 with
    // "0,0%" becomes 12.5 with one place.
    const double x = roundDigits(v * std::pow(100.0, percent), int(decPattern.size()), 0);
    if (x >= 1e15)
        return std::nullopt;
    // QString::number always writes a point whatever the chosen decimal sign; the point is only
    // used here to split the digits.
    const QString fixed = QString::number(x, 'f', int(decPattern.size()));
    const qsizetype dot = fixed.indexOf(u'.');
    QString digits = dot < 0 ? fixed : fixed.left(dot);
    QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    const int minDigits = int(intPattern.count(u'0'));
    // Without a 0 placeholder a zero integer part is dropped: 0.5 with "#,##" gives ",5".
    if (digits == u"0" && minDigits == 0)
        digits.clear();
    if (digits.size() < minDigits)
        digits = digits.rightJustified(minDigits, u'0');
    if (grouped) {
        // Separators go in every three digits from the right, so 1234567 becomes 1 234 567 with
        // the chosen sign.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, group);
    }
    // Each trailing # may drop one trailing zero of the fraction, stopping at the first non-zero
    // digit; 0 placeholders keep their zeros.
    for (qsizetype i = decPattern.size() - 1; i >= 0 && decPattern[i] == u'#'; --i) {
        if (fraction.endsWith(u'0'))
            fraction.chop(1);
        else
            break;
    }
    QString out = prefix + digits;
    // The decimal sign is written whenever the code has one, even with an empty fraction.
    if (hasDecimal)
        out += decimal + fraction;
    return out + suffix;
}

// Picks the section for the value and passes its magnitude to a renderer. With two or more
// sections a negative uses the second, which writes its own sign, so no minus is added. With three
// or more sections, zero uses the third. Example: -5 with "0;(0)" gives (5), and with "0" gives
// -5.
std::optional<QString> formatNumber(double v, QStringView format, bool date1904)
{
    const QStringList sections = formatSections(format);
    QString section = sections[0];
    bool sign = v < 0;
    if (v < 0 && sections.size() >= 2) {
        section = sections[1];
        sign = false;
    } else if (v == 0 && sections.size() >= 3) {
        section = sections[2];
    }
    if (section.compare(u"General", Qt::CaseInsensitive) == 0
        || section.compare(u"Основной", Qt::CaseInsensitive) == 0) {
        return generalText(v);
    }
    // Any date letter outside quotes and escapes makes the section a date code; the character
    // after _ is skipped like an escaped one.
    bool date = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (section[i] == u'"') {
            i = section.indexOf(u'"', i + 1);
            if (i < 0)
                return std::nullopt;
        } else if (section[i] == u'\\' || section[i] == u'_') {
            ++i;
        } else if (!dateLetter(section[i]).isNull()) {
            date = true;
        }
    }
    if (date)
        return formatDate(v, section, date1904);
    const std::optional<QString> text = formatPlain(std::fabs(v), section);
    if (!text)
        return text;
    return sign ? u'-' + *text : *text;
}

// TEXT takes exactly two arguments, and an error in the value wins over one in the format. Text
// that is not a number comes back unchanged, and text read as a number only with doubt is
// reported. Other values go through numeric.
Value textOf(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    call.argCount(2, 2);
    const Value v = ctx.scalar(args[0]);
    const Value format = ctx.textual(args[1]);
    if (v.isError())
        return v;
    if (format.isError())
        return format;
    double n = 0;
    if (v.kind == Value::Text) {
        const Parsed p = parseNumberText(v.text, n);
        if (p == Parsed::NotNumber)
            return v;
        if (p == Parsed::Unsure)
            ctx.fail(QStringLiteral("текст «%1» в TEXT").arg(v.text));
    } else {
        const Value x = ctx.numeric(v);
        n = x.num;
    }
    if (auto s = formatNumber(n, format.text, ctx.date1904()))
        return Value::string(*s);
    // fail does not return here, so no value follows it.
    ctx.fail(QStringLiteral("формат «%1» в TEXT").arg(format.text));
}

// Changes on every recalculation: never computed.
Value changesEveryTime(Context &ctx, const FunctionCall &call)
{
    ctx.fail(QStringLiteral("%1 меняется при каждом пересчёте").arg(call.name));
}

} // namespace

// Number and date formats.
QList<FunctionEntry> dateFunctions()
{
    return {
        {"TEXT", textOf},
        {"NOW", changesEveryTime},
        {"TODAY", changesEveryTime},
    };
}

} // namespace ruvo::office
