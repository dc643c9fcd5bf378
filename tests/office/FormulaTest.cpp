#include "office/FormulaEvaluator.h"
#include "office/FormulaRewriter.h"
#include "office/FormulaTranslator.h"
#include "office/Workbook.h"

#include <gtest/gtest.h>

using namespace ruvo::office;

namespace {

struct Pair
{
    const char16_t *from;
    const char16_t *to;
};

std::string s(const QString &q)
{
    return q.toStdString();
}

} // namespace

TEST(FormulaTranslator, LocalFormToFileAndBack)
{
    const Pair cases[] = {
        {u"=СУММ(J5:J9)-J7", u"SUM(J5:J9)-J7"},
        {u"=I12*1,2", u"I12*1.2"},
        {u"=(I20-I18)*14%", u"(I20-I18)*14%"},
        {u"=I25-(I25*0,95-I25)", u"I25-(I25*0.95-I25)"},
        {u"=ОКРУГЛ(A1;2)", u"ROUND(A1,2)"},
        {u"=ЕСЛИ(A1>=0;\"да, нет\";1,5)", u"IF(A1>=0,\"да, нет\",1.5)"},
        {u"='Лист 2'!A1+Лист1!$B$2", u"'Лист 2'!A1+Лист1!$B$2"},
        {u"=I30-(I30/(1+(20/100)))", u"I30-(I30/(1+(20/100)))"},
        {u"=СУММ(A:A;3:5)", u"SUM(A:A,3:5)"},
        {u"=1,5E+3*ИСТИНА", u"1.5E+3*TRUE"},
    };
    for (const auto &c : cases) {
        const QString local = QString::fromUtf16(c.from);
        const QString file = QString::fromUtf16(c.to);
        EXPECT_EQ(s(FormulaTranslator::toFile(local)), s(file));
        EXPECT_EQ(s(FormulaTranslator::toLocal(file)), s(local));
    }
}

TEST(FormulaTranslator, NumberFormats)
{
    const Pair cases[] = {
        {u"0,00", u"0.00"},
        {u"# ##0,00", u"#,##0.00"},
        {u"@", u"@"},
        {u"0,00\" шт., кг\"", u"0.00\" шт., кг\""},
        {u"Основной", u"General"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s(FormulaTranslator::numberFormatToFile(QString::fromUtf16(c.from))),
                  s(QString::fromUtf16(c.to)));
        EXPECT_EQ(s(FormulaTranslator::numberFormatToLocal(QString::fromUtf16(c.to))),
                  s(QString::fromUtf16(c.from)));
    }
}

TEST(FormulaRewriter, RowInsertionAndDeletion)
{
    const struct
    {
        const char16_t *formula;
        int at, count;
        const char16_t *expected;
    } cases[] = {
        // Insertion of two rows before row 9 of "Лист1".
        {u"SUM(J5:J9)-J7", 9, 2, u"SUM(J5:J11)-J7"},
        {u"SUM(J5:J8)", 9, 2, u"SUM(J5:J8)"},
        {u"J10+$J$10+J$10", 9, 2, u"J12+$J$12+J$12"},
        {u"SUM(J10:J12)", 9, 2, u"SUM(J12:J14)"},
        {u"'Лист 2'!A10+Лист1!A10", 9, 2, u"'Лист 2'!A10+Лист1!A12"},
        {u"SUM(A:A)+SUM(9:10)", 9, 2, u"SUM(A:A)+SUM(11:12)"},
        {u"\"J10\"&J10", 9, 2, u"\"J10\"&J12"},
        // Deletion of rows 5 and 6.
        {u"J5+J8", 5, -2, u"#REF!+J6"},
        {u"SUM(J4:J9)", 5, -2, u"SUM(J4:J7)"},
        {u"SUM(J5:J6)", 5, -2, u"SUM(#REF!)"},
        {u"SUM(J6:J9)", 5, -2, u"SUM(J5:J7)"},
        {u"J4", 5, -2, u"J4"},
    };
    for (const auto &c : cases) {
        QString f = QString::fromUtf16(c.formula);
        FormulaRewriter::shiftRows(f, QStringLiteral("Лист1"), QStringLiteral("Лист1"), c.at,
                                   c.count);
        EXPECT_EQ(s(f), s(QString::fromUtf16(c.expected))) << s(QString::fromUtf16(c.formula));
    }
    // A formula on another sheet: only references qualified with the moved sheet change.
    QString other = QStringLiteral("A10+Лист1!A10");
    FormulaRewriter::shiftRows(other, QStringLiteral("Лист 2"), QStringLiteral("Лист1"), 9, 1);
    EXPECT_EQ(s(other), "A10+Лист1!A11");
}

