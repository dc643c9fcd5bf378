// Export and totals of big estimates through the command line's road (an
// estimate file opened into an EstimateSession), with the exponent k of
// time ~ N^k fitted over the sizes; the 5 000-position export beside
// libxlsxwriter writing the same cells, formulas, merges and formats.
#include "BigEstimate.h"

#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/common/CoreResources.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/output/DocumentTemplates.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef RUVO_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

using namespace ruvo;

namespace {

// One scratch folder for the whole run holds the generated estimates and the outputs; as a
// function static it is removed only at program exit.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// One generated file per size, made once for the run.
QString estimateFile(int positions)
{
    // The cache is keyed by position count. BM_TotalsCommand and BM_TotalsSqliteJson both ask for
    // positionsForRows(1000000), so they read the same file, and each BM_Export size is written
    // once, however many repetitions run.
    static std::map<int, QString> made;
    auto it = made.find(positions);
    if (it != made.end())
        return it->second;
    const QString file = scratch().filePath(QStringLiteral("смета-%1.sim").arg(positions));
    bench::writeBigEstimate(file, positions);
    return made[positions] = file;
}

// A working folder with its templates, and a session holding the file.
struct ExportSetup
{
    // paths reads dir, which is declared before it. The templates are written before the Databases
    // and session exist. The field order also destroys the session before the module it was given,
    // and both before the folder is removed.
    explicit ExportSetup(int positions) : paths(dir.path())
    {
        paths.ensureFolders();
        DocumentTemplates::writeMissingTemplates(paths.sh());
        module = std::make_unique<Databases>(paths);
        session = std::make_unique<EstimateSession>(module.get());
        // Any status other than Ok ends the whole program.
        const Outcome opened = session->open(estimateFile(positions), DocumentParams());
        if (opened.status() != Outcome::Status::Ok)
            qFatal("%s", qPrintable(opened.message()));
        output = dir.filePath(QStringLiteral("out.xlsx"));
    }
    // Each call exports the open session to the same out.xlsx in the setup's folder.
    ExportResult run() { return session->exportAs({}, {paths.sh(), paths.sm(), {}, output}); }

