// Times a preview from the click to its first page on screen: the sheet
// written, its pages laid out and drawn by the program into the preview
// window. Against it, in the same run, the office's road: the sheet
// converted to PDF cold (an office started for the call), warm (handed to
// the kept office) and as the bare warm LibreOffice call, then that PDF shown
// in the same window.
// Usage: ruvo_bench_preview [ROUNDS]

#include "core/common/NumberText.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "office/OfficeProcess.h"
#include "office/WarmConverter.h"
#include "ui/office/PdfPreviewWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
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

// The preview window up with its first page drawn, as the user sees it.
void showPreview(const ui::PreparedSheet &sheet)
{
    ui::PdfPreviewWindow w;
    if (sheet.pages)
        w.openPages(sheet.pages);
    else
        w.openFile(sheet.pdf.outputPath);
    w.show();
    w.grab(); // paints every widget, the pages in sight among them
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString soffice = office::DocumentConverter::program();
    if (soffice.isEmpty())
        std::fprintf(stderr, "LibreOffice is not installed: the program's road alone\n");
    QTemporaryDir dir;
    const QString sh = dir.filePath(QStringLiteral("Sh"));
    const QString sm = dir.filePath(QStringLiteral("Sm"));
    DocumentTemplates::writeMissingTemplates(sh);
    QDir().mkpath(sm);
    std::unique_ptr<office::WarmConverter> warm;
    if (!soffice.isEmpty())
        warm = std::make_unique<office::WarmConverter>(soffice,
                                                       dir.filePath(QStringLiteral("office")));

    std::printf("%-10s %10s %10s %10s %10s %12s %12s %12s\n", "positions", "drawn ms", "cold ms",
                "warm ms", "bare ms", "cold/drawn", "warm/drawn", "bare/drawn");
    for (const int positions : {20, 5000}) {
        const ExportDocument d = estimate(positions);
        std::vector<double> drawn, cold, hot, bare;
        for (int round = 0; round < rounds; ++round) {
            // Drawn: the program's own pages, as the preview now shows them.
            QElapsedTimer t;
            t.start();
            ExportResult r = ExportExcel::run(d, {sh, sm, {}, {}});
            if (!r.ok()) {
                std::fprintf(stderr, "sheet: %s %s\n", qPrintable(r.message),
                             qPrintable(r.details));
                return 1;
            }
            const ui::PreparedSheet pages = ui::PdfPreviewWindow::prepare(r.outputPath);
            if (!pages.pages) {
                std::fprintf(stderr, "not drawn: %s\n", qPrintable(pages.pdf.errorText));
                return 1;
            }
            showPreview(pages);
            drawn.push_back(t.nsecsElapsed() / 1e6);
            if (!warm)
                continue;

            // Cold: as every preview did before.
            t.start();
            r = ExportExcel::run(d, {sh, sm, {}, {}});
            ui::PreparedSheet viaOffice;
            viaOffice.pdf = office::DocumentConverter::toPdf(r.outputPath, 600000);
            if (viaOffice.pdf.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "cold: %s\n", qPrintable(viaOffice.pdf.errorText));
                return 1;
            }
            showPreview(viaOffice);
            cold.push_back(t.nsecsElapsed() / 1e6);

            // Warm: the kept office has started and settled, as after the first preview.
            warm->waitUntilReady(120000);
            t.start();
            r = ExportExcel::run(d, {sh, sm, {}, {}});
            viaOffice.pdf = warm->convert(r.outputPath, QFileInfo(r.outputPath).absolutePath(),
                                          QStringLiteral("pdf"), 600000);
            if (viaOffice.pdf.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "warm: %s\n", qPrintable(viaOffice.pdf.errorText));
                return 1;
            }
            showPreview(viaOffice);
            hot.push_back(t.nsecsElapsed() / 1e6);

            // Bare: the same sheet handed to a ready office by LibreOffice's own call.
            warm->waitUntilReady(120000);
            QProcess p;
            t.start();
            p.start(soffice,
                    {office::officeProcess::profileArgument(warm->profileDir()),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"),
                     dir.filePath(QStringLiteral("bare")), r.outputPath});
            p.waitForFinished(600000);
            bare.push_back(t.nsecsElapsed() / 1e6);
        }
        const double n = median(drawn), c = median(cold), w = median(hot), b = median(bare);
        std::printf("%-10d %10.0f %10.0f %10.0f %10.0f %12.1f %12.1f %12.1f\n", positions, n, c, w,
                    b, c / n, w / n, b / n);
    }
    return 0;
}
