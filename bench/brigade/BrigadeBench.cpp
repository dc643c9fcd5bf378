#include "core/app/EstimateSession.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateGrid.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

constexpr int kPositions = 5000;

// Sections of 50 positions, each rate of the first catalogue with its
// brigade price there, a third of the positions with a k of their own.
struct Fixture
{
    Fixture() : paths(dir.path()), databases((paths.ensureFolders(), paths)), session(&databases)
    {
        SqliteDatabase &price = databases.catalogue().db();
        {
            Transaction t(price);
            for (int rate = 1; rate <= kPositions; ++rate)
                price.exec(QStringLiteral("INSERT INTO price1 (rec, edras, nameras, edizm, rub, "
                                          "link) values(?,?,?,'м2','450','315')"),
                           {QStringLiteral("b%1").arg(rate), QStringLiteral("1-%1").arg(rate),
                            QStringLiteral("Работа %1").arg(rate)});
            t.commit();
        }
        QList<EstimateRow> rows;
        for (int i = 0; i < kPositions; ++i) {
            if (i % 50 == 0) {
                EstimateRow heading;
                heading.cells[colNameRabDoc] = QStringLiteral("РАЗДЕЛ %1. Отделка").arg(i / 50 + 1);
                rows.append(heading);
            }
            EstimateRow row;
            row.cells[colNumRasDoc] = QStringLiteral("1-%1").arg(i + 1);
            row.cells[colNameRabDoc] = QStringLiteral("Работа %1").arg(i + 1);
            row.cells[colEdIzmDoc] = QStringLiteral("м2");
            row.cells[colKolvoDoc] = QString::number(i % 40 + 1) + QStringLiteral(",5");
            row.cells[colPriceDoc] = QStringLiteral("450");
            row.cells[colidRasDoc] = QStringLiteral("b%1").arg(i + 1);
            row.cells[colNamePrice] = QStringLiteral("resurs1");
            if (i % 3 == 0)
                row.brigadeFactor = QStringLiteral("0,65");
            rows.append(row);
            if (i % 50 == 49) {
                EstimateRow total;
                total.cells[colNameRabDoc] = QStringLiteral("Итого по разделу %1").arg(i / 50 + 1);
                rows.append(total);
            }
        }
        session.grid().setRows(rows);
        for (int i = 0; i < session.grid().rowCount(); ++i)
            session.grid().finishEdit(i, colKolvoDoc);
    }

    QTemporaryDir dir;
    WorkPaths paths;
    Databases databases;
    EstimateSession session;
};

// What the estimate tab runs after an edit: coefficients and materials
// read, every sum and total, the amount in words.
void BM_Recalculation(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state)
        f.session.recalculate();
}

// What choosing the brigade tab runs: the recalculation, then the brigade
// grid and its totals.
void BM_BrigadeRebuild(benchmark::State &state)
{
    Fixture f;
    const BrigadeMode mode = state.range(0) == 0 ? BrigadeMode::Factor : BrigadeMode::Catalogue;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.session.rebuildBrigade(mode, QStringLiteral("0,7")).isFailed());
}

BENCHMARK(BM_Recalculation)->Unit(benchmark::kMillisecond);
// 0 "Коэффициент", 1 "Расценки" (the catalogue's brigade prices read once).
BENCHMARK(BM_BrigadeRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