    QTemporaryDir dir;
    WorkPaths paths;
    std::unique_ptr<Databases> module;
    std::unique_ptr<EstimateSession> session;
    QString output;
};

// The export as the command line runs it, the file already open.
void BM_Export(benchmark::State &state)
{
    // Built outside the loop, so opening the file is not timed; only the export is.
    ExportSetup setup(int(state.range(0)));
    for (auto _ : state) {
        const ExportResult r = setup.run();
        if (!r.ok())
            state.SkipWithError(qPrintable(r.message + u' ' + r.details));
    }
    state.counters["rows"] = double(setup.session->grid().rowCount());
    // N for the complexity fit is the position count, not the row count reported above.
    state.SetComplexityN(state.range(0));
}
// Each size is exported once per repetition, three times in all, and only aggregates are reported;
// FitReporter fits its exponent to their means.
BENCHMARK(BM_Export)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Complexity(benchmark::oN);

#ifdef RUVO_HAVE_XLSXWRITER

// Keeps the low 24 bits as RGB and drops alpha, so 0xFF336699 becomes 0x336699; any other colour
// kind takes the fallback.
lxw_color_t rgb(const office::Color &c, lxw_color_t fallback)
{
    return c.kind == office::Color::Kind::Rgb ? lxw_color_t(c.argb & 0xFFFFFF) : fallback;
}

// Line styles not listed fall to the default and are written thin.
uint8_t border(office::BorderLine line)
{
    using office::BorderLine;
    switch (line) {
    case BorderLine::None:
        return LXW_BORDER_NONE;
    case BorderLine::Medium:
        return LXW_BORDER_MEDIUM;
    case BorderLine::Thick:
        return LXW_BORDER_THICK;
    case BorderLine::Double:
        return LXW_BORDER_DOUBLE;
    default:
        return LXW_BORDER_THIN;
    }
}

// Alignments not listed leave the horizontal alignment unset.
uint8_t horizontal(office::HAlign a)
{
    using office::HAlign;
    switch (a) {
    case HAlign::Left:
        return LXW_ALIGN_LEFT;
    case HAlign::Center:
        return LXW_ALIGN_CENTER;
    case HAlign::Right:
        return LXW_ALIGN_RIGHT;
    case HAlign::Justify:
        return LXW_ALIGN_JUSTIFY;
    default:
        return LXW_ALIGN_NONE;
    }
}

// Anything but top or centre is written as bottom.
uint8_t vertical(office::VAlign a)
{
    using office::VAlign;
    switch (a) {
    case VAlign::Top:
        return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Center:
        return LXW_ALIGN_VERTICAL_CENTER;
    default:
        return LXW_ALIGN_VERTICAL_BOTTOM;
    }
}

// Makes a new libxlsxwriter format on every call; the caller caches one per style index.
lxw_format *formatOf(lxw_workbook *wb, const office::CellStyle &s)
{
    lxw_format *f = workbook_add_format(wb);
    const QByteArray font = s.font.name.toUtf8();
    format_set_font_name(f, font.constData());
    format_set_font_size(f, s.font.size);
    if (s.font.bold)
        format_set_bold(f);
    if (s.font.italic)
        format_set_italic(f);
    // Every underline kind becomes a single underline.
    if (s.font.underline != office::Underline::None)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (s.font.color.isSet())
        format_set_font_color(f, rgb(s.font.color, LXW_COLOR_BLACK));
    // Only solid fills are carried over; other patterns are written with no fill.
    if (s.fill.pattern == u"solid") {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_fg_color(f, rgb(s.fill.fg, LXW_COLOR_WHITE));
    }
    format_set_left(f, border(s.borders.left.line));
    format_set_right(f, border(s.borders.right.line));
    format_set_top(f, border(s.borders.top.line));
    format_set_bottom(f, border(s.borders.bottom.line));
    // libxlsxwriter keeps horizontal and vertical alignment apart, so the second call adds the
    // vertical one instead of replacing the first.
    format_set_align(f, horizontal(s.horizontal));
    format_set_align(f, vertical(s.vertical));
    if (s.wrap)
        format_set_text_wrap(f);
    // General is the default format and stays unset.
    if (s.numberFormat != u"General") {
        const QByteArray code = s.numberFormat.toUtf8();
        format_set_num_format(f, code.constData());
    }
    return f;
}

// Our finished 5 000-position sheet, read back once: what the reference writes.
struct ReferenceSheet
{
    // Exports 5 000 positions through ExportSetup and loads the result. The setup and its folder
    // go when the constructor ends, after the book already holds the sheet.
    ReferenceSheet()
    {
        ExportSetup setup(5000);
        const ExportResult r = setup.run();
        if (!r.ok())
            qFatal("%s", qPrintable(r.message));
        book.load(r.outputPath);
    }
    office::Workbook book;
};

void writeWithLibxlsxwriter(const office::Workbook &book, const char *path)
{
    // Only the active sheet is written.
    const office::Worksheet &s = *book.activeSheet();
    lxw_workbook *wb = workbook_new(path);
    const QByteArray name = s.name().toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
    QHash<quint32, lxw_format *> formats;
    // Style 0 means no format. Any other index makes its format once and reuses it.
    const auto format = [&](quint32 style) -> lxw_format * {
        if (style == 0)
            return nullptr;
        auto it = formats.constFind(style);
        if (it == formats.cend())
            it = formats.insert(style, formatOf(wb, book.styles().style(style)));
        return *it;
    };
    // The office model counts columns from 1 and libxlsxwriter from 0. Columns with a negative
    // width keep the default.
    for (int c = 1; c <= int(s.columns().size()); ++c) {
        if (s.columns()[c - 1].width >= 0)
            worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), s.columnWidth(c), nullptr);
    }
    // Merges first: a merge writes its first cell, which the cells then fill.
    for (const office::CellRange &m : s.mergedRanges()) {
        const office::Cell *first = s.cell(m.first.row, m.first.column);
        // The merge is written with an empty string and the style of its first cell, when that
        // cell exists.
        worksheet_merge_range(ws, m.first.row - 1, lxw_col_t(m.first.column - 1), m.last.row - 1,
                              lxw_col_t(m.last.column - 1), "", format(first ? first->style : 0));
    }
    QByteArray text;
    for (const office::Worksheet::Row &row : s.rows()) {
        const lxw_row_t r = row.number - 1;
        // Only rows with a custom height get one; the rest keep the default.
        if (row.customHeight)
            worksheet_set_row(ws, r, row.height, nullptr);
        for (const office::Cell &c : row.cells) {
            const lxw_col_t col = lxw_col_t(c.column - 1);
            lxw_format *f = format(c.style);
            if (c.hasFormula()) {
                // The formula is passed with a leading = and with its cached number as the result.
                text = "=" + c.formula.toUtf8();
                worksheet_write_formula_num(ws, r, col, text.constData(), f, c.number);
            } else if (c.type == office::Cell::Type::Number) {
                worksheet_write_number(ws, r, col, c.number, f);
            } else if (c.type == office::Cell::Type::Text) {
                text = c.text.toUtf8();
                worksheet_write_string(ws, r, col, text.constData(), f);
            } else if (f) {
                worksheet_write_blank(ws, r, col, f);
            }
        }
    }
    // Any error from libxlsxwriter ends the program.
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("libxlsxwriter could not write %s", path);
}

