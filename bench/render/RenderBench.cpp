// Times the PDF of an estimate: the sheet alone, the sheet and the program's
// own PDF, the sheet and LibreOffice's PDF (cold, as a conversion without a
// kept office runs), for a small and a big estimate.
// Usage: ruvo_bench_render [ROUNDS]

#include "core/common/NumberText.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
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
        r.cell(colNameRabDoc) = i % 5 == 0
            ? QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и обеспыливанием")
            : QStringLiteral("Окраска стен");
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const bool office = !office::DocumentConverter::program().isEmpty();
    QTemporaryDir dir;
    // A folder to keep the last PDFs of each road in, to be looked at.
    const QString keep = qEnvironmentVariable("RUVO_RENDER_KEEP");
    const QString sh = dir.filePath(QStringLiteral("Sh"));
    const QString sm = dir.filePath(QStringLiteral("Sm"));
    DocumentTemplates::writeMissingTemplates(sh);
    QDir().mkpath(sm);
    QDir().mkpath(dir.filePath(QStringLiteral("own")));
    QDir().mkpath(dir.filePath(QStringLiteral("lo")));

    std::printf("%-10s %10s %12s %12s %10s %12s\n", "positions", "xlsx ms", "+own pdf ms",
                "+office ms", "own/xlsx", "office/own");
    for (const int positions : {20, 5000}) {
        const ExportDocument d = estimate(positions);
        std::vector<double> sheet, own, lo;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            ExportResult r = ExportExcel::run(d, {sh, sm, {}, {}});
            sheet.push_back(t.nsecsElapsed() / 1e6);
            if (!r.ok()) {
                std::fprintf(stderr, "sheet: %s %s\n", qPrintable(r.message),
                             qPrintable(r.details));
                return 1;
            }

            office::DocumentConverter::setSheetsThroughOffice(false);
            t.start();
            r = ExportExcel::run(d, {sh, sm, {}, {}});
            office::ConversionResult c = office::DocumentConverter::sheetToPdf(
                r.outputPath, dir.filePath(QStringLiteral("own")));
            own.push_back(t.nsecsElapsed() / 1e6);
            if (c.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "own: %s\n", qPrintable(c.errorText));
                return 1;
            }

            if (office) {
                office::DocumentConverter::setSheetsThroughOffice(true);
                t.start();
                r = ExportExcel::run(d, {sh, sm, {}, {}});
                c = office::DocumentConverter::sheetToPdf(
                    r.outputPath, dir.filePath(QStringLiteral("lo")), 600000);
                lo.push_back(t.nsecsElapsed() / 1e6);
                if (c.status != office::ConversionResult::Status::Ok) {
                    std::fprintf(stderr, "office: %s\n", qPrintable(c.errorText));
                    return 1;
                }
            }
        }
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            for (const char *road : {"own", "lo"}) {
                const QString name = QStringLiteral("%1-%2.pdf")
                                         .arg(positions)
                                         .arg(QLatin1String(road) == u"own" ? u"ours" : u"lo");
                QFile::remove(QDir(keep).filePath(name));
                const QDir from(dir.filePath(QLatin1String(road)));
                const QStringList pdfs = from.entryList({QStringLiteral("*.pdf")});
                if (!pdfs.isEmpty())
                    QFile::copy(from.filePath(pdfs.first()), QDir(keep).filePath(name));
            }
        }
        const double s = median(sheet), o = median(own), l = median(lo);
        std::printf("%-10d %10.0f %12.0f %12.0f %10.2f %12.1f\n", positions, s, o, l,
                    o / std::max(1.0, s), office ? l / std::max(1.0, o) : 0.0);
    }
    return 0;
}
