/*
 * Implements the spreadsheet text functions LEN, UPPER, LOWER, TRIM, LEFT, RIGHT, MID, CONCATENATE
 * and CONCAT. textFunctions hands out the name-to-handler table, and one handler serves several
 * names by testing call.fn. Each handler checks the argument count, turns arguments into text
 * through ctx.textual, and returns the first error value it meets instead of a result.
 */
#include "office/FormulaContext.h"

#include <cmath>

namespace ruvo::office {

namespace {

Value lengthOrCase(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    call.argCount(1, 1);
    const Value t = ctx.textual(args[0]);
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
        // A blank is kept only after a non-blank, so leading blanks drop and a run shrinks to one:
        // "  a   b " becomes "a b " here and "a b" after the chop below.
        if (c != u' ' || (!out.isEmpty() && !out.endsWith(u' ')))
            out += c;
    }
    if (out.endsWith(u' '))
        out.chop(1);
    return Value::string(out);
}

Value piece(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    call.argCount(fn == u"MID" ? 3 : 1, fn == u"MID" ? 3 : 2);
    const Value t = ctx.textual(args[0]);
    if (t.isError())
        return t;
    Value error;
    const int a = args.size() > 1 ? ctx.integer(args[1], error) : 1;
    const int b = fn == u"MID" ? ctx.integer(args[2], error) : 0;
    if (error.isError())
        return error;
    if (fn == u"MID") {
        // MID's start is 1-based, so MID("Hello";2;3) reads mid(1, 3) = "ell". A start past the
        // end gives an empty text, and a length past the end stops at the end.
        if (a < 1 || b < 0)
            return Value::error(u"#VALUE!");
        return Value::string(t.text.mid(a - 1, b));
    }
    if (a < 0)
        return Value::error(u"#VALUE!");
    return Value::string(fn == u"LEFT" ? t.text.left(a) : t.text.right(a));
}

Value concatenate(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    const QString &name = call.name;
    if (args.isEmpty())
        ctx.fail(QStringLiteral("неверное число аргументов %1").arg(name));
    QString out;
    for (const Value &a : args) {
        // Only CONCAT walks an area cell by cell; CONCATENATE hands an area to ctx.textual as one
        // value like any other argument.
        if (a.kind == Value::Area && fn == u"CONCAT") {
            std::optional<Value> error;
            ctx.forEachCell(a.sheet, a.range,
                            [&](const Worksheet::Row &, const Cell &, const Value &v) {
                                const Value t = ctx.textual(v);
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
        const Value t = ctx.textual(a);
        if (t.isError())
            return t;
        // The sum is checked before appending, so a result of exactly maxTextLength characters is
        // allowed and a longer one gives #VALUE!.
        if (out.size() + t.text.size() > maxTextLength)
            return Value::error(u"#VALUE!");
        out += t.text;
    }
    return Value::string(out);
}

} // namespace

// Pieces and joins of texts.
QList<FunctionEntry> textFunctions()
{
    return {
        {"LEN", lengthOrCase},   {"UPPER", lengthOrCase},
        {"LOWER", lengthOrCase}, {"TRIM", lengthOrCase},
        {"LEFT", piece},         {"RIGHT", piece},
        {"MID", piece},          {"CONCATENATE", concatenate},
        {"CONCAT", concatenate},
    };
}

} // namespace ruvo::office