void BM_Export5000Libxlsxwriter(benchmark::State &state)
{
    // Built on the first run, outside the timed loop, and kept for the rest of the run.
    static ReferenceSheet reference;
    const QByteArray path = scratch().filePath(QStringLiteral("lxw.xlsx")).toLocal8Bit();
    for (auto _ : state)
        writeWithLibxlsxwriter(reference.book, path.constData());
}
BENCHMARK(BM_Export5000Libxlsxwriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

#endif

// Runs `command` once per iteration, its output thrown away, with the peak
// memory and user time of the process alone as counters (GNU time gives
// them; the children's figure of getrusage() would count the forked
// benchmark). False, with the error given, when the command fails.
bool timedRun(benchmark::State &state, const QStringList &command)
{
    // time is looked for only in /usr/bin. Without it the command runs bare and no memory or
    // processor counters are set.
    const QString time
        = QStandardPaths::findExecutable(QStringLiteral("time"), {QStringLiteral("/usr/bin")});
    double user = 0;
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        if (time.isEmpty())
            p.start(command.first(), command.mid(1));
        else
            p.start(time,
                    QStringList {QStringLiteral("-f"), QStringLiteral("peak %M %U %S")} + command);
        // There is no timeout. A command that cannot finish or exits non-zero skips the benchmark
        // with its standard error and returns false, so the caller sets no further counters.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return false;
        }
        // The last line is the one time writes, after anything the command wrote to standard
        // error. For example, 'peak 204800 1.20 0.15' gives peak_MB 200 and adds 1.35 s.
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        const QList<QByteArray> peak = lines.last().split(' ');
        if (peak.size() == 4 && peak.first() == "peak") {
            // Each iteration overwrites this value, so the last iteration's peak is the one
            // reported.
            state.counters["peak_MB"] = peak.at(1).toDouble() / 1024;
            user += peak.at(2).toDouble() + peak.at(3).toDouble();
        }
    }
    // kAvgIterations divides the summed user and system time by the iteration count, so three runs
    // of 1.35 s each report 1.35.
    state.counters["cpu_s"] = benchmark::Counter(user, benchmark::Counter::kAvgIterations);
    return true;
}

// `ruvo-smeta-cli totals` of a file of about a million rows: wall time, and
// the processor time and peak memory of the process.
void BM_TotalsCommand(benchmark::State &state)
{
    // The argument is a row count; positionsForRows turns 1 000 000 into 882 352 positions.
    const int rows = int(state.range(0));
    const QString file = estimateFile(bench::positionsForRows(rows));
    const QString workdir = scratch().filePath(QStringLiteral("work"));
    QDir().mkpath(workdir);
    const QStringList command = {QStringLiteral(RUVO_CLI_PATH), QStringLiteral("--workdir"),
                                 workdir, QStringLiteral("totals"), file};
    if (!timedRun(state, command))
        return;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TotalsCommand)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// `ruvo-smeta-cli export` of a 5 000-position file as a whole process, from
