#include "core/estimate/EstimateTotals.h"
#include "core/TestSupport.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateTestRows.h"

#include <cmath>

using namespace ruvo;

namespace {

const QString k8(8, QLatin1Char(' '));

using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

const Coefficient overheads10 = overheads("10");

QList<EstimateRow> worksOf(double works)
{
    return {sectionHeading(1, "А"), position("Работа", formatFixed(works, 0)), sectionTotal(1)};
}

} // namespace

TEST(Totals, SectionAndSubsectionSums)
{
    const QList<EstimateRow> rows = {
        named("РАЗДЕЛ 1. А"),   position("p1", "100"),       position("p2", "200"),
        named(k8 + "§ 1.1. Б"), position("p3", "50"),        named(k8 + "Итого по § 1.1"),
        position("p4", "7"),    named("Итого по разделу 1"), position("outside", "1000"),
        named("РАЗДЕЛ 2. В"),   position("p5", "3"),         named(k8 + "§ 2.1. Г"),
        position("p6", "20"),   position("p7", "9"),         named(k8 + "Итого по § 2.1"),
        named("Итого по разделу 2"),
    };
    const TotalsResult r = EstimateTotals::computeTotals(rows, {});
    // A subsection total holds the positions below its heading only, not the
    // section's above it nor an earlier section's; positions outside a
    // section go to the next section total.
    const QList<std::pair<int, QString>> expected
        = {{5, "50"}, {7, "357"}, {14, "29"}, {15, "1032"}};
    ASSERT_EQ(r.sectionSums.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.sectionSums.at(i).row, expected.at(i).first);
        EXPECT_EQ(r.sectionSums.at(i).text, expected.at(i).second);
    }
    EXPECT_EQ(r.worksSum, 1389);
    EXPECT_EQ(r.total, 1389);
    EXPECT_EQ(r.worksLabel, "Стоимость работ");
    EXPECT_EQ(r.totalLabel, "Сметная стоимость");
    EXPECT_TRUE(r.warning.isEmpty());

    EstimateGrid grid;
    grid.setRows(rows);
    grid.applySectionSums(r.sectionSums);
    EXPECT_EQ(grid.row(5).sum(), "50");
    EXPECT_EQ(grid.row(14).sum(), "29");
    EXPECT_EQ(grid.row(15).sum(), "1032");
}

