#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/data/WorkPaths.h"
#include "core/estimate/EstimateFile.h"
#include "core/TotalsScenarios.h"
#include "RequiredTools.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/Ks2SheetLayout.h"
#include "core/common/TextUtil.h"
#include "core/output/Ks2Template.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::Ks2Template::Col;
namespace Row = ruvo::Ks2Template::Row;

namespace {

int rowOf(const office::Worksheet &s, int column, const QString &text, int from = 1)
{
    for (int r = from; r <= s.lastRow(); ++r) {
        if (s.text(r, column).trimmed() == text)
            return r;
    }
    return 0;
}

Ks2ActData sampleAct()
{
    Ks2ActData a;
    a.customer = QStringLiteral("Иванов Пётр Сергеевич");
    a.customerDetails = {true, QStringLiteral("ИНН 7101000001"), QStringLiteral("г. Тула"),
                         QStringLiteral("+7 900 123-45-67"), {}};
    a.contractor = QStringLiteral("ООО \"Ремонт\"");
    a.contractorDetails = {true, QStringLiteral("ИНН 7102000002, р/с 40702"),
                           QStringLiteral("г. Тула, ул. Мира, 1"), QStringLiteral("+7 4872 11-22-33"),
                           QStringLiteral("+7 4872 11-22-34")};
    a.workName = QStringLiteral("Жилой дом");
    a.workAddress = QStringLiteral("ул. Лесная, д. 5");
    a.object = QStringLiteral("Квартира 12");
    a.contractNumber = QStringLiteral("007");
    a.contractDate = QDate(2019, 6, 1);
    a.periodFrom = QDate(2019, 7, 1);
    a.periodTo = QDate(2019, 7, 31);
    a.handedBy = QStringLiteral("Сидоров А. В.");
    a.handedByPosition = QStringLiteral("Прораб");
    a.acceptedBy = QStringLiteral("Иванов П. С.");
    a.acceptedByPosition = QStringLiteral("Директор");
    a.apartment = QStringLiteral("12");
    return a;
}

ExportDocument ks2Document(ExportDocument d)
{
    d.kind = DocumentKind::Ks2Act;
    d.templateIndex = 0;
    d.ks2 = sampleAct();
    return d;
}

// Enough positions for several pages.
QList<EstimateRow> manyRows()
{
    QList<EstimateRow> rows {sectionHeading(1, QStringLiteral("Отделка"))};
    for (int i = 1; i <= 120; ++i)
        rows << pricedPosition(QStringLiteral("15-01-%1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("Работа %1").arg(i), QStringLiteral("м2"),
                               QString::number(i % 7 + 1) + QStringLiteral(",5"),
                               QString::number(100 + i));
    rows << sectionTotal(1);
    return rows;
}

// The documents whose act must end where the program's totals end: every
// scenario of the totals table (each coefficient kind, VAT added and
// included, advance and the parameters, the remainder, materials) and a
// long one.
QList<std::pair<std::string, ExportDocument>> documents()
{
    QList<std::pair<std::string, ExportDocument>> list;
    for (const TotalsScenario &c : totalsScenarios())
        list.append({c.name, ks2Document(exportDocument(c, 0))});
    ExportDocument many = ks2Document(sampleDocument());
    many.rows = manyRows();
    list.append({"several pages", many});
    return list;
}

class Ks2Sheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    // Fills the act in memory as the export does.
    Ks2SheetRows fill(const ExportDocument &d, office::Workbook &book, TotalsResult *out = nullptr)
    {
        TotalsResult totals;
        MaterialsTotals materials;
        ExportExcel::recalculate(d, &totals, &materials);
        book.load(ExportExcel::templatePath(d, sh));
        office::Worksheet &s = *book.sheet(0);
        const Ks2SheetRows rows = fillKs2Sheet(s, d, totals, materials);
        if (out)
            *out = totals;
        return rows;
    }

    TempFolder dir;
    QString sh;
};

void expectTotals(const office::Worksheet &s, const TotalsResult &totals)
{
    const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
    ASSERT_GT(grand, 0);
    EXPECT_EQ(kopecks(s.value(grand, AD).toDouble()), kopecks(totals.total));
    EXPECT_EQ(kopecks(s.value(Row::cost, O).toDouble()), kopecks(totals.total));
    const int works = rowOf(s, X, Ks2Template::totalMarker);
    ASSERT_GT(works, 0);
    EXPECT_EQ(kopecks(s.value(works, AD).toDouble()), kopecks(totals.worksSum));
}

} // namespace

