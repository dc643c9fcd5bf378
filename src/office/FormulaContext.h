#pragma once

// The state of one formula being evaluated, for the evaluator's own files:
// FormulaEvaluator.cpp parses, the FormulaFunctions*.cpp files compute the
// functions by family.

#include "office/FormulaEvaluator.h"
#include "office/FormulaLexer.h"
#include "office/FormulaValue.h"

#include <QList>
#include <functional>
#include <vector>

namespace ruvo::office {

using namespace formula;

// One call of a function: its name in capitals without the prefix newer
// functions carry in files, the name as written, and the arguments.
struct FunctionCall
{
    const QString &fn;
    const QString &name;
    const QList<Value> &args;

    // Refuses a call with fewer than `min` or more than `max` arguments.
    void argCount(int min, int max) const
    {
        if (args.size() < min || args.size() > max)
            throw Unsupported {QStringLiteral("неверное число аргументов %1").arg(name)};
    }
};

using FunctionImpl = Value (*)(FormulaEvaluator::Context &ctx, const FunctionCall &call);

struct FunctionEntry
{
    const char *name;
    FunctionImpl impl;
};

// The functions of each family, each list in its own file.
QList<FunctionEntry> mathFunctions();
QList<FunctionEntry> textFunctions();
QList<FunctionEntry> logicFunctions();
QList<FunctionEntry> lookupFunctions();
QList<FunctionEntry> dateFunctions();

using Context = FormulaEvaluator::Context;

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

    void setFormula(const QString &formula);

    const FormulaToken *peek() const { return pos < tokens.size() ? &tokens[pos] : nullptr; }
    QStringView tokenText(const FormulaToken &t) const;
    bool peekOperator(QStringView op) const;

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
    Value cellValue(Worksheet *ws, int row, int column);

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
    Value scalar(const Value &v);

    // Number of an operand as arithmetic sees it, or the error it gives.
    Value numeric(const Value &in);

    // Text of an operand as "&" sees it, or the error it gives.
    Value textual(const Value &in);

    Value logical(const Value &in);

    // Whole number of an argument (an index, a digit count), truncated.
    int integer(const Value &v, Value &error);

    Value parseComparison();

    Value parseConcat();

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

    Value parseAdditive();

    Value parseTerm();

    Value parsePower();

    Value parseUnary();

    // The reference operators, tighter than any other: "A1:INDEX(...)" spans
    // both, "B1:B9 A5:D5" is their intersection.
    Value parseReference();

    // Moves past one argument without computing it: a branch not taken.
    void skipArgument();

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

    Value area(const Value &v, const QString &name);

    Criterion criterion(const Value &in, Value &error);

    // Exact lookup: equal numbers, texts equal but for case (with wildcards), logicals.
    std::function<bool(const Value &)> exactMatcher(const Value &key);

    // Position (0-based) in a row or column of cells of the key: exact, or for
    // `order` 1 the last value not above it and for -1 the last not below it.
    // The approximate kinds need the values in order; unordered ones are refused
    // rather than searched as the spreadsheet's halving would.
    std::optional<qint64> lookup(const Value &key, Worksheet *ws, const CellRange &line, int order);

    // The rows of `table` searched by VLOOKUP (columns for HLOOKUP).
    Value tableLookup(const QList<Value> &args, bool vertical, const QString &name);

    // SUBTOTAL and the rows it leaves out: other subtotals always, hidden rows
    // for the codes above 100. Rows a filter hid are left out by all codes; they
    // cannot be told from rows hidden by hand, so such a sheet is refused.
    Value subtotal(const QList<Value> &args);

    Value callFunction(const QString &name, const QList<Value> &args);

    Value functionCall(const QString &name);

    // A defined name of the sheet or of the workbook, computed in place.
    Value definedName(const QString &name);

    // "Table1[Column]", "[@Column]": the cells of a table; the table without a
    // name is the one the formula stands in.
    Value tableArea(const QString &name, QStringView spec);

    Value parsePrimary();

    // The whole formula; a reference stays one.
    Value expression();

    Value run() { return scalar(expression()); }
    // The workbook counts its dates from 1904.
    bool date1904() const { return self->m_book.date1904(); }
};

} // namespace ruvo::office
