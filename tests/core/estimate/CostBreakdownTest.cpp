/*
 * Tests costBreakdown, which turns a works sum, coefficients, document amounts, the document kind
 * and material lines into a list of lines. Each line has a title, the step's change and the
 * running sum. Hand-made cases pin the exact texts. A materials case must end on the same total
 * that EstimateTotals computes. Every shared totals scenario is then checked step by step against
 * its expected amounts.
 */
#include "core/estimate/CostBreakdown.h"
#include "core/TestSupport.h"
#include "core/TotalsScenarios.h"
#include "core/estimate/EstimateTestRows.h"

namespace ruvo {
// Failures name the lines rather than their bytes.
void PrintTo(const CostBreakdownLine &l, std::ostream *os)
{
    *os << '{' << l.title.toStdString() << " | " << l.value.toStdString() << " | "
        << l.sum.toStdString() << '}';
}
} // namespace ruvo

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

// The grid's texts with ordinary blanks for the thousands.
QList<CostBreakdownLine> plain(QList<CostBreakdownLine> lines)
{
    // Both value and sum may carry U+00A0 thousands separators. Turning them into ordinary spaces
    // lets the expected texts be typed plainly.
    for (CostBreakdownLine &l : lines) {
        l.value.replace(QChar(0xA0), QLatin1Char(' '));
        l.sum.replace(QChar(0xA0), QLatin1Char(' '));
    }
    return lines;
}

TEST(CostBreakdown, StepsFromWorksToTheTotal)
{
    const QList<Coefficient> set {percent(Works, Increase, "Удорожание", "10"),
                                  percent(Works, Increase, "Срочность", "10"), overheads("14"),
                                  vat("18", AddedOnTop)};
    // The increases compound: 1000 + 10% = 1100, then 1100 + 110 = 1210. Overheads are 14% of 1210
    // = 169,40, giving 1379,40. VAT added on top is 18% of 1379,40 = 248,292 → 248,29, giving
    // 1627,69.
    const QList<CostBreakdownLine> lines
        = plain(costBreakdown(1000, set, {}, DocumentKind::Act, {}));
    const QList<CostBreakdownLine> expected {
        {"Сумма работ", "", "1 000,00"},     {"Удорожание", "100,00", "1 100,00"},
        {"Срочность", "110,00", "1 210,00"}, {"Накладные расходы, %", "169,40", "1 379,40"},
        {"НДС, %", "248,29", "1 627,69"},
    };
    EXPECT_EQ(lines, expected);

    // VAT included, parameters and materials.
    DocumentAmounts a;
    a.advance = 100;
    a.income = 500;
    a.transport = 50;
    const QList<Coefficient> included {vat("18", Included),
                                       percent(Materials, Discount, "Скидка на материалы", "10")};
    const QList<MaterialLine> mat {{"1", "Клей", "2", "100"}, {"2", "Пусто", "", "5"}};
    // The advance leaves 900. Income and transport show only a value, and the remainder 450
    // matches 500 − 50. Materials are 2·100 = 200, since the line with no quantity adds nothing,
    // and the 10% discount leaves 180. So the total is 900 + 180 = 1080. Included VAT is
    // 1080·18/118 ≈ 164,75 and leaves that sum unchanged.
    const QList<CostBreakdownLine> l2
        = plain(costBreakdown(1000, included, a, DocumentKind::Estimate, mat));
    const QList<CostBreakdownLine> expected2 {
        {"Сумма работ", "", "1 000,00"},
        {"Аванс", "100,00", "900,00"},
        {"Приход", "500,00", ""},
        {"Транспорт", "50,00", ""},
        {"Остаток", "450,00", ""},
        {"Стоимость материалов", "200,00", ""},
        {"Скидка на материалы", "20,00", "180,00"},
        {"Итого с материалами", "", "1 080,00"},
        {"НДС, %", "164,75", "1 080,00"},
    };
    EXPECT_EQ(l2, expected2);
}

