#include "office/FormulaEvaluator.h"

#include "office/FormulaLexer.h"
#include "office/FormulaTranslator.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace ruvo::office {

namespace {

// Kept: not recomputed, the value the file had stays.
enum State : quint8 { Pending = 0, Running = 1, Done = 2, Failed = 3, Kept = 4 };
constexpr int maxDepth = 1500;
constexpr int maxNameDepth = 32;
// The spreadsheet programs' own limit on nested functions; brackets and signs
// get a wider one. Past them a formula is refused rather than followed down.
constexpr int maxFunctionNesting = 64;
constexpr int maxNesting = 256;
// A chain of references evaluates each cell inside the one that needs it, so
// the limits per formula do not bound the stack on their own: the whole
// evaluation stays within this much of the stack it started on.
constexpr std::ptrdiff_t stackBudget = 2 * 1024 * 1024;
// The spreadsheet programs' limit on a cell's text: past it a text is #VALUE!,
// so texts doubled cell after cell cannot take the memory.
constexpr qsizetype maxTextLength = 32767;

struct Unsupported
{
    QString reason;
};

struct Value
{
    enum Kind : quint8 { Number, Text, Bool, Error, Empty, Area };
    Kind kind = Empty;
    double num = 0;
    QString text;
    Worksheet *sheet = nullptr; // Area
    CellRange range;

    static Value number(double v)
    {
        Value x;
        if (std::isfinite(v)) {
            x.kind = Number;
            x.num = v;
        } else {
            x.kind = Error;
            x.text = QStringLiteral("#NUM!");
        }
        return x;
    }
    static Value error(const char16_t *code)
    {
        Value x;
        x.kind = Error;
        x.text = QString::fromUtf16(code);
        return x;
    }
    static Value string(QString s)
    {
        if (s.size() > maxTextLength)
            return error(u"#VALUE!");
        Value x;
        x.kind = Text;
        x.text = std::move(s);
        return x;
    }
    static Value boolean(bool b)
    {
        Value x;
        x.kind = Bool;
        x.num = b ? 1 : 0;
        return x;
    }
    static Value area(Worksheet *ws, const CellRange &r)
    {
        Value x;
        x.kind = Area;
        x.sheet = ws;
        x.range = r;
        return x;
    }
    bool isError() const { return kind == Error; }
};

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

enum class Parsed : quint8 { Number, NotNumber, Unsure };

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

QStringList formatSections(QStringView format)
{
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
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

std::optional<QString> formatDate(double v, QStringView section, bool date1904)
{
    if (v < 0 || v >= 2958466)
        return std::nullopt;
    qint64 days = qint64(std::floor(v));
    qint64 seconds = std::llround((v - double(days)) * 86400);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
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
        const auto pad = [&](qint64 n, int width) {
            return QString::number(n).rightJustified(width, u'0');
        };
        // "m" next to hours or seconds is minutes.
        const auto minutes = [&] {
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
            out += pad(seconds / 3600, std::min(p.count, 2));
        } else if (l == u's') {
            out += pad(seconds % 60, std::min(p.count, 2));
        } else if (l == u'm' && minutes()) {
            out += pad(seconds / 60 % 60, std::min(p.count, 2));
        } else {
            if (!date.isValid() || (p.count > 2 && l != u'y'))
                return std::nullopt; // serial 0 and 60 or names of months and days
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

std::optional<QString> formatPlain(double v, QStringView section)
{
    // Which notation: a point is the English decimal sign; a comma is the
    // English thousands sign only in "#,##0", otherwise the Russian decimal one.
    QString bare; // without literals, to decide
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
        static const QRegularExpression englishGroup(QStringLiteral("[0#],[0#]{3}(?![0#,])"));
        if (bare.contains(englishGroup)) {
            decimal = u'.';
            group = u',';
        }
    }

    QString prefix, suffix, intPattern, decPattern;
    bool grouped = false, hasDecimal = false;
    int percent = 0;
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
        if (state == Before) {
            prefix += literal;
        } else {
            state = After;
            suffix += literal;
        }
    }
    if (intPattern.isEmpty() && decPattern.isEmpty())
        return prefix + suffix;
    const double x = roundDigits(v * std::pow(100.0, percent), int(decPattern.size()), 0);
    if (x >= 1e15)
        return std::nullopt;
    const QString fixed = QString::number(x, 'f', int(decPattern.size()));
    const qsizetype dot = fixed.indexOf(u'.');
    QString digits = dot < 0 ? fixed : fixed.left(dot);
    QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    const int minDigits = int(intPattern.count(u'0'));
    if (digits == u"0" && minDigits == 0)
        digits.clear();
    if (digits.size() < minDigits)
        digits = digits.rightJustified(minDigits, u'0');
    if (grouped) {
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, group);
    }
    for (qsizetype i = decPattern.size() - 1; i >= 0 && decPattern[i] == u'#'; --i) {
        if (fraction.endsWith(u'0'))
            fraction.chop(1);
        else
            break;
    }
    QString out = prefix + digits;
    if (hasDecimal)
        out += decimal + fraction;
    return out + suffix;
}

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

// A condition of COUNTIF and SUMIF: "5", ">=10", "<>", "ab*", or a value.
struct Criterion
{
    enum Op : quint8 { Eq, Ne, Lt, Le, Gt, Ge };
    Op op = Eq;
    Value operand; // Number, Text, Bool; Empty for "=", "<>" and ""
    bool plainEmpty = false; // "" matches empty texts too, "=" only empty cells
    std::optional<QRegularExpression> pattern;

    bool matches(const Value &v) const
    {
        const bool yes = test(v);
        return op == Ne ? !yes : yes;
    }

private:
    // Equality for Eq and Ne, the ordering otherwise.
    bool test(const Value &v) const
    {
        if (operand.kind == Value::Empty)
            return v.kind == Value::Empty
                || (plainEmpty && v.kind == Value::Text && v.text.isEmpty());
        if (operand.kind == Value::Number) {
            double n = 0;
            if (v.kind == Value::Number)
                n = v.num;
            else if (op == Eq || op == Ne) {
                // A number written as text: the spreadsheet programs disagree on it.
                if (v.kind == Value::Text && parseNumberText(v.text, n) == Parsed::Number
                    && n == operand.num)
                    throw Unsupported {
                        QStringLiteral("число текстом «%1» в диапазоне условия").arg(v.text)};
                return false;
            } else {
                return false;
            }
            return compare(n < operand.num ? -1 : (n > operand.num ? 1 : 0));
        }
        if (operand.kind == Value::Bool)
            return v.kind == Value::Bool
                && compare(v.num < operand.num ? -1 : (v.num > operand.num));
        if (v.kind != Value::Text)
            return false;
        if (pattern)
            return pattern->match(v.text).hasMatch();
        return compare(QString::compare(v.text, operand.text, Qt::CaseInsensitive));
    }
    bool compare(int cmp) const
    {
        switch (op) {
        case Eq:
        case Ne:
            return cmp == 0;
        case Lt:
            return cmp < 0;
        case Le:
            return cmp <= 0;
        case Gt:
            return cmp > 0;
        case Ge:
            return cmp >= 0;
        }
        return false;
    }
};

} // namespace

