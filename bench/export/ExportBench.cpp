/*
 * Times exporting a 5 000-position estimate to an Excel workbook, the office writer saving that
 * workbook again on its own, and PDF conversion with and without the export before it.
 * sampleDocument builds a small document with every part filled: headings, a position with linked
 * resources, materials, coefficients, an advance and signatures. bigDocument replaces the rows
 * with a long estimate and adds more materials and coefficients. BenchFolder gives each benchmark
 * a temporary folder with the templates written into Sh. main either runs the benchmarks or, with
 * --write-samples, writes one sample workbook per template and exits.
 */
#include "core/common/CoreResources.h"
#include "core/common/NumberText.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "office/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ruvo;

namespace {

EstimateRow named(const QString &name)
{
    EstimateRow r;
    r.cell(colNameRabDoc) = name;
    return r;
}

// Quantity and price are stored as formatted text, and the sum is computed here and rounded to
// whole units: 42 × 35 gives "1470".
EstimateRow position(const QString &number, const QString &name, const QString &unit,
                     double quantity, double price)
{
    EstimateRow r;
    r.cell(colNumRasDoc) = number;
    r.cell(colNameRabDoc) = name;
    r.cell(colEdIzmDoc) = unit;
    r.cell(colKolvoDoc) = formatGeneral(quantity);
    r.cell(colPriceDoc) = formatGeneral(price);
    r.cell(colSumDoc) = formatFixed(quantity * price, 0);
    return r;
}

// Every coefficient built here is a checked percentage with VatMode AddedOnTop, whatever its
// target.
Coefficient koef(Coefficient::Target target, Coefficient::Direction direction, const char *title,
                 const char *value)
{
    Coefficient k;
    k.checked = true;
    k.title = QString::fromUtf8(title);
    k.value = QString::fromUtf8(value);
    k.target = target;
    k.direction = direction;
    k.form = Coefficient::Form::Percent;
    k.vatMode = Coefficient::VatMode::AddedOnTop;
    return k;
}

// Sections of three subsections with `perSubsection` positions each, until
// `positions` positions are written.
QList<EstimateRow> bigEstimate(int positions, int perSubsection)
{
    QList<EstimateRow> rows;
    static const char *const works[] = {"Штукатурка стен по маякам гипсовой смесью",
                                        "Шпатлёвка стен под окраску в два слоя",
                                        "Грунтование поверхностей",
                                        "Окраска стен водоэмульсионной краской",
                                        "Укладка ламината с подложкой",
                                        "Монтаж плинтуса напольного"};
    int written = 0;
    // Both inner loops also test written, so the last section and subsection stop early. For 5000
    // and 20 this gives 83 full sections of 68 rows, then a last section with one subsection and
    // 24 rows: 5668 rows in all.
    for (int section = 1; written < positions; ++section) {
        rows.append(named(QStringLiteral("РАЗДЕЛ %1. Помещение %1").arg(section)));
        for (int sub = 1; sub <= 3 && written < positions; ++sub) {
            rows.append(named(QStringLiteral("        § %1.%2. Работы").arg(section).arg(sub)));
            // The position number restarts in each subsection. For written=12 the work is
            // works[0], the quantity is 14,5 and the price is 150 + 1 × 45 = 195.
            for (int p = 0; p < perSubsection && written < positions; ++p, ++written)
                rows.append(position(QStringLiteral("%1-%2").arg(sub).arg(p + 1),
                                     QString::fromUtf8(works[written % 6]), QStringLiteral("м2"),
                                     (written % 37) + 2.5, 150 + (written % 11) * 45));
            rows.append(named(QStringLiteral("        Итого по § %1.%2").arg(section).arg(sub)));
        }
        rows.append(named(QStringLiteral("Итого по разделу %1").arg(section)));
    }
    return rows;
}

ExportDocument sampleDocument(int templateIndex)
{
    ExportDocument d;
    // The index is cast straight to the template kind; writeSamples passes 0, 1 and 2.
    d.templateKind = DocumentTemplate(templateIndex);
    d.number = QStringLiteral("17");
    d.date = QDate(2019, 7, 7);
    d.customer = QStringLiteral("Иванов Пётр Сергеевич, г. Москва");
    d.customerPhone = QStringLiteral("+7 900 123-45-67");
    d.object = QStringLiteral("Квартира: ул. Лесная, д. 5, кв. 12");
    d.contractor = QStringLiteral("ИП Сидоров Алексей Викторович");
    d.nameOfWorks = QStringLiteral("Ремонт жилой комнаты и коридора");
    d.rows = {named(QStringLiteral("РАЗДЕЛ 1. Подготовительные работы")),
              position(QStringLiteral("1-1"), QStringLiteral("Демонтаж напольного плинтуса"),
                       QStringLiteral("м"), 42, 35),
              position(QStringLiteral("1-2"), QStringLiteral("Снятие старых обоев со стен"),
                       QStringLiteral("м2"), 48.5, 60),
              named(QStringLiteral("Итого по разделу 1")),
              named(QStringLiteral("РАЗДЕЛ 2. Отделочные работы")),
              named(QStringLiteral("        § 2.1. Стены")),
              position(QStringLiteral("2-1"),
                       QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и "
                                      "обеспыливанием поверхности"),
                       QStringLiteral("м2"), 48.5, 390),
              position(QStringLiteral("2-2"), QStringLiteral("Окраска стен в два слоя"),
                       QStringLiteral("м2"), 48.5, 245),
              named(QStringLiteral("        Итого по § 2.1")),
              named(QStringLiteral("        § 2.2. Пол")),
              position(QStringLiteral("3-1"), QStringLiteral("Укладка ламината с подложкой"),
                       QStringLiteral("м2"), 18.2, 450),
              position(QStringLiteral("3-2"), QStringLiteral("Монтаж плинтуса"),
                       QStringLiteral("м"), 42, 180),
              named(QStringLiteral("        Итого по § 2.2")),
              named(QStringLiteral("Итого по разделу 2"))};
    // rows[6] is position 2-1, the only row given a rate id and a catalogue name.
    d.rows[6].cell(colidRasDoc) = QStringLiteral("r1");
    d.rows[6].cell(colNamePrice) = QStringLiteral("resurs1");
    // The callback ignores both of its arguments and returns the same two resources for any
    // request.
    d.resources = [](const QString &, const QString &) {
        return QList<ExportResource> {{QStringLiteral("Шпатлёвка финишная полимерная"),
                                       QStringLiteral("кг"), QStringLiteral("38"),
                                       QStringLiteral("1,2")},
                                      {QStringLiteral("Сетка абразивная"), QStringLiteral("шт"),
                                       QStringLiteral("25"), QStringLiteral("0,1")}};
    };
    d.materials = {{QStringLiteral("1"),
                    QStringLiteral("Шпатлёвка финишная, 20 кг"),
                    QStringLiteral("меш"),
                    QStringLiteral("3"),
                    QStringLiteral("890"),
                    {},
                    false},
                   {QStringLiteral("2"),
                    QStringLiteral("Краска интерьерная матовая, 9 л"),
                    QStringLiteral("шт"),
                    QStringLiteral("2"),
                    QStringLiteral("3450"),
                    {},
                    false},
                   {QStringLiteral("3"),
                    QStringLiteral("Ламинат 33 класс"),
                    QStringLiteral("м2"),
                    QStringLiteral("19"),
                    QStringLiteral("0"),
                    {},
                    true}};
    using enum Coefficient::Target;
    using enum Coefficient::Direction;
    d.koef = {koef(Works, Increase, "Работа на высоте", "10"),
              koef(Materials, Increase, "Доставка материалов", "5"),
              koef(Total, Increase, "Накладные расходы", "8"), koef(Total, Increase, "НДС", "20")};
    d.amounts.advance = 20000;
    d.advanceComment = QStringLiteral("получен 01.07.2019");
    d.compiledBy = {true, QStringLiteral("Сидоров А. В.")};
    d.checkedBy = {true, QStringLiteral("Петров И. И.")};
    return d;
}

