/*
 * Implements sums, counts, statistics, SUBTOTAL, COUNTIF and SUMIF, rounding and one-number
 * functions, and lists them in mathFunctions. Statistics go through Context::aggregate, which
 * takes a filter over rows and cells; SUBTOTAL narrows that filter. criterion turns a condition
 * argument into a Criterion that COUNTIF and SUMIF test cells with. RAND and RANDBETWEEN are
 * always reported.
 */
#include "office/FormulaContext.h"

#include <array>
#include <cmath>

namespace ruvo::office {

// Needs a code and at least one range. Codes 1–11 and 101–111 pick a function from names by their
// last two digits, and codes above 100 skip hidden rows. Cells whose formula holds SUBTOTAL( or
// AGGREGATE( are left out, so nested totals are not counted twice. Example: SUBTOTAL(109; A1:A10)
// sums the visible rows.
Value Context::subtotal(const QList<Value> &args)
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
    // 9 and 109 both give SUM; 12 to 100 and anything past 111 give #VALUE!.
    if (base < 1 || base > 11 || code < 1 || (code > 11 && code < 101) || code > 111)
        return Value::error(u"#VALUE!");
    const QList<Value> refs = args.mid(1);
    for (const Value &r : refs) {
        // Each argument goes through area() before its sheet and range are read.
        area(r, QStringLiteral("SUBTOTAL"));
        if (code > 100)
            continue;
        // With codes 1–11, a sheet with an autoFilter or a filtering table is reported when the
        // range's rows include a hidden one. On sheets without filters, hidden rows are counted
        // like any other.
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

// Turns a condition argument into a Criterion. Numbers and logicals become the operand as they
// are. Texts may start with <=, >=, <>, <, > or =, and two-character operators are tried first so
// "<=5" is not read as <. The rest reads as a number, a truth word or a text, and = or <> with
// wildcards gets a pattern. An error goes to `error` and a default Criterion is returned.
Criterion Context::criterion(const Value &in, Value &error)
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
    // "=" or "<>" alone tests for empty cells, and an empty text without an operator sets
    // plainEmpty. "<" and similar operators with nothing after them are reported.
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
    // fail does not return, so this case never runs on into NotNumber.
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

namespace {

Value sumsAndCounts(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    return ctx.aggregate(fn, args, [](const Worksheet::Row &, const Cell &) { return true; });
}

// The newer names of the same functions.
Value aggregateNewName(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    // STDEV.P and VAR.P drop the point (STDEVP, VARP); STDEV.S and VAR.S drop ".S" (STDEV, VAR).
    return ctx.aggregate(fn.endsWith(u'P') ? QString(fn).remove(u'.') : fn.left(fn.size() - 2),
                         args, [](const Worksheet::Row &, const Cell &) { return true; });
}

Value subtotalOf(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    return ctx.subtotal(args);
}

// The numbers of a function that takes exactly N, all computed before the
// first error among them is returned.
template<int N>
std::optional<Value> numbersOf(Context &ctx, const FunctionCall &call, std::array<double, N> &out)
{
    call.argCount(N, N);
    std::array<Value, N> values;
    for (int i = 0; i < N; ++i)
        values[i] = ctx.numeric(call.args[i]);
    // Every argument is converted before any error is checked, so the error returned is the first
    // in argument order.
    for (int i = 0; i < N; ++i) {
        if (values[i].isError())
            return values[i];
        out[i] = values[i].num;
    }
    return std::nullopt;
}

Value rounded(Context &ctx, const FunctionCall &call)
{
    std::array<double, 2> v;
    if (auto error = numbersOf<2>(ctx, call, v))
        return *error;
    const int mode = call.fn == u"ROUND" ? 0 : (call.fn == u"ROUNDUP" ? 1 : -1);
    // The digit count is truncated toward zero: 2.7 counts as 2 and -1.5 as -1.
    return Value::number(roundDigits(v[0], int(std::trunc(v[1])), mode));
}

Value absOrInt(Context &ctx, const FunctionCall &call)
{
    std::array<double, 1> x;
    if (auto error = numbersOf<1>(ctx, call, x))
        return *error;
    // INT floors, so INT(-2.5) is -3, not -2.
    return Value::number(call.fn == u"ABS" ? std::fabs(x[0]) : std::floor(x[0]));
}

Value pi(Context &, const FunctionCall &call)
{
    call.argCount(0, 0);
    return Value::number(M_PI);
}

Value oneNumber(Context &ctx, const FunctionCall &call)
{
    const QString &fn = call.fn;
    std::array<double, 1> v;
    if (auto error = numbersOf<1>(ctx, call, v))
        return *error;
    const double x = v[0];
    if (fn == u"SQRT")
        return x < 0 ? Value::error(u"#NUM!") : Value::number(std::sqrt(x));
    if (fn == u"SIGN")
        return Value::number(x > 0 ? 1 : (x < 0 ? -1 : 0));
    // Sine, cosine and tangent of arguments of 134217728 or more in size give #NUM!.
    if (std::fabs(x) >= 134217728)
        return Value::error(u"#NUM!");
    return Value::number(fn == u"SIN" ? std::sin(x) : (fn == u"COS" ? std::cos(x) : std::tan(x)));
}

Value powerOrMod(Context &ctx, const FunctionCall &call)
{
    std::array<double, 2> v;
    if (auto error = numbersOf<2>(ctx, call, v))
        return *error;
    const double a = v[0], b = v[1];
    if (call.fn == u"POWER")
        return power(a, b);
    if (b == 0)
        return Value::error(u"#DIV/0!");
    // The program refuses quotients this large; its answer is not guessed.
    if (std::fabs(a / b) >= 134217728)
        ctx.fail(QStringLiteral("MOD с большим частным"));
    // The result takes the divisor's sign: MOD(-7; 3) = -7 − 3·floor(-2.33) = 2, and MOD(7; -3) =
    // -2.
    return Value::number(a - b * std::floor(a / b));
}

Value base(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    call.argCount(2, 3);
    Value error;
    const Value n = ctx.numeric(args[0]);
    if (n.isError())
        return n;
    const int radix = ctx.integer(args[1], error);
    // Both integers report through the same error, which is checked once after both.
    const int width = args.size() > 2 ? ctx.integer(args[2], error) : 0;
    if (error.isError())
        return error;
    const double whole = std::trunc(n.num);
    // The number is truncated. Negatives, values of 2^53 and above, a radix outside 2–36 and a
    // width outside 0–255 give #NUM!. Digits are upper case and zero-padded: BASE(255; 16; 4) is
    // 00FF.
    if (whole < 0 || whole >= 9007199254740992.0 || radix < 2 || radix > 36 || width < 0
        || width > 255)
        return Value::error(u"#NUM!");
    return Value::string(
        QString::number(qint64(whole), radix).toUpper().rightJustified(width, u'0'));
}

Value countOrSumIf(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    // COUNTIF takes exactly two arguments, SUMIF two or three.
    call.argCount(2, fn == u"SUMIF" ? 3 : 2);
    const Value range = ctx.area(args[0], fn);
    Value error;
    const Criterion c = ctx.criterion(args[1], error);
    if (error.isError())
        return error;
    if (fn == u"COUNTIF") {
        qint64 count = 0, stored = 0;
        ctx.forEachCell(range.sheet, range.range,
                        [&](const Worksheet::Row &, const Cell &, const Value &v) {
                            ++stored;
                            if (c.matches(v))
                                ++count;
                            return true;
                        });
        // Cells that forEachCell did not visit count as empty and are added when the condition
        // matches an empty value. Example: A1:A10 with 3 visited cells and condition "=" adds 7.
        if (c.matches(Value()))
            count += qint64(range.range.rowCount()) * range.range.columnCount() - stored;
        return Value::number(double(count));
    }
    // Only cells with a number add to the sum: walk those, test the
    // condition on the cell at the same place of the condition range.
    Value sums = range;
    // The sum range keeps only its top-left corner and takes the size of the condition range; an
    // invalid result gives #REF!. Example: SUMIF(A1:A5; ">0"; C3) sums C3:C7.
    if (args.size() > 2 && args[2].kind != Value::Empty) {
        sums = ctx.area(args[2], fn);
        sums.range = CellRange(sums.range.first.row, sums.range.first.column,
                               sums.range.first.row + range.range.rowCount() - 1,
                               sums.range.first.column + range.range.columnCount() - 1);
        if (!sums.range.isValid())
            return Value::error(u"#REF!");
    }
    // dr and dc map a sum cell back to its condition cell: with A1:A5 and C3:C7 both are -2, so C5
    // is tested against A3.
    const int dr = range.range.first.row - sums.range.first.row;
    const int dc = range.range.first.column - sums.range.first.column;
    double sum = 0;
    std::optional<Value> failed;
    ctx.forEachCell(sums.sheet, sums.range,
                    [&](const Worksheet::Row &r, const Cell &cell, const Value &v) {
                        // Texts, logicals and empty cells never add. An error counts only where
                        // its condition matches, and then it ends the walk and is returned.
                        if (v.kind != Value::Number && !v.isError())
                            return true;
                        if (!c.matches(ctx.cellValue(range.sheet, r.number + dr, cell.column + dc)))
                            return true;
                        if (v.isError())
                            failed = v;
                        else
                            sum += v.num;
                        return !failed;
                    });
    return failed ? *failed : Value::number(sum);
}

// Changes on every recalculation: never computed.
Value changesEveryTime(Context &ctx, const FunctionCall &call)
{
    ctx.fail(QStringLiteral("%1 меняется при каждом пересчёте").arg(call.name));
}

} // namespace

// Sums, counts, rounding and arithmetic.
QList<FunctionEntry> mathFunctions()
{
    return {
        {"SUM", sumsAndCounts},
        {"AVERAGE", sumsAndCounts},
        {"COUNT", sumsAndCounts},
        {"PRODUCT", sumsAndCounts},
        {"MIN", sumsAndCounts},
        {"MAX", sumsAndCounts},
        {"COUNTA", sumsAndCounts},
        {"STDEV", sumsAndCounts},
        {"STDEVP", sumsAndCounts},
        {"VAR", sumsAndCounts},
        {"VARP", sumsAndCounts},
        {"STDEV.S", aggregateNewName},
        {"STDEV.P", aggregateNewName},
        {"VAR.S", aggregateNewName},
        {"VAR.P", aggregateNewName},
        {"SUBTOTAL", subtotalOf},
        {"ROUND", rounded},
        {"ROUNDUP", rounded},
        {"ROUNDDOWN", rounded},
        {"ABS", absOrInt},
        {"INT", absOrInt},
        {"PI", pi},
        {"SQRT", oneNumber},
        {"SIN", oneNumber},
        {"COS", oneNumber},
        {"TAN", oneNumber},
        {"SIGN", oneNumber},
        {"POWER", powerOrMod},
        {"MOD", powerOrMod},
        {"BASE", base},
        {"COUNTIF", countOrSumIf},
        {"SUMIF", countOrSumIf},
        {"RAND", changesEveryTime},
        {"RANDBETWEEN", changesEveryTime},
    };
}

} // namespace ruvo::office
