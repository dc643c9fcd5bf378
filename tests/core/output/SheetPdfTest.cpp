/*
 * Builds each kind of exported sheet through the command-line tool at several sizes, then compares
 * the program's own PDF of that sheet with the PDF LibreOffice prints from it, page by page and
 * word by word. Three helpers seed the input in a temporary work folder: an estimate file, cash
 * book entries, or a rate list workbook. makeDocument chooses the helper and the CLI command from
 * the case's Road, and passes the --out and --pdf paths to that command. A second test empties
 * PATH of LibreOffice and checks that the export still ends with a one-page PDF.
 */
#include "PdfWords.h"
#include "RequiredTools.h"
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/cash/CashBook.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"
#include "core/output/RateListExport.h"
#include "office/DocumentConverter.h"

#include <QDir>
#include <QFile>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// A document as the program would export it, with `positions` priced lines
// in sections of 25, some names long enough to wrap.
QString writeEstimate(const TempFolder &dir, const QString &name, DocumentKind kind,
                      int templateIndex, int positions)
{
    // The folders are made before the databases are opened on these paths.
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/") + name + QStringLiteral(".sim"));
    Databases module(paths);
    EstimateDocument doc;
    // A fixed date keeps the document's date the same on every run.
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
    SqliteDatabase &db = module.estimate().db();
    CoefficientSet::restoreDefault(db);
    // One material row, with a price written with a decimal comma.
    db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) VALUES "
                           "('Гипс', 'меш', '3', '450,5')"));
    for (int i = 1; i <= positions; ++i) {
        // Positions 1–25 fall in section 1 and 26–50 in section 2: for i = 26, (25) / 25 + 1 = 2.
        const int section = (i - 1) / 25 + 1;
        // A heading goes before the first position of each section, at i = 1, 26, 51 and so on.
        if ((i - 1) % 25 == 0)
            doc.rows << sectionHeading(section, QStringLiteral("Помещение %1").arg(section));
        // Every fifth position gets a name long enough to wrap in its cell.
        const QString work = i % 5 == 0
            ? QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и "
                             "обеспыливанием поверхности, работа %1")
                  .arg(i)
            : QStringLiteral("Работа %1").arg(i);
        // For i = 3 this gives code "15-01-003", quantity "4,5" (3 % 7 + 1 = 4) and price 211 (100
        // + 3 × 37).
        doc.rows << pricedPosition(
            QStringLiteral("15-01-%1").arg(i, 3, 10, QLatin1Char('0')), work, QStringLiteral("м2"),
            QString::number(i % 7 + 1) + QStringLiteral(",5"), QString::number(100 + i * 37));
        // A total closes every full section and also the last, partial one, so 20 positions give a
        // single total after i = 20.
        if (i % 25 == 0 || i == positions)
            doc.rows << sectionTotal(section);
    }
    doc.params.number = QStringLiteral("4");
    doc.params.customer = QStringLiteral("Иванов Пётр Сергеевич");
    doc.params.object = QStringLiteral("Квартира, ул. Лесная, д. 5, кв. 12");
    doc.params.kind = kind;
    doc.params.templateKind = DocumentTemplate(templateIndex);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    return file;
}

// The cash book of the customer of `writeEstimate`, `entries` lines of it.
void writeCashEntries(const TempFolder &dir, int entries)
{
    // The work folder is first set up by the CLI's own init command. ASSERT fits here because the
    // function returns void.
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    CashBook book(module.cashBook().db());
    const CashAmount kinds[]
        = {CashAmount::Income, CashAmount::Material, CashAmount::WorkersPay, CashAmount::Other};
    for (int i = 0; i < entries; ++i) {
        CashEntry e;
        // Entry i is dated i days after 1 January 2024.
        e.date = QDate(2024, 1, 1).addDays(i).toString(u"dd.MM.yyyy");
        // Each entry fills only one amount, cycling through the four kinds: i = 5 puts "1565,5"
        // under Material.
        e.amount(kinds[i % 4]) = QString::number(1500 + i * 13) + QStringLiteral(",5");
        // Customer and object match the --customer and --object filters that makeDocument passes
        // to cash-report.
        e.customer = QStringLiteral("Иванов Пётр Сергеевич");
        e.object = QStringLiteral("Квартира");
        book.store(e);
    }
    // The databases are closed before the CLI run opens the same cash book.
    module.closeAll();
}

