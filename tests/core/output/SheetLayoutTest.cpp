/*
 * Exports sample documents through ExportExcel::run, reloads the written file and checks its page
 * layout. The checks cover long texts wrapping inside merged areas with rows tall enough, print
 * titles, the page footer, money formats on coefficient lines, signature captions and the total in
 * words. The fixture writes the templates before each test. exported() replaces the workbook it
 * keeps on every call, so a sheet it returned is valid only until the next call.
 */
#include "core/TestSupport.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/ExportExcel.h"
#include "core/output/ExportFixtures.h"
#include "core/output/SheetCells.h"
#include "office/FormulaLexer.h"
#include "office/Workbook.h"

#include <QFile>

using namespace ruvo;
using namespace ruvo::test;
using enum Coefficient::Target;
using enum Coefficient::Direction;
using enum Coefficient::VatMode;

namespace {

// The first row from the top whose cell starts with the text.
int rowStarting(const office::Worksheet &s, int column, const QString &text)
{
    // Compares trimmed text by prefix. It returns 0 when no row matches, so callers assert a
    // positive row before using it.
    for (int r = 1; r <= s.lastRow(); ++r) {
        if (s.text(r, column).trimmed().startsWith(text))
            return r;
    }
    return 0;
}

double widthOf(const office::Worksheet &s, int first, int last)
{
    // Sums the widths of the columns from first to last inclusive, which gives the width a merged
    // text wraps into.
    double w = 0;
    for (int c = first; c <= last; ++c)
        w += s.columnWidth(c);
    return w;
}

class SheetLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
    }

    // Exports and loads the result into `book`; returns its sheet.
    const office::Worksheet &exported(const ExportDocument &d, ExportResult *result = nullptr)
    {
        // The check uses EXPECT, so a failed export still goes on to load outputPath and fails in
        // the checks that follow.
        const ExportResult r = ExportExcel::run(d, {sh, dir.file(QStringLiteral("Sm")), {}, {}});
        EXPECT_TRUE(r.ok()) << r.message.toStdString() << " " << r.details.toStdString();
        if (result)
            *result = r;
        // The previous workbook is destroyed here. That is why the estimate sheet in the first
        // test is checked fully before the offer is exported.
        book = std::make_unique<office::Workbook>();
        book->load(r.outputPath);
        return *book->sheet(0);
    }

    TempFolder dir;
    QString sh;
    std::unique_ptr<office::Workbook> book;
};

const QString longObject = QStringLiteral(
    "Жилой дом, Московская область, Одинцовский район, посёлок Лесной Городок, улица "
    "Центральная, дом 15, корпус 2, квартира 148, вход со двора, код домофона 148");

const QString longNameOfWorks = QStringLiteral(
    "Ремонт жилой комнаты и коридора: демонтаж старых покрытий, выравнивание стен и потолка, "
    "укладка ламината, окраска стен в два слоя, монтаж плинтуса и дверных наличников");

// A wrapped text over merged columns whose row is high enough to show it all.
void expectFitted(const office::Worksheet &s, int row, int first, int last)
{
    // The merge must start at the given cell and end exactly at the last column. The required
    // height has to exceed the default, or the height check would pass with a single line of text.
    // The row must then be at least that high.
    const std::optional<office::CellRange> merged = s.mergedAreaAt(row, first);
    ASSERT_TRUE(merged.has_value()) << "row " << row;
    EXPECT_EQ(merged->first.column, first);
    EXPECT_EQ(merged->last.column, last);
    EXPECT_TRUE(s.style(row, first).wrap) << "row " << row;
    const double need = s.requiredHeight(row, first, widthOf(s, first, last));
    EXPECT_GT(need, s.defaultRowHeight()) << "row " << row << ": the text fits one line";
    EXPECT_GE(s.rowHeight(row), need) << "row " << row;
}

