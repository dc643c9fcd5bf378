#include "core/TestSupport.h"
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

struct TotalsCase
{
    const char *name;
    std::function<void(ExportDocument &)> setUp;
};

const QList<TotalsCase> &totalsCases()
{
    static const QList<TotalsCase> cases = {
        {"no coefficients",
         [](ExportDocument &) {
         }},
        {"work increase percent, discount factor",
         [](ExportDocument &d) {
             d.koef = {percent(Works, Increase, "Сложность", "12,5"),
                       factor(Works, Discount, "Скидка", "1,1")};
         }},
        {"work increase factor, discount percent",
         [](ExportDocument &d) {
             d.koef = {factor(Works, Increase, "Высота", "1,2"),
                       percent(Works, Increase, "Стеснённость", "7"),
                       percent(Works, Discount, "Скидка", "10")};
         }},
        {"several materials coefficients of each kind",
         [](ExportDocument &d) {
             d.materials
                 = {material("Шпатлёвка", "12", "455,5"), material("Краска", "3,5", "1890")};
             d.koef = {percent(Materials, Increase, "Наценка", "10"),
                       factor(Materials, Increase, "Транспорт", "1,05"),
                       percent(Materials, Discount, "Скидка поставщика", "3"),
                       factor(Materials, Discount, "Скидка объёмная", "1,02")};
         }},
        {"overheads on works with materials",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {overheads("15", "Накладные расходы")};
         }},
        {"VAT added with overheads",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {overheads("10", "Накладные расходы"),
                       vat("20", AddedOnTop, "НДС")};
         }},
        {"VAT included with overheads",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {overheads("10", "Накладные расходы"),
                       vat("20", Included, "НДС")};
         }},
        {"total coefficients of both kinds and value forms",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {percent(Total, Discount, "Скидка постоянному клиенту", "5"),
                       factor(Total, Discount, "Скидка сезонная", "1,03"),
                       factor(Total, Increase, "Срочность", "1,15"),
                       percent(Total, Increase, "Зимнее удорожание", "4,5")};
         }},
        {"advance, lifting and purchase",
         [](ExportDocument &d) {
             d.amounts.advance = 15000;
             d.advanceComment = QStringLiteral("получен 01.07.2019");
             d.amounts.lifting = 2400;
             d.liftPrice = 120;
             d.liftQuantity = 5;
             d.liftFloors = 4;
             d.amounts.purchase = 1234.56;
             d.purchaseAuto = true;
         }},
        {"income and expenses with a negative remainder",
         [](ExportDocument &d) {
             d.amounts.income = 10000;
             d.amounts.wages = 8000;
             d.amounts.receipts = 3000;
             d.amounts.other = 500;
             d.amounts.transport = 700;
         }},
        {"remainder deducted with total coefficients and VAT",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.amounts.income = 20000;
             d.amounts.wages = 6000;
             d.amounts.other = 1500;
             d.amounts.deductBalance = true;
             d.koef = {percent(Total, Discount, "Скидка", "5"),
                       factor(Total, Increase, "Срочность", "1,1"),
                       overheads("12", "Накладные расходы"),
                       vat("20", AddedOnTop, "НДС")};
         }},
        {"remainder deducted without expenses",
         [](ExportDocument &d) {
             d.amounts.income = 5000;
             d.amounts.deductBalance = true;
         }},
        {"materials and customer's materials",
         [](ExportDocument &d) {
             d.materials
                 = {material("Шпатлёвка", "12", "455,5"),
                    material("Обои заказчика", "8", "0", true), material("Клей", "2", "389,9")};
             d.koef = {percent(Materials, Increase, "Наценка", "10")};
         }},
        {"works coefficient, overheads and VAT on materials",
         [](ExportDocument &d) {
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {percent(Works, Increase, "Сложность", "10"),
                       overheads("10", "Накладные расходы"),
                       vat("20", AddedOnTop, "НДС")};
         }},
        {"works 9 800 and materials 23 100 with VAT added",
         [](ExportDocument &d) {
             d.rows = {pricedPosition(QStringLiteral("1"), QStringLiteral("Монтаж"),
                                      QStringLiteral("м2"), QStringLiteral("28"),
                                      QStringLiteral("350"))};
             d.materials = {material("Ламинат", "42", "550")};
             d.koef = {vat("20", AddedOnTop, "НДС, %")};
         }},
        {"subsections after a closed section, every step at once",
         [](ExportDocument &d) {
             d.rows = {sectionHeading(1, QStringLiteral("Подготовка")),
                       pricedPosition(QStringLiteral("1-1"), QStringLiteral("Демонтаж"),
                                      QStringLiteral("м2"), QStringLiteral("20"),
                                      QStringLiteral("307,5")),
                       sectionTotal(1),
                       sectionHeading(2, QStringLiteral("Отделка")),
                       subsectionHeading(QStringLiteral("2.1"), QStringLiteral("Стены")),
                       pricedPosition(QStringLiteral("2-1"), QStringLiteral("Шпатлёвка"),
                                      QStringLiteral("м2"), QStringLiteral("48,5"),
                                      QStringLiteral("390")),
                       subsectionTotal(QStringLiteral("2.1")),
                       subsectionHeading(QStringLiteral("2.2"), QStringLiteral("Пол")),
                       pricedPosition(QStringLiteral("2-2"), QStringLiteral("Ламинат"),
                                      QStringLiteral("м2"), QStringLiteral("18,2"),
                                      QStringLiteral("450")),
                       subsectionTotal(QStringLiteral("2.2")),
                       sectionTotal(2)};
             d.materials = {material("Клей", "3", "890"), material("Краска", "2", "3450"),
                            material("Ламинат заказчика", "19", "0", true)};
             d.amounts.advance = 5000;
             d.amounts.purchase = 1155;
             d.purchaseAuto = true;
             d.receiptsLabel = QStringLiteral("23100,00");
             d.amounts.income = 30000;
             d.amounts.wages = 12000;
             d.amounts.deductBalance = true;
             d.koef = {factor(Works, Increase, "Высота", "1,15"),
                       percent(Works, Discount, "Скидка на работы", "5"),
                       percent(Materials, Increase, "Доставка", "7"),
                       percent(Materials, Discount, "Скидка на материалы", "3"),
                       percent(Total, Discount, "Скидка постоянному клиенту", "2"),
                       factor(Total, Increase, "Срочность", "1,1"),
                       overheads("14", "Накладные расходы, %"),
                       vat("20", Included, "НДС, %")};
         }},
        {"a position between a section total and the next heading",
         [](ExportDocument &d) {
             d.rows = {sectionHeading(1, QStringLiteral("Подготовка")),
                       pricedPosition(QStringLiteral("1-1"), QStringLiteral("Демонтаж"),
                                      QStringLiteral("м2"), QStringLiteral("20"),
                                      QStringLiteral("300")),
                       sectionTotal(1),
                       pricedPosition(QStringLiteral("1-2"), QStringLiteral("Вывоз мусора"),
                                      QStringLiteral("т"), QStringLiteral("2"),
                                      QStringLiteral("1500")),
                       sectionHeading(2, QStringLiteral("Отделка")),
                       pricedPosition(QStringLiteral("2-1"), QStringLiteral("Шпатлёвка"),
                                      QStringLiteral("м2"), QStringLiteral("10"),
                                      QStringLiteral("400")),
                       sectionTotal(2)};
             d.koef = {vat("22", AddedOnTop, "НДС, %")};
         }},
    };
    return cases;
}