TEST(Totals, CoefficientStepsInTheirOrder)
{
    const struct
    {
        const char *what;
        double works;
        double materials;
        DocumentKind kind;
        QList<Coefficient> koef;
        double total;
        double vat;
        double overheads;
        bool emphasis;
    } cases[] = {
        // clang-format off
        {"works only", 1000, 0, DocumentKind::Estimate, {}, 1000, 0, 0, false},
        {"works and materials", 1000, 500, DocumentKind::Estimate, {}, 1500, 0, 0, false},
        {"work factor 1.2 then 10 % off", 1000, 0, DocumentKind::Estimate,
         {percent(Works, Discount, "Скидка", "10"), factor(Works, Increase, "Сроки", "1.2")},
         1080, 0, 0, true},
        {"work increases compound", 1000, 0, DocumentKind::Estimate,
         {percent(Works, Increase, "a", "10"), percent(Works, Increase, "b", "10")},
         1210, 0, 0, true},
        {"work discount by a factor", 1000, 0, DocumentKind::Estimate,
         {factor(Works, Discount, "a", "1,1")}, 900, 0, 0, true},
        {"overheads on works only, VAT on top", 1000, 500, DocumentKind::Estimate,
         {overheads10, vat("20", AddedOnTop)}, 1920, 320, 100, false},
        {"VAT included", 1000, 500, DocumentKind::Estimate,
         {overheads10, vat("20", Included)}, 1600, 1600 - 1600 / 1.2, 100, false},
        {"act leaves the materials out", 1000, 500, DocumentKind::Act,
         {overheads10, vat("20", AddedOnTop)}, 1320, 220, 100, false},
        {"KS-2 act keeps them", 1000, 500, DocumentKind::Ks2Act, {}, 1500, 0, 0, false},
        {"overheads 14 and VAT 18 on top", 1000, 0, DocumentKind::Estimate,
         {overheads("14"), vat("18", AddedOnTop)},
         1345.2, 205.2, 140, false},
        {"VAT 18 included", 1000, 0, DocumentKind::Estimate,
         {overheads("14"), vat("18", Included)},
         1140, 1140 - 1140 / 1.18, 140, false},
        {"total discount then increase", 1000, 500, DocumentKind::Estimate,
         {factor(Total, Increase, "Надбавка", "1,1"), percent(Total, Discount, "Скидка", "10")},
         1485, 0, 0, true},
        {"only the first overheads row counts", 1000, 0, DocumentKind::Estimate,
         {overheads10, overheads("20", "Накладные расходы 2")},
         1100, 0, 100, false},
        {"\"ндс\" inside a word is no VAT", 1000, 0, DocumentKind::Estimate,
         {percent(Total, Increase, "Голландская кладка, %", "10")},
         1100, 0, 0, true},
        {"switched-off rows take no part", 1000, 500, DocumentKind::Estimate,
         {switchedOff(factor(Works, Increase, "a", "2")),
          switchedOff(vat("20", AddedOnTop))},
         1500, 0, 0, false},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TotalsInput in;
        in.koef = c.koef;
        in.kind = c.kind;
        in.materials = c.materials;
        const TotalsResult r = EstimateTotals::computeTotals(worksOf(c.works), in);
        EXPECT_EQ(r.worksSum, c.works);
        EXPECT_DOUBLE_EQ(r.total, c.total);
        EXPECT_DOUBLE_EQ(r.vat, c.vat);
        EXPECT_DOUBLE_EQ(r.overheads, c.overheads);
        EXPECT_EQ(r.totalEmphasis, c.emphasis);
        EXPECT_EQ(r.totalText, format2n(c.total));
    }
}

TEST(Totals, ShownTextsOfTheMainExample)
{
    TotalsInput in;
    in.koef = {overheads10, vat("20", AddedOnTop)};
    in.materials = 500;
    TotalsResult r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(r.totalText, QStringLiteral("1\u00A0920,00"));
    EXPECT_TRUE(r.hasVatRow);
    EXPECT_FALSE(r.vatIncluded);

    in.koef = {overheads10, vat("20", Included)};
    r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(format2n(r.vat), "266,67");
    EXPECT_EQ(r.totalText, QStringLiteral("1\u00A0600,00"));
    EXPECT_TRUE(r.vatIncluded);

    in.kind = DocumentKind::Act;
    EXPECT_EQ(EstimateTotals::computeTotals(worksOf(1000), in).totalLabel, "Основная зарплата");
    EXPECT_FALSE(EstimateTotals::computeTotals(worksOf(1000), {}).hasVatRow);
}

TEST(Totals, ParameterAmountsEnterTheWorks)
{
    TotalsInput in;
    in.amounts.advance = 100;
    in.amounts.lifting = 50;
    in.amounts.purchase = 30;
    in.amounts.income = 500;
    in.amounts.transport = 100;
    in.amounts.wages = 50;
    in.amounts.receipts = 20;
    in.amounts.other = 30;
    TotalsResult r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(r.balance, 300);
    EXPECT_EQ(r.works, 980);
    EXPECT_EQ(r.worksSum, 1000);
    in.amounts.deductBalance = true;
    r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(r.works, 680);
    EXPECT_EQ(r.total, 680);
}

