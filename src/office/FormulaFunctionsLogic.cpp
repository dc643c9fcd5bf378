/*
 * Implements IF, IFERROR, AND, OR, XOR and NOT and lists them in logicFunctions. Each takes its
 * arguments as computed Values, converts them through Context's logical and scalar, and returns
 * the first error it meets instead of a result.
 */
#include "office/FormulaContext.h"

#include <cmath>

namespace ruvo::office {

namespace {

Value ifThen(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    call.argCount(2, 3);
    const Value c = ctx.logical(args[0]);
    if (c.isError())
        return c;
    // Without a third argument, a false condition gives FALSE.
    if (c.num == 0 && args.size() < 3)
        return Value::boolean(false);
    const Value &chosen = args[c.num != 0 ? 1 : 2];
    // A branch left empty, as in IF(A1;;1), counts as 0.
    return chosen.kind == Value::Empty ? Value::number(0) : chosen;
}

Value ifError(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    call.argCount(2, 2);
    const Value v = ctx.scalar(args[0]);
    if (!v.isError())
        return v.kind == Value::Empty ? Value::number(0) : v;
    // The fallback is returned as given; only an empty one becomes 0.
    return args[1].kind == Value::Empty ? Value::number(0) : args[1];
}

Value andOrXor(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    const QString &name = call.name;
    if (args.isEmpty())
        ctx.fail(QStringLiteral("неверное число аргументов %1").arg(name));
    // AND starts true, OR and XOR start false. XOR flips on each true, so it is true for an odd
    // count of trues.
    bool any = false, result = fn == u"AND";
    const auto combine = [&](bool so_far, bool b) {
        return fn == u"AND" ? so_far && b : (fn == u"OR" ? so_far || b : so_far != b);
    };
    for (const Value &a : args) {
        // In ranges only numbers and logicals count, while texts and empty cells are skipped. The
        // first error cell ends the walk and is returned.
        if (a.kind == Value::Area) {
            std::optional<Value> error;
            ctx.forEachCell(a.sheet, a.range,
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
        const Value b = ctx.logical(a);
        if (b.isError())
            return b;
        any = true;
        result = combine(result, b.num != 0);
    }
    // When nothing was counted at all, as with a range of texts only, the result is #VALUE!.
    return any ? Value::boolean(result) : Value::error(u"#VALUE!");
}

Value notOf(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    call.argCount(1, 1);
    const Value b = ctx.logical(args[0]);
    return b.isError() ? b : Value::boolean(b.num == 0);
}

} // namespace

// Conditions and truth values.
QList<FunctionEntry> logicFunctions()
{
    return {
        {"IF", ifThen},   {"IFERROR", ifError}, {"AND", andOrXor},
        {"OR", andOrXor}, {"XOR", andOrXor},    {"NOT", notOf},
    };
}

} // namespace ruvo::office
