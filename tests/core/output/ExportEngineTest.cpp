/*
 * Tests the Excel export engine. Template files are written into Sh and documents are exported
 * into Sm, or next to a saved estimate file, through ExportExcel::run and outputPath. The written
 * workbooks are then loaded to check headers, table formulas, totals, brigade prices, the local
 * resource estimate and the output file names. The fill path is also driven directly, through
 * recalculate, fill and Workbook::recalculate, on a hand-made book. Refusals and failures must
 * leave earlier files and the output folder untouched. The last two tests cover HeadingTexts: its
 * template names, the date prefix and reading the texts back from the ini file.
 */
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/common/WorkPaths.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/HeadingTexts.h"
#include "core/output/LocalSheetLayout.h"
#include "core/settings/IniFile.h"
#include "office/Workbook.h"

#include <QFile>

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

// Returns an empty QByteArray when the file cannot be opened, so a missing file compares equal to
// empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder with every template already written to Sh. exportNew
// passes no document file, so the output goes to Sm under a name built from the document.
class ExportEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        sm = dir.file(QStringLiteral("Sm"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    ExportResult exportNew(const ExportDocument &d)
    {
        return ExportExcel::run(d, {sh, sm, {}, {}});
    }

    TempFolder dir;
    QString sh;
    QString sm;
};

TEST_F(ExportEngine, TemplatesAreWrittenOnceAndNeverOverwritten)
{
    TempFolder other;
    const QString folder = other.file(QStringLiteral("Sh"));
    QString error;
    // On an empty folder the first call writes all eight files, in this order, and leaves the
    // error text empty.
    const QStringList first = DocumentTemplates::writeMissingTemplates(folder, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(first,
              (QStringList {
                  QStringLiteral("Шаблон Смета.xlsx"), QStringLiteral("Шаблон КП.xlsx"),
                  QStringLiteral("Шаблон Локальная.xlsx"), QStringLiteral("Шаблон Расценки.xlsx"),
                  QStringLiteral("Шаблон КС-2.xlsx"), QStringLiteral("Шаблон Счет на оплату.xlsx"),
                  QStringLiteral("ДОГОВОР НА РЕМОНТ.docx"), QStringLiteral("prim.txt")}));
    // Only the second line of prim.txt is checked.
    EXPECT_EQ(QString::fromUtf8(readAll(folder + QStringLiteral("/prim.txt"))).split(u'\n').at(1),
              QStringLiteral("При высоте от 3м  до 5 м  применяется коэффициент 1,5-1,7."));

    // Overwrites one template with user bytes and deletes another. The second call must return
    // only the deleted name and must leave the edited file byte for byte.
    const QString edited = folder + QStringLiteral("/Шаблон КП.xlsx");
    QFile f(edited);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("edited by the user");
    f.close();
    QFile::remove(folder + QStringLiteral("/Шаблон Смета.xlsx"));
    EXPECT_EQ(DocumentTemplates::writeMissingTemplates(folder),
              QStringList {QStringLiteral("Шаблон Смета.xlsx")});
    EXPECT_EQ(readAll(edited), QByteArray("edited by the user"));
}

TEST_F(ExportEngine, TemplatesCarryTheMarkersAndFitA4)
{
    using DocumentTemplates::Kind;
    // For each template kind: the markers expected in column A, in order, and the last column
    // used.
    struct Expect
    {
        Kind kind;
        QStringList markers; // column A, top to bottom
        int lastColumn;
    };
    const QList<Expect> cases = {
        {Kind::Own,
         {QStringLiteral("СМЕТА"), QStringLiteral("Заказчик:"), QStringLiteral("Объект:"),
          QStringLiteral("Подрядчик:"), QStringLiteral("Наименование работ:"), QStringLiteral("1")},
         10},
        {Kind::Offer, {QStringLiteral("№ п/п"), QStringLiteral("1")}, 7},
        {Kind::Local, {QStringLiteral("№ п/п"), QStringLiteral("1")}, 7},
    };
    for (const Expect &e : cases) {
        office::Workbook book;
        book.load(sh + u'/' + DocumentTemplates::fileName(e.kind));
        const office::Worksheet &s = *book.sheet(0);
        QStringList found;
        // The scan covers rows 1 to 150, the same limit the export uses when searching for the
        // table marker, which MarkersBelowRow150AreNotFound tests.
        for (int r = 1; r <= 150; ++r) {
            const QString t = s.text(r, 1).trimmed();
            // found keeps row order, so the comparison checks order and count as well as presence;
            // a marker appearing twice would fail.
            if (e.markers.contains(t))
                found.append(t);
        }
        EXPECT_EQ(found, e.markers) << DocumentTemplates::fileName(e.kind).toStdString();
        EXPECT_EQ(s.pageSetup().paperSize, 9);
        EXPECT_TRUE(s.pageSetup().fitToPage);
        EXPECT_EQ(s.pageSetup().fitToWidth, 1);
        // fitToHeight 0 together with fitToWidth 1 fits the sheet to one page wide with no limit
        // on the number of pages down.
        EXPECT_EQ(s.pageSetup().fitToHeight, 0);
        EXPECT_EQ(s.lastColumn(), e.lastColumn);
    }
    office::Workbook local;
    local.load(sh + QStringLiteral("/Шаблон Локальная.xlsx"));
    // In the local template, the table header is at row 11 and the first-position marker is at row
    // 12.
    EXPECT_EQ(local.sheet(0)->text(11, 1), QStringLiteral("№ п/п"));
    EXPECT_EQ(local.sheet(0)->text(12, 1), QStringLiteral("1"));
}

TEST_F(ExportEngine, RefusalsComeInOrderAndTouchNothing)
{
    ExportDocument d = sampleDocument();
    d.rows.removeLast(); // "Итого по разделу 2"
    // Removing the last row leaves a section heading without its ending, so the export is refused
    // as Unbalanced.
    d.kind = DocumentKind::Ks2Act; // also without a template: the balance comes first
    ExportResult r = exportNew(d);
    EXPECT_EQ(r.status, ExportResult::Status::Unbalanced);
    EXPECT_EQ(
        r.message,
        QStringLiteral("Количество разделов/подразделов не соответсвует количеству окончаний"));

    d = sampleDocument();
    // An extra subsection heading with no matching total also unbalances the document.
    d.rows.insert(3, subsectionHeading(QStringLiteral("1.2"), QStringLiteral("Потолок")));
    EXPECT_EQ(exportNew(d).status, ExportResult::Status::Unbalanced);

    d = sampleDocument();
    d.kind = DocumentKind::Ks2Act;
    // With the KS-2 template gone, the message gives the full path of the missing file, and Sm is
    // either absent or empty.
    ASSERT_TRUE(QFile::remove(sh + QStringLiteral("/Шаблон КС-2.xlsx")));
    r = exportNew(d);
    EXPECT_EQ(r.status, ExportResult::Status::TemplateMissing);
    EXPECT_EQ(r.message,
              QStringLiteral("Отсутствует файл ") + sh + QStringLiteral("/Шаблон КС-2.xlsx"));
    EXPECT_FALSE(QDir(sm).exists() && !QDir(sm).isEmpty());

    d = ExportDocument();
    // An empty document has a work cost of 0,00, so the Mail ending refuses with NothingToMail.
    r = ExportExcel::run(d, {sh, sm, {}, {}}, ExportEnding::Mail);
    EXPECT_EQ(r.status, ExportResult::Status::NothingToMail);
    EXPECT_EQ(r.message, QStringLiteral("Стоимость работы 0,00. Маловато будет"));
}

TEST_F(ExportEngine, OutputPathFollowsTheDocument)
{
    ExportDocument d = sampleDocument();
    // The prefix goes before the number with a hyphen: 070719-17.
    d.numberPrefix = QStringLiteral("070719");
    EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, {}, {}}),
              sm + QStringLiteral("/СМЕТА № 070719-17  от  07.07.2019.xlsx"));
    // A "/" in the number becomes "`" in the file name, so 12/3 is written as 12`3.
    d.number = QStringLiteral("12/3");
    EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, {}, {}}),
              sm + QStringLiteral("/СМЕТА № 070719-12`3  от  07.07.2019.xlsx"));
    // For a saved document, the output sits beside it and only the final ".sim" is replaced:
    // Ремонт.v2.sim becomes Ремонт.v2.xlsx. The brigade export adds " Бригада" after the name plus
    // a dot.
    const QString file = dir.file(QStringLiteral("Иванов/Ремонт.v2.sim"));
    EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, file, {}}),
              dir.file(QStringLiteral("Иванов/Ремонт.v2.xlsx")));
    d.brigade = true;
    EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, file, {}}),
              dir.file(QStringLiteral("Иванов/Ремонт.v2. Бригада.xlsx")));
}

