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
        {"act leaves the materials out",
         [](ExportDocument &d) {
             d.kind = DocumentKind::Act;
             d.totalLabel = QStringLiteral("Основная зарплата");
             d.materials = {material("Грунт", "4", "780")};
             d.koef = {percent(Works, Increase, "Сложность", "10"),
                       overheads("10", "Накладные расходы"),
                       vat("20", AddedOnTop, "НДС")};
         }},
    };
    return cases;
}

class ExportTotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    ExportDocument document(const TotalsCase &c) const
    {
        ExportDocument d = sampleDocument();
        c.setUp(d);
        return d;
    }

    TempFolder dir;
    QString sh;
};

struct SheetTotals
{
    int grandRow = 0;
    int headerRow = 0;
};

SheetTotals locate(const office::Worksheet &s, const ExportDocument &d)
{
    return {findRow(s, 2, QStringLiteral("ВСЕГО")), findRow(s, 5, d.totalLabel)};
}

TEST_F(ExportTotals, GrandTotalAndHeaderLineEqualTheProgramsTotal)
{
    for (const TotalsCase &c : totalsCases()) {
        SCOPED_TRACE(c.name);
        const ExportDocument d = document(c);
        const ExportResult r = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
        ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();

        // Cached values, as a reader that never recalculates sees them.
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        const SheetTotals at = locate(s, d);
        ASSERT_GT(at.grandRow, 0);
        ASSERT_GT(at.headerRow, 0);
        EXPECT_EQ(kopecks(s.value(at.grandRow, 9).toDouble()), kopecks(r.totals.total));
        EXPECT_EQ(kopecks(s.value(at.headerRow, 9).toDouble()), kopecks(r.totals.total));
        // "Итого" is the plain cost of works.
        const int itogo = findRow(s, 5, QStringLiteral("Итого"));
        EXPECT_EQ(kopecks(s.value(itogo, 9).toDouble()), kopecks(r.totals.worksSum));
        for (const SectionSum &sum : r.totals.sectionSums) {
            if (!d.rows.at(sum.row).name().contains(u"разделу"))
                continue;
            const int row = 14 + 1 + sum.row + (d.customerPhone.isEmpty() ? 0 : 1);
            EXPECT_EQ(s.value(row, 10).toDouble(), sum.value) << "section total row " << row;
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
    QList<std::pair<SheetTotals, double>> expected;
    for (const TotalsCase &c : totalsCases()) {
        const ExportDocument d = document(c);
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
        expected.append({locate(*book.sheet(0), d), totals.total});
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
    ASSERT_TRUE(p.waitForFinished(300000));
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(totalsCases().at(i).name);
        office::Workbook book;
        book.load(QDir(out.path()).filePath(QFileInfo(inputs.at(i)).fileName()));
        const office::Worksheet &s = *book.sheet(0);
        const auto &[at, total] = expected.at(i);
        EXPECT_EQ(kopecks(s.value(at.grandRow, 9).toDouble()), kopecks(total));
        EXPECT_EQ(kopecks(s.value(at.headerRow, 9).toDouble()), kopecks(total));
    }
}

// The offer and the local estimate carry the totals in the template's own rows.
TEST_F(ExportTotals, OfferAndLocalEstimateTotals)
{
    ExportDocument d = sampleDocument();
    d.materials = {material("Шпатлёвка", "12", "455,5"), material("Обои", "8", "0", true)};
    d.koef = {percent(Works, Increase, "Сложность", "10")};
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        d.templateIndex = index;
        const ExportResult r = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
        ASSERT_TRUE(r.ok()) << r.details.toStdString();
        office::Workbook book;
        book.load(r.outputPath);
        const office::Worksheet &s = *book.sheet(0);
        if (index == 1) {
            // The works line is the cost of works, not the total with materials.
            const int works = findRow(s, 1, QStringLiteral("Итого стоимость работ:"));
            const int mats = findRow(s, 1, QStringLiteral("Итого стоимость материалов:"));
            const int all = findRow(s, 1, QStringLiteral("ВСЕГО:"));
            EXPECT_EQ(s.value(works, 7).toDouble(), r.totals.worksSum);
            EXPECT_EQ(kopecks(s.value(mats, 7).toDouble()), kopecks(r.materials.total));
            EXPECT_EQ(kopecks(s.value(all, 7).toDouble()),
                      kopecks(r.totals.worksSum + r.materials.total));
            EXPECT_EQ(s.name(), QStringLiteral("Коммерческое предложение"));
            const int table = findRow(s, 1, QStringLiteral("№ п/п"));
            EXPECT_EQ(s.text(table - 2, 1),
                      QStringLiteral("Коммерческое предложение № 17  от  07.07.2019"));
            EXPECT_EQ(s.text(table - 4, 1), d.object);
            EXPECT_EQ(s.text(table + 2, 2), QStringLiteral("РАЗДЕЛ 1. Демонтаж"));
            EXPECT_EQ(s.text(works - 1, 2), QStringLiteral("Итого по разделу 2"));
            EXPECT_EQ(s.text(mats - 2, 2), QStringLiteral("Материалы заказчика:"));
            EXPECT_EQ(s.text(mats - 1, 1), QStringLiteral("2"));
            EXPECT_EQ(s.text(mats + 6, 3), d.contractor);
            EXPECT_EQ(s.text(mats + 9, 3), QStringLiteral("Иванов Пётр Сергеевич"));
            ASSERT_TRUE(s.printArea().has_value());
            EXPECT_EQ(s.printArea()->last.row, mats + 11);
        } else {
            const int total = findRow(s, 1, QStringLiteral("ВСЕГО ПО СМЕТЕ"));
            ASSERT_GT(total, 0);
            EXPECT_EQ(kopecks(s.value(total, 6).toDouble()), kopecks(r.totals.total));
            EXPECT_EQ(kopecks(s.value(9, 6).toDouble()), kopecks(r.totals.total));
            EXPECT_EQ(kopecks(s.value(total - 5, 6).toDouble()), kopecks(r.totals.works));
        }
    }
}

} // namespace
