#include "office/FormulaEvaluator.h"
#include "office/FormulaRewriter.h"
#include "office/FormulaTranslator.h"
#include "office/Workbook.h"

#include "OfficeTestTools.h"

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
        {u"=ЕСЛИОШИБКА(ВПР(A1;B:C;2;ЛОЖЬ);\"\")", u"IFERROR(VLOOKUP(A1,B:C,2,FALSE),\"\")"},
        {u"=СЦЕП(A1;\" \";B1)", u"_xlfn.CONCAT(A1,\" \",B1)"},
        {u"=ПРОМЕЖУТОЧНЫЕ.ИТОГИ(109;D1:D4)+СЧЁТЕСЛИ(A:A;\">0\")",
         u"SUBTOTAL(109,D1:D4)+COUNTIF(A:A,\">0\")"},
        // Items of a table reference are separated as arguments are; names are not.
        {u"=СУММ(Т[[#This Row];[Q1]:[Q2]])", u"SUM(Т[[#This Row],[Q1]:[Q2]])"},
        {u"=СУММ(Т[[Цена, руб]])+[Кол'[во]", u"SUM(Т[[Цена, руб]])+[Кол'[во]"},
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
        {u"SUM(Т[Q10])+[@[Q10]]+Q10", 9, 2, u"SUM(Т[Q10])+[@[Q10]]+Q12"},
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
        // A branch left out is 0 when taken; the other one is still computed.
        {u"IF(A1>50,,A3)", 3},
        {u"IF(A1>5,,A3)", 0},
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
    // Volatile functions are left to the program that opens the file; a text
    // that may be a date in the Russian settings is not guessed at, nor a number
    // written as text matched against a number, where the programs differ.
    ws->setText(6, 1, QStringLiteral("7"));
    for (const char16_t *f :
         {u"\"1.5\"*2", u"ACOS(1)", u"MOD(1E+20,3)", u"Итого+1", u"SUM(A1", u"A1:A3+1", u"RAND()",
          u"NOW()+1", u"TODAY()", u"RANDBETWEEN(1,9)", u"VLOOKUP(10,A1:A3,1)",
          u"TEXT(A1,\"0.0E+0\")", u"COUNTIF(A1:A6,7)"}) {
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
    ws->setFormula(14, 1, u"=СЛЧИС()*A1");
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
            EXPECT_EQ(s(i.formula), "=СЛЧИС()*A1");
            EXPECT_EQ(s(ws->storedFormula(14, 1)), "RAND()*A1");
        }
    }
}

namespace {

// A result as one text: numbers plain, texts quoted, logicals and errors as written.
std::string rendered(const Cell &c)
{
    switch (c.type) {
    case Cell::Type::Number:
        return s(QString::number(c.number, 'g', 15));
    case Cell::Type::Text:
        return s(u'"' + c.text + u'"');
    case Cell::Type::Boolean:
        return c.number != 0 ? "TRUE" : "FALSE";
    case Cell::Type::Error:
        return s(c.text);
    case Cell::Type::Empty:
        break;
    }
    return "empty";
}

} // namespace

