#include "core/estimate/CostBreakdown.h"
#include "core/TestSupport.h"
#include "core/estimate/EstimateTestRows.h"

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

// The grid's texts with ordinary blanks for the thousands.
QList<CostBreakdownLine> plain(QList<CostBreakdownLine> lines)
{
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
    const QList<CostBreakdownLine> lines = plain(costBreakdown(1000, set, {}, DocumentKind::Act, {}));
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
    const QList<CostBreakdownLine> l2 = plain(costBreakdown(1000, included, a, DocumentKind::Estimate, mat));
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

} // namespace
