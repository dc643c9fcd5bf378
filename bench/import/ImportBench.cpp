/*
 * Times three ways of handling one generated rate file of 50 000 data rows under Google Benchmark:
 * reading it into a table, parsing it and writing it into a SQLite catalogue, and openpyxl reading
 * it in a child Python. rateFile() builds the file once and all three use it. Each benchmark keeps
 * its fastest pass in a global, and after the benchmark table main divides the import's time by
 * each reading time that was measured.
 */
#include "core/catalogue/CatalogueImport.h"
#include "core/common/SpreadsheetTable.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"
#include "office/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>

using namespace ruvo;

namespace {

constexpr int kRows = 50000;

// One generated rate file for the whole run: kinds, sub-kinds, rates and a
// resource under every fifth rate, kRows data rows below the header.
struct RateFile
{
    QTemporaryDir dir;
    QString path;
    RateFile()
    {
        path = dir.filePath(QStringLiteral("rates.xlsx"));
        office::Workbook book;
        office::Worksheet *ws = book.sheet(0);
        ws->setText(1, 1, QStringLiteral("№"));
        ws->setText(1, 2, QStringLiteral("Наименование"));
        ws->setText(1, 3, QStringLiteral("Ед. изм."));
        ws->setText(1, 4, QStringLiteral("Примечание"));
        ws->setText(1, 5, QStringLiteral("Норма"));
        ws->setText(1, 6, QStringLiteral("Цена, руб"));
        // row is the sheet row and n = row - 1 the data row from 1. rate counts only rows that are
        // neither kinds nor sub-kinds, because the else-if chain stops before ++rate for those.
        // For n = 1 to 7 this gives kind 1, sub-kind 0, numbered rates 1 to 4, then rate 5 at n =
        // 7 as the cement resource row.
        int row = 2, rate = 0;
        while (row <= kRows + 1) {
            const int n = row - 1;
            // The two tests never hold together, so kinds fall on n = 1, 501, ... and sub-kinds on
            // n = 2, 102, ...
            if (n % 500 == 1) {
                ws->setText(row, 2, QStringLiteral("Вид работ %1").arg(n / 500 + 1));
            } else if (n % 100 == 2) {
                ws->setText(row, 2, QStringLiteral("Подвид %1").arg(n / 100));
                ws->setText(row, 3, QStringLiteral("пв"));
            } else if (++rate % 5 == 0) {
                ws->setText(row, 2, QStringLiteral("Цемент М500"));
                ws->setText(row, 3, QStringLiteral("кг"));
                ws->setNumber(row, 5, 12.5);
                ws->setNumber(row, 6, 8.25);
            } else {
                ws->setNumber(row, 1, n);
                ws->setText(row, 2,
                            QStringLiteral("Штукатурка стен по маякам, вариант %1").arg(n % 37));
                ws->setText(row, 3, QStringLiteral("м2"));
                // Prices run from 100.5 to 999.5: for n = 1234, 100 + 334 + 0.5 = 434.5.
                ws->setNumber(row, 6, 100 + n % 900 + 0.5);
            }
            ++row;
        }
        book.save(path);
    }
};

// The file is built on the first call and reused after it. BM_ReadFile takes the path before its
// loop, so the build stays out of its timed passes.
RateFile &rateFile()
{
    static RateFile f;
    return f;
}

// Best time of one pass of each, in seconds, for the closing note.
double g_read = std::numeric_limits<double>::max();
// Each value stays at max() until its benchmark finishes a pass, and main compares against max()
// to leave out ratios with a side that never ran.
double g_import = std::numeric_limits<double>::max();
double g_openpyxl = std::numeric_limits<double>::max();

void BM_ReadFile(benchmark::State &state)
{
    const QString path = rateFile().path;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A read passes only if it has the header and every data row, kRows + 1 rows in all.
        Expected<SpreadsheetTable> table = SpreadsheetTable::read(path);
        if (!table || table->rowCount() != kRows + 1)
            state.SkipWithError("the file did not read whole");
        benchmark::DoNotOptimize(table);
        g_read = std::min(g_read, t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->MinTime(2);

// Read, parse and replace "price1" and "resurs1" of a catalogue that holds
// the same rows already, in one transaction.
void BM_ImportRates(benchmark::State &state)
{
    // The database and its schema are made once, outside the loop, so every pass after the first
    // replaces rows that the previous pass wrote.
    QTemporaryDir dir;
    SqliteDatabase db;
    db.open(dir.filePath(QStringLiteral("price.db")), LockingMode::Normal);
    for (const QString &sql : DatabaseSchema::catalogue())
        db.exec(sql);
    RateImportTarget target;
    target.table = QStringLiteral("price1");
    target.priceColumn = QStringLiteral("rub");
    target.resursTable = QStringLiteral("resurs1");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const Expected<ParsedRates> parsed = CatalogueImport::readRates(rateFile().path);
        if (!parsed) {
            state.SkipWithError("the file did not parse");
            break;
        }
        const ImportSummary s = CatalogueImport::writeRates(db, target, *parsed);
        g_import = std::min(g_import, t.nsecsElapsed() / 1e9);
        state.counters["rows"] = s.kinds + s.subkinds + s.rates + s.resources;
    }
}
BENCHMARK(BM_ImportRates)->Unit(benchmark::kMillisecond)->MinTime(2);

// The script times itself inside Python, so the interpreter's start and the import of openpyxl are
// not counted. It prints the seconds and the row count, header included, separated by one space.
const char *kOpenpyxl = R"(import sys, time, openpyxl
t = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = sum(1 for _ in wb.active.iter_rows(values_only=True))
print(time.perf_counter() - t, n)
)";

// A Python that has openpyxl, or nothing.
QString pythonWithOpenpyxl()
{
    // Tries python3 from the search path first, then /usr/bin/python3. A candidate counts only if
    // importing openpyxl exits normally with code 0 within 30 seconds.
    for (const QString &python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

// openpyxl's own time of loading the file read-only and walking every row,
// without the interpreter's start.
void BM_OpenpyxlReadOnly(benchmark::State &state)
{
    const QString python = pythonWithOpenpyxl();
    if (python.isEmpty()) {
        state.SkipWithError("no Python with openpyxl");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxl), rateFile().path});
        p.waitForFinished(-1);
        // The expected output is "seconds rows" with a trailing newline. The newline stays on the
        // second part, which is why that part is trimmed before toInt.
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
        if (out.size() != 2 || out.at(1).trimmed().toInt() != kRows + 1) {
            state.SkipWithError("openpyxl did not read the file");
            break;
        }
        const double seconds = out.at(0).toDouble();
        state.SetIterationTime(seconds);
        g_openpyxl = std::min(g_openpyxl, seconds);
    }
}
BENCHMARK(BM_OpenpyxlReadOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Best passes: the import against reading the same file.
    if (g_import < std::numeric_limits<double>::max()
        && g_read < std::numeric_limits<double>::max())
        std::printf("import / our read of the file: %.2f (%.0f ms / %.0f ms)\n", g_import / g_read,
                    g_import * 1000, g_read * 1000);
    // Same form as above: 900 ms of import against 450 ms of openpyxl prints 2.00 (900 ms / 450
    // ms).
    if (g_import < std::numeric_limits<double>::max()
        && g_openpyxl < std::numeric_limits<double>::max())
        std::printf("import / openpyxl read-only read of the file: %.2f (%.0f ms / %.0f ms)\n",
                    g_import / g_openpyxl, g_import * 1000, g_openpyxl * 1000);
    return 0;
}
