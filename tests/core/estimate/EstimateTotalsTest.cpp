/*
 * Checks EstimateTotals end to end. It covers section and subsection sums written back into total
 * rows, the materials figure with its steps, label and per-line sums, and works, overheads, VAT
 * and the shown texts. It also covers unparsable values, the amount in words, and reading
 * coefficients and materials from a working copy database. Most cases use worksOf, one section
 * holding one position, and vary a TotalsInput's koef, materials, amounts and kind. Where
 * materials matter, computeMaterialsTotals runs first and its total is passed in as in.materials.
 */
#include "core/estimate/EstimateTotals.h"
#include "core/TestSupport.h"
#include "core/TotalsScenarios.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateTestRows.h"

#include <cmath>

using namespace ruvo;

namespace {

// Eight-space indent that subsection headings and totals carry.
const QString k8(8, QLatin1Char(' '));

using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

// A switched-on 10% overheads increase on the total, shared by several tests.
const Coefficient overheads10 = overheads("10");

QList<EstimateRow> worksOf(double works)
{
    // One section with a single position whose sum is works written with no decimals. For example,
    // worksOf(1000) gives a works sum of 1000 and one section total.
    return {sectionHeading(1, "А"), position("Работа", formatFixed(works, 0)), sectionTotal(1)};
}

} // namespace

TEST(Totals, SectionAndSubsectionSums)
{
    const QList<EstimateRow> rows = {
        named("РАЗДЕЛ 1. А"),        position("p1", "100"),       position("p2", "200"),
        named(k8 + "§ 1.1. Б"),      position("p3", "50"),        named(k8 + "Итого по § 1.1"),
        position("p4", "7"),         named("Итого по разделу 1"), position("outside", "1000"),
        named("РАЗДЕЛ 2. В"),        position("p5", "3"),         named(k8 + "§ 2.1. Г"),
        position("p6", "20"),        position("p7", "9"),         named(k8 + "Итого по § 2.1"),
        named("Итого по разделу 2"),
    };
    // An empty TotalsInput has no coefficients and no materials, so the total equals the works
    // sum.
    const TotalsResult r = EstimateTotals::computeTotals(rows, {});
    // A subsection total holds the positions below its heading only, not the
    // section's above it nor an earlier section's; positions outside a
    // section go to the next section total.
    const QList<std::pair<int, QString>> expected
        = {{5, "50"}, {7, "357"}, {14, "29"}, {15, "1032"}};
    // Traced: "Итого по § 1.1" (index 5) gets only p3, 50. "Итого по разделу 1" (7) gets
    // 100+200+50+7=357. "Итого по § 2.1" (14) gets 20+9=29. "Итого по разделу 2" (15) gets outside
    // 1000+3+29=1032. Together these make 1389.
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
    // Each sum's row index selects the total row whose sum cell receives its text.
    grid.applySectionSums(r.sectionSums);
    EXPECT_EQ(grid.row(5).sum(), "50");
    EXPECT_EQ(grid.row(14).sum(), "29");
    EXPECT_EQ(grid.row(15).sum(), "1032");
}