// A factor v moves the materials by (v - 1) of the base, as it does the works
// and the exported sheet; increases act on M, discounts on M + I.
TEST(Totals, MaterialsCostWithItsCoefficients)
{
    const QList<MaterialLine> lines = {
        {"1", "Цемент", "5", "100"},
        {"2", "Песок (свой)", "3", "0"},
        {"3", "Без количества", "", "40"},
        {"4", "Гвозди", "0,5", "1,5"},
    };
    const struct
    {
        const char *what;
        QList<Coefficient> koef;
        double total;
        double decrease;
    } cases[] = {
        {"no coefficients", {}, 500.75, 0},
        {"increase by a factor 1.2", {factor(Materials, Increase, "a", "1,2")}, 600.9, 0},
        {"increase by 10 %", {percent(Materials, Increase, "a", "10")}, 550.825, 0},
        {"two increases on the base",
         {factor(Materials, Increase, "a", "1,2"), percent(Materials, Increase, "b", "10")},
         500.75 * 1.3,
         0},
        {"discount by a factor after an increase",
         {factor(Materials, Increase, "a", "1,2"), factor(Materials, Discount, "b", "1,1")},
         600.9 - 60.09,
         60.09},
        {"discount of 10 % after an increase",
         {percent(Materials, Discount, "b", "10"), factor(Materials, Increase, "a", "1,2")},
         600.9 - 60.09,
         60.09},
        {"discount by a factor alone", {factor(Materials, Discount, "b", "1,1")}, 450.675, 50.075},
        {"a factor of 1 changes nothing", {factor(Materials, Increase, "a", "1")}, 500.75, 0},
        {"work rows do not touch materials", {factor(Works, Increase, "a", "2")}, 500.75, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MaterialsTotals m = EstimateTotals::computeMaterialsTotals(lines, c.koef);
        EXPECT_DOUBLE_EQ(m.base, 500.75);
        EXPECT_NEAR(m.total, c.total, 1e-9);
        EXPECT_NEAR(m.decrease, c.decrease, 1e-9);
        EXPECT_TRUE(m.show);
        EXPECT_TRUE(m.warning.isEmpty());
    }

    // The label shows every part of the figure in the box.
    const struct
    {
        QList<Coefficient> koef;
        const char *label;
    } labels[] = {
        {{factor(Materials, Discount, "b", "1,1")},
         "Стоимость материалов 500 - скидка на материалы 50 = "},
        {{percent(Materials, Increase, "a", "20")},
         "Стоимость материалов 500 + удорожание материалов 100 = "},
        {{percent(Materials, Increase, "a", "20"), percent(Materials, Discount, "b", "5")},
         "Стоимость материалов 500 + удорожание материалов 100 - скидка на материалы 30 = "},
        {{}, "Стоимость материалов"},
    };
    for (const auto &c : labels) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(EstimateTotals::computeMaterialsTotals({{"1", "Цемент", "5", "100"}}, c.koef).label,
                  c.label);
    }
    const MaterialsTotals m = EstimateTotals::computeMaterialsTotals({{"1", "Цемент", "5", "100"}},
                                                          {factor(Materials, Discount, "b", "1,1")});
    ASSERT_EQ(m.sums.size(), 1);
    EXPECT_EQ(m.sums.at(0).text, "500");
    EXPECT_EQ(EstimateTotals::computeMaterialsTotals(lines, {}).sums.at(3).text, "0,75");
    EXPECT_FALSE(EstimateTotals::computeMaterialsTotals({}, {}).show);
}