struct FormulaEvaluator::Context
{
    Context(FormulaEvaluator *self, Worksheet *sheet, int row, int column, int depth,
            int nameDepth = 0)
        : self(self), sheet(sheet), row(row), column(column), depth(depth), nameDepth(nameDepth)
    { }

    FormulaEvaluator *self;
    Worksheet *sheet;
    int row; // the cell the formula stands in; 0 when none
    int column;
    int depth;
    int nameDepth;
    int nesting = 0;
    int functionNesting = 0;
    QList<FormulaToken> tokens;
    std::vector<bool> spaceBefore;
    QString source;
    qsizetype pos = 0;

    void setFormula(const QString &formula)
    {
        source = formula;
        tokens.clear();
        spaceBefore.clear();
        bool space = false;
        for (const FormulaToken &t : FormulaLexer::tokenize(formula, FormulaForm::File)) {
            if (t.type == FormulaToken::Space) {
                space = true;
                continue;
            }
            tokens.append(t);
            spaceBefore.push_back(space);
            space = false;
        }
    }

    const FormulaToken *peek() const { return pos < tokens.size() ? &tokens[pos] : nullptr; }
    QStringView tokenText(const FormulaToken &t) const
    {
        return QStringView(source).mid(t.pos, t.len);
    }
    bool peekOperator(QStringView op) const
    {
        const FormulaToken *t = peek();
        return t && t->type == FormulaToken::Operator && tokenText(*t) == op;
    }

    [[noreturn]] void fail(const QString &reason) const { throw Unsupported {reason}; }

    // One level down into brackets, a sign or a function's arguments.
    struct Nested
    {
        Context &ctx;
        bool function;
        Nested(Context &ctx, bool function) : ctx(ctx), function(function)
        {
            if (function && ctx.functionNesting >= maxFunctionNesting)
                ctx.fail(
                    QStringLiteral("функции вложены глубже %1 уровней").arg(maxFunctionNesting));
            if (ctx.nesting >= maxNesting)
                ctx.fail(QStringLiteral("формула вложена глубже %1 уровней").arg(maxNesting));
            ctx.self->checkStack();
            ++ctx.nesting;
            if (function)
                ++ctx.functionNesting;
        }
        ~Nested()
        {
            --ctx.nesting;
            if (function)
                --ctx.functionNesting;
        }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;
    };