TEST_F(Ks2Sheet, TheActsTotalIsTheProgramsTotal)
{
    const auto docs = documents();
    ASSERT_GE(docs.size(), 8);
    for (const auto &[name, d] : docs) {
        SCOPED_TRACE(name);
        const ExportResult r = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
        ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        expectTotals(s, r.totals);
        const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
        EXPECT_EQ(s.formula(Row::cost, O), QStringLiteral("=AD") + QString::number(grand));
        EXPECT_EQ(s.text(Row::costInWords, B), r.totals.words);
        // The print area follows the rows inserted: the signatures are in it.
        ASSERT_TRUE(s.printArea().has_value());
        EXPECT_GE(s.printArea()->last.row, rowOf(s, C, Ks2Template::acceptedMarker) + 1);
        EXPECT_EQ(s.printArea()->last.column, AG);
    }
}

// Files without cached values: LibreOffice computes every formula itself.
TEST_F(Ks2Sheet, LibreOfficeRecalculatesToTheSameTotal)
{
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    QTemporaryDir bare;
    QStringList inputs;
    QList<std::pair<std::string, TotalsResult>> expected;
    for (const auto &[name, d] : documents()) {
        office::Workbook book;
        TotalsResult totals;
        fill(d, book, &totals);
        const QString path = bare.filePath(QStringLiteral("act%1.xlsx").arg(inputs.size()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(office::XlsxWriter::write(book));
        f.close();
        inputs.append(path);
        expected.append({name, totals});
    }
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess p;
    p.start(toolPath(Tool::LibreOffice),
            QStringList {QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), out.path()}
                + inputs);
    ASSERT_TRUE(p.waitForFinished(900000));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(expected.at(i).first);
        office::Workbook book;
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        expectTotals(*book.sheet(0), expected.at(i).second);
    }
}