// Every document of the table comes to its numbers: the materials cost with
// each of its steps, the works, the overheads, the VAT and the total.
TEST(Totals, EveryScenarioComesToItsNumbers)
{
    for (const TotalsScenario &s : totalsScenarios()) {
        SCOPED_TRACE(s.name);
        const TotalsExpected &e = s.expected;
        // Materials are computed first because computeTotals takes their total through
        // in.materials.
        const MaterialsTotals m = EstimateTotals::computeMaterialsTotals(materialLines(s), s.koef);
        EXPECT_NEAR(m.base, e.materialsBase, 1e-6);
        EXPECT_NEAR(m.total, e.materials, 1e-6);
        EXPECT_TRUE(m.warning.isEmpty()) << m.warning.toStdString();
        if (s.kind != DocumentKind::Act) {
            // The act lists no materials steps; every other kind does, in order.
            QList<TotalsStep> expectedSteps;
            // Steps keep the order of the expected table, filtered to titles of checked materials
            // coefficients. A step is appended once for each coefficient whose title matches.
            for (const TotalsStep &step : e.steps) {
                for (const Coefficient &k : s.koef) {
                    if (k.checked && k.target == Materials && k.title == step.title)
                        expectedSteps.append(step);
                }
            }
            ASSERT_EQ(m.steps.size(), expectedSteps.size());
            for (qsizetype i = 0; i < m.steps.size(); ++i) {
                EXPECT_EQ(m.steps.at(i).title, expectedSteps.at(i).title);
                EXPECT_NEAR(m.steps.at(i).amount, expectedSteps.at(i).amount, 1e-6)
                    << m.steps.at(i).title.toStdString();
            }
        }

        TotalsInput in;
        in.koef = s.koef;
        in.amounts = s.amounts;
        in.kind = s.kind;
        in.materials = m.total;
        const TotalsResult r = EstimateTotals::computeTotals(s.rows, in);
        EXPECT_NEAR(r.worksSum, e.worksSum, 1e-6);
        EXPECT_NEAR(r.works, e.works, 1e-6);
        EXPECT_NEAR(r.materials, e.materials, 1e-6);
        EXPECT_NEAR(r.overheads, e.overheads, 1e-6);
        EXPECT_NEAR(r.vat, e.vat, 1e-6);
        EXPECT_NEAR(r.total, e.total, 1e-6);
        EXPECT_EQ(r.totalEmphasis, e.emphasis);
        // shownNumber parses the displayed text. A tolerance just over half a kopeck allows for
        // rounding to two decimals.
        EXPECT_NEAR(shownNumber(r.totalText), e.total, 0.0051) << r.totalText.toStdString();
        EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    }
}

TEST(Totals, ShownTextsOfTheMainExample)
{
    TotalsInput in;
    // Overheads apply to works only: 1000×1.1=1100. Adding materials 500 gives 1600, and VAT 20%
    // added on top gives 1920.
    in.koef = {overheads10, vat("20", AddedOnTop)};
    in.materials = 500;
    TotalsResult r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(r.totalText, QStringLiteral("1\u00A0920,00"));
    EXPECT_TRUE(r.hasVatRow);
    EXPECT_FALSE(r.vatIncluded);

    in.koef = {overheads10, vat("20", Included)};
    r = EstimateTotals::computeTotals(worksOf(1000), in);
    // Included VAT is taken out of 1600 as 1600×20/120=266.67, and the total stays 1600.
    EXPECT_EQ(format2n(r.vat), "266,67");
    EXPECT_EQ(r.totalText, QStringLiteral("1\u00A0600,00"));
    EXPECT_TRUE(r.vatIncluded);

    // An act changes the total's label.
    in.kind = DocumentKind::Act;
    EXPECT_EQ(EstimateTotals::computeTotals(worksOf(1000), in).totalLabel, "Основная зарплата");
    // With no coefficients at all, no VAT row is shown.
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
    // The balance of 300 stays out of the works until deductBalance is set. The works of 980
    // already differ from the row sum of 1000 by the amounts.
    TotalsResult r = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(r.balance, 300);
    EXPECT_EQ(r.works, 980);
    EXPECT_EQ(r.worksSum, 1000);
    in.amounts.deductBalance = true;
    r = EstimateTotals::computeTotals(worksOf(1000), in);
    // Deducting the balance gives 980−300=680. With no coefficients or materials, the total equals
    // the works.
    EXPECT_EQ(r.works, 680);
    EXPECT_EQ(r.total, 680);
}

// The box's label shows every part of its figure; each material's sum is
// written back as a full-precision text.
TEST(Totals, MaterialsLabelAndSums)
{
    // The last line shows full precision: 0,5×1,5 is written as "0,75", not rounded. The third
    // line has no quantity.
    const QList<MaterialLine> lines = {
        {"1", "Цемент", "5", "100"},
        {"2", "Песок (свой)", "3", "0"},
        {"3", "Без количества", "", "40"},
        {"4", "Гвозди", "0,5", "1,5"},
    };
    // The label shows every part of the figure in the box.
    const struct
    {
        // The steps compound on the running figure. The base is 5×100=500, and a discount factor
        // 1,1 takes 500×0,1=50 off. A 20% increase adds 100, and a following 5% discount takes 5%
        // of 600=30.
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
        EXPECT_EQ(
            EstimateTotals::computeMaterialsTotals({{"1", "Цемент", "5", "100"}}, c.koef).label,
            c.label);
    }
    const MaterialsTotals m = EstimateTotals::computeMaterialsTotals(
        {{"1", "Цемент", "5", "100"}}, {factor(Materials, Discount, "b", "1,1")});
    ASSERT_EQ(m.sums.size(), 1);
    EXPECT_EQ(m.sums.at(0).text, "500");
    EXPECT_EQ(EstimateTotals::computeMaterialsTotals(lines, {}).sums.at(3).text, "0,75");
    // With no material lines, the materials box is not shown.
    EXPECT_FALSE(EstimateTotals::computeMaterialsTotals({}, {}).show);
}