    // Value of one cell, computing it first when it is a formula.
    Value cellValue(Worksheet *ws, int row, int column)
    {
        Worksheet::Row *stored = ws->findRow(row);
        if (!stored)
            return {};
        auto &cells = stored->cells;
        auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                   [](const Cell &c, int col) { return c.column < col; });
        if (it == cells.end() || it->column != column)
            return {};
        Cell &c = *it;
        if (c.hasFormula()) {
            if (c.evalState == Running)
                fail(QStringLiteral("циклическая ссылка"));
            if (c.evalState == Pending)
                self->evaluateCell(ws, row, c, depth + 1);
            if (c.evalState == Failed)
                fail(QStringLiteral("ссылается на невычисленную ячейку %1")
                         .arg(CellRef {row, column}.name()));
            // Its value and ours would not belong together: the file's value
            // of this cell was made from the file's value of that one.
            if (c.evalState == Kept)
                fail(QStringLiteral("ссылается на непересчитанную ячейку %1")
                         .arg(CellRef {row, column}.name()));
        }
        Value v;
        switch (c.type) {
        case Cell::Type::Number:
            v.kind = Value::Number;
            v.num = c.number;
            break;
        case Cell::Type::Boolean:
            v.kind = Value::Bool;
            v.num = c.number;
            break;
        case Cell::Type::Text:
            v.kind = Value::Text;
            v.text = c.text;
            break;
        case Cell::Type::Error:
            v.kind = Value::Error;
            v.text = c.text;
            break;
        case Cell::Type::Empty:
            break;
        }
        return v;
    }

    // Calls fn(row, cell, value) for each stored cell of the area that holds
    // something, row by row; stops when fn returns false.
    template<typename Fn>
    void forEachCell(Worksheet *ws, const CellRange &r, Fn &&fn)
    {
        auto &rows = ws->rows();
        // By index: computing a cell never adds rows or cells, but keep clear of iterators.
        size_t i = std::lower_bound(rows.begin(), rows.end(), r.first.row,
                                    [](const Worksheet::Row &x, int n) { return x.number < n; })
            - rows.begin();
        for (; i < rows.size() && rows[i].number <= r.last.row; ++i) {
            const auto &cells = rows[i].cells;
            size_t j = std::lower_bound(cells.begin(), cells.end(), r.first.column,
                                        [](const Cell &c, int col) { return c.column < col; })
                - cells.begin();
            for (; j < rows[i].cells.size() && rows[i].cells[j].column <= r.last.column; ++j) {
                if (rows[i].cells[j].isBlank())
                    continue;
                const Value v = cellValue(ws, rows[i].number, rows[i].cells[j].column);
                if (!fn(rows[i], rows[i].cells[j], v))
                    return;
            }
        }
    }

    // Single value of an operand. A range in place of a value gives the cell of
    // the formula's own row or column, as the spreadsheet does.
    Value scalar(const Value &v)
    {
        if (v.kind != Value::Area)
            return v;
        const CellRange &r = v.range;
        if (r.first == r.last)
            return cellValue(v.sheet, r.first.row, r.first.column);
        if (!row)
            fail(QStringLiteral("диапазон вместо числа"));
        if (r.columnCount() == 1 && row >= r.first.row && row <= r.last.row)
            return cellValue(v.sheet, row, r.first.column);
        if (r.rowCount() == 1 && column >= r.first.column && column <= r.last.column)
            return cellValue(v.sheet, r.first.row, column);
        return Value::error(u"#VALUE!");
    }

    // Number of an operand as arithmetic sees it, or the error it gives.
    Value numeric(const Value &in)
    {
        const Value v = scalar(in);
        switch (v.kind) {
        case Value::Number:
        case Value::Error:
            return v;
        case Value::Bool:
            return Value::number(v.num);
        case Value::Empty:
            return Value::number(0);
        case Value::Text: {
            double n = 0;
            switch (parseNumberText(v.text, n)) {
            case Parsed::Number:
                return Value::number(n);
            case Parsed::NotNumber:
                return Value::error(u"#VALUE!");
            case Parsed::Unsure:
                fail(QStringLiteral("текст «%1» в вычислении").arg(v.text));
            }
            break;
        }
        case Value::Area:
            break;
        }
        fail(QStringLiteral("недопустимый операнд"));
    }

    // Text of an operand as "&" sees it, or the error it gives.
    Value textual(const Value &in)
    {
        const Value v = scalar(in);
        switch (v.kind) {
        case Value::Text:
        case Value::Error:
            return v;
        case Value::Empty:
            return Value::string({});
        case Value::Bool:
            return Value::string(v.num != 0 ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"));
        case Value::Number:
            if (auto s = generalText(v.num))
                return Value::string(*s);
            fail(QStringLiteral("число %1 в тексте").arg(v.num));
        case Value::Area:
            break;
        }
        fail(QStringLiteral("недопустимый операнд"));
    }

    Value logical(const Value &in)
    {
        const Value v = scalar(in);
        if (v.kind == Value::Text) {
            if (isTrueWord(v.text))
                return Value::boolean(true);
            if (isFalseWord(v.text))
                return Value::boolean(false);
            return Value::error(u"#VALUE!");
        }
        const Value n = numeric(v);
        return n.isError() ? n : Value::boolean(n.num != 0);
    }

    // Whole number of an argument (an index, a digit count), truncated.
    int integer(const Value &v, Value &error)
    {
        const Value n = numeric(v);
        if (n.isError()) {
            error = n;
            return 0;
        }
        if (std::fabs(n.num) > 2e9) {
            error = Value::error(u"#VALUE!");
            return 0;
        }
        return int(std::trunc(n.num));
    }

    Value parseComparison()
    {
        Value left = parseConcat();
        static const QStringView ops[] = {u"=", u"<>", u"<=", u">=", u"<", u">"};
        for (;;) {
            int which = -1;
            for (int i = 0; i < 6; ++i) {
                if (peekOperator(ops[i])) {
                    which = i;
                    break;
                }
            }
            if (which < 0)
                return left;
            ++pos;
            Value right = scalar(parseConcat());
            left = scalar(left);
            if (left.isError())
                continue;
            if (right.isError()) {
                left = right;
                continue;
            }
            // An empty cell takes the kind of the other side; otherwise numbers
            // come before texts and texts before logicals.
            if (left.kind == Value::Empty && right.kind != Value::Empty)
                left.kind = right.kind;
            if (right.kind == Value::Empty && left.kind != Value::Empty)
                right.kind = left.kind;
            const auto rank = [](Value::Kind k) {
                return k == Value::Text ? 1 : (k == Value::Bool ? 2 : 0);
            };
            int cmp = 0;
            if (rank(left.kind) != rank(right.kind))
                cmp = rank(left.kind) < rank(right.kind) ? -1 : 1;
            else if (left.kind == Value::Text)
                cmp = QString::compare(left.text, right.text, Qt::CaseInsensitive);
            else
                cmp = compareNumbers(left.num, right.num);
            const bool results[] = {cmp == 0, cmp != 0, cmp <= 0, cmp >= 0, cmp<0, cmp> 0};
            left = Value::boolean(results[which]);
        }
    }

    Value parseConcat()
    {
        Value left = parseAdditive();
        while (peekOperator(u"&")) {
            ++pos;
            const Value right = textual(parseAdditive());
            left = textual(left);
            if (left.isError())
                continue;
            if (right.isError()) {
                left = right;
                continue;
            }
            if (left.text.size() + right.text.size() > maxTextLength)
                left = Value::error(u"#VALUE!");
            else
                left.text += right.text;
        }
        return left;
    }

    template<typename Next, typename Apply>
    Value binary(Next next, std::initializer_list<QStringView> ops, Apply apply)
    {
        Value left = (this->*next)();
        for (;;) {
            QStringView found;
            for (QStringView op : ops) {
                if (peekOperator(op)) {
                    found = op;
                    break;
                }
            }
            if (found.isEmpty())
                return left;
            ++pos;
            const Value right = numeric((this->*next)());
            left = numeric(left);
            if (left.isError())
                continue;
            if (right.isError()) {
                left = right;
                continue;
            }
            left = apply(found, left.num, right.num);
        }
    }

    Value parseAdditive()
    {
        return binary(&Context::parseTerm, {u"+", u"-"}, [](QStringView op, double a, double b) {
            return Value::number(op == u"+" ? a + b : a - b);
        });
    }

    Value parseTerm()
    {
        return binary(&Context::parsePower, {u"*", u"/"}, [](QStringView op, double a, double b) {
            if (op == u"/" && b == 0)
                return Value::error(u"#DIV/0!");
            return Value::number(op == u"*" ? a * b : a / b);
        });
    }

    Value parsePower()
    {
        return binary(&Context::parseUnary, {u"^"},
                      [](QStringView, double a, double b) { return power(a, b); });
    }

    Value parseUnary()
    {
        if (peekOperator(u"-") || peekOperator(u"+")) {
            const bool negate = peekOperator(u"-");
            ++pos;
            const Nested down(*this, false);
            const Value v = numeric(parseUnary());
            if (v.isError())
                return v;
            return Value::number(negate ? -v.num : v.num);
        }
        Value v = parseReference();
        while (peek() && peek()->type == FormulaToken::Percent) {
            ++pos;
            v = numeric(v);
            if (!v.isError())
                v = Value::number(v.num / 100);
        }
        return v;
    }

    // The reference operators, tighter than any other: "A1:INDEX(...)" spans
    // both, "B1:B9 A5:D5" is their intersection.
    Value parseReference()
    {
        Value v = parsePrimary();
        for (;;) {
            const FormulaToken *t = peek();
            if (!t || v.kind != Value::Area)
                return v;
            const bool range = t->type == FormulaToken::Other && tokenText(*t) == u":";
            const bool intersection = spaceBefore[pos]
                && (t->type == FormulaToken::Ref || t->type == FormulaToken::Name
                    || t->type == FormulaToken::TableRef || t->type == FormulaToken::Function
                    || t->type == FormulaToken::Open);
            if (!range && !intersection)
                return v;
            if (range)
                ++pos;
            const Value other = parsePrimary();
            if (other.isError())
                return other;
            if (other.kind != Value::Area || other.sheet != v.sheet)
                fail(QStringLiteral("ошибка в записи формулы"));
            const CellRange &a = v.range, &b = other.range;
            if (range) {
                v.range = CellRange(
                    std::min(a.first.row, b.first.row), std::min(a.first.column, b.first.column),
                    std::max(a.last.row, b.last.row), std::max(a.last.column, b.last.column));
            } else if (!a.intersects(b)) {
                v = Value::error(u"#NULL!");
            } else {
                v.range = CellRange(
                    std::max(a.first.row, b.first.row), std::max(a.first.column, b.first.column),
                    std::min(a.last.row, b.last.row), std::min(a.last.column, b.last.column));
            }
        }
    }

    // Moves past one argument without computing it: a branch not taken.
    void skipArgument()
    {
        int nesting = 0;
        for (; pos < tokens.size(); ++pos) {
            const FormulaToken::Type type = tokens[pos].type;
            if (type == FormulaToken::Open) {
                ++nesting;
            } else if (type == FormulaToken::Close) {
                if (nesting == 0)
                    return;
                --nesting;
            } else if (type == FormulaToken::Separator && nesting == 0) {
                return;
            }
        }
    }

    // Arguments after "(", up to and past ")". `wanted(index, args)` tells
    // whether an argument is computed; those that are not are skipped and
    // stay empty, as the spreadsheet leaves the branches of IF it does not take.
    template<typename Wanted>
    QList<Value> parseArguments(Wanted wanted)
    {
        QList<Value> args;
        ++pos; // "("
        if (peek() && peek()->type == FormulaToken::Close) {
            ++pos;
            return args;
        }
        for (;;) {
            const FormulaToken *t = peek();
            if (t && (t->type == FormulaToken::Separator || t->type == FormulaToken::Close)) {
                args.append(Value()); // an argument left out
            } else if (wanted(int(args.size()), args)) {
                args.append(parseComparison());
            } else {
                skipArgument();
                args.append(Value());
            }
            t = peek();
            if (!t)
                fail(QStringLiteral("нет закрывающей скобки"));
            if (t->type == FormulaToken::Close) {
                ++pos;
                return args;
            }
            if (t->type != FormulaToken::Separator)
                fail(QStringLiteral("ошибка в записи формулы"));
            ++pos;
        }
    }

    // Numbers of the arguments as SUM sees them: texts and logicals in ranges are
    // skipped, typed ones are converted. `keep(row, cell)` may leave cells out.
    template<typename Fn, typename Keep>
    std::optional<Value> eachNumber(const QList<Value> &args, Fn &&fn, Keep &&keep)
    {
        std::optional<Value> error;
        for (const Value &a : args) {
            if (a.kind == Value::Area) {
                forEachCell(a.sheet, a.range,
                            [&](const Worksheet::Row &row, const Cell &cell, const Value &v) {
                                if (!keep(row, cell))
                                    return true;
                                if (v.isError()) {
                                    error = v;
                                    return false;
                                }
                                if (v.kind == Value::Number)
                                    fn(v.num);
                                return true;
                            });
                if (error)
                    return error;
                continue;
            }
            if (a.kind == Value::Empty)
                continue;
            const Value n = numeric(a);
            if (n.isError())
                return n;
            fn(n.num);
        }
        return std::nullopt;
    }

    template<typename Fn>
    std::optional<Value> eachNumber(const QList<Value> &args, Fn &&fn)
    {
        return eachNumber(args, fn, [](const Worksheet::Row &, const Cell &) { return true; });
    }

    // SUM, AVERAGE, COUNT, COUNTA, MIN, MAX, PRODUCT, STDEV(P), VAR(P) over the arguments.
    template<typename Keep>
    Value aggregate(QStringView fn, const QList<Value> &args, Keep &&keep)
    {
        if (fn == u"COUNTA") {
            qint64 count = 0;
            for (const Value &a : args) {
                if (a.kind == Value::Area) {
                    forEachCell(a.sheet, a.range,
                                [&](const Worksheet::Row &row, const Cell &cell, const Value &v) {
                                    if (v.kind != Value::Empty && keep(row, cell))
                                        ++count;
                                    return true;
                                });
                } else if (a.kind != Value::Empty) {
                    ++count;
                }
            }
            return Value::number(double(count));
        }
        // Compensated summation, as the spreadsheet programs do.
        double sum = 0, comp = 0, product = 1, best = 0;
        int count = 0;
        const bool min = fn == u"MIN";
        const bool spread = fn.startsWith(u"STDEV") || fn.startsWith(u"VAR");
        std::vector<double> values; // for the spread around the mean
        if (auto err = eachNumber(
                args,
                [&](double x) {
                    const double t = sum + x;
                    comp += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
                    sum = t;
                    product *= x;
                    if (!count || (min ? x < best : x > best))
                        best = x;
                    ++count;
                    if (spread)
                        values.push_back(x);
                },
                keep))
            return *err;
        if (spread) {
            const bool sample = !fn.endsWith(u'P');
            if (count < (sample ? 2 : 1))
                return Value::error(u"#DIV/0!");
            const double mean = (sum + comp) / count;
            double squares = 0;
            for (const double x : values)
                squares += (x - mean) * (x - mean);
            const double variance = squares / (count - (sample ? 1 : 0));
            return Value::number(fn.startsWith(u"STDEV") ? std::sqrt(variance) : variance);
        }
        if (fn == u"COUNT")
            return Value::number(count);
        if (fn == u"PRODUCT")
            return Value::number(count ? product : 0);
        if (fn == u"MIN" || fn == u"MAX")
            return Value::number(best);
        if (fn == u"AVERAGE")
            return count ? Value::number((sum + comp) / count) : Value::error(u"#DIV/0!");
        return Value::number(sum + comp);
    }

    Value area(const Value &v, const QString &name)
    {
        if (v.kind != Value::Area)
            fail(QStringLiteral("%1 ждёт диапазон").arg(name));
        return v;
    }

    Criterion criterion(const Value &in, Value &error)
    {
        const Value v = scalar(in);
        Criterion c;
        if (v.isError()) {
            error = v;
            return c;
        }
        if (v.kind == Value::Number || v.kind == Value::Bool) {
            c.operand = v;
            return c;
        }
        if (v.kind != Value::Text)
            fail(QStringLiteral("условие — пустая ячейка"));
        QStringView text = v.text;
        static const std::pair<QStringView, Criterion::Op> prefixes[]
            = {{u"<=", Criterion::Le}, {u">=", Criterion::Ge}, {u"<>", Criterion::Ne},
               {u"<", Criterion::Lt},  {u">", Criterion::Gt},  {u"=", Criterion::Eq}};
        bool hasOp = false;
        for (const auto &[prefix, op] : prefixes) {
            if (text.startsWith(prefix)) {
                c.op = op;
                text = text.mid(prefix.size());
                hasOp = true;
                break;
            }
        }
        if (text.isEmpty()) {
            if (c.op != Criterion::Eq && c.op != Criterion::Ne)
                fail(QStringLiteral("условие «%1»").arg(v.text));
            c.plainEmpty = !hasOp;
            return c;
        }
        double n = 0;
        switch (parseNumberText(text, n)) {
        case Parsed::Number:
            c.operand = Value::number(n);
            return c;
        case Parsed::Unsure:
            fail(QStringLiteral("условие «%1»").arg(v.text));
        case Parsed::NotNumber:
            break;
        }
        if (isTrueWord(text) || isFalseWord(text)) {
            c.operand = Value::boolean(isTrueWord(text));
            return c;
        }
        c.operand = Value::string(text.toString());
        if ((c.op == Criterion::Eq || c.op == Criterion::Ne) && hasWildcards(c.operand.text))
            c.pattern = wildcardPattern(c.operand.text);
        return c;
    }

    // Exact lookup: equal numbers, texts equal but for case (with wildcards), logicals.
    std::function<bool(const Value &)> exactMatcher(const Value &key)
    {
        if (key.kind == Value::Text) {
            if (hasWildcards(key.text)) {
                const QRegularExpression re = wildcardPattern(key.text);
                return [re](const Value &v) {
                    return v.kind == Value::Text && re.match(v.text).hasMatch();
                };
            }
            return [key](const Value &v) {
                return v.kind == Value::Text
                    && QString::compare(v.text, key.text, Qt::CaseInsensitive) == 0;
            };
        }
        return [key](const Value &v) {
            return v.kind == key.kind && v.num == key.num;
        };
    }

    // Position (0-based) in a row or column of cells of the key: exact, or for
    // `order` 1 the last value not above it and for -1 the last not below it.
    // The approximate kinds need the values in order; unordered ones are refused
    // rather than searched as the spreadsheet's halving would.
    std::optional<qint64> lookup(const Value &key, Worksheet *ws, const CellRange &line, int order)
    {
        const bool vertical = line.columnCount() == 1;
        const auto index = [&](int row, int col) {
            return vertical ? qint64(row - line.first.row) : qint64(col - line.first.column);
        };
        std::optional<qint64> found;
        if (order == 0) {
            const auto matches = exactMatcher(key);
            forEachCell(ws, line, [&](const Worksheet::Row &r, const Cell &c, const Value &v) {
                if (!matches(v))
                    return true;
                found = index(r.number, c.column);
                return false;
            });
            return found;
        }
        if (key.kind != Value::Number && key.kind != Value::Text)
            fail(QStringLiteral("приблизительный поиск логического значения"));
        const auto cmp = [&](const Value &a, const Value &b) {
            if (a.kind == Value::Text)
                return QString::compare(a.text, b.text, Qt::CaseInsensitive);
            return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
        };
        std::optional<Value> previous;
        forEachCell(ws, line, [&](const Worksheet::Row &r, const Cell &c, const Value &v) {
            if (v.kind != key.kind)
                return true;
            if (previous && cmp(*previous, v) * order > 0)
                fail(QStringLiteral("значения поиска не упорядочены"));
            previous = v;
            if (cmp(v, key) * order <= 0)
                found = index(r.number, c.column);
            return true;
        });
        return found;
    }

    // The rows of `table` searched by VLOOKUP (columns for HLOOKUP).
    Value tableLookup(const QList<Value> &args, bool vertical, const QString &name)
    {
        const Value key = scalar(args[0]);
        if (key.isError())
            return key;
        if (key.kind == Value::Empty)
            fail(QStringLiteral("%1 пустого значения").arg(name));
        const Value table = area(args[1], name);
        Value error;
        const int index = integer(args[2], error);
        if (error.isError())
            return error;
        bool approximate = true;
        if (args.size() > 3 && args[3].kind != Value::Empty) {
            const Value a = logical(args[3]);
            if (a.isError())
                return a;
            approximate = a.num != 0;
        }
        const CellRange &t = table.range;
        if (index < 1)
            return Value::error(u"#VALUE!");
        if (index > (vertical ? t.columnCount() : t.rowCount()))
            return Value::error(u"#REF!");
        const CellRange line = vertical
            ? CellRange(t.first.row, t.first.column, t.last.row, t.first.column)
            : CellRange(t.first.row, t.first.column, t.first.row, t.last.column);
        const auto at = lookup(key, table.sheet, line, approximate ? 1 : 0);
        if (!at)
            return Value::error(u"#N/A");
        return vertical
            ? cellValue(table.sheet, t.first.row + int(*at), t.first.column + index - 1)
            : cellValue(table.sheet, t.first.row + index - 1, t.first.column + int(*at));
    }

    // SUBTOTAL and the rows it leaves out: other subtotals always, hidden rows
    // for the codes above 100. Rows a filter hid are left out by all codes; they
    // cannot be told from rows hidden by hand, so such a sheet is refused.
    Value subtotal(const QList<Value> &args)
    {
        if (args.size() < 2)
            fail(QStringLiteral("неверное число аргументов SUBTOTAL"));
        Value error;
        const int code = integer(args[0], error);
        if (error.isError())
            return error;
        static const char16_t *const names[]
            = {u"AVERAGE", u"COUNT",  u"COUNTA", u"MAX", u"MIN", u"PRODUCT",
               u"STDEV",   u"STDEVP", u"SUM",    u"VAR", u"VARP"};
        const int base = code > 100 ? code - 100 : code;
        if (base < 1 || base > 11 || code < 1 || (code > 11 && code < 101) || code > 111)
            return Value::error(u"#VALUE!");
        const QList<Value> refs = args.mid(1);
        for (const Value &r : refs) {
            area(r, QStringLiteral("SUBTOTAL"));
            if (code > 100)
                continue;
            bool filtered = false;
            for (const auto &[element, xml] : std::as_const(r.sheet->rawElements()))
                filtered = filtered || element == u"autoFilter";
            for (const SheetTable &t : self->tables())
                filtered = filtered || (t.filter && t.sheet == r.sheet);
            if (!filtered)
                continue;
            for (const auto &row : r.sheet->rows()) {
                if (row.hidden && row.number >= r.range.first.row && row.number <= r.range.last.row)
                    fail(QStringLiteral("SUBTOTAL по отфильтрованным строкам"));
            }
        }
        return aggregate(
            QStringView(names[base - 1]), refs, [&](const Worksheet::Row &row, const Cell &cell) {
                if (code > 100 && row.hidden)
                    return false;
                return !cell.formula.contains(QLatin1StringView("SUBTOTAL("), Qt::CaseInsensitive)
                    && !cell.formula.contains(QLatin1StringView("AGGREGATE("), Qt::CaseInsensitive);
            });
    }

    Value callFunction(const QString &name, const QList<Value> &args)
    {
        QString fn = name.toUpper();
        // Functions newer than the file format carry a prefix in files.
        for (const auto prefix : {QLatin1StringView("_XLFN."), QLatin1StringView("_XLWS.")}) {
            if (fn.startsWith(prefix))
                fn = fn.mid(prefix.size());
        }
        auto argCount = [&](int min, int max) {
            if (args.size() < min || args.size() > max)
                fail(QStringLiteral("неверное число аргументов %1").arg(name));
        };
        if (fn == u"SUM" || fn == u"AVERAGE" || fn == u"COUNT" || fn == u"PRODUCT" || fn == u"MIN"
            || fn == u"MAX" || fn == u"COUNTA" || fn == u"STDEV" || fn == u"STDEVP" || fn == u"VAR"
            || fn == u"VARP") {
            return aggregate(fn, args, [](const Worksheet::Row &, const Cell &) { return true; });
        }
        // The newer names of the same functions.
        if (fn == u"STDEV.S" || fn == u"STDEV.P" || fn == u"VAR.S" || fn == u"VAR.P") {
            return aggregate(fn.endsWith(u'P') ? QString(fn).remove(u'.') : fn.left(fn.size() - 2),
                             args, [](const Worksheet::Row &, const Cell &) { return true; });
        }
        if (fn == u"SUBTOTAL")
            return subtotal(args);
        if (fn == u"ROUND" || fn == u"ROUNDUP" || fn == u"ROUNDDOWN") {
            argCount(2, 2);
            const Value x = numeric(args[0]), d = numeric(args[1]);
            if (x.isError())
                return x;
            if (d.isError())
                return d;
            const int mode = fn == u"ROUND" ? 0 : (fn == u"ROUNDUP" ? 1 : -1);
            return Value::number(roundDigits(x.num, int(std::trunc(d.num)), mode));
        }
        if (fn == u"ABS" || fn == u"INT") {
            argCount(1, 1);
            const Value x = numeric(args[0]);
            if (x.isError())
                return x;
            return Value::number(fn == u"ABS" ? std::fabs(x.num) : std::floor(x.num));
        }
        if (fn == u"IF") {
            argCount(2, 3);
            const Value c = logical(args[0]);
            if (c.isError())
                return c;
            if (c.num == 0 && args.size() < 3)
                return Value::boolean(false);
            const Value &chosen = args[c.num != 0 ? 1 : 2];
            return chosen.kind == Value::Empty ? Value::number(0) : chosen;
        }
        if (fn == u"IFERROR") {
            argCount(2, 2);
            const Value v = scalar(args[0]);
            if (!v.isError())
                return v.kind == Value::Empty ? Value::number(0) : v;
            return args[1].kind == Value::Empty ? Value::number(0) : args[1];
        }
        if (fn == u"AND" || fn == u"OR" || fn == u"XOR") {
            if (args.isEmpty())
                fail(QStringLiteral("неверное число аргументов %1").arg(name));
            bool any = false, result = fn == u"AND";
            const auto combine = [&](bool so_far, bool b) {
                return fn == u"AND" ? so_far && b : (fn == u"OR" ? so_far || b : so_far != b);
            };
            for (const Value &a : args) {
                if (a.kind == Value::Area) {
                    std::optional<Value> error;
                    forEachCell(a.sheet, a.range,
                                [&](const Worksheet::Row &, const Cell &, const Value &v) {
                                    if (v.isError()) {
                                        error = v;
                                        return false;
                                    }
                                    if (v.kind == Value::Number || v.kind == Value::Bool) {
                                        any = true;
                                        result = combine(result, v.num != 0);
                                    }
                                    return true;
                                });
                    if (error)
                        return *error;
                    continue;
                }
                if (a.kind == Value::Empty)
                    continue;
                const Value b = logical(a);
                if (b.isError())
                    return b;
                any = true;
                result = combine(result, b.num != 0);
            }
            return any ? Value::boolean(result) : Value::error(u"#VALUE!");
        }
        if (fn == u"PI") {
            argCount(0, 0);
            return Value::number(M_PI);
        }
        if (fn == u"SQRT" || fn == u"SIN" || fn == u"COS" || fn == u"TAN" || fn == u"SIGN") {
            argCount(1, 1);
            const Value x = numeric(args[0]);
            if (x.isError())
                return x;
            if (fn == u"SQRT")
                return x.num < 0 ? Value::error(u"#NUM!") : Value::number(std::sqrt(x.num));
            if (fn == u"SIGN")
                return Value::number(x.num > 0 ? 1 : (x.num < 0 ? -1 : 0));
            if (std::fabs(x.num) >= 134217728)
                return Value::error(u"#NUM!");
            return Value::number(fn == u"SIN" ? std::sin(x.num)
                                              : (fn == u"COS" ? std::cos(x.num) : std::tan(x.num)));
        }
        if (fn == u"POWER" || fn == u"MOD") {
            argCount(2, 2);
            const Value a = numeric(args[0]), b = numeric(args[1]);
            if (a.isError())
                return a;
            if (b.isError())
                return b;
            if (fn == u"POWER")
                return power(a.num, b.num);
            if (b.num == 0)
                return Value::error(u"#DIV/0!");
            // The program refuses quotients this large; its answer is not guessed.
            if (std::fabs(a.num / b.num) >= 134217728)
                fail(QStringLiteral("MOD с большим частным"));
            return Value::number(a.num - b.num * std::floor(a.num / b.num));
        }
        if (fn == u"BASE") {
            argCount(2, 3);
            Value error;
            const Value n = numeric(args[0]);
            if (n.isError())
                return n;
            const int radix = integer(args[1], error);
            const int width = args.size() > 2 ? integer(args[2], error) : 0;
            if (error.isError())
                return error;
            const double whole = std::trunc(n.num);
            if (whole < 0 || whole >= 9007199254740992.0 || radix < 2 || radix > 36 || width < 0
                || width > 255)
                return Value::error(u"#NUM!");
            return Value::string(
                QString::number(qint64(whole), radix).toUpper().rightJustified(width, u'0'));
        }
        if (fn == u"LEN" || fn == u"UPPER" || fn == u"LOWER" || fn == u"TRIM") {
            argCount(1, 1);
            const Value t = textual(args[0]);
            if (t.isError())
                return t;
            if (fn == u"LEN")
                return Value::number(double(t.text.size()));
            if (fn == u"UPPER")
                return Value::string(t.text.toUpper());
            if (fn == u"LOWER")
                return Value::string(t.text.toLower());
            // Only the plain blank: runs of it become one, none at the ends.
            QString out;
            for (const QChar c : t.text) {
                if (c != u' ' || (!out.isEmpty() && !out.endsWith(u' ')))
                    out += c;
            }
            if (out.endsWith(u' '))
                out.chop(1);
            return Value::string(out);
        }
        if (fn == u"LEFT" || fn == u"RIGHT" || fn == u"MID") {
            argCount(fn == u"MID" ? 3 : 1, fn == u"MID" ? 3 : 2);
            const Value t = textual(args[0]);
            if (t.isError())
                return t;
            Value error;
            const int a = args.size() > 1 ? integer(args[1], error) : 1;
            const int b = fn == u"MID" ? integer(args[2], error) : 0;
            if (error.isError())
                return error;
            if (fn == u"MID") {
                if (a < 1 || b < 0)
                    return Value::error(u"#VALUE!");
                return Value::string(t.text.mid(a - 1, b));
            }
            if (a < 0)
                return Value::error(u"#VALUE!");
            return Value::string(fn == u"LEFT" ? t.text.left(a) : t.text.right(a));
        }
        if (fn == u"NOT") {
            argCount(1, 1);
            const Value b = logical(args[0]);
            return b.isError() ? b : Value::boolean(b.num == 0);
        }
        if (fn == u"CONCATENATE" || fn == u"CONCAT") {
            if (args.isEmpty())
                fail(QStringLiteral("неверное число аргументов %1").arg(name));
            QString out;
            for (const Value &a : args) {
                if (a.kind == Value::Area && fn == u"CONCAT") {
                    std::optional<Value> error;
                    forEachCell(a.sheet, a.range,
                                [&](const Worksheet::Row &, const Cell &, const Value &v) {
                                    const Value t = textual(v);
                                    if (t.isError())
                                        error = t;
                                    else if (out.size() + t.text.size() > maxTextLength)
                                        error = Value::error(u"#VALUE!");
                                    else
                                        out += t.text;
                                    return !error;
                                });
                    if (error)
                        return *error;
                    continue;
                }
                const Value t = textual(a);
                if (t.isError())
                    return t;
                if (out.size() + t.text.size() > maxTextLength)
                    return Value::error(u"#VALUE!");
                out += t.text;
            }
            return Value::string(out);
        }
        if (fn == u"TEXT") {
            argCount(2, 2);
            const Value v = scalar(args[0]);
            const Value format = textual(args[1]);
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
                    fail(QStringLiteral("текст «%1» в TEXT").arg(v.text));
            } else {
                const Value x = numeric(v);
                n = x.num;
            }
            if (auto s = formatNumber(n, format.text, self->m_book.date1904()))
                return Value::string(*s);
            fail(QStringLiteral("формат «%1» в TEXT").arg(format.text));
        }
        if (fn == u"COUNTIF" || fn == u"SUMIF") {
            argCount(2, fn == u"SUMIF" ? 3 : 2);
            const Value range = area(args[0], fn);
            Value error;
            const Criterion c = criterion(args[1], error);
            if (error.isError())
                return error;
            if (fn == u"COUNTIF") {
                qint64 count = 0, stored = 0;
                forEachCell(range.sheet, range.range,
                            [&](const Worksheet::Row &, const Cell &, const Value &v) {
                                ++stored;
                                if (c.matches(v))
                                    ++count;
                                return true;
                            });
                if (c.matches(Value()))
                    count += qint64(range.range.rowCount()) * range.range.columnCount() - stored;
                return Value::number(double(count));
            }
            // Only cells with a number add to the sum: walk those, test the
            // condition on the cell at the same place of the condition range.
            Value sums = range;
            if (args.size() > 2 && args[2].kind != Value::Empty) {
                sums = area(args[2], fn);
                sums.range = CellRange(sums.range.first.row, sums.range.first.column,
                                       sums.range.first.row + range.range.rowCount() - 1,
                                       sums.range.first.column + range.range.columnCount() - 1);
                if (!sums.range.isValid())
                    return Value::error(u"#REF!");
            }
            const int dr = range.range.first.row - sums.range.first.row;
            const int dc = range.range.first.column - sums.range.first.column;
            double sum = 0;
            std::optional<Value> failed;
            forEachCell(sums.sheet, sums.range,
                        [&](const Worksheet::Row &r, const Cell &cell, const Value &v) {
                            if (v.kind != Value::Number && !v.isError())
                                return true;
                            if (!c.matches(cellValue(range.sheet, r.number + dr, cell.column + dc)))
                                return true;
                            if (v.isError())
                                failed = v;
                            else
                                sum += v.num;
                            return !failed;
                        });
            return failed ? *failed : Value::number(sum);
        }
        if (fn == u"VLOOKUP" || fn == u"HLOOKUP") {
            argCount(3, 4);
            return tableLookup(args, fn == u"VLOOKUP", fn);
        }
        if (fn == u"MATCH") {
            argCount(2, 3);
            const Value key = scalar(args[0]);
            if (key.isError())
                return key;
            if (key.kind == Value::Empty)
                fail(QStringLiteral("MATCH пустого значения"));
            const Value line = area(args[1], fn);
            Value error;
            const int order
                = args.size() > 2 && args[2].kind != Value::Empty ? integer(args[2], error) : 1;
            if (error.isError())
                return error;
            if (line.range.rowCount() > 1 && line.range.columnCount() > 1)
                return Value::error(u"#N/A");
            const auto at
                = lookup(key, line.sheet, line.range, order > 0 ? 1 : (order < 0 ? -1 : 0));
            return at ? Value::number(double(*at + 1)) : Value::error(u"#N/A");
        }
        if (fn == u"INDEX") {
            argCount(2, 3);
            const Value table = area(args[0], fn);
            Value error;
            int r = integer(args[1], error);
            int c = args.size() > 2 && args[2].kind != Value::Empty ? integer(args[2], error) : 0;
            if (error.isError())
                return error;
            const CellRange &t = table.range;
            // One row or column: the single index counts along it.
            if (args.size() < 3 && t.rowCount() == 1 && t.columnCount() > 1)
                std::swap(r, c);
            else if (args.size() < 3 && t.columnCount() == 1)
                c = 1;
            if (r < 0 || c < 0 || r > t.rowCount() || c > t.columnCount())
                return Value::error(u"#REF!");
            const int r1 = r ? t.first.row + r - 1 : t.first.row;
            const int r2 = r ? r1 : t.last.row;
            const int c1 = c ? t.first.column + c - 1 : t.first.column;
            const int c2 = c ? c1 : t.last.column;
            return Value::area(table.sheet, CellRange(r1, c1, r2, c2));
        }
        if (fn == u"RAND" || fn == u"RANDBETWEEN" || fn == u"NOW" || fn == u"TODAY")
            fail(QStringLiteral("%1 меняется при каждом пересчёте").arg(name));
        if (fn == u"OFFSET" || fn == u"INDIRECT" || fn == u"CELL" || fn == u"INFO")
            fail(QStringLiteral("%1 пересчитывается при каждом изменении книги").arg(name));
        fail(QStringLiteral("функция %1 не вычисляется").arg(name));
    }

    Value functionCall(const QString &name)
    {
        const QString fn = name.toUpper();
        // The branches of IF and the fallback of IFERROR are computed only when taken.
        if (fn == u"IF") {
            int taken = -1;
            return callFunction(name, parseArguments([&](int i, const QList<Value> &args) {
                                    if (i == 1) {
                                        const Value c = logical(args[0]);
                                        taken = c.isError() ? -1 : (c.num != 0 ? 1 : 2);
                                    }
                                    return i == 0 || i == taken;
                                }));
        }
        if (fn == u"IFERROR") {
            return callFunction(name, parseArguments([&](int i, const QList<Value> &args) {
                                    return i == 0 || (i == 1 && scalar(args[0]).isError());
                                }));
        }
        return callFunction(name, parseArguments([](int, const QList<Value> &) { return true; }));
    }

    // A defined name of the sheet or of the workbook, computed in place.
    Value definedName(const QString &name)
    {
        const int index = self->m_book.indexOf(sheet);
        const DefinedName *found = nullptr;
        for (const DefinedName &n : std::as_const(self->m_book.definedNames())) {
            if (n.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (n.localSheet == index) {
                found = &n;
                break;
            }
            if (n.localSheet < 0)
                found = &n;
        }
        if (!found) {
            // A table's name alone is its data rows.
            for (const SheetTable &t : self->tables()) {
                if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                    return tableArea(t.name, u"[]");
            }
            fail(QStringLiteral("имя «%1» не определено").arg(name));
        }
        if (nameDepth >= maxNameDepth)
            fail(QStringLiteral("имя «%1» ссылается на себя").arg(name));
        Context inner(self, sheet, row, column, depth, nameDepth + 1);
        inner.setFormula(found->formula);
        for (const FormulaToken &t : std::as_const(inner.tokens)) {
            // Relative to the cell that uses the name: not worth the guess.
            if (t.type == FormulaToken::Ref && !t.refError
                && (((t.kind == FormulaToken::Cell || t.kind == FormulaToken::Area)
                     && (!t.absRow1 || !t.absCol1 || !t.absRow2 || !t.absCol2))
                    || (t.kind == FormulaToken::Columns && (!t.absCol1 || !t.absCol2))
                    || (t.kind == FormulaToken::Rows && (!t.absRow1 || !t.absRow2))))
                fail(QStringLiteral("имя «%1» с относительной ссылкой").arg(name));
        }
        return inner.expression();
    }

    // "Table1[Column]", "[@Column]": the cells of a table; the table without a
    // name is the one the formula stands in.
    Value tableArea(const QString &name, QStringView spec)
    {
        const SheetTable *table = nullptr;
        for (const SheetTable &t : self->tables()) {
            if (name.isEmpty() ? t.sheet == sheet && t.area.contains(CellRef {row, column})
                               : t.name.compare(name, Qt::CaseInsensitive) == 0) {
                table = &t;
                break;
            }
        }
        if (!table)
            fail(name.isEmpty() ? QStringLiteral("ссылка на столбец вне таблицы")
                                : QStringLiteral("нет таблицы «%1»").arg(name));
        const auto cells = table->resolve(spec, row);
        if (!cells)
            fail(QStringLiteral("ссылка на таблицу %1%2").arg(table->name, spec));
        if (!cells->error.isEmpty()) {
            Value v;
            v.kind = Value::Error;
            v.text = cells->error;
            return v;
        }
        return Value::area(table->sheet, cells->range);
    }

    Value parsePrimary()
    {
        const FormulaToken *t = peek();
        if (!t)
            fail(QStringLiteral("формула оборвана"));
        const QStringView text = tokenText(*t);
        switch (t->type) {
        case FormulaToken::Number:
            ++pos;
            return Value::number(t->number);
        case FormulaToken::String:
            ++pos;
            return Value::string(text.mid(1, text.size() - 2)
                                     .toString()
                                     .replace(QStringLiteral("\"\""), QStringLiteral("\"")));
        case FormulaToken::Bool:
            ++pos;
            return Value::boolean(isTrueWord(text));
        case FormulaToken::Error: {
            ++pos;
            Value v;
            v.kind = Value::Error;
            v.text = text.toString().toUpper();
            return v;
        }
        case FormulaToken::Ref: {
            ++pos;
            if (t->refError)
                return Value::error(u"#REF!");
            Worksheet *ws = sheet;
            if (t->hasSheet) {
                ws = self->m_book.sheet(t->sheet);
                if (!ws)
                    fail(QStringLiteral("нет листа «%1»").arg(t->sheet));
            }
            if (t->kind == FormulaToken::Cell || t->kind == FormulaToken::Area)
                return Value::area(ws, CellRange(t->row1, t->col1, t->row2, t->col2));
            if (t->kind == FormulaToken::Columns)
                return Value::area(ws, CellRange(1, t->col1, CellRef::MaxRow, t->col2));
            return Value::area(ws, CellRange(t->row1, 1, t->row2, CellRef::MaxColumn));
        }
        case FormulaToken::Function: {
            ++pos;
            const QString name = text.toString();
            if (!peek() || peek()->type != FormulaToken::Open)
                fail(QStringLiteral("ошибка в записи формулы"));
            const Nested down(*this, true);
            return functionCall(name);
        }
        case FormulaToken::Open: {
            ++pos;
            const Nested down(*this, false);
            Value v = parseComparison();
            if (!peek() || peek()->type != FormulaToken::Close)
                fail(QStringLiteral("нет закрывающей скобки"));
            ++pos;
            return v;
        }
        case FormulaToken::Name:
            ++pos;
            return definedName(text.toString());
        case FormulaToken::TableRef:
            ++pos;
            return tableArea(t->table, text.mid(t->table.size()));
        default:
            fail(QStringLiteral("ошибка в записи формулы"));
        }
    }

    // The whole formula; a reference stays one.
    Value expression()
    {
        Value v = parseComparison();
        if (pos != tokens.size())
            fail(QStringLiteral("ошибка в записи формулы"));
        return v;
    }

    Value run() { return scalar(expression()); }
};