// The four documents a grid becomes; each shows the program's total.
struct Layout
{
    const char *name;
    DocumentKind kind;
    int templateIndex;
};

const QList<Layout> &layouts()
{
    static const QList<Layout> list = {{"estimate", DocumentKind::Estimate, 0},
                                       {"act", DocumentKind::Act, 0},
                                       {"commercial offer", DocumentKind::Estimate, 1},
                                       {"local estimate", DocumentKind::Estimate, 2}};
    return list;
}

struct Cell
{
    int row = 0;
    int column = 0;
};

// The cells that must hold the grand total: "ВСЕГО" and the header's line.
QList<Cell> grandTotalCells(const office::Worksheet &s, const ExportDocument &d)
{
    switch (d.templateIndex) {
    case 1:
        return {{findRow(s, 1, QStringLiteral("ВСЕГО:")), 7}};
    case 2:
        return {{findRow(s, 1, QStringLiteral("ВСЕГО ПО СМЕТЕ")), 6}, {9, 6}};
    default:
        return {{findRow(s, 2, QStringLiteral("ВСЕГО")), 9}, {findRow(s, 5, d.totalLabel), 9}};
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

    static ExportDocument document(const TotalsCase &c, const Layout &l)
    {
        ExportDocument d = sampleDocument();
        c.setUp(d);
        d.kind = l.kind;
        d.templateIndex = l.templateIndex;
        d.totalLabel = EstimateTotals::totalLabel(l.kind);
        return d;
    }

    ExportResult exportNew(const ExportDocument &d) const
    {
        return ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
    }

    TempFolder dir;
    QString sh;
};

TEST_F(ExportTotals, EveryDocumentShowsTheProgramsTotal)
{
    for (const TotalsCase &c : totalsCases()) {
        for (const Layout &l : layouts()) {
            SCOPED_TRACE(std::string(c.name) + " / " + l.name);
            const ExportDocument d = document(c, l);
            const ExportResult r = exportNew(d);
            ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();

            // Cached values, as a reader that never recalculates sees them.
            office::Workbook book;
            book.load(r.outputPath);
            const office::Worksheet &s = *book.sheet(0);
            for (const Cell &at : grandTotalCells(s, d)) {
                ASSERT_GT(at.row, 0);
                EXPECT_EQ(kopecks(s.value(at.row, at.column).toDouble()), kopecks(r.totals.total))
                    << "row " << at.row;
            }
            if (l.templateIndex != 0)
                continue;
            // "Итого" is the plain cost of works.
            const int itogo = findRow(s, 5, QStringLiteral("Итого"));
            EXPECT_EQ(kopecks(s.value(itogo, 9).toDouble()), kopecks(r.totals.worksSum));
        }
    }
}

TEST_F(ExportTotals, LibreOfficeRecalculatesToTheSameTotals)
{
    if (office::DocumentConverter::program().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Files without cached values: LibreOffice has to compute every formula.
    QTemporaryDir bare;
    QStringList inputs;
    struct Expected
    {
        std::string name;
        QList<Cell> cells;
        double total;
    };
    QList<Expected> expected;
    for (const TotalsCase &c : totalsCases()) {
        for (const Layout &l : layouts()) {
            const ExportDocument d = document(c, l);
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
            expected.append({std::string(c.name) + " / " + l.name,
                             grandTotalCells(*book.sheet(0), d), totals.total});
        }
    }
    QTemporaryDir profile;
    QTemporaryDir out;
    QProcess p;
    p.start(office::DocumentConverter::program(),
            QStringList {QStringLiteral("-env:UserInstallation=")
                             + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), out.path()}
                + inputs);
    ASSERT_TRUE(p.waitForFinished(600000));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const Expected &e = expected.at(i);
        SCOPED_TRACE(e.name);
        office::Workbook book;
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        const office::Worksheet &s = *book.sheet(0);
        for (const Cell &at : e.cells)
            EXPECT_EQ(kopecks(s.value(at.row, at.column).toDouble()), kopecks(e.total))
                << "row " << at.row;
    }
}