// What templates and price lists made elsewhere compute: a price table on its
// own sheet, a column with a subtotal and a hidden row, names of the workbook.
TEST_F(FormulaEvaluation, ComputesWhatTemplatesUse)
{
    Worksheet *prices = book.addSheet(QStringLiteral("Цены"));
    const struct
    {
        int code;
        const char16_t *name;
        double price; // < 0: no price
    } rows[] = {{1, u"Кирпич", 100}, {2, u"Цемент", 250.5}, {3, u"Песок", 80}, {5, u"Щебень", -1}};
    prices->setText(1, 2, QStringLiteral("Наименование"));
    for (int i = 0; i < 4; ++i) {
        prices->setNumber(i + 2, 1, rows[i].code);
        prices->setText(i + 2, 2, QString::fromUtf16(rows[i].name));
        if (rows[i].price >= 0)
            prices->setNumber(i + 2, 3, rows[i].price);
    }
    Worksheet *ws = book.sheet(0);
    ws->setNumber(1, 4, 10);
    ws->setNumber(2, 4, 20);
    ws->setFormula(3, 4, u"=ПРОМЕЖУТОЧНЫЕ.ИТОГИ(9;D1:D2)");
    ws->setNumber(4, 4, 5);
    ws->rowAt(4).hidden = true;
    book.definedNames().append({QStringLiteral("Ставка"), -1, QStringLiteral("0.2"), {}});
    book.definedNames().append({QStringLiteral("Прайс"), -1, QStringLiteral("Цены!$A$2:$C$5"), {}});

    const struct
    {
        const char16_t *formula;
        const char *expected;
    } cases[] = {
        // Numbers and logicals joined to texts, as the Russian settings show them.
        {u"1&\"b\"", "\"1b\""},
        {u"A2&\" м\"", "\"20,5 м\""},
        {u"TRUE&\"\"", "\"ИСТИНА\""},
        // Comparisons across kinds: numbers before texts, an empty cell is both 0 and "".
        {u"A1=\"\"", "FALSE"},
        {u"A1<>\"\"", "TRUE"},
        {u"A5=\"\"", "TRUE"},
        {u"A5=0", "TRUE"},
        {u"A4>A1", "TRUE"},
        {u"\"2\"+1", "3"},
        {u"A4*2", "#VALUE!"},
        // Logic; IF and IFERROR compute only the branch they take.
        {u"OR(A1>100,A3=3)", "TRUE"},
        {u"AND(A1>5,A3>5)", "FALSE"},
        {u"AND(A1:A3)", "TRUE"},
        {u"AND(A4)", "#VALUE!"},
        {u"NOT(A5)", "TRUE"},
        {u"IF(A1>5,1,RAND())", "1"},
        {u"IF(A1>50,1)", "FALSE"},
        {u"IFERROR(A1/0,\"-\")", "\"-\""},
        {u"IFERROR(A1/2,RAND())", "5"},
        // Joining and formatting.
        {u"CONCATENATE(\"№ \",A3,\"-\",A2)", "\"№ 3-20,5\""},
        {u"_xlfn.CONCAT(A1:A3,\"!\")", "\"1020,53!\""},
        {u"TEXT(1234.5,\"# ##0,00\")", "\"1\u00A0234,50\""},
        {u"TEXT(1234.5,\"#,##0.00\")", "\"1,234.50\""},
        {u"TEXT(1234567,\"#,##0\")", "\"1,234,567\""},
        {u"TEXT(A2,\"0\")", "\"21\""},
        {u"TEXT(-2.5,\"0.00\")", "\"-2.50\""},
        {u"TEXT(0.256,\"0%\")", "\"26%\""},
        {u"TEXT(7,\"0,0\"\" шт.\"\"\")", "\"7,0 шт.\""},
        {u"TEXT(45292.75,\"dd.mm.yyyy\")", "\"01.01.2024\""},
        {u"TEXT(45292.75,\"ДД.ММ.ГГ чч:мм\")", "\"01.01.24 18:00\""},
        {u"TEXT(A4,\"0.00\")", "\"текст\""},
        // Conditions.
        {u"COUNTIF(A1:A5,\">5\")", "2"},
        {u"COUNTIF(A1:A5,3)", "1"},
        {u"COUNTIF(A1:A5,\"\")", "1"},
        {u"COUNTIF(A1:A5,\"<>\")", "4"},
        {u"COUNTIF(A1:A5,\"ТЕ*\")", "1"},
        {u"COUNTIF(A:A,\"<>5\")", "1048576"},
        {u"SUMIF(A1:A5,\">5\")", "30.5"},
        {u"SUMIF(Цены!B2:B5,\"Цемент\",Цены!C2:C5)", "250.5"},
        {u"SUMIF(Цены!A2:A5,\"<>2\",Цены!C2)", "180"},
        // Subtotals leave out other subtotals, and hidden rows for 109.
        {u"SUBTOTAL(9,D1:D4)", "35"},
        {u"SUBTOTAL(109,D1:D4)", "30"},
        {u"SUBTOTAL(9,D1:D2)+SUM(D1:D3)", "90"},
        {u"SUBTOTAL(2,D1:D4)", "3"},
        // Spread around the mean, of a sample and of a whole population.
        {u"STDEV(A1:A3)", "8.80814017448254"},
        {u"_xlfn.VAR.P(A1:A3)", "51.7222222222222"},
        {u"SUBTOTAL(110,A1:A3)", "77.5833333333333"},
        {u"SUBTOTAL(8,A1:A4)", "7.19181633679714"},
        {u"STDEV(A1)", "#DIV/0!"},
        // Powers and roots; zero to a power not above zero is an error.
        {u"0^0", "#NUM!"},
        {u"0^-1", "#DIV/0!"},
        {u"POWER(2,10)", "1024"},
        {u"POWER(0,0)", "#NUM!"},
        {u"SQRT(A1*10-64)", "6"},
        {u"SQRT(-1)", "#NUM!"},
        {u"MOD(-7,3)", "2"},
        {u"MOD(7,-3)", "-2"},
        {u"MOD(7,0)", "#DIV/0!"},
        {u"ROUND(2*PI()*A3,2)", "18.85"},
        {u"ROUND(SIN(PI()/6),10)+ROUND(COS(0),10)", "1.5"},
        {u"SIGN(-A1)", "-1"},
        {u"_xlfn.XOR(TRUE,A1>5)", "FALSE"},
        {u"_xlfn.XOR(A1:A3,FALSE)", "TRUE"},
        {u"_xlfn.BASE(10,2,8)", "\"00001010\""},
        {u"_xlfn.BASE(255,16)", "\"FF\""},
        {u"_xlfn.BASE(-1,2)", "#NUM!"},
        // Pieces of texts.
        {u"LEN(A2)", "4"},
        {u"LEFT(\"Кирпич\",3)&RIGHT(\"Кирпич\")&MID(\"Кирпич\",2,2)", "\"Кирчир\""},
        {u"UPPER(\"ёлка\")&LOWER(\"ЩИТ\")", "\"ЁЛКАщит\""},
        {u"TRIM(\"  два   слова \")", "\"два слова\""},
        {u"MID(\"abc\",0,1)", "#VALUE!"},
        {u"LEFT(\"abc\",-1)", "#VALUE!"},
        // Lookups, exact and in an ordered column.
        {u"VLOOKUP(2,Цены!A2:C5,3,FALSE)", "250.5"},
        {u"VLOOKUP(4,Цены!A2:C5,2)", "\"Песок\""},
        {u"VLOOKUP(0,Цены!A2:C5,2)", "#N/A"},
        {u"VLOOKUP(9,Цены!A2:C5,2,0)", "#N/A"},
        {u"VLOOKUP(\"цем*\",Цены!B2:C5,2,0)", "250.5"},
        {u"VLOOKUP(5,Цены!A2:C5,3,0)", "0"},
        {u"VLOOKUP(2,Цены!A2:C5,4,0)", "#REF!"},
        {u"IFERROR(VLOOKUP(9,Цены!A:C,3,0),\"нет\")", "\"нет\""},
        {u"MATCH(\"Песок\",Цены!B1:B5,0)", "4"},
        {u"MATCH(4,Цены!A2:A5)", "3"},
        {u"INDEX(Цены!C2:C5,MATCH(\"песок\",Цены!B2:B5,0))", "80"},
        {u"INDEX(Цены!A2:C5,2,3)", "250.5"},
        {u"SUM(Цены!C2:INDEX(Цены!C2:C5,3))", "430.5"},
        {u"SUM(INDEX(Цены!A2:C5,0,3))", "430.5"},
        // Names of the workbook, the intersection of two ranges.
        {u"A1*Ставка", "2"},
        {u"VLOOKUP(3,Прайс,3,FALSE)", "80"},
        {u"Цены!A3:C3 Цены!C1:C9", "250.5"},
        {u"SUM(Прайс Цены!C:C)", "430.5"},
        {u"SUM(A1:A2 D1:D2)", "#NULL!"},
    };
    FormulaEvaluator eval(book);
    for (const auto &c : cases) {
        const QString formula = QString::fromUtf16(c.formula);
        Cell out;
        QString reason;
        ASSERT_TRUE(eval.evaluate(ws, formula, out, &reason)) << s(formula) << ": " << s(reason);
        EXPECT_EQ(rendered(out), c.expected) << s(formula);
    }

    // Rows a filter hid cannot be told from rows hidden by hand: left to the program.
    ws->rawElements().append(
        {QStringLiteral("autoFilter"), QStringLiteral("<autoFilter ref=\"D1:D4\"/>")});
    Cell out;
    EXPECT_FALSE(eval.evaluate(ws, QStringLiteral("SUBTOTAL(9,D1:D4)"), out, nullptr));
    EXPECT_TRUE(eval.evaluate(ws, QStringLiteral("SUBTOTAL(109,D1:D4)"), out, nullptr));
}