// Each kind of document of one estimate file is a file of its own: none of
// them overwrites another, whatever order they are made in.
TEST_F(ExportEngine, EveryKindOfOneDocumentIsAFileOfItsOwn)
{
    // Each case gives the file name beside the saved document, the name in Sm for an unsaved one,
    // the sheet name, and one text that only that kind of sheet contains.
    struct Case
    {
        DocumentKind kind;
        int templateIndex;
        QString saved; // name beside the document file
        QString fresh; // name in Sm for a document never saved
        QString sheet; // the sheet's name
        QString mark; // a text of this kind of sheet
    };
    const QString offer = QStringLiteral("Коммерческое предложение");
    const QString offerTitle = QStringLiteral("Коммерческое предложение № 17  от  07.07.2019");
    const Case cases[] = {
        {DocumentKind::Estimate, 0, QStringLiteral("Ремонт.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019.xlsx"), QStringLiteral("СМЕТА"),
         QStringLiteral("ВСЕГО")},
        {DocumentKind::Estimate, 1, QStringLiteral("Ремонт КП.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019 КП.xlsx"), offer, offerTitle},
        {DocumentKind::Estimate, 2, QStringLiteral("Ремонт Локальная.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019 Локальная.xlsx"), QStringLiteral("СМЕТА"),
         QStringLiteral("Наименование стройки (объекта): Квартира, ул. Лесная, д. 5, кв. 12")},
        {DocumentKind::Act, 0, QStringLiteral("Ремонт Акт.xlsx"),
         QStringLiteral("АКТ № 17  от  07.07.2019.xlsx"), QStringLiteral("АКТ"),
         QStringLiteral("ВСЕГО")},
        {DocumentKind::Act, 1, QStringLiteral("Ремонт Акт КП.xlsx"),
         QStringLiteral("АКТ № 17  от  07.07.2019 КП.xlsx"), offer, offerTitle},
        // The KS-2 form has one template whatever the box says.
        {DocumentKind::Ks2Act, 1, QStringLiteral("Ремонт КС-2.xlsx"),
         QStringLiteral("АКТ КС-2 № 17  от  07.07.2019.xlsx"), QStringLiteral("АКТ КС-2"),
         QStringLiteral("О ПРИЕМКЕ ВЫПОЛНЕННЫХ РАБОТ")},
    };
    const QString file = dir.file(QStringLiteral("Иванов/Ремонт.sim"));
    QStringList written;
    QList<QByteArray> contents;
    // Each export must find no file at its path (outputExisted false). The bytes written are
    // recorded and compared again after all the other exports.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        ExportDocument d = sampleDocument();
        d.kind = c.kind;
        // Template indexes 0, 1 and 2 are cast straight to DocumentTemplate.
        d.templateKind = DocumentTemplate(c.templateIndex);
        EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, {}, {}}), sm + u'/' + c.fresh);
        const ExportResult r = ExportExcel::run(d, {sh, sm, file, {}});
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        EXPECT_EQ(r.outputPath, dir.file(QStringLiteral("Иванов/") + c.saved));
        EXPECT_FALSE(r.outputExisted);
        written << r.outputPath;
        contents << readAll(r.outputPath);
    }
    // Each file still holds its own document after the others were written.
    ASSERT_EQ(written.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(readAll(written.at(i)), contents.at(i)) << written.at(i).toStdString();
        office::Workbook book;
        book.load(written.at(i));
        const office::Worksheet &s = *book.sheet(0);
        EXPECT_EQ(s.name(), cases[i].sheet);
        int found = 0;
        // Searches the whole used range and stops at the first cell whose trimmed text equals the
        // mark.
        for (int row = 1; row <= s.lastRow() && !found; ++row)
            for (int col = 1; col <= s.lastColumn() && !found; ++col)
                found = s.text(row, col).trimmed() == cases[i].mark ? row : 0;
        EXPECT_GT(found, 0) << written.at(i).toStdString();
    }
    // Exactly six files in the folder: one per case, with nothing overwritten and no extra file
    // left behind.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Иванов"))).entryList(QDir::Files).size(),
              qsizetype(std::size(cases)));
}

