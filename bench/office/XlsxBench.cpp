// Writing an estimate-sized sheet (5000 rows x 10 columns with formats, merges
// and formulas) with our workbook layer and with libxlsxwriter, and reading it back.
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#ifdef RUVO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <cstdio>
#include <map>
#include <string>

using namespace ruvo::office;

namespace {

// Row 1 is left empty in both writers. Data fills sheet rows 2 to rows + 1, and the total goes in
// row rows + 2.
constexpr int rows = 5000;
const char *units[] = {"м2", "м.п.", "шт", "компл", "м3"};

// One temporary folder serves the whole run; it is made on the first call and removed at exit.
// Each name maps to one fixed file, which later passes overwrite.
QString tempFile(const char *name)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

// Both writers use these so they write the same numbers. Quantities run from 1 to 50.9 and prices
// from 50 to 799.75. For r = 3: 1 + 111 / 10.0 = 12.1 and 50 + 273 / 4.0 = 118.25.
double quantity(int r)
{
    return 1 + (r * 37 % 500) / 10.0;
}
double price(int r)
{
    return 50 + (r * 91 % 3000) / 4.0;
}

void writeOurs(const QString &path)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->setColumnWidth(1, 6);
    ws->setColumnWidth(2, 40);
    for (int r = 2; r <= rows + 1; ++r) {
        const int n = r - 1;
        ws->setNumber(r, 1, n);
        ws->setText(r, 2,
                    QStringLiteral("Позиция сметы номер %1: работы по отделке помещения").arg(n));
        ws->setText(r, 7, QString::fromUtf8(units[n % 5]));
        ws->setNumber(r, 8, quantity(n));
        ws->setNumber(r, 9, price(n));
        ws->setStoredFormula(r, 10, QStringLiteral("H%1*I%1").arg(r));
        ws->merge(CellRange(r, 2, r, 6));
    }
    // Formatting is applied by ranges after the values: borders and top alignment over A to J,
    // wrapping on the names, and the number format on J.
    ws->range(2, 1, rows + 1, 10).setBorders().setVerticalAlignment(VAlign::Top);
    ws->range(2, 2, rows + 1, 2).setWrapText();
    ws->range(2, 10, rows + 1, 10).setNumberFormat(u"0,00");
    // Bold goes on every tenth row starting at 11: 11, 21, and so on up to the last data row.
    for (int r = 11; r <= rows + 1; r += 10)
        ws->range(r, 1, r, 10).setBold();
    ws->range(rows + 2, 10, rows + 2, 10).setFormula(QStringLiteral("=СУММ(J2:J%1)").arg(rows + 1));
    book.save(path);
}

#ifdef RUVO_HAVE_XLSXWRITER
// Writes the same sheet through libxlsxwriter, whose rows and columns are 0-based. Loop row r is
// sheet row r + 1 and column 0 is A, so the cells match writeOurs.
void writeLibxlsxwriter(const char *path)
{
    lxw_workbook *wb = workbook_new(path);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // A libxlsxwriter format describes a cell's whole look, so each variant repeats the border and
    // top alignment instead of adding to them the way the ranges in writeOurs do.
    lxw_format *cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    format_set_align(cell, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *bold = workbook_add_format(wb);
    format_set_border(bold, LXW_BORDER_THIN);
    format_set_align(bold, LXW_ALIGN_VERTICAL_TOP);
    format_set_bold(bold);
    lxw_format *wrap = workbook_add_format(wb);
    format_set_border(wrap, LXW_BORDER_THIN);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    format_set_text_wrap(wrap);
    lxw_format *money = workbook_add_format(wb);
    format_set_border(money, LXW_BORDER_THIN);
    format_set_align(money, LXW_ALIGN_VERTICAL_TOP);
    format_set_num_format(money, "0.00");
    worksheet_set_column(ws, 0, 0, 6, nullptr);
    worksheet_set_column(ws, 1, 1, 40, nullptr);
    char text[160], formula[32];
    double total = 0;
    for (int r = 1; r <= rows; ++r) {
        const int n = r;
        // (r + 1) % 10 == 1 selects sheet rows 11, 21, ..., the same bold rows as writeOurs.
        lxw_format *f = (r + 1) % 10 == 1 ? bold : cell;
        std::snprintf(text, sizeof text, "Позиция сметы номер %d: работы по отделке помещения", n);
        worksheet_write_number(ws, r, 0, n, f);
        worksheet_merge_range(ws, r, 1, r, 5, text, (r + 1) % 10 == 1 ? bold : wrap);
        worksheet_write_string(ws, r, 6, units[n % 5], f);
        worksheet_write_number(ws, r, 7, quantity(n), f);
        worksheet_write_number(ws, r, 8, price(n), f);
        // Each formula is written with its result already computed, and total adds up those
        // results to give the grand total's cached value.
        std::snprintf(formula, sizeof formula, "=H%d*I%d", r + 1, r + 1);
        const double value = quantity(n) * price(n);
        total += value;
        worksheet_write_formula_num(ws, r, 9, formula, money, value);
    }
    std::snprintf(formula, sizeof formula, "=SUM(J2:J%d)", rows + 1);
    worksheet_write_formula_num(ws, rows + 1, 9, formula, nullptr, total);
    workbook_close(wb);
}

#endif

void BM_WriteOurs(benchmark::State &state)
{
    const QString path = tempFile("ours.xlsx");
    for (auto _ : state)
        writeOurs(path);
}

#ifdef RUVO_HAVE_XLSXWRITER
void BM_WriteLibxlsxwriter(benchmark::State &state)
{
    const QByteArray path = tempFile("lxw.xlsx").toLocal8Bit();
    for (auto _ : state)
        writeLibxlsxwriter(path.constData());
}
BENCHMARK(BM_WriteLibxlsxwriter)->Unit(benchmark::kMillisecond);
#endif

void BM_ReadOurs(benchmark::State &state)
{
    const QString path = tempFile("read.xlsx");
    // The file is written once before the loop, so only loading is timed. lastRow is passed to
    // DoNotOptimize so the load cannot be dropped.
    writeOurs(path);
    for (auto _ : state) {
        Workbook book;
        book.load(path);
        benchmark::DoNotOptimize(book.sheet(0)->lastRow());
    }
}

BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);

// Prints the ratio of our writer to the reference after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // times maps a function name to the sum of per-iteration real times and how many were added. A
    // mean aggregate replaces that pair with (mean, 1), so sum divided by count is the mean in
    // both cases.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // With --benchmark_report_aggregates_only only the aggregates arrive.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean") {
                times[r.run_name.function_name] = {r.GetAdjustedRealTime(), 1};
                continue;
            }
            if (r.run_type != Run::RT_Iteration)
                continue;
            auto &t = times[r.run_name.function_name];
            t.first += r.GetAdjustedRealTime();
            ++t.second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ours = times.find("BM_WriteOurs");
        const auto ref = times.find("BM_WriteLibxlsxwriter");
        // The ratio is printed only when both writers ran and the reference time is positive. For
        // example, 30 ms ours against 12 ms prints 2.50.
        if (ours != times.end() && ref != times.end() && ref->second.first > 0)
            std::printf("write ratio ours/libxlsxwriter (mean real time): %.2f\n",
                        (ours->second.first / ours->second.second)
                            / (ref->second.first / ref->second.second));
    }
    std::map<std::string, std::pair<double, int>> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is created, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
