#include "core/data/DatabaseSchema.h"
#include "core/data/LocalConnection.h"
#include "core/rooms/RoomSchemes.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

constexpr int kSchemes = 50;
constexpr int kWalls = 100;

// A scheme database of 50 schemes of 100 walls, every wall with two doors
// and two windows, a balcony block on every tenth wall; written row by row
// as the editor writes it.
struct Setup
{
    QTemporaryDir dir;
    LocalConnection connection {QStringLiteral("schema.db"), LockingMode::DriverDefault,
                                DatabaseSchema::roomSchemes()};
    QList<SchemeRow> rows;
    double readSeconds = 1e9;

    Setup()
    {
        connection.setFile(dir.filePath(QStringLiteral("schema.db")));
        RoomSchemes s(connection);
        SqliteDatabase &db = connection.db();
        // Only the making is sped up; the reading below meets a normal file.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.query(QStringLiteral("PRAGMA journal_mode=MEMORY"));
        for (int i = 0; i < kSchemes; ++i) {
            if (!s.add().succeeded() || !s.setWallCount(i, kWalls).succeeded())
                qFatal("the schemes could not be written");
            for (int k = 1; k <= kWalls; ++k) {
                s.setWallLength(i, k, 1 + (k % 7) * 0.35);
                s.setWallHeight(i, k, k % 3 == 0 ? 0 : 2.7);
                s.setOpeningCount(i, k, OpeningKind::Door, 2);
                s.setOpeningCount(i, k, OpeningKind::Window, 2);
                for (int j = 1; j <= 2; ++j) {
                    s.setOpeningSize(i, k, OpeningKind::Door, j, Dimension::Width, 0.8);
                    s.setOpeningSize(i, k, OpeningKind::Door, j, Dimension::Height, 2.05);
                    s.setOpeningSize(i, k, OpeningKind::Window, j, Dimension::Width, 1.2);
                    s.setOpeningSize(i, k, OpeningKind::Window, j, Dimension::Height, 1.45);
                }
                if (k % 10 == 0)
                    s.setBalconyBlock(i, k, true);
            }
        }
        connection.close();
        rows = read();
        // The reference: the best of five reads of the same rows.
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            read();
            readSeconds = std::min(readSeconds, t.nsecsElapsed() / 1e9);
        }
    }

    QList<SchemeRow> read()
    {
        connection.close();
        QList<SchemeRow> r = readSchemeRows(connection.db());
        connection.close();
        return r;
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void ratio(benchmark::State &state, double seconds)
{
    state.counters["rows"] = double(setup().rows.size());
    state.counters["x_read"] = seconds / setup().readSeconds;
}

// Opening schema.db and reading every row, as the command line and loading do.
void BM_ReadSchemeRows(benchmark::State &state)
{
    Setup &s = setup();
    double best = 1e9;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QList<SchemeRow> rows = s.read();
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (rows.size() != s.rows.size())
            state.SkipWithError("the rows were not read");
    }
    ratio(state, best);
}

// The floor and wall calculations of all 50 schemes from the rows read.
// Goal: no more than the reading (x_read <= 1).
void BM_CalculateSchemes(benchmark::State &state)
{
    Setup &s = setup();
    double best = 1e9;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QList<NamedSchemeResults> results = calculateSchemes(s.rows);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(results);
        if (results.size() != kSchemes)
            state.SkipWithError("not every scheme was calculated");
    }
    ratio(state, best);
}

BENCHMARK(BM_ReadSchemeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateSchemes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