// A range where one value is wanted gives the cell in the formula's own row or
// column; the stored formulas of a workbook have that place.
TEST_F(FormulaEvaluation, RangeInPlaceOfValueTakesTheFormulasRow)
{
    Worksheet *ws = book.sheet(0);
    ws->setFormula(2, 3, u"=A1:A3*2");
    ws->setFormula(5, 3, u"=A1:A3*2");
    ws->setFormula(2, 4, u"='Лист 2'!B1:B3+1");
    EXPECT_TRUE(book.recalculate().isEmpty());
    EXPECT_EQ(ws->value(2, 3).toDouble(), 41);
    EXPECT_EQ(ws->value(5, 3).toString(), u"#VALUE!");
    EXPECT_EQ(ws->value(2, 4).toDouble(), 1);
}

namespace {

// A sheet with a table "Смета" at B2:F6: a header row, three rows of work, a
// totals row, a calculated column, and beside it a formula on its row 4. One column is called "Q1",
// which also names a cell of the sheet that holds something else.
QByteArray tableWorkbook(const QByteArray &extraCells, const QByteArray &totalsRowCount = "1")
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const auto text = [](const char *ref, const char *t) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
    };
    const auto number = [](const char *ref, int v) {
        return QByteArray("<c r=\"") + ref + "\"><v>" + QByteArray::number(v) + "</v></c>";
    };
    const auto formula = [](const char *ref, const char *f) {
        return QByteArray("<c r=\"") + ref + "\"><f>" + f + "</f><v>0</v></c>";
    };
    const char *perRow = "Смета[[#This Row],[Кол-во]]*Смета[[#This Row],[Цена]]";
    const QByteArray sheet = "<worksheet xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheetData>"
        + "<row r=\"1\">" + number("Q1", 1000) + "</row>" + "<row r=\"2\">" + text("B2", "Работа")
        + text("C2", "Кол-во") + text("D2", "Цена") + text("E2", "Q1") + text("F2", "Сумма")
        + "</row>" + "<row r=\"3\">" + text("B3", "Кладка") + number("C3", 2) + number("D3", 10)
        + number("E3", 1) + formula("F3", perRow) + "</row>" + "<row r=\"4\">"
        + text("B4", "Штукатурка") + number("C4", 3) + number("D4", 20) + number("E4", 1)
        + formula("F4", perRow) + formula("G4", "Смета[@Цена]*2") + "</row>" + "<row r=\"5\">"
        + text("B5", "Окраска") + number("C5", 4) + number("D5", 30) + number("E5", 1)
        + formula("F5", perRow) + "</row>" + "<row r=\"6\">" + text("B6", "Итого")
        + formula("C6", "SUBTOTAL(109,[Кол-во])") + formula("D6", "SUBTOTAL(101,[Цена])")
        + formula("E6", "SUM([Q1])") + formula("F6", "SUBTOTAL(109,[Сумма])") + "</row>"
        + extraCells
        + "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>";
    const QByteArray table = "<table xmlns=\"" + ns
        + "\" id=\"1\" name=\"Table1\" "
          "displayName=\"Смета\" ref=\"B2:F6\" totalsRowCount=\""
        + totalsRowCount
        + "\">"
          "<autoFilter ref=\"B2:F5\"/><tableColumns count=\"5\">"
          "<tableColumn id=\"1\" name=\"Работа\"/><tableColumn id=\"2\" name=\"Кол-во\"/>"
          "<tableColumn id=\"3\" name=\"Цена\"/><tableColumn id=\"4\" name=\"Q1\"/>"
          "<tableColumn id=\"5\" name=\"Сумма\"/></tableColumns></table>";
    return test::makePackage(
        {{"xl/workbook.xml",
          "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel
              + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                "</sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", sheet},
         {"xl/worksheets/_rels/sheet1.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
              + rel
              + "/table\" Target=\"../tables/table1.xml\"/>"
                "</Relationships>"},
         {"xl/tables/table1.xml", table}});
}

} // namespace