// A value that does not parse counts as 0; every total is still written and
// the user gets one message.
TEST(Totals, BadValuesCountAsZeroWithOneMessage)
{
    QList<EstimateRow> rows = worksOf(1000);
    // The bad sum goes before the section total, at 1-based row 3. It counts as 0, so the section
    // total stays 1000.
    rows.insert(2, position("Плохая", "12a"));
    TotalsInput in;
    // Factor "x" counts as 0, making works 1000×0=0. The total is then 0 plus overheads on 0 plus
    // materials 100, giving 100.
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

    const MaterialsTotals m
        = EstimateTotals::computeMaterialsTotals({{"1", "Цемент", "пять", "100"}}, {});
    EXPECT_EQ(m.total, 0);
    EXPECT_TRUE(m.warning.contains("пять"));
}

TEST(Totals, TotalInWordsInTheDocumentCurrency)
{
    TotalsInput in;
    in.currency = AmountInWords::Dollar;
    const TotalsResult r = EstimateTotals::computeTotals(worksOf(21), in);
    EXPECT_EQ(r.words, QStringLiteral("Двадцать один доллар США, 00 центов"));

    // The window's own component gets the total, and its label with it.
    AmountInWords words;
    QObject label;
    // The component writes its text into the target's "text" property, as the last check reads
    // back.
    words.setTarget(&label);
    // Given inWord, computeTotals sets the component's value and text as well as returning the
    // words.
    in.inWord = &words;
    const TotalsResult r2 = EstimateTotals::computeTotals(worksOf(1000), in);
    EXPECT_EQ(words.value(), 1000);
    EXPECT_EQ(r2.words, QStringLiteral("Одна тысяча рублей, 00 копеек"));
    EXPECT_EQ(words.text(), r2.words);
    EXPECT_EQ(label.property("text").toString(), words.text());
}

TEST(Totals, ReadsTheWorkingCopyAndWritesMaterialSums)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    SqliteDatabase &db = module.estimate().db();
    // Two checked rows: overheads 10% and VAT 20% with radio '0'. readAll must recognise them as
    // overheads and VAT, the pair the totals know by their titles.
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

    const MaterialsTotals m
        = EstimateTotals::computeMaterialsTotals(MaterialLine::readAll(db), set);
    // Writes each line's sum into summa. Rows are read back in _id order, matching the insert
    // order.
    EstimateTotals::writeMaterialSums(db, m);
    EXPECT_EQ(db.query("SELECT summa FROM materials ORDER BY _id").rows,
              QList<QStringList>({{"500"}, {"0,75"}}));

    TotalsInput in;
    in.koef = set;
    in.materials = m.total;
    // Materials are 500 + 2,5×0,3 = 500.75. Overheads apply to the works before materials are
    // added, and VAT multiplies the sum.
    EXPECT_DOUBLE_EQ(EstimateTotals::computeTotals(worksOf(1000), in).total,
                     (1000 * 1.1 + 500.75) * 1.2);

    // The VAT switch writes into the row marked "RadioButton" only.
    EXPECT_FALSE(CoefficientSet::writeVatSwitch(db, Included, true));
    db.exec("UPDATE Koef SET EditComment='RadioButton', checked='0' WHERE rows='1'");
    EXPECT_TRUE(CoefficientSet::writeVatSwitch(db, Included, true));
    // The marked row, unchecked just before, comes back with radio "1" and checked "-1". The
    // overheads row is untouched.
    EXPECT_EQ(db.query("SELECT radio, checked FROM Koef ORDER BY rows").rows,
              QList<QStringList>({{QString(), "-1"}, {"1", "-1"}}));
    // Reread from the database, so vatIncluded follows the value just written.
    in.koef = CoefficientSet::readAll(db);
    EXPECT_TRUE(EstimateTotals::computeTotals(worksOf(1000), in).vatIncluded);
}