// Every document shows in each total row the sum the grid shows (the
// estimate sheet by formula, the offer and the local estimate as values).
TEST_F(ExportTotals, SectionTotalsAreTheGridsSums)
{
    for (qsizetype i = totalsCases().size() - 2; i < totalsCases().size(); ++i)
    for (const Layout &l : layouts()) {
        const TotalsCase &c = totalsCases().at(i);
        SCOPED_TRACE(std::string(c.name) + " / " + l.name);
        const ExportDocument d = document(c, l);
        const ExportResult r = exportNew(d);
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        const int nameColumn = 2;
        const int sumColumn = l.templateIndex == 0 ? 10 : 7;
        ASSERT_FALSE(r.totals.sectionSums.isEmpty());
        for (const SectionSum &sum : r.totals.sectionSums) {
            const QString name = d.rows.at(sum.row).name().trimmed();
            int row = 0;
            for (int at = 1; at <= s.lastRow() && row == 0; ++at)
                row = s.text(at, nameColumn).trimmed() == name ? at : 0;
            ASSERT_GT(row, 0) << name.toStdString();
            EXPECT_EQ(s.value(row, sumColumn).toDouble(), sum.value) << name.toStdString();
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
        d.templateIndex = index;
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
            EXPECT_EQ(kopecks(s.value(findRow(s, 1, QStringLiteral("Стоимость работ")), 6)
                                  .toDouble()),
                      kopecks(r.totals.worksSum));
        }
    }
}

} // namespace
