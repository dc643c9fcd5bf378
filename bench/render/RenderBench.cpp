// Times the PDF of an estimate: the sheet alone, the sheet and the program's
// own PDF, the sheet and LibreOffice's PDF (cold, as a conversion without a
// kept office runs), for a small and a big estimate; the pages of both PDFs,
// which must agree; and where the program's own time goes (reading the
// sheet, laying it out, drawing it).
// Usage: ruvo_bench_render [ROUNDS] [--no-office] [--positions N,N...]

#include "core/common/NumberText.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "office/PageLayout.h"
#include "office/SheetPainter.h"
#include "office/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;

namespace {

// A row with only its name filled in, used for section headings and section totals.
EstimateRow named(const QString &name)
{
    EstimateRow r;
    r.cell(colNameRabDoc) = name;
    return r;
}

// Sections hold 60 positions each. A heading comes before positions 0, 60, 120, ..., the total of
// the previous section comes before each later heading, and one more total follows the last
// section. 20 positions give one section; 5000 give 4999 / 60 + 1 = 84 sections, each with its own
// heading and total.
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
        // For i = 4, a quantity of 6.5 and a price of 150 + 4 * 45 = 330 give a sum of 2145.
        const double quantity = (i % 37) + 2.5, price = 150 + (i % 11) * 45;
        r.cell(colKolvoDoc) = formatGeneral(quantity);
        r.cell(colPriceDoc) = formatGeneral(price);
        r.cell(colSumDoc) = formatFixed(quantity * price, 0);
        d.rows.append(r);
    }
    d.rows.append(named(QStringLiteral("Итого по разделу %1").arg((positions - 1) / 60 + 1)));
    return d;
}

// Pages of a PDF file, by its page objects.
int pagesOf(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // [^s] keeps /Type /Pages, the page tree nodes, out of the count. Latin-1 maps each byte to
    // exactly one character, so binary parts of the file cannot stop the search. An unreadable
    // file counts as 0.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// A QDir built from a path sorts by name, so this returns the first PDF by name, or an empty
// string if the folder has none.
QString firstPdf(const QString &folder)
{
    const QDir d(folder);
    const QStringList pdfs = d.entryList({QStringLiteral("*.pdf")});
    return pdfs.isEmpty() ? QString() : d.filePath(pdfs.first());
}

// The vector is taken by value and sorted. An even count gives the upper middle value, so {5, 1,
// 9, 3} gives 5; an empty vector gives 0.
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
    int rounds = 3;
    // The office road runs by default only when a LibreOffice program is found.
    bool office = !office::DocumentConverter::program().isEmpty();
    QList<int> sizes {20, 5000};
    // Any argument that is not a known flag is read as the round count, clamped to at least 1.
    // "--positions" as the last argument falls into that branch: atoi gives 0, so one round. Each
    // --positions size is clamped the same way, so a non-number becomes 1.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-office") == 0) {
            office = false;
        } else if (qstrcmp(argv[i], "--positions") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QString &n : QString::fromLocal8Bit(argv[++i]).split(u','))
                sizes.append(std::max(1, n.toInt()));
        } else
            rounds = std::max(1, atoi(argv[i]));
    }
    QTemporaryDir dir;
    // A folder to keep the last PDFs of each road in, to be looked at.
    const QString keep = qEnvironmentVariable("RUVO_RENDER_KEEP");
    // Sh and Sm are the first two fields of every ExportExcel::run call. The templates are written
    // into Sh, and Sm is created.
    const QString sh = dir.filePath(QStringLiteral("Sh"));
    const QString sm = dir.filePath(QStringLiteral("Sm"));
    DocumentTemplates::writeMissingTemplates(sh);
    QDir().mkpath(sm);
    QDir().mkpath(dir.filePath(QStringLiteral("own")));
    QDir().mkpath(dir.filePath(QStringLiteral("lo")));

    std::printf("%-10s %10s %12s %12s %10s %12s %10s %12s\n", "positions", "xlsx ms", "+own pdf ms",
                "+office ms", "own/xlsx", "office/own", "own pages", "office pages");
    for (const int positions : std::as_const(sizes)) {
        const ExportDocument d = estimate(positions);
        std::vector<double> sheet, own, lo, reading, layout, drawing;
        QString written;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            ExportResult r = ExportExcel::run(d, {sh, sm, {}, {}});
            // The sheet time is taken before the result is checked. written keeps the last sheet
            // path so it can be copied into the keep folder.
            sheet.push_back(t.nsecsElapsed() / 1e6);
            written = r.outputPath;
            if (!r.ok()) {
                std::fprintf(stderr, "sheet: %s %s\n", qPrintable(r.message),
                             qPrintable(r.details));
                return 1;
            }

            // The switch is global and the office road turns it back on, so each road sets it
            // right before its own call.
            office::DocumentConverter::setSheetsThroughOffice(false);
            t.start();
            // This time includes writing the sheet again, so the column shows the sheet plus the
            // program's PDF.
            r = ExportExcel::run(d, {sh, sm, {}, {}});
            office::ConversionResult c = office::DocumentConverter::sheetToPdf(
                r.outputPath, dir.filePath(QStringLiteral("own")));
            own.push_back(t.nsecsElapsed() / 1e6);
            if (c.status != office::ConversionResult::Status::Ok) {
                std::fprintf(stderr, "own: %s\n", qPrintable(c.errorText));
                return 1;
            }
            {
                // A breakdown of the own road, taken outside its timing: loading the written
                // sheet, laying out the active sheet, then SheetPainter::pdf of the whole book.
                t.start();
                office::Workbook book;
                book.load(r.outputPath);
                reading.push_back(t.nsecsElapsed() / 1e6);
                t.start();
                const office::PageLayout l = office::PageLayout::of(*book.activeSheet());
                layout.push_back(t.nsecsElapsed() / 1e6);
                t.start();
                const QByteArray bytes = office::SheetPainter::pdf(book);
                drawing.push_back(t.nsecsElapsed() / 1e6);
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
        // Old copies are removed first because QFile::copy does not overwrite an existing file.
        // For 5000 positions the names are 5000.xlsx, 5000-ours.pdf and 5000-lo.pdf.
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            const QString xlsx = QDir(keep).filePath(QStringLiteral("%1.xlsx").arg(positions));
            QFile::remove(xlsx);
            QFile::copy(written, xlsx);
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
        // Without the office road, lo stays empty and its median is 0.
        const double s = median(sheet), o = median(own), l = median(lo);
        // Ratios divide by at least 1 ms. For s = 40 and o = 120, own/xlsx prints 3.00.
        std::printf("%-10d %10.0f %12.0f %12.0f %10.2f %12.1f %10d %12d\n", positions, s, o, l,
                    o / std::max(1.0, s), office ? l / std::max(1.0, o) : 0.0,
                    pagesOf(firstPdf(dir.filePath(QStringLiteral("own")))),
                    office ? pagesOf(firstPdf(dir.filePath(QStringLiteral("lo")))) : 0);
        std::printf("%-10s read %.0f ms, layout %.0f ms, layout and drawing %.0f ms\n", "",
                    median(reading), median(layout), median(drawing));
    }
    return 0;
}