// A rate list of `rates` rates in kinds of 25, some with resources, as the
// catalogue window writes it.
QString writeRateList(const TempFolder &dir, int rates)
{
    RateList list;
    list.date = QDate(2024, 1, 15);
    list.withResources = true;
    list.note = {QStringLiteral("Цены указаны без учёта материалов.")};
    for (int i = 1; i <= rates; ++i) {
        // Rates are grouped 25 to a kind, the same way writeEstimate groups positions into
        // sections.
        const int kind = (i - 1) / 25 + 1;
        if ((i - 1) % 25 == 0) {
            CatalogueRow heading;
            // A heading row carries only the kind number and a name, with no unit, price or rec.
            heading.edras = QString::number(kind);
            heading.nameras = QStringLiteral("Малярные работы %1").arg(kind);
            list.rows << heading;
        }
        const QString rec = QStringLiteral("r%1").arg(i);
        CatalogueRow rate;
        // For i = 27 this gives kind 2 and edras "2-27".
        rate.edras = QStringLiteral("%1-%2").arg(kind).arg(i);
        rate.nameras = i % 5 == 0
            ? QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой, расценка %1")
                  .arg(i)
            : QStringLiteral("Окраска стен %1").arg(i);
        rate.edizm = QStringLiteral("м2");
        rate.price = QString::number(100 + i * 7);
        // rec is the key that ties this rate to its entry in list.resources.
        rate.rec = rec;
        list.rows << rate;
        // Every third rate gets one resource line, keyed by its rec.
        if (i % 3 == 0)
            list.resources.insert(rec,
                                  {{QStringLiteral("Краска"), QStringLiteral("кг"),
                                    QStringLiteral("250"), QStringLiteral("0,3")}});
    }
    const QString out = dir.file(QStringLiteral("Расценки-%1.xlsx").arg(rates));
    // The Sh and Sm folders of the temporary folder, no third entry, and the workbook's output
    // path.
    const ExportResult r = RateListExport::run(
        list, {dir.file(QStringLiteral("Sh")), dir.file(QStringLiteral("Sm")), {}, out});
    // On failure, both the message and the details are printed.
    EXPECT_TRUE(r.ok()) << r.message.toStdString() << r.details.toStdString();
    return out;
}

// Selects which input is seeded and which CLI command makes the sheet and its PDF.
enum class Road { Export, Brigade, Invoice, CashReport, RateList };

struct Case
{
    const char *name;
    Road road;
    DocumentKind kind;
    int templateIndex;
    // What a size means depends on the road: positions for estimate roads, entries for the cash
    // report, rates for the rate list.
    QList<int> sizes; // positions, entries or rates
};

// The document's sheet and the program's own PDF of it, made as the command
// line makes them.
CliRun makeDocument(const TempFolder &dir, const Case &c, int size, const QString &name,
                    const QString &xlsx, const QString &pdf)
{
    const QStringList work {QStringLiteral("--workdir"), dir.path()};
    const QStringList outputs {QStringLiteral("--out"), xlsx, QStringLiteral("--pdf"), pdf};
    switch (c.road) {
    case Road::Export:
    // Export and Brigade share the same estimate input; Brigade only adds the --brigade flag.
    case Road::Brigade: {
        const QString file = writeEstimate(dir, name, c.kind, c.templateIndex, size);
        QStringList args = work + QStringList {QStringLiteral("export"), file} + outputs;
        if (c.road == Road::Brigade)
            args << QStringLiteral("--brigade");
        return runCli(args);
    }
    case Road::Invoice: {
        const QString file = writeEstimate(dir, name, c.kind, c.templateIndex, size);
        return runCli(work + QStringList {QStringLiteral("invoice"), file} + outputs);
    }
    case Road::CashReport:
        // The cash report needs no estimate, only cash book entries for the customer it filters
        // on.
        writeCashEntries(dir, size);
        return runCli(work
                      + QStringList {QStringLiteral("cash-report"), QStringLiteral("--customer"),
                                     QStringLiteral("Иванов Пётр Сергеевич"),
                                     QStringLiteral("--object"), QStringLiteral("Квартира")}
                      + outputs);
    case Road::RateList:
        // The rate list workbook is itself the input; sheet-recalc writes the sheet again and
        // makes its PDF.
        return runCli(work + QStringList {QStringLiteral("sheet-recalc"), writeRateList(dir, size)}
                      + outputs);
    }
    // Reached only for a Road value not handled above, and returns a default CliRun.
    return {};
}

} // namespace

