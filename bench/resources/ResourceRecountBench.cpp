/*
 * Measures one quantity edit in an estimate session, once with rates that carry resources and once
 * without. The Fixture builds a temporary working folder, its databases and a session, fills the
 * catalogue's resurs1 table and the estimate grid, and adds the materials. Each iteration then
 * edits the middle row's quantity, recounts the resources the edit reports and recalculates. The
 * gap between the two benchmarks is what the resources add.
 */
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

constexpr int kPositions = 2000;
constexpr int kResources = 5;

// An estimate of `kPositions` rates, each with five resources drawn from 60
// materials, so that most materials are shared by many rates.
struct Fixture
{
    // The initialiser follows the declaration order of the fields at the end: dir exists before
    // paths reads its path, and the comma expression creates the folders before Databases is built
    // from paths.
    explicit Fixture(bool withResources)
        : paths(dir.path()), databases((paths.ensureFolders(), paths)), session(&databases)
    {
        SqliteDatabase &price = databases.catalogue().db();
        SqliteDatabase &smeta = databases.estimate().db();
        {
            Transaction t(price);
            // Each rate gets five resources, and (rate * 7 + r * 13) % 60 gives rate 1 the
            // materials 7, 20, 33, 46 and 59. Without resources the loops run zero times, yet the
            // transaction still opens and commits.
            for (int rate = 1; rate <= kPositions && withResources; ++rate)
                for (int r = 0; r < kResources; ++r)
                    price.exec(QStringLiteral("INSERT INTO resurs1 (ras, name, edizm, norma, cena) "
                                              "values(?,?,'шт.','0,25','300')"),
                               {QString::number(rate),
                                QStringLiteral("Материал %1").arg((rate * 7 + r * 13) % 60)});
            t.commit();
        }
        QList<EstimateRow> rows;
        for (int i = 0; i < kPositions; ++i) {
            EstimateRow row;
            row.cells[colNumRasDoc] = QStringLiteral("1-1-%1").arg(i + 1);
            row.cells[colNameRabDoc] = QStringLiteral("Работа %1").arg(i + 1);
            row.cells[colEdIzmDoc] = QStringLiteral("м2");
            row.cells[colKolvoDoc] = QString::number(i % 40 + 1);
            row.cells[colPriceDoc] = QStringLiteral("450");
            if (withResources) {
                // Row i points at rate i + 1, a ras number inserted above, so each row finds five
                // resources.
                row.cells[colidRasDoc] = QString::number(i + 1);
                row.cells[colNamePrice] = QStringLiteral("resurs1");
            }
            rows.append(row);
        }
        session.grid().setRows(rows);
        // The materials the rates brought, as the transfers left them.
        for (int m = 0; m < 60 && withResources; ++m)
            smeta.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, price) "
                                      "values(?,'шт.','300')"),
                       {QStringLiteral("Материал %1").arg(m)});
    }

    // What the window does after a quantity is typed.
    void edit(int quantity)
    {
        const int row = kPositions / 2;
        const EstimateChange change
            = session.grid().editCell(row, colKolvoDoc, QString::number(quantity));
        session.recountResources(change.resources);
        session.recalculate();
    }

    QTemporaryDir dir;
    WorkPaths paths;
    Databases databases;
    EstimateSession session;
};

void quantityEdit(benchmark::State &state, bool withResources)
{
    Fixture f(withResources);
    // Quantities cycle 2, 3, … 50, 1, 2, so no edit types the value the previous edit typed.
    int q = 1;
    for (auto _ : state)
        f.edit(q++ % 50 + 1);
}

void BM_QuantityEditWithoutResources(benchmark::State &state)
{
    quantityEdit(state, false);
}
void BM_QuantityEditWithResources(benchmark::State &state)
{
    quantityEdit(state, true);
}

BENCHMARK(BM_QuantityEditWithoutResources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantityEditWithResources)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