TEST_F(SheetLayout, LongTextsWrapInsideThePage)
{
    ExportDocument d = sampleDocument();
    d.object = longObject;
    d.nameOfWorks = longNameOfWorks;
    // An automatic purchase of 1155 with a receipts label produces the note text built below. The
    // estimate shows it in D to F, and the offer appends it in column B.
    d.amounts.purchase = 1155;
    d.purchaseAuto = true;
    d.receiptsLabel = QStringLiteral("23100,00");
    d.contractorAddLegal = true;
    d.contractorLegal = QStringLiteral("ИНН 771234567890, ОГРНИП 318774600123456, р/с "
                                       "40802810900000012345 в ПАО «Банк», БИК 044525225");
    const QString note = QStringLiteral("стоимость материалов (чеки) 23100,00");

    const office::Worksheet &estimate = exported(d);
    // In the estimate layout the object label sits in A and its text in C, merged across to J.
    const int object = rowStarting(estimate, 1, QStringLiteral("Объект:"));
    ASSERT_GT(object, 0);
    EXPECT_EQ(estimate.text(object, 3), longObject);
    expectFitted(estimate, object, 3, 10);
    // Nothing runs past J, so the page is not printed smaller.
    EXPECT_LE(estimate.lastColumn(), 10);
    const int purchase = rowStarting(estimate, 2, QStringLiteral("Закупка материалов"));
    ASSERT_GT(purchase, 0);
    EXPECT_EQ(estimate.text(purchase, 4), note);
    EXPECT_GE(estimate.rowHeight(purchase),
              estimate.requiredHeight(purchase, 4, widthOf(estimate, 4, 6)));
    EXPECT_TRUE(estimate.style(purchase, 4).wrap);

    d.templateKind = DocumentTemplate::Offer;
    const office::Worksheet &offer = exported(d);
    // In the offer the object is four rows above the table heading and the name of works one row
    // above it, both merged from A to G.
    const int table = rowStarting(offer, 1, QStringLiteral("№ п/п"));
    ASSERT_GT(table, 4);
    EXPECT_EQ(offer.text(table - 4, 1), longObject);
    expectFitted(offer, table - 4, 1, 7);
    EXPECT_EQ(offer.text(table - 1, 1), longNameOfWorks);
    expectFitted(offer, table - 1, 1, 7);
    const int offerPurchase = rowStarting(offer, 2, QStringLiteral("Закупка материалов"));
    ASSERT_GT(offerPurchase, 0);
    EXPECT_TRUE(offer.text(offerPurchase, 2).endsWith(note));
    EXPECT_GE(offer.rowHeight(offerPurchase),
              offer.requiredHeight(offerPurchase, 2, widthOf(offer, 2, 4)));
    // The contractor with the legal data wraps up to the signature caption.
    const int contractor = rowStarting(offer, 2, QStringLiteral("Подрядчик:"));
    ASSERT_GT(contractor, 0);
    EXPECT_TRUE(offer.text(contractor, 3).endsWith(d.contractorLegal));
    expectFitted(offer, contractor, 3, 5);
}

TEST_F(SheetLayout, EveryPageRepeatsTheTableHeadingAndNumbersItself)
{
    // A template written by an earlier version keeps its footer codes in
    // the order some programs drop.
    {
        // The old footer is saved back into the template file before the loop, so the offer export
        // reads it and must write the codes in the expected order.
        office::Workbook old;
        old.load(sh + QStringLiteral("/Шаблон КП.xlsx"));
        old.sheet(0)->pageSetup().footer = QStringLiteral("&8&CСтраница &P из &N");
        old.save(sh + QStringLiteral("/Шаблон КП.xlsx"));
    }
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        ExportDocument d = sampleDocument();
        d.templateKind = DocumentTemplate(index);
        const office::Worksheet &s = exported(d);
        // The heading row and the column numbers below it.
        const int numbers = index == 0 ? rowStarting(s, 1, QStringLiteral("1"))
                                       : rowStarting(s, 1, QStringLiteral("№ п/п")) + 1;
        ASSERT_GT(numbers, 1);
        QString titles;
        for (const office::DefinedName &n : book->definedNames()) {
            // Only the print titles local to sheet 0 count; any other definition would not repeat
            // on this sheet's pages.
            if (n.name == u"_xlnm.Print_Titles" && n.localSheet == 0)
                titles = n.formula;
        }
        EXPECT_EQ(titles,
                  office::FormulaLexer::quoteSheet(s.name())
                      + QStringLiteral("!$%1:$%2").arg(numbers - 1).arg(numbers));
        EXPECT_EQ(s.pageSetup().footer, QStringLiteral("&C&8Страница &P из &N"));
    }
}