FormulaEvaluator::FormulaEvaluator(Workbook &book) : m_book(book) { }

const QList<SheetTable> &FormulaEvaluator::tables()
{
    if (!m_tables)
        m_tables = SheetTable::readAll(m_book);
    return *m_tables;
}

static void storeResult(Cell &cell, const Value &v)
{
    cell.hasCachedValue = true;
    cell.text.clear();
    cell.number = 0;
    switch (v.kind) {
    case Value::Number:
        cell.type = Cell::Type::Number;
        cell.number = v.num;
        break;
    case Value::Empty:
        cell.type = Cell::Type::Number; // a reference to an empty cell shows 0
        break;
    case Value::Bool:
        cell.type = Cell::Type::Boolean;
        cell.number = v.num;
        break;
    case Value::Text:
        cell.type = Cell::Type::Text;
        cell.text = v.text;
        break;
    case Value::Error:
    case Value::Area:
        cell.type = Cell::Type::Error;
        cell.text = v.kind == Value::Error ? v.text : QStringLiteral("#VALUE!");
        break;
    }
}

void FormulaEvaluator::evaluateCell(Worksheet *sheet, int row, Cell &cell, int depth)
{
    cell.evalState = Running;
    QString reason;
    if (depth > maxDepth || stackExhausted()) {
        reason = QStringLiteral("слишком длинная цепочка ссылок");
    } else if (!cell.arrayRange.isEmpty()) {
        // Computed cell by cell it could give a wrong value rather than none.
        reason = QStringLiteral("формула массива");
    } else {
        Context ctx(this, sheet, row, cell.column, depth);
        ctx.setFormula(cell.formula);
        try {
            storeResult(cell, ctx.run());
            cell.evalState = Done;
            return;
        } catch (const Unsupported &u) {
            reason = u.reason;
        }
    }
    const bool keep = cell.hasCachedValue && !m_book.cellsWritten();
    if (keep) {
        cell.evalState = Kept;
    } else {
        cell.evalState = Failed;
        cell.hasCachedValue = false;
        cell.type = Cell::Type::Empty;
        cell.text.clear();
    }
    m_issues.append({sheet->name(), CellRef {row, cell.column},
                     FormulaTranslator::toLocal(cell.formula), reason, keep});
}