// The program's own PDF of each kind of document against LibreOffice's PDF of
// the same sheet: the same pages, each word on the same page, within 2 mm.
TEST(SheetPdf, PagesAndWordsAsLibreOfficePrintsThem)
{
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    // 2 mm in PDF points: 2 / 25.4 inch × 72 ≈ 5.67 pt.
    const double twoMm = 2 / 25.4 * 72;
    // When set, copies of both PDFs and of the sheet are kept in this folder for inspection.
    const QString report = qEnvironmentVariable("RUVO_PDF_REPORT");
    // One position, less than one section, and 300 positions spread over 12 sections and many
    // pages.
    const QList<int> sizes {1, 20, 300};
    const Case cases[] = {
        {"смета", Road::Export, DocumentKind::Estimate, 0, sizes},
        {"акт", Road::Export, DocumentKind::Act, 0, sizes},
        {"кс2", Road::Export, DocumentKind::Ks2Act, 0, sizes},
        {"кп", Road::Export, DocumentKind::Estimate, 1, sizes},
        {"локальная", Road::Export, DocumentKind::Estimate, 2, sizes},
        {"бригада", Road::Brigade, DocumentKind::Estimate, 0, sizes},
        // The invoice has one line, the document's total, whatever its size.
        {"счёт", Road::Invoice, DocumentKind::Estimate, 0, {20}},
        {"касса", Road::CashReport, DocumentKind::Estimate, 0, sizes},
        {"расценки", Road::RateList, DocumentKind::Estimate, 0, sizes},
    };
    // Compared with a case's name, so only that case runs.
    const QString only = qEnvironmentVariable("RUVO_PDF_ONLY"); // one kind, while mending it
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QString::fromUtf8(c.name))
            continue;
        for (const int size : c.sizes) {
            // A folder of its own: the cash book and registry start empty.
            TempFolder dir;
            // For example "смета-20", used for the sheet and for our PDF.
            const QString name = QStringLiteral("%1-%2").arg(QString::fromUtf8(c.name)).arg(size);
            SCOPED_TRACE(name.toStdString());
            const QString xlsx = dir.file(name + QStringLiteral(".xlsx"));
            const QString ours = dir.file(name + QStringLiteral(".pdf"));
            const CliRun r = makeDocument(dir, c, size, name, xlsx, ours);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            // LibreOffice writes "<name>.pdf" from "<name>.xlsx". A subfolder of its own keeps
            // that file from overwriting our PDF of the same name.
            const QString lo = dir.file(QStringLiteral("lo"));
            QDir().mkpath(lo);
            const office::ConversionResult theirs
                = office::DocumentConverter::convert(xlsx, lo, QStringLiteral("pdf"), 300000);
            ASSERT_EQ(theirs.status, office::ConversionResult::Status::Ok)
                << theirs.errorText.toStdString();
            if (!report.isEmpty()) {
                QDir().mkpath(report);
                // Old copies are removed first, because QFile::copy does not overwrite an existing
                // file.
                QFile::remove(report + u'/' + name + QStringLiteral("-ours.pdf"));
                QFile::remove(report + u'/' + name + QStringLiteral("-lo.pdf"));
                QFile::copy(ours, report + u'/' + name + QStringLiteral("-ours.pdf"));
                QFile::copy(theirs.outputPath, report + u'/' + name + QStringLiteral("-lo.pdf"));
                QFile::remove(report + u'/' + name + QStringLiteral(".xlsx"));
                QFile::copy(xlsx, report + u'/' + name + QStringLiteral(".xlsx"));
            }
            // Asserts the same page count and that each word is on the same page within twoMm.
            expectSamePages(ours, theirs.outputPath, twoMm);
        }
    }
}

// With no LibreOffice on the machine the export still ends with its PDF.
TEST(SheetPdf, ExportMakesThePdfWithoutLibreOffice)
{
    // Only pdftotext is needed, to read the words back from the PDF.
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    TempFolder dir;
    const QString file = writeEstimate(dir, QStringLiteral("смета"), DocumentKind::Estimate, 0, 3);
    const QString pdf = dir.file(QStringLiteral("смета.pdf"));
    const QByteArray path = qgetenv("PATH");
    // PATH now holds only the temporary folder, so no LibreOffice can be found.
    qputenv("PATH", QFile::encodeName(dir.path())); // no soffice there
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), dir.file(QStringLiteral("смета.xlsx")),
                             QStringLiteral("--pdf"), pdf});
    // PATH is restored before any ASSERT, so a failure cannot leave it changed for later tests.
    qputenv("PATH", path);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<PdfPage> pages = pdfWords(pdf);
    // Three positions fit on one page.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(sortedWords(pages.first()).contains(QStringLiteral("ВСЕГО")));
    EXPECT_TRUE(sortedWords(pages.first()).contains(QStringLiteral("Работа")));
}
