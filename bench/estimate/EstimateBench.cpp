#include "core/estimate/BrigadeView.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/SectionNumbering.h"

#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

// Sections of four subsections with ten positions each, every heading and
// total in place: the shape of a real estimate, repeated up to `count` rows.
QList<EstimateRow> makeEstimate(int count)
{
    QList<EstimateRow> rows;
    rows.reserve(count + 60);
    const auto named = [](const QString &name) {
        EstimateRow r;
        r.cell(colNameRabDoc) = name;
        return r;
    };
    int position = 0;
    while (rows.size() < count) {
        rows.append(named(QStringLiteral("Раздел отделка")));
        for (int s = 0; s < 4; ++s) {
            rows.append(named(QStringLiteral("§ Стены и потолки")));
            for (int p = 0; p < 10; ++p) {
                ++position;
                EstimateRow r;
                r.cell(colNumRasDoc) = QStringLiteral("1-%1").arg(p + 1);
                r.cell(colNameRabDoc) = QStringLiteral("Штукатурка стен по маякам, слой %1").arg(p);
                r.cell(colEdIzmDoc) = QStringLiteral("м2");
                r.cell(colKolvoDoc) = QString::number(position % 97 + 1) + QStringLiteral(",5");
                r.cell(colPriceDoc) = QStringLiteral("350");
                rows.append(r);
            }
            rows.append(named(QStringLiteral("Итого")));
        }
        rows.append(named(QStringLiteral("Итого")));
    }
    rows.resize(count);
    return rows;
}

QList<Coefficient> defaultSet()
{
    using enum Coefficient::Target;
    using enum Coefficient::Direction;
    using enum Coefficient::Form;
    const auto k = [](const char *title, const char *value, Coefficient::Target target,
                      Coefficient::Direction direction, Coefficient::Form form) {
        Coefficient r;
        r.checked = true;
        r.title = QString::fromUtf8(title);
        r.value = QString::fromUtf8(value);
        r.target = target;
        r.direction = direction;
        r.form = form;
        return r;
    };
    Coefficient vat = k("НДС, %", "18", Total, Increase, Percent);
    vat.vatMode = Coefficient::VatMode::AddedOnTop;
    return {k("Коэффициент удорожания", "1,1", Works, Increase, Factor),
            k("Скидка на работы, %", "10", Works, Discount, Percent),
            k("Накладные расходы, %", "14", Total, Increase, Percent), vat};
}

// Sets up a grid the way the window has it after opening a file: numbered,
// every sum computed.
void prepare(EstimateGrid &grid, int count)
{
    grid.setRows(makeEstimate(count));
    grid.renumberSections();
    for (int i = 0; i < grid.rowCount(); ++i)
        grid.finishEdit(i, colKolvoDoc);
}

// The whole recalculation after the user types one quantity: the row's sum,
// the section sums, every total and the amount in words.
void BM_RecalcAfterQuantityEdit(benchmark::State &state)
{
    EstimateGrid grid;
    prepare(grid, int(state.range(0)));
    TotalsInput input;
    input.koef = defaultSet();
    input.materials = 12345.5;
    const int row = 2 + grid.rowCount() / 2 / 50 * 50; // a position in the middle
    int n = 0;
    for (auto _ : state) {
        grid.editCell(row, colKolvoDoc, QString::number(++n % 50 + 1));
        const TotalsResult r = EstimateTotals::computeTotals(grid.rows(), input);
        grid.applySectionSums(r.sectionSums);
        benchmark::DoNotOptimize(r.total);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecalcAfterQuantityEdit)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Renumbering of an estimate whose headings are numbered already (what
// every heading or total insertion runs).
void BM_SetNumRazdel(benchmark::State &state)
{
    EstimateGrid grid;
    prepare(grid, int(state.range(0)));
    QList<EstimateRow> rows = grid.rows();
    for (auto _ : state) {
        const ChangedRange changed = renumberSections(rows);
        benchmark::DoNotOptimize(changed.first);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetNumRazdel)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A section heading inserted at the top: make room, renumber twice, cut.
void BM_AddHeadingAtTop(benchmark::State &state)
{
    EstimateGrid grid;
    prepare(grid, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        EstimateGrid fresh;
        fresh.setRows(grid.rows());
        fresh.selectCell(0, colNameRabDoc);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.addHeading().done);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddHeadingAtTop)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// What choosing the brigade tab costs against the recalculation the
// estimate tab runs after an edit: 5 000 positions; the goal is 3x at most.
void BM_EstimateRecalculation(benchmark::State &state)
{
    EstimateGrid grid;
    prepare(grid, int(state.range(0)));
    TotalsInput input;
    input.koef = defaultSet();
    for (auto _ : state) {
        const TotalsResult r = EstimateTotals::computeTotals(grid.rows(), input);
        grid.applySectionSums(r.sectionSums);
        benchmark::DoNotOptimize(r.total);
    }
}
BENCHMARK(BM_EstimateRecalculation)->Arg(5000)->Unit(benchmark::kMillisecond);

// Copies the estimate rows (as the session does), gives every position
// its k and price, and runs the brigade totals.
void BM_BrigadeRebuild(benchmark::State &state)
{
    EstimateGrid grid;
    prepare(grid, int(state.range(0)));
    TotalsInput input;
    input.koef = defaultSet();
    const double works = EstimateTotals::computeTotals(grid.rows(), input).worksSum;
    for (auto _ : state) {
        QList<EstimateRow> rows = grid.rows();
        QList<BrigadeRow> brigade
            = BrigadeView::build(rows, BrigadeMode::Factor, QStringLiteral("0,7"), nullptr);
        const BrigadeTotals t = BrigadeView::computeTotals(brigade, input, works);
        benchmark::DoNotOptimize(t.totals.total);
    }
}
BENCHMARK(BM_BrigadeRebuild)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
