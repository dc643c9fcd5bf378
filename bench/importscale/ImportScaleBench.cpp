/*
 * Measures the peak memory and wall time of the command-line import of one million price-list
 * rows, once from an .xlsx and once from a .csv that hold the same rows. rowAt defines each row,
 * and makeXlsx and makeCsv turn those rows into file bytes. files() writes both files into a
 * temporary folder on its first use. measure runs the CLI as a child process: first init of a
 * fresh working folder, then the import under /usr/bin/time -v, whose report supplies the figures.
 * importOne passes them to Google Benchmark as manual time and a peak_MB counter.
 */
#include "office/ZipPackage.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kRows = 1000000;

// One data row of the price list: a work kind every 1 000 rows, a sub-kind
// every 100, the rest rates with a name of its own, as real lists have.
struct Row
{
    QByteArray number, name, unit, price;
};

// i runs from 1 to kRows. The two tests never overlap, since i % 1000 == 0 implies i % 100 == 0.
// For example, i = 1000 is kind 2, i = 101 is sub-kind 1, and i = 1234 is a rate numbered 1234
// with price 100 + 334 giving "434.5".
Row rowAt(int i)
{
    if (i % 1000 == 0)
        return {{}, "Вид работ " + QByteArray::number(i / 1000 + 1), {}, {}};
    if (i % 100 == 1)
        return {{}, "Подвид " + QByteArray::number(i / 100), "пв", {}};
    return {QByteArray::number(i), "Устройство покрытия, вариант " + QByteArray::number(i), "м2",
            QByteArray::number(100 + i % 900) + ".5"};
}

// Only & and < are replaced, and & goes first, so the & inside an inserted &lt; is not escaped a
// second time.
QByteArray escaped(const QByteArray &text)
{
    QByteArray out = text;
    return out.replace('&', "&amp;").replace('<', "&lt;");
}

// The sheet keeps its texts in the shared strings, as spreadsheet programs
// write them; every row also carries a formatted empty cell in its last
// column, as price lists do.
QByteArray makeXlsx()
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData>";
    QByteArray strings;
    int stringCount = 0;
    // Every call appends a new shared string, even when the text repeats, and points the cell at
    // it by index. stringCount therefore ends as the number of text cells, which is also the sst
    // count.
    const auto text = [&](const char *ref, int row, const QByteArray &value) {
        strings += "<si><t>" + escaped(value) + "</t></si>";
        sheet += QByteArray("<c r=\"") + ref + QByteArray::number(row) + "\" t=\"s\"><v>"
            + QByteArray::number(stringCount++) + "</v></c>";
    };
    sheet += "<row r=\"1\">";
    text("A", 1, "№");
    text("B", 1, "Наименование");
    text("C", 1, "Ед. изм.");
    text("F", 1, "Цена, руб");
    sheet += "</row>";
    for (int i = 1; i <= kRows; ++i) {
        const int r = i + 1;
        const Row row = rowAt(i);
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        // The number and the price are written as plain numeric cells; only the name and the unit
        // go through shared strings.
        if (!row.number.isEmpty())
            sheet += "<c r=\"A" + QByteArray::number(r) + "\"><v>" + row.number + "</v></c>";
        text("B", r, row.name);
        if (!row.unit.isEmpty())
            text("C", r, row.unit);
        if (!row.price.isEmpty())
            sheet += "<c r=\"F" + QByteArray::number(r) + "\"><v>" + row.price + "</v></c>";
        // XFD is the last column a sheet can have, so every row reaches the widest possible column
        // reference.
        sheet += "<c r=\"XFD" + QByteArray::number(r) + "\" s=\"1\"/></row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"http://"
                           "schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\""
        + QByteArray::number(stringCount) + "\">" + strings + "</sst>";
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    // The package holds the content types, the package relations, a workbook with one sheet, the
    // workbook's relations to that sheet and to the shared strings, and the two parts built above.
    return ruvo::office::ZipPackage::write(
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\"?><Types xmlns=\"" + ns
              + "package/2006/content-types\"><Default Extension=\"xml\" "
                "ContentType=\"application/xml\"/><Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "</Types>"},
         {QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
              + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
              + "officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>"},
         {QStringLiteral("xl/workbook.xml"),
          "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\""
              + ns
              + "officeDocument/2006/relationships\"><sheets><sheet name=\"Прайс\" sheetId=\"1\" "
                "r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
              + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
              + "officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\""
              + ns
              + "officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/></Relationships>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
         {QStringLiteral("xl/sharedStrings.xml"), sst}},
        1);
}

