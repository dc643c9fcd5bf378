#include "office/FormulaEvaluator.h"

#include "office/FormulaLexer.h"
#include "office/FormulaTranslator.h"

#include <cmath>

namespace ruvo::office {

namespace {

enum State : quint8 { Pending = 0, Running = 1, Done = 2, Failed = 3 };
constexpr int maxDepth = 1500;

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
    bool fromRef = false; // texts behind references are skipped by SUM
    Worksheet *sheet = nullptr;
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
};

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

} // namespace

struct FormulaEvaluator::Context
{
    FormulaEvaluator *self;
    Worksheet *sheet;
    int depth;
    QList<FormulaToken> tokens;
    QString source;
    qsizetype pos = 0;

    const FormulaToken *peek() const { return pos < tokens.size() ? &tokens[pos] : nullptr; }
    bool peekOperator(QStringView op) const
    {
        const FormulaToken *t = peek();
        return t && t->type == FormulaToken::Operator
            && QStringView(source).mid(t->pos, t->len) == op;
    }

    [[noreturn]] void fail(const QString &reason) const { throw Unsupported {reason}; }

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

    // Single value of an operand: a one-cell area is read, a larger one refused.
    Value scalar(Value v)
    {
        if (v.kind != Value::Area)
            return v;
        if (v.range.first == v.range.last)
            return cellValue(v.sheet, v.range.first.row, v.range.first.column);
        fail(QStringLiteral("диапазон вместо числа"));
    }

