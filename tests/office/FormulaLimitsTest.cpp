// Formulas written to hurt: nested past any use, chained past the stack, texts
// doubled cell after cell. Each is refused or made an error; none ends the
// program or takes its memory.
#include "office/FormulaEvaluator.h"
#include "office/Workbook.h"

#include <gtest/gtest.h>

using namespace ruvo::office;

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

QString nested(const QString &open, int depth, const QString &inner, const QString &close)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

TEST(FormulaLimits, NestingPastTheLimitIsRefusedWithAReason)
{
    const struct
    {
        const char *name;
        QString formula;
        bool computed;
        double value;
    } cases[] = {
        {"64 functions, the spreadsheet programs' own limit",
         nested(QStringLiteral("ABS("), 64, QStringLiteral("-2"), QStringLiteral(")")), true, 2},
        {"65 functions",
         nested(QStringLiteral("ABS("), 65, QStringLiteral("2"), QStringLiteral(")")), false, 0},
        {"200 brackets", nested(QStringLiteral("("), 200, QStringLiteral("3"), QStringLiteral(")")),
         true, 3},
        {"10 000 brackets",
         nested(QStringLiteral("("), 10000, QStringLiteral("1"), QStringLiteral(")")), false, 0},
        {"10 000 functions",
         nested(QStringLiteral("ABS("), 10000, QStringLiteral("1"), QStringLiteral(")")), false, 0},
        {"100 000 signs", QStringLiteral("-").repeated(100000) + QStringLiteral("1"), false, 0},
        {"signs, brackets and functions together",
         nested(QStringLiteral("-(SUM("), 5000, QStringLiteral("1"), QStringLiteral("))")), false,
         0},
    };
    Workbook book;
    Worksheet *ws = book.sheet(0);
    FormulaEvaluator eval(book);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Cell out;
        QString reason;
        EXPECT_EQ(eval.evaluate(ws, c.formula, out, &reason), c.computed) << s(reason);
        if (c.computed) {
            EXPECT_EQ(out.type, Cell::Type::Number);
            EXPECT_EQ(out.number, c.value);
        } else {
            EXPECT_TRUE(reason.contains(QStringLiteral("вложен"))) << s(reason);
        }
    }

    // Stored in a cell, the recalculation names the cell and goes on.
    ws->setFormula(
        1, 1, u'=' + nested(QStringLiteral("("), 10000, QStringLiteral("1"), QStringLiteral(")")));
    ws->setFormula(2, 1, u"=2*3");
    const auto issues = book.recalculate();
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(s(issues[0].cell.name()), "A1");
    EXPECT_EQ(ws->value(2, 1).toDouble(), 6);
}

// Every cell within the limits, but each needs the one above it: the chain
// would go down the stack for every level of every cell.
TEST(FormulaLimits, ADeepChainOfDeeplyNestedCellsStopsBeforeTheStackEnds)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    // The first cell is computed first and needs every cell below it.
    const int rows = 200;
    ws->setNumber(rows, 1, 1);
    for (int r = 1; r < rows; ++r) {
        ws->setFormula(r, 1,
                       u'='
                           + nested(QStringLiteral("("), 250, QStringLiteral("A%1+1").arg(r + 1),
                                    QStringLiteral(")")));
    }
    const auto issues = book.recalculate();
    EXPECT_FALSE(issues.isEmpty()) << "the whole chain was followed down the stack";
    // What was computed is right; the rest has no value rather than a wrong one.
    EXPECT_EQ(ws->value(rows - 1, 1).toDouble(), 2);
    for (const auto &issue : issues)
        EXPECT_FALSE(ws->value(issue.cell.row, 1).isValid()) << s(issue.cell.name());
}

TEST(FormulaLimits, TextsStopAtTheCellLimit)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->setText(1, 1, QStringLiteral("x"));
    // A(n) doubles A(n-1): A15 holds 16 384 characters, A16 would hold 32 768.
    for (int r = 2; r <= 44; ++r)
        ws->setFormula(r, 1, QStringLiteral("=A%1&A%1").arg(r - 1));
    const struct
    {
        const char16_t *formula;
        const char *value;
    } cases[] = {
        {u"=LEN(A15)", "16384"},
        {u"=LEN(A15&LEFT(A15;16383))", "32767"},
        {u"=A15&LEFT(A15;16384)", "#VALUE!"},
        {u"=LEN(CONCATENATE(A14;A15))", "24576"},
        {u"=CONCATENATE(A15;A15)", "#VALUE!"},
        {u"=CONCATENATE(A15;\"!\";A15)", "#VALUE!"},
        {u"=LEN(A44)", "#VALUE!"},
    };
    int row = 1;
    for (const auto &c : cases)
        ws->setFormula(row++, 2, QString::fromUtf16(c.formula));
    for (const auto &issue : book.recalculate())
        ADD_FAILURE() << s(issue.cell.name()) << " " << s(issue.formula) << ": " << s(issue.reason);

    EXPECT_EQ(ws->value(15, 1).toString().size(), 16384);
    for (int r : {16, 17, 44}) {
        ASSERT_NE(ws->cell(r, 1), nullptr);
        EXPECT_EQ(ws->cell(r, 1)->type, Cell::Type::Error) << r;
        EXPECT_EQ(s(ws->value(r, 1).toString()), "#VALUE!") << r;
    }
    row = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(s(QString::fromUtf16(c.formula)));
        EXPECT_EQ(s(ws->value(row++, 2).toString()), c.value);
    }
}
