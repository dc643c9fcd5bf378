// The crew's sheet made from the brigade tab: the crew's prices, total and
// the income, none of the customer's chain.
#include "core/TestSupport.h"
#include "core/estimate/BrigadeView.h"
#include "core/output/CrewSheetLayout.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <cmath>

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;

namespace {

// The sample estimate with everything the customer's sheet adds on top of the
// works: a work discount, an advance, materials and VAT; from the brigade tab
// at k 0,7, one position at a crew price with kopecks.
ExportDocument crewDocument()
{
    ExportDocument d = sampleDocument();
    d.koef = {percent(Works, Discount, "Скидка на работы, %", "10"),
              vat(QStringLiteral("20"), Coefficient::VatMode::AddedOnTop)};
    d.amounts.advance = 1000;
    d.advanceComment = QStringLiteral("наличными");
    d.materials = {material(QStringLiteral("Грунтовка глубокого проникновения"),
                            QStringLiteral("3"), QStringLiteral("450"))};
    QList<BrigadeRow> brigade
        = BrigadeView::build(d.rows, BrigadeMode::Factor, QStringLiteral("0,7"), nullptr, nullptr);
    // "Снятие обоев", 12,5 м2: typed in the catalogue as 20,257 for the crew.
    brigade[3].cell(colPriceBrig) = QStringLiteral("20,257");
    brigade[3].cell(colSumBrig) = formatFixed(12.5 * 20.257, 0);
    d.brigadeRows = BrigadeView::pricedRows(d.rows, brigade);
    d.brigade = true;
    return d;
}

bool isKopecks(double v)
{
    return std::abs(v * 100 - std::round(v * 100)) < 1e-6;
}

// Every text of the sheet, to look for what must not be there.
QStringList textsOf(const office::Worksheet &s)
{
    QStringList out;
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            if (const QString t = s.text(r, c); !t.isEmpty())
                out << t;
        }
    }
    return out;
}

class CrewSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        sm = dir.file(QStringLiteral("Sm"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    ExportResult exportDoc(const ExportDocument &d, const QString &documentFile = {})
    {
        return ExportExcel::run(d, {sh, sm, documentFile, {}});
    }

    TempFolder dir;
    QString sh;
    QString sm;
};

} // namespace

TEST_F(CrewSheet, FiguresAreTheCrewsToTheKopeck)
{
    const ExportDocument d = crewDocument();
    const CrewFigures f = crewFigures(d);
    // 42×35, 12,5×33, 8,37×210,5, 64×390, 64×245 at k 0,7 (prices 25, 147,
    // 273 and 172, rounded before the sums), "Снятие обоев" at 20,257.
    const double crew = 1050 + 253 + 1230 + 17472 + 11008;
    EXPECT_EQ(kopecks(f.crewTotal), kopecks(crew));
    const double client = 1470 + 413 + 1762 + 24960 + 15680;
    EXPECT_EQ(kopecks(f.clientTotal), kopecks(client));
    EXPECT_EQ(kopecks(f.income), kopecks(client - crew));
    // The section sums are the crew's too: the subsection, then both sections.
    EXPECT_EQ(kopecks(f.sectionSums.value(5)), kopecks(253 + 1230));
    EXPECT_EQ(kopecks(f.sectionSums.value(6)), kopecks(1050 + 253 + 1230));
    EXPECT_EQ(kopecks(f.sectionSums.value(10)), kopecks(17472 + 11008));
    EXPECT_EQ(f.words, AmountInWords::amountInWords(crew, AmountInWords::Ruble));
}