// Formulas of tables name columns and parts of a table rather than cells; the
// common forms are computed from the table's own area, the others are left to
// the program that opens the file, never read as cell addresses.
TEST(TableReferences, ComputeFromTheTablesArea)
{
    Workbook book;
    book.loadXlsx(tableWorkbook("<row r=\"8\"><c r=\"D8\"><f>Смета[@Цена]*2</f></c></row>"));
    Worksheet *ws = book.sheet(0);
    const QList<FormulaIssue> issues = book.recalculate();
    EXPECT_TRUE(issues.isEmpty()) << s(issues.value(0).formula) << ": "
                                  << s(issues.value(0).reason);
    const struct
    {
        const char *cell;
        const char *expected;
    } stored[] = {
        {"F3", "20"},      {"F4", "60"}, {"F5", "120"}, // the calculated column
        {"C6", "9"},       {"D6", "20"}, {"E6", "3"},   {"F6", "200"}, // the totals row
        {"G4", "40"}, // the row of the formula
        {"D8", "#VALUE!"}, // a row outside the table
    };
    for (const auto &c : stored) {
        const CellRef at = CellRef::fromName(QString::fromLatin1(c.cell));
        const Cell *cell = ws->cell(at.row, at.column);
        ASSERT_TRUE(cell) << c.cell;
        EXPECT_EQ(rendered(*cell), c.expected) << c.cell;
    }

    const struct
    {
        const char16_t *formula;
        const char *expected;
    } cases[] = {
        {u"SUM(Смета[Кол-во])", "9"},
        {u"SUM(смета[[#Data],[Цена]])", "60"},
        {u"SUM(Смета[Q1])", "3"},
        {u"SUM(Смета[[Кол-во]:[Цена]])", "69"},
        {u"SUM(Смета[[Цена]:[Кол-во]])", "69"},
        {u"SUM(Смета)", "272"},
        {u"Смета[[#Totals],[Сумма]]", "200"},
        {u"COUNTA(Смета[#Headers])", "5"},
        {u"COUNTA(Смета[[#Headers],[#Data],[Работа]])", "4"},
        {u"COUNTA(Смета[[#Data],[#Totals],[Работа]])", "4"},
        {u"COUNTA(Смета[#All])", "25"},
        {u"VLOOKUP(\"штукатурка\",Смета,3,FALSE)", "20"},
        {u"INDEX(Смета[Работа],MATCH(30,Смета[Цена],0))", "\"Окраска\""},
    };
    FormulaEvaluator eval(book);
    for (const auto &c : cases) {
        const QString formula = QString::fromUtf16(c.formula);
        Cell out;
        QString reason;
        ASSERT_TRUE(eval.evaluate(ws, formula, out, &reason)) << s(formula) << ": " << s(reason);
        EXPECT_EQ(rendered(out), c.expected) << s(formula);
    }

    // Left to the program: what is not a column of the table, a column outside
    // any table, another workbook's sheet, the formula's row with no row.
    for (const char16_t *formula :
         {u"SUM(Смета[Нет такого])", u"SUM([Цена])", u"SUM(Нет[Цена])", u"[1]Лист1!A1",
          u"Смета[@Цена]", u"Смета[[#Headers],[#Totals]]"}) {
        Cell out;
        EXPECT_FALSE(eval.evaluate(ws, QString::fromUtf16(formula), out, nullptr))
            << s(QString::fromUtf16(formula)) << " gave " << rendered(out);
    }
}