TEST_F(SheetLayout, ChainLinesShowTheirAmountsAsMoney)
{
    ExportDocument d = sampleDocument();
    d.koef
        = {percent(Works, Increase, "Сложность", "12,5"), overheads("10"), vat("20", AddedOnTop)};
    const office::Worksheet &s = exported(d);
    const int grand = rowStarting(s, 2, QStringLiteral("ВСЕГО"));
    const QString money = s.style(grand, 9).numberFormat;
    for (const char *title : {"Сложность", "Накладные", "НДС"}) {
        SCOPED_TRACE(title);
        const int row = rowStarting(s, 2, QString::fromUtf8(title));
        ASSERT_GT(row, 0);
        EXPECT_EQ(s.style(row, 7).numberFormat, money);
        EXPECT_EQ(s.style(row, 9).numberFormat, money);
        EXPECT_GT(s.value(row, 7).toDouble(), 0);
        EXPECT_GT(s.value(row, 9).toDouble(), s.value(row, 7).toDouble());
    }
}

TEST_F(SheetLayout, SignatureLinesFollowTheWindowsCaptions)
{
    // The captions depend on the kind: an estimate is compiled and checked, an act handed over and
    // accepted. Each name goes in column C, and the checked line lies below the compiled one.
    const struct
    {
        DocumentKind kind;
        const char *compiled;
        const char *checked;
    } cases[] = {{DocumentKind::Estimate, "Составил:", "Проверил:"},
                 {DocumentKind::Act, "Сдал:", "Принял:"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compiled);
        ExportDocument d = sampleDocument();
        d.kind = c.kind;
        d.compiledBy = {true, QStringLiteral("Сидоров А. В.")};
        d.checkedBy = {true, QStringLiteral("Петров И. И.")};
        const office::Worksheet &s = exported(d);
        const int compiled = rowStarting(s, 2, QString::fromUtf8(c.compiled));
        const int checked = rowStarting(s, 2, QString::fromUtf8(c.checked));
        ASSERT_GT(compiled, 0);
        ASSERT_GT(checked, compiled);
        EXPECT_EQ(s.text(compiled, 3), d.compiledBy.name);
        EXPECT_EQ(s.text(checked, 3), d.checkedBy.name);
    }
}

TEST_F(SheetLayout, TotalInWordsUnderTheGrandTotal)
{
    // Each layout names the column holding both its grand total label and the words. The words row
    // must be the very next row, in dollars here.
    const struct
    {
        const char *name;
        DocumentKind kind;
        int templateIndex;
        int column; // of "ВСЕГО" and of the words
        const char *grand;
    } layouts[] = {{"estimate", DocumentKind::Estimate, 0, 2, "ВСЕГО"},
                   {"act", DocumentKind::Act, 0, 2, "ВСЕГО"},
                   {"offer", DocumentKind::Estimate, 1, 1, "ВСЕГО:"},
                   {"local", DocumentKind::Estimate, 2, 1, "ВСЕГО ПО СМЕТЕ"}};
    for (const auto &l : layouts) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(l.name) + (on ? " with words" : " without words"));
            ExportDocument d = sampleDocument();
            d.kind = l.kind;
            d.templateKind = DocumentTemplate(l.templateIndex);
            d.currency = AmountInWords::Dollar;
            d.koef = {vat("20", AddedOnTop)};
            d.totalInWords = on;
            ExportResult r;
            const office::Worksheet &s = exported(d, &r);
            const int grand = rowStarting(s, l.column, QString::fromUtf8(l.grand));
            ASSERT_GT(grand, 0);
            const int words = rowStarting(s, l.column, QStringLiteral("Сумма прописью"));
            // With words turned off, no row in that column may start with "Сумма прописью".
            if (!on) {
                EXPECT_EQ(words, 0);
                continue;
            }
            EXPECT_EQ(words, grand + 1);
            // The expected words come from r.totals.total as it is, and the currency comes from
            // the document.
            EXPECT_EQ(s.text(words, l.column),
                      QStringLiteral("Сумма прописью: ")
                          + AmountInWords::amountInWords(r.totals.total, AmountInWords::Dollar));
        }
    }
}

} // namespace
