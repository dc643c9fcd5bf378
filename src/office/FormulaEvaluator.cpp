/*
 * Evaluates a workbook's formulas with a recursive-descent parser. Context tokenizes one formula
 * and parses it through levels from comparison down to primary, each level calling the next
 * tighter one. A reference is resolved lazily in cellValue, which evaluates a still-Pending
 * formula cell on demand and marks it Running so that a cycle is caught. Anything that cannot be
 * computed abandons the parse; evaluateCell catches Unsupported, then either keeps the file's
 * cached value or clears the cell, and records an issue. run() must mark every cell Pending before
 * evaluating, and StackBase records the stack top that the depth guard measures against.
 */
#include "office/FormulaEvaluator.h"

#include "office/FormulaContext.h"
#include "office/FormulaTranslator.h"

#include <QDate>
#include <QHash>
#include <cmath>
#include <optional>

namespace ruvo::office {

// Space tokens are dropped, but spaceBefore stays parallel to tokens and records whether
// whitespace came before each kept token. parseReference needs this to tell the intersection
// operator from plain spacing. Both lists are cleared first, so a Context can be given a new
// formula.
void Context::setFormula(const QString &formula)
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

// The view points into source, so it is valid only while source is unchanged.
QStringView Context::tokenText(const FormulaToken &t) const
{
    return QStringView(source).mid(t.pos, t.len);
}

// False at the end of the tokens and for any token that is not an Operator, even one with the same
// text.
bool Context::peekOperator(QStringView op) const
{
    const FormulaToken *t = peek();
    return t && t->type == FormulaToken::Operator && tokenText(*t) == op;
}

// A missing row or cell reads as an Empty value. The lower_bound search needs each row's cells to
// be sorted by ascending column. A Pending formula cell is evaluated here, one level deeper,
// before its value is read. A Running one means the chain has come back to itself.
Value Context::cellValue(Worksheet *ws, int row, int column)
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
    // A Boolean keeps its 0/1 in num. An Empty cell leaves v at its default Empty kind.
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

// Implicit intersection. A one-cell area reads that cell. A one-column range gives the cell in the
// formula's own row, and a one-row range the cell in its own column. For example, A1:A10 used in
// C5 reads A5, while the same range used in C12 gives #VALUE!.
Value Context::scalar(const Value &v)
{
    if (v.kind != Value::Area)
        return v;
    const CellRange &r = v.range;
    if (r.first == r.last)
        return cellValue(v.sheet, r.first.row, r.first.column);
    // row is 0 for a formula run through evaluate(), which has no cell of its own, so a multi-cell
    // range cannot be narrowed there.
    if (!row)
        fail(QStringLiteral("диапазон вместо числа"));
    if (r.columnCount() == 1 && row >= r.first.row && row <= r.last.row)
        return cellValue(v.sheet, row, r.first.column);
    if (r.rowCount() == 1 && column >= r.first.column && column <= r.last.column)
        return cellValue(v.sheet, r.first.row, column);
    return Value::error(u"#VALUE!");
}

// Logicals become 0/1 and an empty cell becomes 0. Text counts only when parseNumberText is sure
// about it. Text it cannot be sure about abandons the evaluation rather than picking a value.
Value Context::numeric(const Value &in)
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

// Logicals print as the localized true/false words. A number that generalText cannot render
// abandons the evaluation.
Value Context::textual(const Value &in)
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

// Text must be one of the true or false words, or it gives #VALUE!. Anything else goes through
// numeric(), so any nonzero number is true.
Value Context::logical(const Value &in)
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

int Context::integer(const Value &v, Value &error)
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

// This is the lowest precedence level, and it is left-associative: in 1=1=TRUE, the result TRUE of
// 1=1 is compared with TRUE. When both sides are errors, the left one is kept.
Value Context::parseComparison()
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
        // Ranks order the kinds when they differ. 5<"a" is true (rank 0 against 1), and "a"<TRUE
        // is true (rank 1 against 2).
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
        // Indexed in the same order as ops, so which selects the result of the matched operator.
        const bool results[] = {cmp == 0, cmp != 0, cmp <= 0, cmp >= 0, cmp<0, cmp> 0};
        left = Value::boolean(results[which]);
    }
}

// Both sides are converted to text only after the right side has been parsed. A result longer than
// maxTextLength becomes #VALUE! instead of growing.
Value Context::parseConcat()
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

