/*
 * Looks keys up along one row or column and builds VLOOKUP, HLOOKUP, MATCH and INDEX on that.
 * exactMatcher decides equality. lookup walks a line with forEachCell and returns the offset of
 * the hit, and tableLookup reads the cell that offset points to in the chosen column or row. INDEX
 * only narrows a range and returns it as an area. OFFSET, INDIRECT, CELL and INFO are always
 * reported.
 */
#include "office/FormulaContext.h"

#include <cmath>

namespace ruvo::office {

// Exact lookup: equal numbers, texts equal but for case (with wildcards), logicals.
std::function<bool(const Value &)> Context::exactMatcher(const Value &key)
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
    // Numbers and logicals match only their own kind: 1 matches neither TRUE nor the text "1".
    return [key](const Value &v) {
        return v.kind == key.kind && v.num == key.num;
    };
}

// Returns the 0-based offset along the line of the found cell, or nothing. Order 0 takes the first
// exact match in the order forEachCell visits and stops there. Order 1 or -1 searches an ascending
// or descending line approximately.
std::optional<qint64> Context::lookup(const Value &key, Worksheet *ws, const CellRange &line,
                                      int order)
{
    // A line one column wide counts offsets by rows; any other line counts them by columns.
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
    // Logical keys cannot be searched approximately and are reported.
    if (key.kind != Value::Number && key.kind != Value::Text)
        fail(QStringLiteral("приблизительный поиск логического значения"));
    const auto cmp = [&](const Value &a, const Value &b) {
        if (a.kind == Value::Text)
            return QString::compare(a.text, b.text, Qt::CaseInsensitive);
        return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    };
    std::optional<Value> previous;
    // Only cells of the key's kind are seen, and each must keep the order against the one before
    // it, or the formula is reported. Each cell not past the key replaces the hit, so the last one
    // wins. Example: ascending 10, 20, 30 with key 25 gives offset 1.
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

// Shared by VLOOKUP (vertical) and HLOOKUP. Searches the first column or row of the table and
// reads the cell index−1 columns or rows further along. A missing or empty fourth argument means
// approximate search.
Value Context::tableLookup(const QList<Value> &args, bool vertical, const QString &name)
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
    // An index of 0 or less gives #VALUE!; one past the table's width or height gives #REF!.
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
    // Example: VLOOKUP with table B2:D10 and index 3, found at offset 4, reads row 6 of column D.
    return vertical ? cellValue(table.sheet, t.first.row + int(*at), t.first.column + index - 1)
                    : cellValue(table.sheet, t.first.row + index - 1, t.first.column + int(*at));
}

namespace {

Value verticalOrHorizontal(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    call.argCount(3, 4);
    return ctx.tableLookup(args, fn == u"VLOOKUP", fn);
}

Value match(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    call.argCount(2, 3);
    const Value key = ctx.scalar(args[0]);
    if (key.isError())
        return key;
    if (key.kind == Value::Empty)
        ctx.fail(QStringLiteral("MATCH пустого значения"));
    const Value line = ctx.area(args[1], fn);
    Value error;
    const int order
        = args.size() > 2 && args[2].kind != Value::Empty ? ctx.integer(args[2], error) : 1;
    if (error.isError())
        return error;
    // A two-dimensional range gives #N/A. Any positive match type searches ascending, any negative
    // one descending, and 0 exactly; the result counts from 1.
    if (line.range.rowCount() > 1 && line.range.columnCount() > 1)
        return Value::error(u"#N/A");
    const auto at = ctx.lookup(key, line.sheet, line.range, order > 0 ? 1 : (order < 0 ? -1 : 0));
    return at ? Value::number(double(*at + 1)) : Value::error(u"#N/A");
}

// Returns a sub-range rather than a value: a row or column of 0, or a column left out of a
// two-dimensional range, keeps the whole span. Example: INDEX(B2:D10; 3) gives B4:D4, and
// INDEX(B2:D10; 3; 2) gives C4.
Value indexOf(Context &ctx, const FunctionCall &call)
{
    const QList<Value> &args = call.args;
    const QString &fn = call.fn;
    call.argCount(2, 3);
    const Value table = ctx.area(args[0], fn);
    Value error;
    int r = ctx.integer(args[1], error);
    int c = args.size() > 2 && args[2].kind != Value::Empty ? ctx.integer(args[2], error) : 0;
    if (error.isError())
        return error;
    const CellRange &t = table.range;
    // One row or column: the single index counts along it.
    if (args.size() < 3 && t.rowCount() == 1 && t.columnCount() > 1)
        std::swap(r, c);
    else if (args.size() < 3 && t.columnCount() == 1)
        c = 1;
    // Bounds are checked after the swap, so in one row the single index is checked against the
    // column count.
    if (r < 0 || c < 0 || r > t.rowCount() || c > t.columnCount())
        return Value::error(u"#REF!");
    const int r1 = r ? t.first.row + r - 1 : t.first.row;
    const int r2 = r ? r1 : t.last.row;
    const int c1 = c ? t.first.column + c - 1 : t.first.column;
    const int c2 = c ? c1 : t.last.column;
    return Value::area(table.sheet, CellRange(r1, c1, r2, c2));
}

Value followsEveryChange(Context &ctx, const FunctionCall &call)
{
    const QString &name = call.name;
    ctx.fail(QStringLiteral("%1 пересчитывается при каждом изменении книги").arg(name));
}

} // namespace

// Lookups in ranges and tables.
QList<FunctionEntry> lookupFunctions()
{
    return {
        {"VLOOKUP", verticalOrHorizontal},
        {"HLOOKUP", verticalOrHorizontal},
        {"MATCH", match},
        {"INDEX", indexOf},
        {"OFFSET", followsEveryChange},
        {"INDIRECT", followsEveryChange},
        {"CELL", followsEveryChange},
        {"INFO", followsEveryChange},
    };
}

} // namespace ruvo::office