TEST(TableReferences, ATotalsRowTheTableHasNotIsAnError)
{
    Workbook book;
    // The same table without a totals row: row 6 is its last row of data.
    book.loadXlsx(tableWorkbook({}, "0"));
    Cell out;
    FormulaEvaluator eval(book);
    ASSERT_TRUE(eval.evaluate(book.sheet(0), QStringLiteral("SUM(Смета[#Totals])"), out, nullptr));
    EXPECT_EQ(rendered(out), "#REF!");
}

// A table's filter hides rows that SUBTOTAL(9) leaves out and that cannot be
// told from rows hidden by hand: such a sum is left to the program.
TEST(TableReferences, RowsATableMayHaveFilteredAreNotGuessed)
{
    Workbook book;
    book.loadXlsx(tableWorkbook({}));
    book.sheet(0)->rowAt(4).hidden = true;
    FormulaEvaluator eval(book);
    Cell out;
    EXPECT_FALSE(
        eval.evaluate(book.sheet(0), QStringLiteral("SUBTOTAL(9,Смета[Кол-во])"), out, nullptr));
    ASSERT_TRUE(
        eval.evaluate(book.sheet(0), QStringLiteral("SUBTOTAL(109,Смета[Кол-во])"), out, nullptr));
    EXPECT_EQ(rendered(out), "6");
}

