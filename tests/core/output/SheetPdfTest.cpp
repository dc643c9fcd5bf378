#include "RequiredTools.h"
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/output/ExportFixtures.h"
#include "office/DocumentConverter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// A document as the program would export it, with `positions` priced lines
// in sections of 25, some names long enough to wrap.
QString writeEstimate(const TempFolder &dir, const QString &name, DocumentKind kind,
                      int templateIndex, int positions)
{
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/") + name + QStringLiteral(".sim"));
    Databases module(paths);
    EstimateDocument doc;
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
    SqliteDatabase &db = module.estimate().db();
    CoefficientSet::restoreDefault(db);
    db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) VALUES "
                           "('Гипс', 'меш', '3', '450,5')"));
    for (int i = 1; i <= positions; ++i) {
        const int section = (i - 1) / 25 + 1;
        if ((i - 1) % 25 == 0)
            doc.rows << sectionHeading(section, QStringLiteral("Помещение %1").arg(section));
        const QString work = i % 5 == 0
            ? QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и "
                             "обеспыливанием поверхности, работа %1")
                  .arg(i)
            : QStringLiteral("Работа %1").arg(i);
        doc.rows << pricedPosition(
            QStringLiteral("15-01-%1").arg(i, 3, 10, QLatin1Char('0')), work, QStringLiteral("м2"),
            QString::number(i % 7 + 1) + QStringLiteral(",5"), QString::number(100 + i * 37));
        if (i % 25 == 0 || i == positions)
            doc.rows << sectionTotal(section);
    }
    doc.params.number = QStringLiteral("4");
    doc.params.customer = QStringLiteral("Иванов Пётр Сергеевич");
    doc.params.object = QStringLiteral("Квартира, ул. Лесная, д. 5, кв. 12");
    doc.params.kind = kind;
    doc.params.templateKind = DocumentTemplate(templateIndex);
    EXPECT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    return file;
}

struct Word
{
    QString text;
    double x = 0, y = 0;
};
using Page = QList<Word>;

// The words of each page with their positions, as pdftotext reads them.
QList<Page> wordsOf(const QString &pdf)
{
    QProcess p;
    p.start(toolPath(Tool::Pdftotext), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(120000);
    QList<Page> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == u"page") {
            pages.append(Page());
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const auto a = xml.attributes();
            Word w;
            w.x = a.value(QLatin1String("xMin")).toDouble();
            w.y = a.value(QLatin1String("yMax")).toDouble();
            w.text = xml.readElementText();
            pages.last().append(w);
        }
    }
    return pages;
}

QStringList sorted(const Page &page)
{
    QStringList out;
    for (const Word &w : page)
        out << w.text;
    out.sort();
    return out;
}

// Words of `theirs` with no word of the same text within `limit` points on `ours`.
QStringList misplaced(const Page &ours, const Page &theirs, double limit)
{
    QStringList out;
    for (const Word &t : theirs) {
        double best = 1e9;
        for (const Word &o : ours) {
            if (o.text == t.text)
                best = std::min(best, std::max(std::abs(o.x - t.x), std::abs(o.y - t.y)));
        }
        if (best > limit)
            out << QStringLiteral("%1 (%2,%3: %4)").arg(t.text).arg(t.x).arg(t.y).arg(best);
    }
    return out;
}

struct Case
{
    const char *name;
    DocumentKind kind;
    int templateIndex;
};

} // namespace

// The program's own PDF of each kind of document against LibreOffice's PDF of
// the same sheet: the same pages, each word on the same page, within 2 mm.
TEST(SheetPdf, PagesAndWordsAsLibreOfficePrintsThem)
{
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    const double twoMm = 2 / 25.4 * 72;
    const QString report = qEnvironmentVariable("RUVO_PDF_REPORT");
    const Case cases[] = {{"смета", DocumentKind::Estimate, 0},
                          {"акт", DocumentKind::Act, 0},
                          {"кс2", DocumentKind::Ks2Act, 0},
                          {"кп", DocumentKind::Estimate, 1}};
    TempFolder dir;
    for (const Case &c : cases) {
        for (const int positions : {1, 20, 300}) {
            const QString name
                = QStringLiteral("%1-%2").arg(QString::fromUtf8(c.name)).arg(positions);
            SCOPED_TRACE(name.toStdString());
            const QString file = writeEstimate(dir, name, c.kind, c.templateIndex, positions);
            const QString xlsx = dir.file(name + QStringLiteral(".xlsx"));
            const QString ours = dir.file(name + QStringLiteral(".pdf"));
            const CliRun r
                = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"), file,
                          QStringLiteral("--out"), xlsx, QStringLiteral("--pdf"), ours});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            const QString lo = dir.file(QStringLiteral("lo"));
            QDir().mkpath(lo);
            const office::ConversionResult theirs
                = office::DocumentConverter::convert(xlsx, lo, QStringLiteral("pdf"), 300000);
            ASSERT_EQ(theirs.status, office::ConversionResult::Status::Ok)
                << theirs.errorText.toStdString();
            if (!report.isEmpty()) {
                QDir().mkpath(report);
                QFile::remove(report + u'/' + name + QStringLiteral("-ours.pdf"));
                QFile::remove(report + u'/' + name + QStringLiteral("-lo.pdf"));
                QFile::copy(ours, report + u'/' + name + QStringLiteral("-ours.pdf"));
                QFile::copy(theirs.outputPath, report + u'/' + name + QStringLiteral("-lo.pdf"));
            }
            const QList<Page> a = wordsOf(ours), b = wordsOf(theirs.outputPath);
            ASSERT_EQ(a.size(), b.size()) << "pages";
            for (int i = 0; i < a.size(); ++i) {
                SCOPED_TRACE("page " + std::to_string(i + 1));
                EXPECT_EQ(sorted(a[i]), sorted(b[i]));
                const QStringList off = misplaced(a[i], b[i], twoMm);
                EXPECT_TRUE(off.isEmpty()) << off.mid(0, 8).join(u"; ").toStdString();
            }
        }
    }
}

// With no LibreOffice on the machine the export still ends with its PDF.
TEST(SheetPdf, ExportMakesThePdfWithoutLibreOffice)
{
    RUVO_REQUIRE_TOOL(Tool::Pdftotext);
    TempFolder dir;
    const QString file = writeEstimate(dir, QStringLiteral("смета"), DocumentKind::Estimate, 0, 3);
    const QString pdf = dir.file(QStringLiteral("смета.pdf"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path())); // no soffice there
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), dir.file(QStringLiteral("смета.xlsx")),
                             QStringLiteral("--pdf"), pdf});
    qputenv("PATH", path);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<Page> pages = wordsOf(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(sorted(pages.first()).contains(QStringLiteral("ВСЕГО")));
    EXPECT_TRUE(sorted(pages.first()).contains(QStringLiteral("Работа")));
}