// A value that does not parse counts as 0; every total is still written and
// the user gets one message.
TEST(Totals, BadValuesCountAsZeroWithOneMessage)
{
    QList<EstimateRow> rows = worksOf(1000);
    rows.insert(2, position("Плохая", "12a"));
    TotalsInput in;
    in.koef = {factor(Works, Increase, "Сроки", "x"), overheads10};
    in.materials = 100;
    const TotalsResult r = EstimateTotals::computeTotals(rows, in);
    EXPECT_EQ(r.worksSum, 1000);
    EXPECT_EQ(r.sectionSums.at(0).text, "1000");
    EXPECT_EQ(r.works, 0); // the factor x counts as 0
    EXPECT_DOUBLE_EQ(r.total, 100);
    EXPECT_TRUE(r.warning.contains("12a"));
    EXPECT_TRUE(r.warning.contains("строка 3"));
    EXPECT_TRUE(r.warning.contains("ещё"));
    EXPECT_FALSE(r.totalText.isEmpty());

    const MaterialsTotals m = EstimateTotals::computeMaterialsTotals({{"1", "Цемент", "пять", "100"}}, {});
    EXPECT_EQ(m.total, 0);
    EXPECT_TRUE(m.warning.contains("пять"));
}

TEST(Totals, TotalInWordsInTheDocumentCurrency)
{
    TotalsInput in;
    in.currency = AmountInWords::Dollar;
    const TotalsResult r = EstimateTotals::computeTotals(worksOf(21), in);
    EXPECT_EQ(r.words, AmountInWords::amountInWords(21, AmountInWords::Dollar));
    EXPECT_TRUE(r.words.contains(QStringLiteral("доллар")));

    // The window's own component gets the total, and its label with it.
    AmountInWords words;
    QObject label;
    words.setTarget(&label);
    in.inWord = &words;
    const TotalsResult r2 = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(words.value(), 1000);
    EXPECT_EQ(r2.words, words.text());
    EXPECT_EQ(label.property("text").toString(), words.text());
}

TEST(Totals, ReadsTheWorkingCopyAndWritesMaterialSums)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    SqliteDatabase &db = module.estimate().db();
    db.exec("INSERT INTO Koef (rows, checked, title, value, type, actionn, NumOrProc, radio) "
            "values ('0', '-1', 'Накладные расходы, %', '10', '1', 'inc', 'proc', NULL)");
    db.exec("INSERT INTO Koef (rows, checked, title, value, type, actionn, NumOrProc, radio) "
            "values ('1', '-1', 'НДС, %', '20', '1', 'inc', 'proc', '0')");
    db.exec("INSERT INTO materials (namemat, kolvo, price) values ('Цемент', '5', '100')");
    db.exec("INSERT INTO materials (namemat, kolvo, price) values ('Песок', '2,5', '0,3')");

    const QList<Coefficient> set = CoefficientSet::readAll(db);
    ASSERT_EQ(set.size(), 2);
    EXPECT_TRUE(set.at(0).isOverheads());
    EXPECT_TRUE(set.at(1).isVat() && set.at(1).checked && set.at(1).isPercent());

    const MaterialsTotals m = EstimateTotals::computeMaterialsTotals(MaterialLine::readAll(db), set);
    EstimateTotals::writeMaterialSums(db, m);
    EXPECT_EQ(db.query("SELECT summa FROM materials ORDER BY _id").rows,
              QList<QStringList>({{"500"}, {"0,75"}}));

    TotalsInput in;
    in.koef = set;
    in.materials = m.total;
    EXPECT_DOUBLE_EQ(EstimateTotals::computeTotals(worksOf(1000), in).total,
                     (1000 * 1.1 + 500.75) * 1.2);

    // The VAT switch writes into the row marked "RadioButton" only.
    EXPECT_FALSE(CoefficientSet::writeVatSwitch(db, Included, true));
    db.exec("UPDATE Koef SET EditComment='RadioButton', checked='0' WHERE rows='1'");
    EXPECT_TRUE(CoefficientSet::writeVatSwitch(db, Included, true));
    EXPECT_EQ(db.query("SELECT radio, checked FROM Koef ORDER BY rows").rows,
              QList<QStringList>({{QString(), "-1"}, {"1", "-1"}}));
    in.koef = CoefficientSet::readAll(db);
    EXPECT_TRUE(EstimateTotals::computeTotals(worksOf(1000), in).vatIncluded);
}