namespace {

// One sheet of the given cells, as a file saved elsewhere gives it.
QByteArray sheetWorkbook(const QByteArray &rows)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return test::makePackage(
        {{"xl/workbook.xml",
          "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel
              + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                "</sheets></workbook>"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>"}});
}

} // namespace

// What we do not recompute keeps the value its writer cached, and so does what
// depends on it; what we do recompute gets our value. Once we write into the
// book, a kept value could hang on what we wrote, so none is kept any more.
TEST(CachedValues, KeptWhereNotRecomputedUntilTheBookIsWritten)
{
    Workbook book;
    book.loadXlsx(sheetWorkbook(
        "<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><f>NOW()</f><v>46000.5</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>A2+1</f><v>46001.5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>NOSUCHFUNCTION(A1)</f><v>из файла</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><f>A1*2</f><v>999</v></c></row>"
        "<row r=\"6\"><c r=\"A6\"><f>RAND()</f></c></row>"
        "<row r=\"7\"><c r=\"A7\"><f>A6+1</f><v>1.25</v></c></row>"
        "<row r=\"8\"><c r=\"A8\"><f>OFFSET(A1,0,0)+INDIRECT(\"A1\")</f><v>10</v></c></row>"));
    Worksheet *ws = book.sheet(0);
    QStringList kept, lost;
    for (const FormulaIssue &i : book.recalculate()) {
        (i.kept ? kept : lost) << i.cell.name();
        if (i.cell.name() == u"A8") {
            EXPECT_EQ(s(i.reason), "OFFSET пересчитывается при каждом изменении книги");
        }
    }
    EXPECT_EQ(s(kept.join(u',')), "A2,A3,A4,A7,A8");
    EXPECT_EQ(s(lost.join(u',')), "A6");
    Workbook copy;
    copy.loadXlsx(book.toXlsx());
    const struct
    {
        const char *cell;
        const char *expected;
    } cases[] = {
        {"A2", "46000.5"}, {"A3", "46001.5"}, {"A4", "\"из файла\""}, {"A5", "10"},
        {"A6", "empty"},   {"A7", "1.25"},    {"A8", "10"},
    };
    for (const auto &c : cases) {
        const CellRef at = CellRef::fromName(QString::fromLatin1(c.cell));
        const Cell *cell = copy.sheet(0)->cell(at.row, at.column);
        ASSERT_TRUE(cell) << c.cell;
        EXPECT_EQ(rendered(*cell), c.expected) << c.cell;
    }

    ws->setNumber(1, 1, 6);
    kept.clear();
    lost.clear();
    for (const FormulaIssue &i : book.recalculate())
        (i.kept ? kept : lost) << i.cell.name();
    EXPECT_TRUE(kept.isEmpty()) << s(kept.join(u','));
    EXPECT_EQ(s(lost.join(u',')), "A2,A3,A4,A6,A7,A8");
    EXPECT_FALSE(ws->value(4, 1).isValid());
    EXPECT_EQ(ws->value(5, 1).toDouble(), 12);
}

// A product that comes to 400 in decimal but 400.00000000000006 in binary is
// not above 400, and a sum that comes to 0.3 equals 0.3; zero stays apart
// from a tiny remainder.
TEST(FormulaComparison, NumbersEqualToFifteenDigitsCompareEqual)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    const CellRef ak56 = CellRef::fromName(u"AK56");
    ws->setNumber(ak56.row, ak56.column, 0.1);
    const CellRef ao56 = CellRef::fromName(u"AO56");
    ws->setStoredFormula(ao56.row, ao56.column, QStringLiteral("AK56*3*4000/3"));
    const CellRef am57 = CellRef::fromName(u"AM57");
    ws->setNumber(am57.row, am57.column, 500);
    ws->setStoredFormula(1, 1, QStringLiteral("IF(OR(AO56>400,AND(AM57>400,AO56=0)),\"M\",\"H\")"));
    ASSERT_TRUE(book.recalculate().isEmpty());
    EXPECT_EQ(s(ws->value(1, 1).toString()), "H");

    const struct
    {
        const char16_t *formula;
        bool expected;
    } cases[] = {
        {u"0.1+0.2=0.3", true},      {u"0.1+0.2>0.3", false},    {u"0.1+0.2<=0.3", true},
        {u"AO56>=400", true},        {u"AO56<>400", false},      {u"400.0001>400", true},
        {u"(0.1+0.2-0.3)=0", false}, {u"-0.3=-(0.1+0.2)", true},
    };
    FormulaEvaluator eval(book);
    for (const auto &c : cases) {
        Cell out;
        QString reason;
        ASSERT_TRUE(eval.evaluate(ws, QString::fromUtf16(c.formula), out, &reason)) << s(reason);
        ASSERT_EQ(out.type, Cell::Type::Boolean) << s(QString::fromUtf16(c.formula));
        EXPECT_EQ(out.number != 0, c.expected) << s(QString::fromUtf16(c.formula));
    }
}