ExportDocument bigDocument()
{
    ExportDocument d = sampleDocument(0);
    // Only the rows are replaced; the header, parties and the three sample materials of template 0
    // stay.
    d.rows = bigEstimate(5000, 20);
    // Adds 200 materials, numbered from 10 so they follow the three sample ones; every tenth one
    // (i = 0, 10, …) has its last field set to true.
    for (int i = 0; i < 200; ++i)
        d.materials.append({QString::number(10 + i),
                            QStringLiteral("Материал %1").arg(i),
                            QStringLiteral("шт"),
                            QString::number(i % 9 + 1),
                            QString::number(100 + i),
                            {},
                            i % 10 == 0});
    d.koef.append(koef(Coefficient::Target::Materials, Coefficient::Direction::Discount,
                       "Скидка поставщика", "3"));
    d.koef.append(
        koef(Coefficient::Target::Total, Coefficient::Direction::Discount, "Скидка клиенту", "2"));
    return d;
}

struct BenchFolder
{
    // Templates are written when the folder is created, so each export finds them in Sh; dir is
    // constructed before this body runs, even though it is declared below.
    BenchFolder() { DocumentTemplates::writeMissingTemplates(sh()); }
    QString sh() const { return dir.filePath(QStringLiteral("Sh")); }
    QString sm() const { return dir.filePath(QStringLiteral("Sm")); }
    QTemporaryDir dir;
};