TEST_F(Ks2Sheet, HeaderPositionsAndSignatures)
{
    ExportDocument d = ks2Document(sampleDocument());
    d.numberPrefix = QStringLiteral("А");
    d.rows.insert(1, pricedPosition(QStringLiteral("01-02-003"), QStringLiteral("Разметка"),
                                    QStringLiteral("м"), QStringLiteral("2"),
                                    QStringLiteral("50")));
    office::Workbook book;
    const Ks2SheetRows rows = fill(d, book);
    const office::Worksheet &s = *book.sheet(0);

    // Without the legal data option: name, address, phone, fax.
    const QString customer = QStringLiteral("Иванов Пётр Сергеевич, г. Тула, +7 900 123-45-67");
    EXPECT_EQ(s.text(Row::investor, E), customer);
    EXPECT_EQ(s.text(Row::customer, E), customer);
    EXPECT_EQ(s.text(Row::contractor, E),
              QStringLiteral("ООО \"Ремонт\", г. Тула, ул. Мира, 1, +7 4872 11-22-33, "
                             "+7 4872 11-22-34"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Жилой дом, ул. Лесная, д. 5"));
    EXPECT_EQ(s.text(Row::constructionCaption, J), QStringLiteral("(наименование, адрес)"));
    EXPECT_EQ(s.text(Row::object, C), QStringLiteral("Квартира 12"));
    EXPECT_EQ(s.text(Row::contractNumber, AD), QStringLiteral("007"));
    EXPECT_EQ(s.text(Row::contractDate, AD), QStringLiteral("01.06.2019"));
    EXPECT_EQ(s.text(Row::document, N), QStringLiteral("А-17"));
    EXPECT_EQ(s.text(Row::document, Q), QStringLiteral("07.07.2019"));
    EXPECT_EQ(s.text(Row::document, W), QStringLiteral("01.07.2019"));
    EXPECT_EQ(s.text(Row::document, AA), QStringLiteral("31.07.2019"));

    // The grid's order, though every row goes in above the spare one.
    const int first = rowOf(s, A, QStringLiteral("1"), Row::costInWords + 1) + 1;
    EXPECT_EQ(rows.firstPosition, first);
    for (qsizetype i = 0; i < d.rows.size(); ++i)
        EXPECT_EQ(s.text(first + int(i), F), trimLow(d.rows.at(i).name())) << i;
    EXPECT_EQ(rows.worksTotal, first + int(d.rows.size()));
    EXPECT_EQ(s.text(rows.worksTotal, X), Ks2Template::totalMarker);
    // The rate number is a text, its leading zero kept.
    EXPECT_EQ(s.value(first + 1, O), QVariant(QStringLiteral("01-02-003")));
    EXPECT_EQ(s.style(first + 1, O).numberFormat, QStringLiteral("@"));
    EXPECT_EQ(s.value(first + 1, U).toDouble(), 2);
    EXPECT_EQ(s.value(first + 1, Y).toDouble(), 50);
    EXPECT_EQ(s.value(first + 1, AD).toDouble(), 100);
    // A heading: bold, without price and sum.
    EXPECT_TRUE(s.style(first, F).font.bold);
    EXPECT_FALSE(s.value(first, Y).isValid());
    EXPECT_FALSE(s.value(first, AD).isValid());

    EXPECT_EQ(s.text(rows.handed, F), QStringLiteral("Прораб"));
    EXPECT_EQ(s.text(rows.handed, U), QStringLiteral("Сидоров А. В."));
    EXPECT_EQ(s.text(rows.accepted, F), QStringLiteral("Директор"));
    EXPECT_EQ(s.text(rows.accepted, U), QStringLiteral("Иванов П. С."));
}

TEST_F(Ks2Sheet, AShortActFitsOnePageALongOneRunsOn)
{
    const struct
    {
        const char *what;
        QList<EstimateRow> rows;
        int pagesDown;
    } cases[] = {
        {"a few positions: shrunk onto one page with its signatures",
         sampleDocument().rows, 1},
        {"120 positions: width-fitted, as many pages as it takes", manyRows(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExportDocument d = ks2Document(sampleDocument());
        d.rows = c.rows;
        office::Workbook book;
        fill(d, book);
        const office::PageSetup &p = book.sheet(0)->pageSetup();
        EXPECT_TRUE(p.fitToPage);
        EXPECT_EQ(p.fitToWidth, 1);
        EXPECT_EQ(p.fitToHeight, c.pagesDown);
    }
}

TEST_F(Ks2Sheet, LegalDataGroundTextAndPrivateOwner)
{
    ExportDocument d = ks2Document(sampleDocument());
    d.customerAddLegal = true;
    d.contractorAddLegal = true;
    d.ks2.workType = Ks2ActData::WorkType::Ground;
    d.ks2.workName = QStringLiteral("Смета № 17, договор № 007");
    d.ks2.organisations = false;
    office::Workbook book;
    const Ks2SheetRows rows = fill(d, book);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(Row::customer, E), QStringLiteral("Иванов Пётр Сергеевич, ИНН 7101000001"));
    EXPECT_EQ(s.style(Row::customer, E).font.size, 9);
    EXPECT_EQ(s.text(Row::contractor, E),
              QStringLiteral("ООО \"Ремонт\", ИНН 7102000002, р/с 40702"));
    EXPECT_EQ(s.text(Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Смета № 17, договор № 007"));
    EXPECT_EQ(s.text(Row::constructionCaption, J), QString());

    // The owner signs with the apartment and the phone; the handing-over
    // line keeps its position.
    EXPECT_EQ(s.text(rows.handed, F), QStringLiteral("Прораб"));
    EXPECT_EQ(s.text(rows.accepted, C), QStringLiteral("Принял № кв."));
    EXPECT_EQ(s.text(rows.accepted, G), QStringLiteral("12"));
    EXPECT_EQ(s.text(rows.accepted, I), QStringLiteral("+7 900 123-45-67"));
    EXPECT_EQ(s.text(rows.accepted + 1, I), QStringLiteral("(номер телефона)"));
    EXPECT_EQ(s.text(rows.accepted, U), QStringLiteral("Иванов П. С."));
    EXPECT_EQ(s.text(rows.accepted, F), QString());
}

// The form's places are followed through the rows inserted, not counted from
// the end of the sheet: lines the user added under the signatures move
// nothing, and the chain starts at the form's own total line.
TEST_F(Ks2Sheet, AnEditedFormKeepsItsPlaces)
{
    office::Workbook edited;
    edited.load(sh + u'/' + Ks2Template::fileName());
    office::Worksheet &t = *edited.sheet(0);
    const int below = t.lastRow() + 4;
    t.setText(below, C, QStringLiteral("Экземпляр заказчика"));
    t.setText(below + 3, C, QStringLiteral("Примечание"));
    edited.save(sh + u'/' + Ks2Template::fileName());

    const TotalsScenario &c = totalsScenario("advance, lifting and purchase");
    ExportDocument d = ks2Document(exportDocument(c, 0));
    office::Workbook book;
    TotalsResult totals;
    const Ks2SheetRows rows = fill(d, book, &totals);
    book.recalculate();
    const office::Worksheet &s = *book.sheet(0);
    expectTotals(s, totals);
    EXPECT_EQ(s.text(rows.worksTotal, X), Ks2Template::totalMarker);
    // The first chain line continues from the form's total line.
    const int advance = rowOf(s, F, QStringLiteral("Аванс"), rows.worksTotal);
    EXPECT_EQ(advance, rows.worksTotal + 1);
    EXPECT_TRUE(s.formula(advance, AD)
                    .startsWith(QStringLiteral("=ОКРУГЛ(AD") + QString::number(rows.worksTotal)))
        << s.formula(advance, AD).toStdString();
    EXPECT_EQ(s.text(rows.handed, C), Ks2Template::handedMarker);
    EXPECT_EQ(s.text(rows.handed, U), QStringLiteral("Сидоров А. В."));
    EXPECT_GT(rowOf(s, C, QStringLiteral("Примечание")), rows.accepted);
}

// The command line makes the act of a saved KS-2 document from its "ks2"
// table, with the total of the file's totals.
TEST(Ks2Command, ExportMakesTheActOfTheFile)
{
    TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.file(QStringLiteral("Sm/акт.sim"));
    {
        Databases module(paths);
        EstimateDocument doc;
        EstimateFile::createNew(module, nullptr, doc, QDate(2024, 1, 15));
        doc.rows = sampleRows();
        doc.params.number = QStringLiteral("9");
        doc.params.kind = DocumentKind::Ks2Act;
        Ks2ActData act = sampleAct();
        act.workType = Ks2ActData::WorkType::Ground;
        act.workName = QStringLiteral("Смета № 9");
        doc.ks2 = act.toRows();
        ASSERT_TRUE(EstimateFile::save(module, doc, file).succeeded());
    }
    const QString out = dir.file(QStringLiteral("out/акт.xlsx"));
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("export"),
                             file, QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    office::Workbook book;
    book.load(out);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.name(), QStringLiteral("АКТ КС-2"));
    EXPECT_EQ(s.text(Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Row::construction, E), QStringLiteral("Смета № 9"));
    EXPECT_EQ(s.text(Row::contractNumber, AD), QStringLiteral("007"));
    EXPECT_EQ(s.text(Row::document, N), QStringLiteral("9"));
    const int grand = rowOf(s, F, QStringLiteral("ВСЕГО"));
    ASSERT_GT(grand, 0);
    EXPECT_EQ(kopecks(s.value(grand, AD).toDouble()), kopecks(r.json().value(u"total").toDouble()));
}