// its start to the synced file: what a user waits for.
void BM_ExportCommand(benchmark::State &state)
{
    const QString file = estimateFile(int(state.range(0)));
    const QString workdir = scratch().filePath(QStringLiteral("export-work"));
    // A static, so the working folder is made and initialised once per process. If either step
    // fails, this benchmark skips on every later call too.
    static const bool made = QDir().mkpath(workdir)
        && QProcess::execute(QStringLiteral(RUVO_CLI_PATH),
                             {QStringLiteral("--workdir"), workdir, QStringLiteral("init")})
            == 0;
    if (!made) {
        state.SkipWithError("init failed");
        return;
    }
    const QStringList command = {QStringLiteral(RUVO_CLI_PATH),
                                 QStringLiteral("--workdir"),
                                 workdir,
                                 QStringLiteral("export"),
                                 file,
                                 QStringLiteral("--out"),
                                 scratch().filePath(QStringLiteral("command.xlsx"))};
    // Its result is not needed, because nothing follows the run.
    timedRun(state, command);
}
BENCHMARK(BM_ExportCommand)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the engine's own shell printing the same table as JSON.
void BM_TotalsSqliteJson(benchmark::State &state)
{
    // Found on PATH; when it is absent, the benchmark is skipped instead of failed.
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty()) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    // The same file as BM_TotalsCommand, through the shared cache.
    const QString file = estimateFile(bench::positionsForRows(int(state.range(0))));
    const QStringList command
        = {sqlite, QStringLiteral("-json"), file, QStringLiteral("SELECT * FROM smeta")};
    if (!timedRun(state, command))
        return;
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_TotalsSqliteJson)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints k of time ~ N^k for each family of sizes, and the ratio of our
// export to the reference, after the usual table.
class FitReporter : public benchmark::ConsoleReporter
{
public:
    // Collects figures before the console prints them. Runs with a cpu_s counter, which only
    // timedRun sets, are kept as whole processes, and a later iteration run of the same function
    // replaces an earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const auto cpu = r.counters.find("cpu_s");
            if (r.run_type == Run::RT_Iteration && cpu != r.counters.end())
                m_processes[r.run_name.function_name] = {0, r.GetAdjustedRealTime(), cpu->second};
            // Only mean aggregates feed the fits, and only benchmarks with repetitions produce
            // them.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "mean")
                continue;
            // The size is the benchmark's argument; none for a single size.
            const double n = r.run_name.args.empty() ? 0 : std::stod(r.run_name.args);
            m_times[r.run_name.function_name].push_back(
                {n, r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()});
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A slope needs at least two sizes, so the single-size libxlsxwriter family is not fitted.
        for (const auto &[name, points] : m_times) {
            if (points.size() < 2)
                continue;
            std::printf("%s: time ~ N^k, fitted k = %.2f (wall), %.2f (CPU)\n", name.c_str(),
                        exponent(points, &Point::real), exponent(points, &Point::cpu));
        }
        // front() is each family's first mean. For BM_Export that is the 5 000-position size,
        // registered first, which matches the size of the reference sheet.
        const auto ours = m_times.find("BM_Export");
        const auto ref = m_times.find("BM_Export5000Libxlsxwriter");
        if (ours != m_times.end() && ref != m_times.end() && !ours->second.empty()
            && !ref->second.empty())
            std::printf("export of 5000 positions / libxlsxwriter writing the same sheet: "
                        "%.2f (wall), %.2f (CPU)\n",
                        ours->second.front().real / ref->second.front().real,
                        ours->second.front().cpu / ref->second.front().cpu);
        // Both come from m_processes, so each needs a run that set cpu_s, which means time was
        // found and the command succeeded.
        const auto totals = m_processes.find("BM_TotalsCommand");
        const auto json = m_processes.find("BM_TotalsSqliteJson");
        if (totals != m_processes.end() && json != m_processes.end())
            std::printf("totals of a million rows / sqlite3 -json printing the same table: "
                        "%.2f (wall), %.2f (processor time of the process)\n",
                        totals->second.real / json->second.real,
                        totals->second.cpu / json->second.cpu);
    }

private:
    struct Point
    {
        double n;
        double real;
        double cpu;
    };
    // Least squares of log t against log N.
    static double exponent(const std::vector<Point> &points, double Point::*time)
    {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Point &p : points) {
            const double x = std::log(p.n);
            const double y = std::log(p.*time);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double m = double(points.size());
        return (m * sxy - sx * sy) / (m * sxx - sx * sx);
    }

    // Means per function name, one point per size, in the order they were reported.
    std::map<std::string, std::vector<Point>> m_times;
    // Whole processes: wall time per iteration, processor time in seconds.
    std::map<std::string, Point> m_processes;
};

} // namespace

// The offscreen platform is set only when none is chosen, so a caller's choice holds, and it is
// set before the application object exists.
int main(int argc, char **argv)
{
    // Row fitting measures with real fonts, as in the desktop program.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application, since the platform chosen above is used only by one.
    QGuiApplication app(argc, argv);
    // Core resources are initialised before any benchmark runs.
    initCoreResources();
    benchmark::Initialize(&argc, argv);
    // Passed to the run so that the fits and ratios print after the console table.
    FitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
