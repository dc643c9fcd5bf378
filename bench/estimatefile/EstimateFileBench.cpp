/*
 * Times opening and saving a 5 000-row estimate file, each reported as a multiple of how long the
 * sqlite3 (or sqlcipher) command-line tool takes to dump the same file. setup() builds one working
 * folder, one database module and one saved file on first use, and measures the reference dump
 * there. Each benchmark then keeps the best of its ten iterations, and ratio() divides that time
 * by the reference.
 */
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/UndoJournal.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

constexpr int kRows = 5000;

// Rows come in blocks of 50: index 0 is a heading, 49 a total, and 1–48 are positions. For i=52:
// section 2, number "2-2", price 152 and sum 152 × 12,5 = "1900".
QList<EstimateRow> estimateRows()
{
    QList<EstimateRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        EstimateRow r;
        if (i % 50 == 0) {
            r.cell(colNameRabDoc) = QStringLiteral("РАЗДЕЛ %1. ОТДЕЛОЧНЫЕ РАБОТЫ").arg(i / 50 + 1);
        } else if (i % 50 == 49) {
            r.cell(colNameRabDoc) = QStringLiteral("Итого по разделу %1").arg(i / 50 + 1);
        } else {
            r.cell(colNumRasDoc) = QStringLiteral("%1-%2").arg(i / 50 + 1).arg(i % 50);
            r.cell(colNameRabDoc) = QStringLiteral("Штукатурка стен по маякам, позиция %1").arg(i);
            r.cell(colEdIzmDoc) = QStringLiteral("м2");
            r.cell(colKolvoDoc) = QStringLiteral("12,5");
            r.cell(colPriceDoc) = QString::number(100 + i % 300);
            r.cell(colSumDoc) = QString::number((100 + i % 300) * 12.5, 'f', 0);
            r.cell(colidRasDoc) = QString::number(i);
            r.cell(colNamePrice) = QStringLiteral("resurs1");
        }
        rows.append(r);
    }
    return rows;
}

// One working folder and one saved 5 000-row file for the whole run.
struct Setup
{
    // Members are initialised in declaration order: paths is built on dir's path, module on paths,
    // and journal from module.
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    UndoJournal journal {module.undoJournal()};
    EstimateDocument doc;
    QString file;
    QString tool;
    double dumpSeconds = 0;

    Setup()
    {
        // Folders are created before the default coefficient set is written and before the file is
        // saved.
        paths.ensureFolders();
        CoefficientSet::restoreDefault(module.parties().db());
        EstimateFile::createNew(module, &journal, doc, QDate(2024, 1, 15));
        doc.rows = estimateRows();
        doc.params.customer = QStringLiteral("Заказчик");
        file = paths.file(QStringLiteral("Sm/смета.sim"));
        // No benchmark can run without the saved file, so a failed save stops the program.
        if (!EstimateFile::save(module, doc, file).succeeded())
            qFatal("the benchmark file could not be saved");
        // sqlcipher is used when no sqlite3 is found on the path.
        tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (tool.isEmpty())
            tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        // The reference: the best of five dumps of the same file.
        dumpSeconds = 1e9;
        for (int i = 0; i < 5; ++i)
            dumpSeconds = std::min(dumpSeconds, dump());
    }

    double dump() const
    {
        QElapsedTimer t;
        t.start();
        QProcess p;
        // Output goes to the null device, so the time measured is the tool's run and not the
        // writing of the dump.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(tool, {file, QStringLiteral(".dump")});
        p.waitForFinished(-1);
        // Wall time from before start to exit, process start-up included.
        return t.nsecsElapsed() / 1e9;
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void ratio(benchmark::State &state, double seconds)
{
    state.counters["rows"] = kRows;
    // For example, 0,03 s against a 0,01 s dump gives x_dump = 3.
    state.counters["x_dump"] = seconds / setup().dumpSeconds;
}

void BM_OpenEstimate(benchmark::State &state)
{
    Setup &s = setup();
    QElapsedTimer t;
    double best = 1e9;
    for (auto _ : state) {
        t.start();
        auto r = EstimateFile::open(s.module, &s.journal, s.file, DocumentParams());
        // The best iteration, not the mean, is kept for the ratio.
        best = std::min(best, t.nsecsElapsed() / 1e9);
        // Any result other than all kRows rows marks the run as failed.
        if (!r.hasValue() || r->rows.size() != kRows)
            state.SkipWithError("the file did not open");
    }
    ratio(state, best);
}

void BM_SaveEstimate(benchmark::State &state)
{
    Setup &s = setup();
    QElapsedTimer t;
    double best = 1e9;
    for (auto _ : state) {
        t.start();
        // Saves over the same file that BM_OpenEstimate reads.
        const Outcome r = EstimateFile::save(s.module, s.doc, s.file);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (!r.succeeded())
            state.SkipWithError("the file was not saved");
    }
    ratio(state, best);
}

void BM_SqliteToolDump(benchmark::State &state)
{
    double best = 1e9;
    for (auto _ : state)
        best = std::min(best, setup().dump());
    ratio(state, best);
}

} // namespace

// Ten iterations each, so each best-of value is chosen from ten runs.
BENCHMARK(BM_OpenEstimate)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveEstimate)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SqliteToolDump)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