TEST_F(ExportEngine, FailedFillLeavesTheOldOutputAlone)
{
    // A template without the table marker, and an earlier export at the path.
    office::Workbook broken;
    // A fresh workbook holding only the title has no table marker "1" in column A, so filling it
    // fails.
    broken.sheet(0)->setText(2, 1, QStringLiteral("СМЕТА"));
    broken.save(sh + QStringLiteral("/Шаблон Смета.xlsx"));
    const ExportDocument d = sampleDocument();
    // An earlier export is put at the exact path this export would write to.
    const QString out = ExportExcel::outputPath(d, {sh, sm, {}, {}});
    QDir().mkpath(sm);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier export");
    f.close();

    const ExportResult r = exportNew(d);
    // The failure gives the generic message with non-empty details and reports that the output
    // existed. The old bytes remain, and Sm holds only that one file.
    EXPECT_EQ(r.status, ExportResult::Status::Failed);
    EXPECT_EQ(r.message, QStringLiteral("Возникла неизвестная ошибка"));
    EXPECT_FALSE(r.details.isEmpty());
    EXPECT_TRUE(r.outputExisted);
    EXPECT_EQ(readAll(out), QByteArray("earlier export"));
    EXPECT_EQ(QDir(sm).entryList(QDir::Files), QStringList {QFileInfo(out).fileName()});
}