bool FormulaEvaluator::stackExhausted() const
{
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    return m_stackBase && m_stackBase - here > stackBudget;
}

void FormulaEvaluator::checkStack() const
{
    if (stackExhausted())
        throw Unsupported {QStringLiteral("формула вложена слишком глубоко")};
}

FormulaEvaluator::StackBase::StackBase(FormulaEvaluator &evaluator) : m_evaluator(evaluator)
{
    if (!m_evaluator.m_stackBase) {
        m_evaluator.m_stackBase = static_cast<const char *>(__builtin_frame_address(0));
        m_owner = true;
    }
}

FormulaEvaluator::StackBase::~StackBase()
{
    if (m_owner)
        m_evaluator.m_stackBase = nullptr;
}

QList<FormulaIssue> FormulaEvaluator::run()
{
    const StackBase base(*this);
    m_issues.clear();
    for (int s = 0; s < m_book.sheetCount(); ++s) {
        for (auto &row : m_book.sheet(s)->rows()) {
            for (Cell &c : row.cells)
                c.evalState = Pending;
        }
    }
    for (int s = 0; s < m_book.sheetCount(); ++s) {
        Worksheet *ws = m_book.sheet(s);
        auto &rows = ws->rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            for (Cell &c : rows[r].cells) {
                if (c.hasFormula() && c.evalState == Pending)
                    evaluateCell(ws, rows[r].number, c, 0);
            }
        }
    }
    return m_issues;
}

bool FormulaEvaluator::evaluate(Worksheet *sheet, const QString &formula, Cell &result,
                                QString *reason)
{
    const StackBase base(*this);
    Context ctx(this, sheet, 0, 0, 0);
    ctx.setFormula(formula);
    try {
        storeResult(result, ctx.run());
        return true;
    } catch (const Unsupported &u) {
        if (reason)
            *reason = u.reason;
        return false;
    }
}

} // namespace ruvo::office