// Precedence climbs from additive through term and power to unary; each level passes the next
// tighter parser to binary along with its operators.
Value Context::parseAdditive()
{
    return binary(&Context::parseTerm, {u"+", u"-"}, [](QStringView op, double a, double b) {
        return Value::number(op == u"+" ? a + b : a - b);
    });
}

Value Context::parseTerm()
{
    return binary(&Context::parsePower, {u"*", u"/"}, [](QStringView op, double a, double b) {
        // Checked before dividing, so x/0 gives #DIV/0! rather than an infinity.
        if (op == u"/" && b == 0)
            return Value::error(u"#DIV/0!");
        return Value::number(op == u"*" ? a * b : a / b);
    });
}

Value Context::parsePower()
{
    // The operands come from parseUnary, so a sign binds tighter than ^: -2^2 is (-2)^2 = 4.
    return binary(&Context::parseUnary, {u"^"},
                  [](QStringView, double a, double b) { return power(a, b); });
}

// A sign applies to a recursive unary parse, so --A1 and +-3 are accepted. Postfix percent may
// repeat: 50%% gives 50/100/100 = 0.005.
Value Context::parseUnary()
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

// These operators apply only while the value is still an area. A colon joins two areas into their
// bounding box: A1:A3 with C2 gives A1:C3. Whitespace before a token that can begin a reference
// means intersection: A1:C5 B3:D9 gives B3:C5, and areas with no cell in common give #NULL!.
Value Context::parseReference()
{
    Value v = parsePrimary();
    for (;;) {
        const FormulaToken *t = peek();
        if (!t || v.kind != Value::Area)
            return v;
        const bool range = t->type == FormulaToken::Other && tokenText(*t) == u":";
        // t is not null here, so pos is inside tokens and spaceBefore has an entry for it.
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
        // Both operands must be areas on the same sheet. An error from the second is returned as
        // it is.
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

// Moves pos to the Separator or Close that ends the current argument at nesting zero and leaves
// pos on it. Brackets nested inside the argument are skipped over. If the tokens run out, pos ends
// at tokens.size().
void Context::skipArgument()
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

// The value is passed through unchanged when it is an area; otherwise the message names the
// function that wanted one.
Value Context::area(const Value &v, const QString &name)
{
    if (v.kind != Value::Area)
        fail(QStringLiteral("%1 ждёт диапазон").arg(name));
    return v;
}

// The predicate gets an argument's index and the arguments parsed so far, and its answer decides
// whether that argument is computed.
Value Context::functionCall(const QString &name)
{
    const QString fn = name.toUpper();
    // The branches of IF and the fallback of IFERROR are computed only when taken.
    if (fn == u"IF") {
        int taken = -1;
        bool decided = false;
        return callFunction(name, parseArguments([&](int i, const QList<Value> &args) {
                                // A true branch left out asks nothing: decide at the next one.
                                if (i >= 1 && !decided) {
                                    const Value c = logical(args[0]);
                                    // A condition that is an error leaves taken at -1, so neither
                                    // branch is computed. With A1=3, IF(A1>0,"yes","no") computes
                                    // only arguments 0 and 1.
                                    taken = c.isError() ? -1 : (c.num != 0 ? 1 : 2);
                                    decided = true;
                                }
                                return i == 0 || i == taken;
                            }));
    }
    if (fn == u"IFERROR") {
        return callFunction(name, parseArguments([&](int i, const QList<Value> &args) {
                                // The fallback is computed only when the first argument, reduced
                                // to a scalar, is an error.
                                return i == 0 || (i == 1 && scalar(args[0]).isError());
                            }));
    }
    return callFunction(name, parseArguments([](int, const QList<Value> &) { return true; }));
}

// Names match without regard to case. A name local to the current sheet wins at once. A global
// name (localSheet below 0) is only remembered, and a later global one replaces it. A name local
// to another sheet is ignored. The name's formula is parsed in a fresh Context that shares this
// cell's position, with nameDepth one higher.
Value Context::definedName(const QString &name)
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
    // This bounds chains of names that refer to each other, so a self-referring name stops after
    // maxNameDepth levels.
    if (nameDepth >= maxNameDepth)
        fail(QStringLiteral("имя «%1» ссылается на себя").arg(name));
    Context inner(self, sheet, row, column, depth, nameDepth + 1);
    inner.setFormula(found->formula);
    // Only absolute references are accepted. References already marked refError pass through this
    // check and later evaluate to #REF!.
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

// An empty name means the table on this sheet that contains the formula's own cell. The spec is
// resolved against the current row. A spec that cannot be resolved abandons the evaluation, while
// an error text from resolve becomes an error value.
Value Context::tableArea(const QString &name, QStringView spec)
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

// Each case consumes its token before acting, so pos is already past it when a nested parse
// begins.
Value Context::parsePrimary()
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
        // The surrounding quotes are stripped and each doubled quote becomes one: "a""b" gives
        // a"b.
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
        // Whole-column references span rows 1 to MaxRow. Whole-row references span columns 1 to
        // MaxColumn.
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
        // The parenthesized part starts again at the lowest precedence and must be followed by a
        // Close token.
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
        // The token text begins with the table's name, and the rest is the spec: for
        // Sales[Amount], the spec is [Amount].
        return tableArea(t->table, text.mid(t->table.size()));
    default:
        fail(QStringLiteral("ошибка в записи формулы"));
    }
}