void BM_Export5000(benchmark::State &state)
{
    BenchFolder f;
    const ExportDocument d = bigDocument();
    for (auto _ : state) {
        // The empty last field is where writeSamples passes its output file; the other benchmarks
        // take the written file from the result's outputPath.
        const ExportResult r = ExportExcel::run(d, {f.sh(), f.sm(), {}, {}});
        if (!r.ok())
            state.SkipWithError(r.details.toUtf8().constData());
    }
    // Counts every row, headings and totals included: 5668 for this document.
    state.counters["rows"] = double(d.rows.size());
}
BENCHMARK(BM_Export5000)->Unit(benchmark::kMillisecond);

// The reference: the office-layer writer saving the finished sheet again.
void BM_WriterOnly5000(benchmark::State &state)
{
    BenchFolder f;
    // Exported once, outside the loop, so only the save of the loaded workbook is timed.
    const ExportResult r = ExportExcel::run(bigDocument(), {f.sh(), f.sm(), {}, {}});
    office::Workbook book;
    book.load(r.outputPath);
    const QString again = f.dir.filePath(QStringLiteral("again.xlsx"));
    for (auto _ : state)
        book.save(again);
}
BENCHMARK(BM_WriterOnly5000)->Unit(benchmark::kMillisecond);

// Export and PDF, against a bare LibreOffice conversion of the same file.
void BM_ExportToPdf5000(benchmark::State &state)
{
    // Without the converter program, both PDF benchmarks skip themselves with this message.
    if (office::DocumentConverter::program().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    BenchFolder f;
    const ExportDocument d = bigDocument();
    for (auto _ : state) {
        const ExportResult r = ExportExcel::run(d, {f.sh(), f.sm(), {}, {}});
        // Both conversion benchmarks pass the same 600000, so their timings differ only by the
        // export.
        office::DocumentConverter::toPdf(r.outputPath, 600000);
    }
}
// One iteration, as each conversion starts an external program.
BENCHMARK(BM_ExportToPdf5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareConversion5000(benchmark::State &state)
{
    if (office::DocumentConverter::program().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    BenchFolder f;
    const ExportResult r = ExportExcel::run(bigDocument(), {f.sh(), f.sm(), {}, {}});
    for (auto _ : state)
        office::DocumentConverter::toPdf(r.outputPath, 600000);
}
BENCHMARK(BM_BareConversion5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writes one workbook per template into folder and prints each path. The first failure prints the
// message and details to stderr and returns 1.
int writeSamples(const QString &folder)
{
    QDir().mkpath(folder);
    BenchFolder f;
    // The index t selects both the template kind and the file name: 0 smeta, 1 kp, 2 local.
    const char *const names[] = {"smeta", "kp", "local"};
    for (int t = 0; t < 3; ++t) {
        const QString out = QDir(folder).filePath(QStringLiteral("sample-%1.xlsx").arg(names[t]));
        const ExportResult r = ExportExcel::run(sampleDocument(t), {f.sh(), f.sm(), {}, out});
        if (!r.ok()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.message), qPrintable(r.details));
            return 1;
        }
        std::printf("%s\n", qPrintable(out));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Row fitting measures with real fonts, as in the desktop program.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application rather than a core one, because row fitting needs fonts; the offscreen
    // platform set above lets it start without a display.
    QGuiApplication app(argc, argv);
    // Resources are registered before templates are written, in either mode.
    initCoreResources();
    // With --write-samples <folder>, main returns before the benchmark library sees the arguments.
    if (argc == 3 && QByteArray(argv[1]) == "--write-samples")
        return writeSamples(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
