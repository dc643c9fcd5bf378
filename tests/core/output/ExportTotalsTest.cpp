#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/TotalsScenarios.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "office/DocumentConverter.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QProcess>
#include <QUrl>
#include <cmath>
#include <functional>

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

int findRow(const office::Worksheet &s, int column, const QString &text)
{
    for (int r = 1; r <= s.lastRow(); ++r) {
        if (s.text(r, column).trimmed() == text)
            return r;
    }
    return 0;
}

// The documents a scenario becomes: an estimate in each of the three
// layouts, an act in the estimate's. An estimate without materials comes to
// the same numbers as an act, so it is exported as one too.
struct Layout
{
    const char *name;
    DocumentKind kind;
    int templateIndex;
};

QList<Layout> layoutsOf(const TotalsScenario &s)
{
    switch (s.kind) {
    case DocumentKind::Estimate:
        if (s.materials.isEmpty())
            return {{"estimate", s.kind, 0},
                    {"commercial offer", s.kind, 1},
                    {"local estimate", s.kind, 2},
                    {"act", DocumentKind::Act, 0}};
        return {{"estimate", s.kind, 0},
                {"commercial offer", s.kind, 1},
                {"local estimate", s.kind, 2}};
    case DocumentKind::Act:
        return {{"act", s.kind, 0}};
    case DocumentKind::Ks2Act:
        break; // its own sheet is not made by this export
    }
    return {};
}

ExportDocument documentOf(const TotalsScenario &s, const Layout &l)
{
    TotalsScenario as = s;
    as.kind = l.kind;
    return exportDocument(as, l.templateIndex);
}

struct Cell
{
    int row = 0;
    int column = 0;
};

// The cells that must hold the grand total: "ВСЕГО" and the header's line.
QList<Cell> grandTotalCells(const office::Worksheet &s, const ExportDocument &d)
{
    switch (int(d.templateKind)) {
    case 1:
        return {{findRow(s, 1, QStringLiteral("ВСЕГО:")), 7}};
    case 2:
        return {{findRow(s, 1, QStringLiteral("ВСЕГО ПО СМЕТЕ")), 6}, {9, 6}};
    default:
        return {{findRow(s, 2, QStringLiteral("ВСЕГО")), 9}, {findRow(s, 5, d.totalLabel), 9}};
    }
}

// Where a layout writes a chain line's title, its amount and the running total.
struct LineColumns
{
    int title;
    int amount;
    int total;
};

LineColumns lineColumns(int templateIndex)
{
    switch (templateIndex) {
    case 1:
        return {2, 5, 7};
    case 2:
        return {1, 4, 6};
    default:
        return {2, 7, 9};
    }
}

// The first row from `from` on whose title is `title`, or starts with it and
// a note ("Аванс, получен ...").
int findLine(const office::Worksheet &s, int column, const QString &title, int from)
{
    for (int r = from; r <= s.lastRow(); ++r) {
        const QString text = s.text(r, column).trimmed();
        if (text == title || text.startsWith(title + QStringLiteral(", ")))
            return r;
    }
    return 0;
}

// Every step has its line, in order, with the step's amount and the running
// sum after it; the grand total cells hold the total.
void expectTheChain(const office::Worksheet &s, const ExportDocument &d, const TotalsExpected &e)
{
    for (const Cell &at : grandTotalCells(s, d)) {
        ASSERT_GT(at.row, 0);
        EXPECT_NEAR(s.value(at.row, at.column).toDouble(), e.total, 1e-5) << "row " << at.row;
    }
    int from = 1;
    for (const TotalsStep &step : e.steps) {
        SCOPED_TRACE(step.sheetTitle.toStdString());
        LineColumns c = lineColumns(int(d.templateKind));
        QString title = step.sheetTitle;
        // The estimate sheet deducts the remainder on its "Остаток" line:
        // the balance beside the title, the running total at the right.
        if (d.templateKind == DocumentTemplate::Own
            && title == QStringLiteral("Вычет остатка из зарплаты")) {
            title = QStringLiteral("Остаток");
            c = {1, 3, 9};
        }
        const int row = findLine(s, c.title, title, from);
        if (row == 0) {
            ADD_FAILURE() << "no line " << title.toStdString();
            continue;
        }
        if (step.amountInSheet)
            EXPECT_NEAR(s.value(row, c.amount).toDouble(), step.amount, 1e-5) << "row " << row;
        else
            EXPECT_FALSE(s.value(row, c.amount).isValid()) << "row " << row;
        EXPECT_NEAR(s.value(row, c.total).toDouble(), step.total, 1e-5) << "row " << row;
        from = row + 1;
    }
}

class ExportTotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    ExportResult exportNew(const ExportDocument &d) const
    {
        return ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
    }

    TempFolder dir;
    QString sh;
};

// The cached values, as a reader that never recalculates sees them.
TEST_F(ExportTotals, EveryDocumentShowsEachStepAndTheTotal)
{
    for (const TotalsScenario &c : totalsScenarios()) {
        for (const Layout &l : layoutsOf(c)) {
            SCOPED_TRACE(std::string(c.name) + " / " + l.name);
            const ExportDocument d = documentOf(c, l);
            const ExportResult r = exportNew(d);
            ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();
            EXPECT_NEAR(r.totals.total, c.expected.total, 1e-6);

            office::Workbook book;
            book.load(r.outputPath);
            const office::Worksheet &s = *book.sheet(0);
            expectTheChain(s, d, c.expected);
            if (l.templateIndex != 0)
                continue;
            // "Итого" is the plain cost of works.
            const int itogo = findRow(s, 5, QStringLiteral("Итого"));
            EXPECT_NEAR(s.value(itogo, 9).toDouble(), c.expected.worksSum, 1e-6);
        }
    }
}

// Files without cached values: LibreOffice has to compute every formula, and
// comes to the same steps and totals.
TEST_F(ExportTotals, LibreOfficeRecalculatesToTheSameSteps)
{
    RUVO_REQUIRE_TOOL(Tool::LibreOffice);
    QTemporaryDir bare;
    QStringList inputs;
    struct Expected
    {
        std::string name;
        ExportDocument document;
        const TotalsExpected *expected;
    };
    QList<Expected> expected;
    for (const TotalsScenario &c : totalsScenarios()) {
        for (const Layout &l : layoutsOf(c)) {
            const ExportDocument d = documentOf(c, l);
            TotalsResult totals;
            MaterialsTotals materials;
            ExportExcel::recalculate(d, &totals, &materials);
            office::Workbook book;
            book.load(ExportExcel::templatePath(d, sh));
            ExportExcel::fill(book, d, totals, materials);
            const QString path = bare.filePath(QStringLiteral("case%1.xlsx").arg(inputs.size()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(office::XlsxWriter::write(book));
            f.close();
            inputs.append(path);
            expected.append({std::string(c.name) + " / " + l.name, d, &c.expected});
        }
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
        const Expected &e = expected.at(i);
        SCOPED_TRACE(e.name);
        office::Workbook book;
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        expectTheChain(*book.sheet(0), e.document, *e.expected);
    }
}

// Every document shows in each total row the sum the grid shows (the
// estimate sheet by formula, the offer and the local estimate as values).
TEST_F(ExportTotals, SectionTotalsAreTheGridsSums)
{
    const TotalsScenario &c
        = totalsScenario("subsections after a closed section, every step at once");
    // The grid's sums written out, and the same rows with a position put
    // between the first section's total and the next heading: the grid counts
    // it into section 2.
    QList<EstimateRow> stray = c.rows;
    int afterFirstTotal = 0;
    while (!stray.at(afterFirstTotal).name().contains(QStringLiteral("Итого по разделу 1")))
        ++afterFirstTotal;
    stray.insert(afterFirstTotal + 1,
                 pricedPosition(QStringLiteral("1-9"), QStringLiteral("Вывоз мусора"),
                                QStringLiteral("т"), QStringLiteral("2"), QStringLiteral("1500")));
    struct Variant
    {
        const char *what;
        QList<EstimateRow> rows;
        QList<std::pair<QString, double>> sums;
    };
    const Variant variants[] = {
        {"as the scenario",
         c.rows,
         {{QStringLiteral("Итого по разделу 1"), 6150},
          {QStringLiteral("Итого по § 2.1"), 18915},
          {QStringLiteral("Итого по § 2.2"), 8190},
          {QStringLiteral("Итого по разделу 2"), 27105}}},
        {"a position before the second heading",
         stray,
         {{QStringLiteral("Итого по разделу 1"), 6150},
          {QStringLiteral("Итого по § 2.1"), 18915},
          {QStringLiteral("Итого по § 2.2"), 8190},
          {QStringLiteral("Итого по разделу 2"), 30105}}},
    };
    for (const Variant &v : variants)
        for (const Layout &l : layoutsOf(c)) {
            SCOPED_TRACE(std::string(v.what) + " / " + l.name);
            ExportDocument d = documentOf(c, l);
            d.rows = v.rows;
            const ExportResult r = exportNew(d);
            ASSERT_TRUE(r.ok()) << r.details.toStdString();
            office::Workbook book;
            book.load(r.outputPath);
            const office::Worksheet &s = *book.sheet(0);
            const int nameColumn = 2;
            const int sumColumn = l.templateIndex == 0 ? 10 : 7; // J, or G
            for (const auto &[name, sum] : v.sums) {
                int row = 0;
                for (int at = 1; at <= s.lastRow() && row == 0; ++at)
                    row = s.text(at, nameColumn).trimmed() == name ? at : 0;
                ASSERT_GT(row, 0) << name.toStdString();
                EXPECT_EQ(s.value(row, sumColumn).toDouble(), sum) << name.toStdString();
            }
        }
}

// The offer's works line is the cost of works after the work steps, its
// materials line the sum of the materials it lists; the local estimate's
// "Итого по работам" is the same works value.
TEST_F(ExportTotals, OfferAndLocalEstimateSubtotals)
{
    ExportDocument d = sampleDocument();
    d.materials = {material("Шпатлёвка", "12", "455,5"), material("Обои", "8", "0", true),
                   material("Клей", "3", "389,9")};
    d.koef = {percent(Works, Increase, "Сложность", "10"),
              percent(Materials, Increase, "Наценка", "10"), vat("20", AddedOnTop)};
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        d.templateKind = DocumentTemplate(index);
        const ExportResult r = exportNew(d);
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        if (index == 1) {
            const int works = findRow(s, 1, QStringLiteral("Итого стоимость работ:"));
            const int mats = findRow(s, 1, QStringLiteral("Итого стоимость материалов:"));
            ASSERT_GT(works, 0);
            ASSERT_GT(mats, 0);
            EXPECT_EQ(kopecks(s.value(works, 7).toDouble()), kopecks(r.totals.works));
            double listed = 0;
            for (int row = works + 2; row < mats; ++row)
                listed += s.value(row, 7).toDouble();
            EXPECT_EQ(kopecks(s.value(mats, 7).toDouble()), kopecks(listed));
            EXPECT_EQ(kopecks(listed), kopecks(r.materials.base));
            EXPECT_EQ(s.name(), QStringLiteral("Коммерческое предложение"));
            const int table = findRow(s, 1, QStringLiteral("№ п/п"));
            EXPECT_EQ(s.text(table - 2, 1),
                      QStringLiteral("Коммерческое предложение № 17  от  07.07.2019"));
            EXPECT_EQ(s.text(table - 4, 1), d.object);
            EXPECT_EQ(s.text(table + 2, 2), QStringLiteral("РАЗДЕЛ 1. Демонтаж"));
            EXPECT_EQ(s.text(mats - 2, 2), QStringLiteral("Материалы заказчика:"));
            // The parties sit five rows below the grand total and its words.
            const int grand = findRow(s, 1, QStringLiteral("ВСЕГО:"));
            EXPECT_EQ(s.text(grand + 6, 3), d.contractor);
            EXPECT_EQ(s.text(grand + 9, 3), QStringLiteral("Иванов Пётр Сергеевич"));
            ASSERT_TRUE(s.printArea().has_value());
            EXPECT_EQ(s.printArea()->last.row, grand + 11);
        } else {
            const int works = findRow(s, 1, QStringLiteral("Итого по работам"));
            const int mats = findRow(s, 1, QStringLiteral("Стоимость материалов"));
            ASSERT_GT(works, 0);
            EXPECT_EQ(kopecks(s.value(works, 6).toDouble()), kopecks(r.totals.works));
            EXPECT_EQ(kopecks(s.value(mats, 6).toDouble()), kopecks(r.materials.base));
            EXPECT_EQ(
                kopecks(s.value(findRow(s, 1, QStringLiteral("Стоимость работ")), 6).toDouble()),
                kopecks(r.totals.worksSum));
        }
    }
}

} // namespace