TEST_F(ExportEngine, MarkersBelowRow150AreNotFound)
{
    office::Workbook book;
    // A marker at row 151 is outside the search, so the export fails.
    book.sheet(0)->setText(151, 1, QStringLiteral("1"));
    book.save(sh + QStringLiteral("/Шаблон Смета.xlsx"));
    EXPECT_EQ(exportNew(sampleDocument()).status, ExportResult::Status::Failed);
    // The same book is saved again with a marker at row 150 as well; the search reaches that row,
    // and the export succeeds.
    book.sheet(0)->setText(150, 1, QStringLiteral("1"));
    book.save(sh + QStringLiteral("/Шаблон Смета.xlsx"));
    EXPECT_TRUE(exportNew(sampleDocument()).ok());
}

TEST_F(ExportEngine, HeaderBlocks)
{
    struct Case
    {
        const char *name;
        std::function<void(ExportDocument &)> setUp;
        // Expected texts of rows 2, 3 and 4 in column A, the customer at row 7 column C, the text
        // at row 8 column A, and the total caption at row 5 column E.
        QString title, subtitle, numberLine, customer, phone, label;
    };
    const QList<Case> cases = {
        {"estimate with phone", [](ExportDocument &) {}, QStringLiteral("СМЕТА"),
         QStringLiteral("На строительно-монтажные работы"), QStringLiteral("№ 17  от  07.07.2019"),
         QStringLiteral("Иванов Пётр Сергеевич"), QStringLiteral("Номер телефона:"),
         QStringLiteral("Сметная стоимость")},
        {"act with legal data, prefix and no number",
         [](ExportDocument &d) {
             // An act with a prefix and an empty number gives "№ 070719-от  07.07.2019". The legal
             // data is added after the customer name with a comma. With no phone line, row 8
             // column A reads "Объект:".
             d.kind = DocumentKind::Act;
             d.totalLabel = QStringLiteral("Основная зарплата");
             d.headings.actTitle = QStringLiteral("АКТ ПРИЁМКИ");
             d.numberPrefix = QStringLiteral("070719");
             d.number.clear();
             d.customerAddLegal = true;
             d.customerLegal = QStringLiteral("паспорт 4500 123456");
         },
         QStringLiteral("АКТ ПРИЁМКИ"), QStringLiteral("Выполненных монтажно-строительных работ"),
         QStringLiteral("№ 070719-от  07.07.2019"),
         QStringLiteral("Иванов Пётр Сергеевич, паспорт 4500 123456"), QStringLiteral("Объект:"),
         QStringLiteral("Основная зарплата")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportDocument d = sampleDocument();
        c.setUp(d);
        const ExportResult r = exportNew(d);
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        EXPECT_EQ(s.name(), d.kindText());
        EXPECT_EQ(s.text(2, 1), c.title);
        EXPECT_EQ(s.text(3, 1), c.subtitle);
        EXPECT_EQ(s.text(4, 1), c.numberLine);
        EXPECT_EQ(s.text(5, 5), c.label);
        EXPECT_EQ(s.text(7, 3), c.customer);
        EXPECT_EQ(s.text(8, 1), c.phone);
        // Without the phone line, every row from the object onward sits one row higher.
        const int object = c.phone == u"Объект:" ? 8 : 9;
        EXPECT_EQ(s.text(object, 3), d.object);
        EXPECT_EQ(s.text(object + 1, 1), QStringLiteral("Подрядчик:"));
        EXPECT_EQ(s.text(object + 1, 3), d.contractor);
        EXPECT_EQ(s.text(object + 2, 3), d.nameOfWorks);
    }
}

TEST_F(ExportEngine, SectionTotalsSubtractTheirSubsectionsAcrossDigitCounts)
{
    // Table marker in row 1: the subsection total lands in row 9, the section
    // total in row 12.
    office::Workbook book;
    // Rows follow the marker, so list index i lands in row i + 2. The subsection total, at index
    // 7, goes to row 9 and sums J4:J8, which is 10+20+30+40 = 100. The section total, at row 12,
    // sums J2:J11, which is 100+100+100+5+7 = 312, then subtracts J9 to get 212.
    book.sheet(0)->setText(1, 1, QStringLiteral("1"));
    ExportDocument d;
    d.date = QDate(2020, 1, 1);
    d.rows = {sectionHeading(1, QStringLiteral("Стены")),
              pricedPosition(QStringLiteral("1"), QStringLiteral("a"), {}, QStringLiteral("1"),
                             QStringLiteral("100")),
              subsectionHeading(QStringLiteral("1.1"), QStringLiteral("Ниша")),
              pricedPosition(QStringLiteral("2"), QStringLiteral("b"), {}, QStringLiteral("1"),
                             QStringLiteral("10")),
              pricedPosition(QStringLiteral("3"), QStringLiteral("c"), {}, QStringLiteral("1"),
                             QStringLiteral("20")),
              pricedPosition(QStringLiteral("4"), QStringLiteral("d"), {}, QStringLiteral("1"),
                             QStringLiteral("30")),
              pricedPosition(QStringLiteral("5"), QStringLiteral("e"), {}, QStringLiteral("1"),
                             QStringLiteral("40")),
              subsectionTotal(QStringLiteral("1.1")),
              pricedPosition(QStringLiteral("6"), QStringLiteral("f"), {}, QStringLiteral("1"),
                             QStringLiteral("5")),
              pricedPosition(QStringLiteral("7"), QStringLiteral("g"), {}, QStringLiteral("1"),
                             QStringLiteral("7")),
              sectionTotal(1)};
    TotalsResult totals;
    MaterialsTotals materials;
    // recalculate fills the totals and the materials totals that fill needs. Only book.recalculate
    // evaluates the formulas, so value() can be read after it.
    ExportExcel::recalculate(d, &totals, &materials);
    ExportExcel::fill(book, d, totals, materials);
    book.recalculate();
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.formula(9, 10), QStringLiteral("=СУММ(J4:J8)"));
    EXPECT_EQ(s.value(9, 10).toDouble(), 100);
    EXPECT_EQ(s.formula(12, 10), QStringLiteral("=СУММ(J2:J11)-J9"));
    EXPECT_EQ(s.value(12, 10).toDouble(), 212);
    EXPECT_EQ(s.value(13, 9).toDouble(), 212); // "Итого", in the cell the merge keeps
    EXPECT_EQ(s.text(13, 5), QStringLiteral("Итого"));
}