QByteArray makeCsv()
{
    // The columns match the sheet: fields 4 and 5 stay empty, so the price lands in the sixth
    // field, like F in the .xlsx. Fields are unquoted and separated by semicolons. For i = 1234
    // the line is "1234;Устройство покрытия, вариант 1234;м2;;;434.5".
    QByteArray csv = "№;Наименование;Ед. изм.;;;Цена, руб\n";
    for (int i = 1; i <= kRows; ++i) {
        const Row row = rowAt(i);
        csv += row.number + ';' + row.name + ';' + row.unit + ";;;" + row.price + '\n';
    }
    return csv;
}

struct Files
{
    // dir is declared before xlsx and csv, and members are built in declaration order, so dir
    // exists before their initializers call its filePath.
    QTemporaryDir dir;
    QString xlsx = dir.filePath(QStringLiteral("прайс.xlsx"));
    QString csv = dir.filePath(QStringLiteral("прайс.csv"));
    Files()
    {
        for (const auto &[path, data] :
             {std::pair {xlsx, makeXlsx()}, std::pair {csv, makeCsv()}}) {
            QFile f(path);
            // A failed write is only reported on stderr; construction still goes on to the other
            // file.
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        }
    }
};

// The first benchmark that calls this builds both million-row files in this process. The reported
// figures come from the child's /usr/bin/time report, so the build time is not part of them.
Files &files()
{
    static Files f;
    return f;
}

// The import by the command line into a new working folder, under
// /usr/bin/time -v: peak resident memory in MB and wall time in seconds.
bool measure(const QString &file, double *peakMb, double *seconds, QString *error)
{
    // A new folder for each measurement, removed when this returns, so every import starts from a
    // freshly initialised working folder. The CLI path is fixed at build time through
    // RUVO_CLI_PATH.
    QTemporaryDir work;
    const QString cli = QStringLiteral(RUVO_CLI_PATH);
    QProcess init;
    init.start(cli, {QStringLiteral("--workdir"), work.path(), QStringLiteral("init")});
    // waitForFinished returns false if the process failed to start or to finish. That case, or a
    // nonzero exit code, ends the measurement before the import.
    if (!init.waitForFinished(-1) || init.exitCode() != 0) {
        *error = QStringLiteral("init failed");
        return false;
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/time"),
            {QStringLiteral("-v"), cli, QStringLiteral("--workdir"), work.path(),
             QStringLiteral("import"), file, QStringLiteral("--into"), QStringLiteral("rates")});
    p.waitForFinished(-1);
    // /usr/bin/time -v writes its report to stderr, where the CLI's own messages also go, so on
    // failure the first 400 characters carry the CLI's error.
    const QString report = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0) {
        *error = report.left(400);
        return false;
    }
    static const QRegularExpression peak(
        QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"));
    static const QRegularExpression wall(QStringLiteral(
        "Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\): (?:(\\d+):)?(\\d+):([\\d.]+)"));
    // The resident set size is reported in kilobytes and divided by 1024: 524288 kB becomes 512
    // MB.
    const auto pm = peak.match(report), wm = wall.match(report);
    if (!pm.hasMatch() || !wm.hasMatch()) {
        *error = QStringLiteral("no figures from /usr/bin/time");
        return false;
    }
    *peakMb = pm.captured(1).toDouble() / 1024;
    *seconds = wm.captured(1).toDouble() * 3600 + wm.captured(2).toDouble() * 60
        + wm.captured(3).toDouble();
    return true;
}

void importOne(benchmark::State &state, const QString &file)
{
    for (auto _ : state) {
        double peak = 0, seconds = 0;
        QString error;
        if (!measure(file, &peak, &seconds, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // The manual time is the child's wall time only, so the file build and the CLI init are
        // not counted.
        state.SetIterationTime(seconds);
        state.counters["peak_MB"] = peak;
        std::printf("%s: %.0f MB peak, %.1f s\n", qPrintable(file.section(u'/', -1)), peak,
                    seconds);
    }
}

void BM_ImportXlsxMillionRows(benchmark::State &state)
{
    importOne(state, files().xlsx);
}
// One pass each, since every pass is a full million-row import.
BENCHMARK(BM_ImportXlsxMillionRows)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

void BM_ImportCsvMillionRows(benchmark::State &state)
{
    importOne(state, files().csv);
}
BENCHMARK(BM_ImportCsvMillionRows)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