// The parse must use up every token; anything left over, such as a stray closing bracket, is a
// syntax error.
Value Context::expression()
{
    Value v = parseComparison();
    if (pos != tokens.size())
        fail(QStringLiteral("ошибка в записи формулы"));
    return v;
}

// The name is upper-cased and any _XLFN. or _XLWS. prefix is stripped before lookup. The table is
// built once, on first use; QHash::insert lets a later family replace an earlier entry with the
// same name. The implementation receives both the normalized and the written name.
Value Context::callFunction(const QString &name, const QList<Value> &args)
{
    QString fn = name.toUpper();
    // Functions newer than the file format carry a prefix in files.
    for (const auto prefix : {QLatin1StringView("_XLFN."), QLatin1StringView("_XLWS.")}) {
        if (fn.startsWith(prefix))
            fn = fn.mid(prefix.size());
    }
    static const QHash<QString, FunctionImpl> functions = [] {
        QHash<QString, FunctionImpl> all;
        for (const auto &family : {mathFunctions(), textFunctions(), logicFunctions(),
                                   lookupFunctions(), dateFunctions()}) {
            for (const FunctionEntry &f : family)
                all.insert(QString::fromLatin1(f.name), f.impl);
        }
        return all;
    }();
    const FunctionImpl impl = functions.value(fn);
    if (!impl)
        fail(QStringLiteral("функция %1 не вычисляется").arg(name));
    return impl(*this, FunctionCall {fn, name, args});
}

FormulaEvaluator::FormulaEvaluator(Workbook &book) : m_book(book) { }

// Tables are read on first use and cached for the evaluator's lifetime, so later changes to the
// workbook are not seen.
const QList<SheetTable> &FormulaEvaluator::tables()
{
    if (!m_tables)
        m_tables = SheetTable::readAll(m_book);
    return *m_tables;
}

static void storeResult(Cell &cell, const Value &v)
{
    // text and number are reset first, so nothing from the cell's previous type survives. An area
    // left as a result is stored as #VALUE!.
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
    // Set before anything else, so a reference that comes back to this cell through cellValue is
    // seen as a cycle.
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
    // The file's value is kept only when there is one and no cells have been written to the
    // workbook. Otherwise the cell is cleared to Empty. Either way, cells that read it through
    // cellValue then fail too.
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
    // The distance is measured from the frame recorded by StackBase, which assumes a
    // downward-growing stack. Without a recorded base, the stack never counts as exhausted.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    return m_stackBase && m_stackBase - here > stackBudget;
}

void FormulaEvaluator::checkStack() const
{
    // Turns exhaustion into Unsupported, which evaluateCell and evaluate catch and report as a
    // reason.
    if (stackExhausted())
        throw Unsupported {QStringLiteral("формула вложена слишком глубоко")};
}

FormulaEvaluator::StackBase::StackBase(FormulaEvaluator &evaluator) : m_evaluator(evaluator)
{
    // Only the outermost StackBase records the base and owns it, so a nested evaluate() or run()
    // measures from the first entry point. The owner clears it on destruction.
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
    // Every cell, formula or not, is reset to Pending first, so states from an earlier run do not
    // carry over.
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
                // Cells already evaluated through another cell's reference are no longer Pending
                // and are skipped.
                if (c.hasFormula() && c.evalState == Pending)
                    evaluateCell(ws, rows[r].number, c, 0);
            }
        }
    }
    return m_issues;
}

// Evaluates a standalone formula on a sheet, at row and column 0, so a multi-cell range cannot be
// narrowed to one cell. On failure it returns false with the optional reason, and result is not
// touched.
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