TEST_F(ExportEngine, BrigadeTabWritesBrigadePrices)
{
    // brigadeRows has the same positions as rows but at crew prices, 70 and 35 instead of 100 and
    // 50. With brigade set, the crew prices are the ones written.
    ExportDocument d;
    d.date = QDate(2020, 1, 1);
    d.rows = {pricedPosition(QStringLiteral("1"), QStringLiteral("a"), {}, QStringLiteral("3"),
                             QStringLiteral("100")),
              pricedPosition(QStringLiteral("2"), QStringLiteral("b"), {}, QStringLiteral("2"),
                             QStringLiteral("50"))};
    d.brigadeRows = {pricedPosition(QStringLiteral("1"), QStringLiteral("a"), {},
                                    QStringLiteral("3"), QStringLiteral("70")),
                     pricedPosition(QStringLiteral("2"), QStringLiteral("b"), {},
                                    QStringLiteral("2"), QStringLiteral("35"))};
    d.brigade = true;
    const ExportResult r = exportNew(d);
    ASSERT_TRUE(r.ok()) << r.details.toStdString();
    EXPECT_TRUE(r.outputPath.endsWith(u". Бригада.xlsx"));
    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    // This document has no customer phone line, so the table starts at row 15, one row above the
    // 16 used with sampleDocument.
    const int first = 15;
    EXPECT_EQ(s.value(first, 8).toDouble(), 3);
    EXPECT_EQ(s.value(first, 9).toDouble(), 70);
    EXPECT_EQ(s.formula(first, 10), QStringLiteral("=ОКРУГЛ(H15*I15;0)"));
    // Each sum is rounded to whole units by ОКРУГЛ(H*I;0). The total two rows below is 3×70 + 2×35
    // = 280.
    EXPECT_EQ(s.value(first + 2, 9).toDouble(), 280);
}