    double toNumber(const Value &v)
    {
        switch (v.kind) {
        case Value::Number:
        case Value::Bool:
            return v.num;
        case Value::Empty:
            return 0;
        case Value::Text:
            fail(QStringLiteral("текст в вычислении"));
        default:
            fail(QStringLiteral("недопустимый операнд"));
        }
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
            if (left.kind == Value::Error)
                continue;
            if (right.kind == Value::Error) {
                left = right;
                continue;
            }
            int cmp = 0;
            const bool textual = left.kind == Value::Text || right.kind == Value::Text;
            if (textual) {
                if (left.kind != right.kind && left.kind != Value::Empty
                    && right.kind != Value::Empty)
                    fail(QStringLiteral("сравнение текста с числом"));
                cmp = QString::compare(left.text, right.text, Qt::CaseInsensitive);
            } else {
                const double a = toNumber(left), b = toNumber(right);
                cmp = a < b ? -1 : (a > b ? 1 : 0);
            }
            bool r = false;
            switch (which) {
            case 0:
                r = cmp == 0;
                break;
            case 1:
                r = cmp != 0;
                break;
            case 2:
                r = cmp <= 0;
                break;
            case 3:
                r = cmp >= 0;
                break;
            case 4:
                r = cmp < 0;
                break;
            case 5:
                r = cmp > 0;
                break;
            }
            left = Value();
            left.kind = Value::Bool;
            left.num = r ? 1 : 0;
        }
    }

    Value parseConcat()
    {
        Value left = parseAdditive();
        while (peekOperator(u"&")) {
            ++pos;
            Value right = scalar(parseAdditive());
            left = scalar(left);
            auto asText = [&](const Value &v) {
                if (v.kind == Value::Text || v.kind == Value::Empty)
                    return v.text;
                fail(QStringLiteral("число в соединении текста"));
            };
            if (left.kind == Value::Error)
                continue;
            if (right.kind == Value::Error) {
                left = right;
                continue;
            }
            Value joined;
            joined.kind = Value::Text;
            joined.text = asText(left) + asText(right);
            left = joined;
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
            Value right = scalar((this->*next)());
            left = scalar(left);
            if (left.kind == Value::Error)
                continue;
            if (right.kind == Value::Error) {
                left = right;
                continue;
            }
            left = apply(found, toNumber(left), toNumber(right));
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
        return binary(&Context::parseUnary, {u"^"}, [](QStringView, double a, double b) {
            return Value::number(std::pow(a, b));
        });
    }

    Value parseUnary()
    {
        if (peekOperator(u"-") || peekOperator(u"+")) {
            const bool negate = peekOperator(u"-");
            ++pos;
            Value v = scalar(parseUnary());
            if (v.kind == Value::Error)
                return v;
            const double n = toNumber(v);
            return Value::number(negate ? -n : n);
        }
        Value v = parsePrimary();
        while (peek() && peek()->type == FormulaToken::Percent) {
            ++pos;
            v = scalar(v);
            if (v.kind != Value::Error)
                v = Value::number(toNumber(v) / 100);
        }
        return v;
    }

    QList<Value> parseArguments()
    {
        QList<Value> args;
        ++pos; // "("
        if (peek() && peek()->type == FormulaToken::Close) {
            ++pos;
            return args;
        }
        for (;;) {
            args.append(parseComparison());
            const FormulaToken *t = peek();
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

    // Numbers of the arguments as SUM sees them: texts and logicals in ranges are skipped.
    template<typename Fn>
    std::optional<Value> eachNumber(const QList<Value> &args, Fn &&fn)
    {
        for (const Value &a : args) {
            if (a.kind == Value::Area) {
                const CellRange &r = a.range;
                auto &rows = a.sheet->rows();
                // By index: computing a cell never adds rows, but keep clear of iterators.
                size_t i = std::lower_bound(rows.begin(), rows.end(), r.first.row,
                                            [](const Worksheet::Row &x, int n) {
                                                return x.number < n;
                                            })
                    - rows.begin();
                for (; i < rows.size() && rows[i].number <= r.last.row; ++i) {
                    const int row = rows[i].number;
                    const auto &cells = rows[i].cells;
                    auto it
                        = std::lower_bound(cells.begin(), cells.end(), r.first.column,
                                           [](const Cell &c, int col) { return c.column < col; });
                    for (; it != cells.end() && it->column <= r.last.column; ++it) {
                        const Value v = cellValue(a.sheet, row, it->column);
                        if (v.kind == Value::Error)
                            return v;
                        if (v.kind == Value::Number)
                            fn(v.num);
                    }
                }
                continue;
            }
            if (a.kind == Value::Error)
                return a;
            if (a.kind == Value::Text && a.fromRef)
                continue;
            if (a.kind == Value::Text)
                fail(QStringLiteral("текст в аргументе функции"));
            if (a.kind != Value::Empty)
                fn(a.num);
        }
        return std::nullopt;
    }

    Value callFunction(const QString &name, const QList<Value> &args)
    {
        const QString fn = name.toUpper();
        auto argCount = [&](int min, int max) {
            if (args.size() < min || args.size() > max)
                fail(QStringLiteral("неверное число аргументов %1").arg(name));
        };
        if (fn == u"SUM" || fn == u"AVERAGE" || fn == u"COUNT" || fn == u"PRODUCT") {
            // Compensated summation, as the spreadsheet programs do.
            double sum = 0, comp = 0, product = 1;
            int count = 0;
            if (auto err = eachNumber(args, [&](double x) {
                    const double t = sum + x;
                    comp += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
                    sum = t;
                    product *= x;
                    ++count;
                }))
                return *err;
            if (fn == u"COUNT")
                return Value::number(count);
            if (fn == u"PRODUCT")
                return Value::number(count ? product : 0);
            if (fn == u"AVERAGE")
                return count ? Value::number((sum + comp) / count) : Value::error(u"#DIV/0!");
            return Value::number(sum + comp);
        }
        if (fn == u"MIN" || fn == u"MAX") {
            bool any = false;
            double best = 0;
            if (auto err = eachNumber(args, [&](double x) {
                    if (!any || (fn == u"MIN" ? x < best : x > best))
                        best = x;
                    any = true;
                }))
                return *err;
            return Value::number(best);
        }
        if (fn == u"ROUND" || fn == u"ROUNDUP" || fn == u"ROUNDDOWN") {
            argCount(2, 2);
            const Value x = scalar(args[0]), d = scalar(args[1]);
            if (x.kind == Value::Error)
                return x;
            if (d.kind == Value::Error)
                return d;
            const int mode = fn == u"ROUND" ? 0 : (fn == u"ROUNDUP" ? 1 : -1);
            return Value::number(roundDigits(toNumber(x), int(std::trunc(toNumber(d))), mode));
        }
        if (fn == u"ABS" || fn == u"INT") {
            argCount(1, 1);
            const Value x = scalar(args[0]);
            if (x.kind == Value::Error)
                return x;
            const double n = toNumber(x);
            return Value::number(fn == u"ABS" ? std::fabs(n) : std::floor(n));
        }
        if (fn == u"IF") {
            argCount(2, 3);
            const Value c = scalar(args[0]);
            if (c.kind == Value::Error)
                return c;
            const bool yes = toNumber(c) != 0;
            if (!yes && args.size() < 3) {
                Value f;
                f.kind = Value::Bool;
                return f;
            }
            return scalar(args[yes ? 1 : 2]);
        }
        fail(QStringLiteral("функция %1 не вычисляется").arg(name));
    }

    Value parsePrimary()
    {
        const FormulaToken *t = peek();
        if (!t)
            fail(QStringLiteral("формула оборвана"));
        const QStringView text = QStringView(source).mid(t->pos, t->len);
        switch (t->type) {
        case FormulaToken::Number:
            ++pos;
            return Value::number(t->number);
        case FormulaToken::String: {
            ++pos;
            Value v;
            v.kind = Value::Text;
            v.text = text.mid(1, text.size() - 2)
                         .toString()
                         .replace(QStringLiteral("\"\""), QStringLiteral("\""));
            return v;
        }
        case FormulaToken::Bool: {
            ++pos;
            Value v;
            v.kind = Value::Bool;
            v.num = text.compare(u"TRUE", Qt::CaseInsensitive) == 0 ? 1 : 0;
            return v;
        }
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
            if (t->kind == FormulaToken::Cell) {
                Value v = cellValue(ws, t->row1, t->col1);
                v.fromRef = true;
                return v;
            }
            Value v;
            v.kind = Value::Area;
            v.sheet = ws;
            if (t->kind == FormulaToken::Area)
                v.range = CellRange(t->row1, t->col1, t->row2, t->col2);
            else if (t->kind == FormulaToken::Columns)
                v.range = CellRange(1, t->col1, CellRef::MaxRow, t->col2);
            else
                v.range = CellRange(t->row1, 1, t->row2, CellRef::MaxColumn);
            return v;
        }
        case FormulaToken::Function: {
            ++pos;
            const QString name = text.toString();
            if (!peek() || peek()->type != FormulaToken::Open)
                fail(QStringLiteral("ошибка в записи формулы"));
            const QList<Value> args = parseArguments();
            return callFunction(name, args);
        }
        case FormulaToken::Open: {
            ++pos;
            Value v = parseComparison();
            if (!peek() || peek()->type != FormulaToken::Close)
                fail(QStringLiteral("нет закрывающей скобки"));
            ++pos;
            return v;
        }
        case FormulaToken::Name:
            fail(QStringLiteral("имя «%1» не вычисляется").arg(text));
        default:
            fail(QStringLiteral("ошибка в записи формулы"));
        }
    }

    Value run()
    {
        Value v = parseComparison();
        if (pos != tokens.size())
            fail(QStringLiteral("ошибка в записи формулы"));
        return scalar(v);
    }
};

FormulaEvaluator::FormulaEvaluator(Workbook &book) : m_book(book) { }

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
    if (depth > maxDepth) {
        reason = QStringLiteral("слишком длинная цепочка ссылок");
    } else if (!cell.arrayRange.isEmpty()) {
        // Computed cell by cell it could give a wrong value rather than none.
        reason = QStringLiteral("формула массива");
    } else {
        Context ctx {this, sheet, depth, {}, cell.formula};
        const auto all = FormulaLexer::tokenize(cell.formula, FormulaForm::File);
        ctx.tokens.reserve(all.size());
        for (const FormulaToken &t : all) {
            if (t.type != FormulaToken::Space)
                ctx.tokens.append(t);
        }
        try {
            storeResult(cell, ctx.run());
            cell.evalState = Done;
            return;
        } catch (const Unsupported &u) {
            reason = u.reason;
        }
    }
    cell.evalState = Failed;
    cell.hasCachedValue = false;
    cell.type = Cell::Type::Empty;
    cell.text.clear();
    m_issues.append({sheet->name(), CellRef {row, cell.column},
                     FormulaTranslator::toLocal(cell.formula), reason});
}

QList<FormulaIssue> FormulaEvaluator::run()
{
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
    Context ctx {this, sheet, 0, {}, formula};
    for (const FormulaToken &t : FormulaLexer::tokenize(formula, FormulaForm::File)) {
        if (t.type != FormulaToken::Space)
            ctx.tokens.append(t);
    }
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
