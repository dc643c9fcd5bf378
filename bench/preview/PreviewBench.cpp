// Times what a preview waits for: the sheet written and converted to PDF.
// Each size runs cold (an office started for the call, as before), warm
// (handed to the kept office) and as the bare warm LibreOffice call on the
// same sheet, the floor of what the program can reach.
// Usage: ruvo_bench_preview [ROUNDS]

#include "core/common/NumberText.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "office/OfficeProcess.h"
#include "office/WarmConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;

namespace {

EstimateRow named(const QString &name)
{
    EstimateRow r;
    r.cell(colNameRabDoc) = name;
    return r;
}

ExportDocument estimate(int positions)
{
    ExportDocument d;
    d.number = QStringLiteral("17");
    d.date = QDate(2019, 7, 7);
    d.customer = QStringLiteral("Иванов Пётр Сергеевич");
    d.nameOfWorks = QStringLiteral("Ремонт квартиры");
    for (int i = 0; i < positions; ++i) {
        if (i % 60 == 0 && i > 0)
            d.rows.append(named(QStringLiteral("Итого по разделу %1").arg(i / 60)));
        if (i % 60 == 0)
            d.rows.append(named(QStringLiteral("РАЗДЕЛ %1. Помещение %1").arg(i / 60 + 1)));
        EstimateRow r;
        r.cell(colNumRasDoc) = QStringLiteral("1-%1").arg(i + 1);
        r.cell(colNameRabDoc) = QStringLiteral("Шпатлёвка стен под окраску в два слоя");
        r.cell(colEdIzmDoc) = QStringLiteral("м2");
        const double quantity = (i % 37) + 2.5, price = 150 + (i % 11) * 45;
        r.cell(colKolvoDoc) = formatGeneral(quantity);
        r.cell(colPriceDoc) = formatGeneral(price);
        r.cell(colSumDoc) = formatFixed(quantity * price, 0);
        d.rows.append(r);
    }
    d.rows.append(named(QStringLiteral("Итого по разделу %1").arg((positions - 1) / 60 + 1)));
    return d;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString soffice = office::DocumentConverter::program();
    if (soffice.isEmpty()) {
        std::fprintf(stderr, "LibreOffice is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString sh = dir.filePath(QStringLiteral("Sh"));
    const QString sm = dir.filePath(QStringLiteral("Sm"));
    DocumentTemplates::writeMissingTemplates(sh);
    QDir().mkpath(sm);
    office::WarmConverter warm(soffice, dir.filePath(QStringLiteral("office")));

    std::printf("%-10s %10s %10s %10s %12s %14s\n", "positions", "cold ms", "warm ms", "bare ms",
                "cold/warm", "warm/bare");
    for (const int positions : {20, 5000}) {
        const ExportDocument d = estimate(positions);
        std::vector<double> cold, hot, bare;
        for (int round = 0; round < rounds; ++round) {
            // Cold: as every preview did before.
            QElapsedTimer t;
            t.start();
            ExportResult r = ExportExcel::run(d, {sh, sm, {}, {}});
            if (!r.ok()) {
                std::fprintf(stderr, "sheet: %s %s\n", qPrintable(r.message),
                             qPrintable(r.details));
                return 1;
            }
            office::ConversionResult c = office::DocumentConverter::toPdf(r.outputPath, 600000);
            cold.push_back(t.nsecsElapsed() / 1e6);
            if (c.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "cold: %s\n", qPrintable(c.errorText));
                return 1;
            }

            // Warm: the kept office has started and settled, as after the first preview.
            warm.waitUntilReady(120000);
            t.start();
            r = ExportExcel::run(d, {sh, sm, {}, {}});
            c = warm.convert(r.outputPath, QFileInfo(r.outputPath).absolutePath(),
                             QStringLiteral("pdf"), 600000);
            hot.push_back(t.nsecsElapsed() / 1e6);
            if (c.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "warm: %s\n", qPrintable(c.errorText));
                return 1;
            }

            // Bare: the same sheet handed to a ready office by LibreOffice's own call.
            warm.waitUntilReady(120000);
            QProcess p;
            t.start();
            p.start(soffice,
                    {office::officeProcess::profileArgument(warm.profileDir()),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"),
                     dir.filePath(QStringLiteral("bare")), r.outputPath});
            p.waitForFinished(600000);
            bare.push_back(t.nsecsElapsed() / 1e6);
        }
        const double c = median(cold), w = median(hot), b = median(bare);
        std::printf("%-10d %10.0f %10.0f %10.0f %12.1f %14.2f\n", positions, c, w, b, c / w, w / b);
    }
    return 0;
}