// The materials lines are the totals' own materials steps: each increase on
// the base, the discount on the base with the increases, and the panel ends on
// the total the window shows.
TEST(CostBreakdown, MaterialsLinesEndOnTheWindowsTotal)
{
    const QList<Coefficient> set {percent(Materials, Increase, "Доставка", "10"),
                                  percent(Materials, Increase, "Подъём", "10"),
                                  percent(Materials, Discount, "Скидка на материалы", "5"),
                                  overheads("10"), vat("20", AddedOnTop)};
    const QList<MaterialLine> mat {{"1", "Плитка", "5", "100"}};
    // Each increase is 10% of the base 500: 50 and 50, giving 600. The 5% discount is on 600: 30,
    // giving 570, and 1000 + 570 = 1570. Overheads of 10% are 100, taken from the works' 1000
    // alone. VAT is 20% of 1670 = 334, giving 2004.
    const QList<CostBreakdownLine> lines
        = plain(costBreakdown(1000, set, {}, DocumentKind::Estimate, mat));
    const QList<CostBreakdownLine> expected {
        {"Сумма работ", "", "1 000,00"},
        {"Стоимость материалов", "500,00", ""},
        {"Доставка", "50,00", "550,00"},
        {"Подъём", "50,00", "600,00"},
        {"Скидка на материалы", "30,00", "570,00"},
        {"Итого с материалами", "", "1 570,00"},
        {"Накладные расходы, %", "100,00", "1 670,00"},
        {"НДС, %", "334,00", "2 004,00"},
    };
    EXPECT_EQ(lines, expected);

    TotalsInput in;
    in.koef = set;
    in.materials = EstimateTotals::computeMaterialsTotals(mat, set).total;
    // The same coefficients and materials total go through EstimateTotals for a one-section
    // estimate of 1000. Its totalText goes through plain so both sides use ordinary spaces.
    const TotalsResult totals = EstimateTotals::computeTotals(
        {sectionHeading(1, "А"), position("Работа", "1000"), sectionTotal(1)}, in);
    EXPECT_EQ(lines.last().sum, plain({{"", "", totals.totalText}}).first().sum);
}

} // namespace

namespace {

// Every document of the table, step by step: each step's line with its
// change and the running sum, in order, and the last sum is the total.
TEST(CostBreakdown, EveryScenarioStepByStep)
{
    for (const TotalsScenario &s : totalsScenarios()) {
        SCOPED_TRACE(s.name);
        const TotalsExpected &e = s.expected;
        const QList<CostBreakdownLine> lines
            = costBreakdown(e.worksSum, s.koef, s.amounts, s.kind, materialLines(s));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().title, QStringLiteral("Сумма работ"));
        EXPECT_NEAR(shownNumber(lines.first().sum), e.worksSum, 0.0051);
        qsizetype at = 1;
        // Each expected step is searched forward from the last match, so lines with no step are
        // skipped but the steps must appear in order. The 0,0051 tolerance accepts a difference of
        // half a kopeck from rounding to two decimals.
        for (const TotalsStep &step : e.steps) {
            while (at < lines.size() && lines.at(at).title != step.title)
                ++at;
            if (at == lines.size()) {
                ADD_FAILURE() << "no line " << step.title.toStdString();
                break;
            }
            EXPECT_NEAR(shownNumber(lines.at(at).value), step.amount, 0.0051)
                << step.title.toStdString();
            EXPECT_NEAR(shownNumber(lines.at(at).sum), step.total, 0.0051)
                << step.title.toStdString();
            ++at;
        }
        QString last;
        // Some lines, such as income or transport, leave the sum empty, so the last non-empty sum
        // is taken as the document's total.
        for (const CostBreakdownLine &l : lines)
            last = l.sum.isEmpty() ? last : l.sum;
        EXPECT_NEAR(shownNumber(last), e.total, 0.0051) << last.toStdString();
    }
}

} // namespace