TEST(FormulaRewriter, CopyMovesRelativeReferencesOnly)
{
    EXPECT_EQ(s(FormulaRewriter::translate(u"A1+$B$2+B$3+$C4", 2, 1)), "B3+$B$2+C$3+$C6");
    EXPECT_EQ(s(FormulaRewriter::translate(u"A1", -1, 0)), "#REF!");
}

class FormulaEvaluation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Worksheet *ws = book.sheet(0);
        ws->setNumber(1, 1, 10);
        ws->setNumber(2, 1, 20.5);
        ws->setNumber(3, 1, 3);
        ws->setText(4, 1, QStringLiteral("текст"));
        Worksheet *other = book.addSheet(QStringLiteral("Лист 2"));
        other->setNumber(1, 2, 7);
    }

    Workbook book;
};

TEST_F(FormulaEvaluation, ComputesWhatItSupports)
{
    const struct
    {
        const char16_t *formula;
        double value;
    } numbers[] = {
        {u"A1+A2", 30.5},
        {u"SUM(A1:A5)-A3", 30.5}, // text and empty cells of a range are skipped
        {u"A1*1.2", 12},
        {u"(A2-A1)*14%", 1.47},
        {u"-A1^2", 100}, // negation binds tighter than the power
        {u"2^3^2", 64},
        {u"A5*3", 0},
        {u"'Лист 2'!B1*2", 14},
        {u"ROUND(2.675,2)", 2.68},
        {u"ROUND(-2.5,0)", -3},
        {u"IF(A1>5,1,2)", 1},
        {u"MAX(A1:A3)+MIN(A1:A3)", 23.5},
        {u"AVERAGE(A1:A3)", 11.166666666666666},
        {u"5%", 0.05},
        {u"A1-(A1*0.95-A1)", 10.5},
    };
    Worksheet *ws = book.sheet(0);
    FormulaEvaluator eval(book);
    for (const auto &c : numbers) {
        Cell out;
        QString reason;
        ASSERT_TRUE(eval.evaluate(ws, QString::fromUtf16(c.formula), out, &reason))
            << s(QString::fromUtf16(c.formula)) << ": " << s(reason);
        ASSERT_EQ(out.type, Cell::Type::Number) << s(QString::fromUtf16(c.formula));
        EXPECT_NEAR(out.number, c.value, 1e-12) << s(QString::fromUtf16(c.formula));
    }

    Cell out;
    ASSERT_TRUE(eval.evaluate(ws, QStringLiteral("A1/0"), out, nullptr));
    EXPECT_EQ(out.type, Cell::Type::Error);
    EXPECT_EQ(s(out.text), "#DIV/0!");
    ASSERT_TRUE(eval.evaluate(ws, QStringLiteral("A4&\"!\""), out, nullptr));
    EXPECT_EQ(s(out.text), "текст!");
}

TEST_F(FormulaEvaluation, RefusesWhatItCannotCompute)
{
    Worksheet *ws = book.sheet(0);
    FormulaEvaluator eval(book);
    for (const char16_t *f : {u"A4*2", u"VLOOKUP(1,A1:A3,1)", u"Итого+1", u"SUM(A1", u"A1:A3+1"}) {
        Cell out;
        QString reason;
        EXPECT_FALSE(eval.evaluate(ws, QString::fromUtf16(f), out, &reason))
            << s(QString::fromUtf16(f));
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST_F(FormulaEvaluation, RecalculationReportsCyclesAndDependents)
{
    Worksheet *ws = book.sheet(0);
    ws->setFormula(10, 1, u"=A11+1");
    ws->setFormula(11, 1, u"=A10+1");
    ws->setFormula(12, 1, u"=СУММ(A1:A3)");
    ws->setFormula(13, 1, u"=A12*2");
    ws->setFormula(14, 1, u"=ВПР(1;A1:A3;1)");
    ws->setFormula(15, 1, u"=A14+1");
    const auto issues = book.recalculate();
    QStringList cells;
    for (const auto &i : issues)
        cells << i.cell.name();
    cells.sort();
    EXPECT_EQ(s(cells.join(u',')), "A10,A11,A14,A15");
    EXPECT_EQ(ws->value(13, 1).toDouble(), 67);
    EXPECT_FALSE(ws->value(10, 1).isValid());
    // The report carries the formula as the caller wrote it.
    for (const auto &i : issues) {
        if (i.cell.name() == u"A14") {
            EXPECT_EQ(s(i.formula), "=ВПР(1;A1:A3;1)");
            EXPECT_EQ(s(ws->storedFormula(14, 1)), "VLOOKUP(1,A1:A3,1)");
        }
    }
}
