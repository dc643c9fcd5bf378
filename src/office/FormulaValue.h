#pragma once

// The values a formula computes and the rules they follow, shared by the
// evaluator and its function files.

#include "office/CellRange.h"
#include "office/Worksheet.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <cmath>
#include <optional>

namespace ruvo::office::formula {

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

enum class Parsed : quint8 { Number, NotNumber, Unsure };

// Each with its rule in FormulaValue.cpp.
int compareNumbers(double a, double b);
double roundDigits(double x, int digits, int mode); // 0 round, 1 up, -1 down
Value power(double a, double b);
std::optional<QString> generalText(double v);
Parsed parseNumberText(QStringView text, double &out);
bool isTrueWord(QStringView s);
bool isFalseWord(QStringView s);
QRegularExpression wildcardPattern(const QString &text);
bool hasWildcards(const QString &text);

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

} // namespace ruvo::office::formula