TEST_F(ExportEngine, CoefficientValuesEnterFormulasOnlyAsNumbers)
{
    ExportDocument d = sampleDocument();
    // The percent value is not a number, and it appears only in the line's caption. The formula
    // gets 0%. The factor "1.2", written with a dot, enters the formula as 1,2.
    d.koef = {percent(Works, Increase, "Надбавка", "2)+СУММ(A1:A9"),
              factor(Works, Increase, "Высота", "1.2")};
    const ExportResult r = exportNew(d);
    ASSERT_TRUE(r.ok()) << r.details.toStdString();
    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    // The line after the table's total, which sits at 16 + rows. The percent line refers to the
    // cell above it, and the factor line rounds the increase from the percent line's column I.
    const int line = 16 + d.rows.size() + 1;
    EXPECT_EQ(s.text(line, 2), QStringLiteral("Надбавка 2)+СУММ(A1:A9"));
    EXPECT_EQ(s.formula(line, 7), QStringLiteral("=ОКРУГЛ(I%1*0%;2)").arg(line - 1));
    EXPECT_EQ(s.formula(line + 1, 9),
              QStringLiteral("=ОКРУГЛ(I%1+ОКРУГЛ(I%1*1,2-I%1;2);2)").arg(line));
    const int grand = line + 2;
    EXPECT_EQ(s.text(grand, 2), QStringLiteral("ВСЕГО"));
    // The ВСЕГО cell, two rows below, must match the engine's own total to the kopeck.
    EXPECT_EQ(kopecks(s.value(grand, 9).toDouble()), kopecks(r.totals.total));
}