TEST_F(CrewSheet, TheWorkbookIsTheCrewsSheet)
{
    const ExportDocument d = crewDocument();
    const CrewFigures f = crewFigures(d);
    const QString file = dir.file(QStringLiteral("Иванов/Ремонт.sim"));
    const ExportResult r = exportDoc(d, file);
    ASSERT_TRUE(r.ok()) << r.details.toStdString();
    EXPECT_EQ(r.outputPath, dir.file(QStringLiteral("Иванов/Ремонт. Бригада.xlsx")));
    ExportDocument customers = d;
    customers.brigade = false;
    EXPECT_NE(ExportExcel::outputPath(customers, {sh, sm, file, {}}), r.outputPath);

    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.name(), QStringLiteral("Для бригады"));
    // Title, the crew's line under it, and the crew's total opposite its caption.
    EXPECT_EQ(s.text(2, 1), QStringLiteral("СМЕТА"));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("Для бригады"));
    EXPECT_EQ(s.text(4, 1), QStringLiteral("№ 17  от  07.07.2019"));
    EXPECT_EQ(s.text(5, 5), QStringLiteral("Стоимость для бригады"));
    EXPECT_EQ(kopecks(s.value(5, 9).toDouble()), kopecks(f.crewTotal));

    // The positions at the crew's prices: the phone row moved the table by one.
    const int first = 16;
    double positions = 0;
    for (qsizetype i = 0; i < d.rows.size(); ++i) {
        const int row = first + int(i);
        SCOPED_TRACE(d.rows.at(i).name().toStdString());
        EXPECT_EQ(s.text(row, 2).trimmed(), d.rows.at(i).name().trimmed());
        const EstimateRow &crewRow = d.brigadeRows.at(i);
        if (d.rows.at(i).isTotalRow()) {
            EXPECT_EQ(kopecks(s.value(row, 10).toDouble()), kopecks(f.sectionSums.value(int(i))));
            continue;
        }
        if (crewRow.price().isEmpty()) {
            EXPECT_FALSE(s.value(row, 10).isValid());
            continue;
        }
        EXPECT_EQ(kopecks(s.value(row, 9).toDouble()), kopecks(parseNumber(crewRow.price())));
        EXPECT_EQ(kopecks(s.value(row, 10).toDouble()), kopecks(parseNumber(crewRow.sum())));
        positions += s.value(row, 10).toDouble();
    }
    EXPECT_EQ(kopecks(s.value(first + 3, 9).toDouble()), 2026); // 20,257 shown as 20,26

    // The crew's total adds up the rows; the income is what the customer pays
    // for the works less it.
    const int total = first + int(d.rows.size());
    EXPECT_EQ(s.text(total, 5), QStringLiteral("Стоимость для бригады"));
    EXPECT_EQ(kopecks(s.value(total, 9).toDouble()), kopecks(positions));
    EXPECT_EQ(kopecks(s.value(total, 9).toDouble()), kopecks(f.crewTotal));
    EXPECT_EQ(s.text(total + 1, 2), QStringLiteral("Сумма прописью: ") + f.words);
    const int client = total + 3; // after the words and a blank row
    EXPECT_EQ(s.text(client, 5), QStringLiteral("Стоимость для клиента"));
    EXPECT_EQ(kopecks(s.value(client, 9).toDouble()), kopecks(f.clientTotal));
    EXPECT_EQ(s.text(client + 1, 5), QStringLiteral("Доход"));
    EXPECT_EQ(kopecks(s.value(client + 1, 9).toDouble()),
              kopecks(s.value(client, 9).toDouble() - s.value(total, 9).toDouble()));
    EXPECT_EQ(kopecks(s.value(client + 1, 9).toDouble()), kopecks(f.income));

    // Every amount printed is a whole number of kopecks.
    for (int row = first; row <= s.lastRow(); ++row) {
        for (int c : {9, 10}) {
            bool number = false;
            const double v = s.value(row, c).toDouble(&number);
            if (number) {
                EXPECT_TRUE(isKopecks(v)) << row << ":" << c << " " << v;
            }
        }
    }

    // Nothing of the customer's chain.
    const QString all = textsOf(s).join(u'\n');
    for (const char *absent : {"Сметная стоимость", "ВСЕГО", "НДС", "Скидка", "Аванс", "Материалы",
                               "Грунтовка", "ФОТ", "Итого с материалами"}) {
        EXPECT_FALSE(all.contains(QString::fromUtf8(absent))) << absent;
    }
}

// From the brigade tab every kind and template gives the one crew sheet, on
// the own template, titled by the kind; its file stands beside the
// customer's documents of the kind, never over them.
TEST_F(CrewSheet, EveryKindGivesTheCrewSheetBesideItsOwnFile)
{
    struct Case
    {
        DocumentKind kind;
        int templateIndex;
        QString title;
        QString saved; // beside the document file
        QString fresh; // in Sm for a document never saved
    };
    const QList<Case> cases {
        {DocumentKind::Estimate, 0, QStringLiteral("СМЕТА"), QStringLiteral("Дом. Бригада.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019. Бригада.xlsx")},
        {DocumentKind::Estimate, 1, QStringLiteral("СМЕТА"), QStringLiteral("Дом. Бригада.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019. Бригада.xlsx")},
        {DocumentKind::Estimate, 2, QStringLiteral("СМЕТА"), QStringLiteral("Дом. Бригада.xlsx"),
         QStringLiteral("СМЕТА № 17  от  07.07.2019. Бригада.xlsx")},
        {DocumentKind::Act, 0, QStringLiteral("АКТ"), QStringLiteral("Дом Акт. Бригада.xlsx"),
         QStringLiteral("АКТ № 17  от  07.07.2019. Бригада.xlsx")},
        {DocumentKind::Ks2Act, 0, QStringLiteral("АКТ"), QStringLiteral("Дом КС-2. Бригада.xlsx"),
         QStringLiteral("АКТ КС-2 № 17  от  07.07.2019. Бригада.xlsx")},
    };
    const QString file = dir.file(QStringLiteral("Дом.sim"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.kind)).arg(c.templateIndex).toStdString());
        ExportDocument d = crewDocument();
        d.kind = c.kind;
        d.templateKind = DocumentTemplate(c.templateIndex);
        EXPECT_EQ(ExportExcel::outputPath(d, {sh, sm, {}, {}}), sm + u'/' + c.fresh);
        const ExportResult r = exportDoc(d, file);
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        EXPECT_EQ(r.outputPath, dir.file(c.saved));
        EXPECT_EQ(r.templatePath, sh + QStringLiteral("/Шаблон Смета.xlsx"));
        ExportDocument customers = d;
        customers.brigade = false;
        EXPECT_NE(ExportExcel::outputPath(customers, {sh, sm, file, {}}), r.outputPath);

        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        EXPECT_EQ(s.name(), QStringLiteral("Для бригады"));
        EXPECT_EQ(s.text(2, 1), c.title);
        EXPECT_EQ(s.text(3, 1), QStringLiteral("Для бригады"));
        EXPECT_EQ(kopecks(s.value(5, 9).toDouble()), kopecks(crewFigures(d).crewTotal));
    }
}