TEST_F(ExportEngine, LocalEstimateHeaderAndResources)
{
    ExportDocument d = sampleDocument();
    d.templateKind = DocumentTemplate::Local;
    d.date = QDate(2018, 3, 5);
    d.rows = {pricedPosition(QStringLiteral("1"), QStringLiteral("Штукатурка"),
                             QStringLiteral("м2"), QStringLiteral("10"), QStringLiteral("300")),
              pricedPosition(QStringLiteral("2"), QStringLiteral("Окраска"), QStringLiteral("м2"),
                             QStringLiteral("4"), QStringLiteral("200")),
              pricedPosition(QStringLiteral("3"), QStringLiteral("Вручную"), QStringLiteral("шт"),
                             QStringLiteral("1"), QStringLiteral("50"))};
    d.rows[0].cell(colidRasDoc) = QStringLiteral("r1");
    d.rows[0].cell(colNamePrice) = QStringLiteral("resurs1");
    d.rows[1].cell(colidRasDoc) = QStringLiteral("r2");
    d.rows[1].cell(colNamePrice) = QStringLiteral("price1; DROP TABLE x");
    QStringList asked;
    // Records every table:key pair the export asks for. Each resource gives its name, unit, price
    // and norm; the second one has no norm.
    d.resources = [&asked](const QString &table, const QString &key) {
        asked.append(table + u':' + key);
        return QList<ExportResource> {
            {QStringLiteral("Смесь штукатурная"), QStringLiteral("кг"), QStringLiteral("12,5"),
             QStringLiteral("8,5")},
            {QStringLiteral("Вода"), QStringLiteral("л"), QStringLiteral("0,1"), QString()}};
    };
    const ExportResult r = exportNew(d);
    ASSERT_TRUE(r.ok()) << r.details.toStdString();
    // Only the first position's "resurs1:r1" is asked for. The second position, with its own id
    // and price-table name, is not asked at all, and the third has no id.
    EXPECT_EQ(asked, QStringList {QStringLiteral("resurs1:r1")});
    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    // The date is split into «day», the month name in the genitive case, and the year followed by
    // "г.".
    EXPECT_EQ(s.text(1, 4), QStringLiteral("«5»"));
    EXPECT_EQ(s.text(1, 5), QStringLiteral("Марта"));
    EXPECT_EQ(s.text(1, 7), QStringLiteral("2018г."));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("Наименование стройки (объекта): ") + d.object);
    EXPECT_EQ(s.text(5, 1),
              QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ № 17  от  05.03.2018"));
    EXPECT_EQ(s.text(6, 1), QStringLiteral("(ЛОКАЛЬНАЯ РЕСУРСНАЯ СМЕТА)"));
    EXPECT_EQ(s.text(13, 2), QStringLiteral("Штукатурка"));
    EXPECT_EQ(s.text(14, 3), QStringLiteral("Смесь штукатурная"));
    // The norm 8,5 times the position quantity 10 gives 85 in column E, and 85 times the price
    // 12,5 gives 1062,5 in column G.
    EXPECT_DOUBLE_EQ(s.value(14, 5).toDouble(), 85);
    EXPECT_DOUBLE_EQ(s.value(14, 7).toDouble(), 1062.5);
    // A resource without a norm shows its price only.
    EXPECT_FALSE(s.value(15, 5).isValid());
    EXPECT_DOUBLE_EQ(s.value(15, 6).toDouble(), 0.1);
    EXPECT_FALSE(s.value(15, 7).isValid());
    EXPECT_EQ(s.text(16, 2), QStringLiteral("Окраска"));
    EXPECT_EQ(s.text(17, 2), QStringLiteral("Вручную"));
    // After the three positions and their resource lines, the totals block starts at row 18. Row
    // 22 column F holds 0 because there are no materials.
    EXPECT_EQ(s.text(18, 1), QStringLiteral("Итоги по смете"));
    EXPECT_DOUBLE_EQ(s.value(22, 6).toDouble(), 0); // no materials
}

TEST(HeadingTexts, SelectorNamesAndDatePrefix)
{
    HeadingTexts t;
    // The three selector names come from HeadingTexts. Clearing localTitle leaves an empty third
    // name, and localTemplateName turns the capitalised heading into sentence case.
    EXPECT_EQ(TemplateSelector::names(t),
              (QStringList {QStringLiteral("Руво"), QStringLiteral("Коммерческое предложение"),
                            QStringLiteral("Локальный ресурсный сметный расчет")}));
    t.localTitle.clear();
    EXPECT_EQ(TemplateSelector::names(t).at(2), QString());
    EXPECT_EQ(
        TemplateSelector::localTemplateName(QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ")),
        QStringLiteral("Локальный ресурсный сметный расчет"));
    // The prefix is day, month and two-digit year, so 7 July 2019 gives 070719. An invalid date
    // gives an empty string.
    EXPECT_EQ(datePrefix(QDate(2019, 7, 7)), QStringLiteral("070719"));
    EXPECT_EQ(datePrefix(QDate(2021, 12, 31)), QStringLiteral("311221"));
    EXPECT_EQ(datePrefix(QDate()), QString());
}

TEST(HeadingTexts, StoredTextsAreReadAtTheNextStart)
{
    TempFolder dir;
    WorkPaths paths(dir.path());
    HeadingTexts t;
    t.estimateTitle = QStringLiteral("СМЕТА «ЭКОНОМ»");
    t.contractorHeading = QStringLiteral("Исполнитель");
    t.localSubtitle.clear();
    {
        // The ini file is closed at the end of this block, before a second IniFile reads it back.
        // The cleared localSubtitle must also come back empty, both through read and through
        // readStartup.
        IniFile ini(paths.iniFile());
        t.store(ini);
    }
    IniFile ini(paths.iniFile());
    EXPECT_EQ(HeadingTexts::read(ini), t);
    EXPECT_EQ(AppSettings::readStartup(ini, paths).headings, t);
}

} // namespace
