/*
 * Builds a small estimate sheet in memory, writes it to xlsx and checks what external tools make
 * of the file. buildEstimate is the shared input: merges, fonts, borders, fills, localized
 * formulas, an auto-fitted row and page setup. inspectWithOpenpyxl runs a Python script on the
 * saved file and returns one JSON object with the first sheet's cells and a fixed set of format
 * probes. The tests compare that object, a LibreOffice recalculation and a PDF's text against the
 * values the workbook itself computed. Tests that need openpyxl, LibreOffice or pdftotext are
 * gated by RUVO_REQUIRE_TOOL.
 */
#include "OfficeTestTools.h"
#include "RequiredTools.h"

#include "office/Range.h"
#include "office/Workbook.h"
#include "office/XlsxWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;
using namespace ruvo::office::test;

namespace {

// Long enough to wrap inside the merged B:F cell, so auto-fitting row 9 must give it a taller row
// than the one-line rows.
const QString longName
    = QStringLiteral("Демонтаж старого напольного покрытия из линолеума с вывозом мусора и "
                     "подготовкой основания под укладку нового покрытия");

// A sheet that uses every operation the document layouts need.
void buildEstimate(Workbook &book)
{
    Worksheet *ws = book.sheet(0);
    ws->setName(QStringLiteral("СМЕТА"));
    // Columns are numbered from 1, so this is column A; the openpyxl test expects width_A to come
    // back as 6.
    ws->setColumnWidth(1, 6);
    for (int c = 2; c <= 6; ++c)
        ws->setColumnWidth(c, 9);
    ws->setColumnWidth(7, 7);

    // merge() returns the range, so the format calls that follow apply to the whole merged A1:J1.
    ws->range(u"A1:J1").merge().setBold().setFontSize(14).setHorizontalAlignment(HAlign::Center);
    ws->setText(1, 1, QStringLiteral("СМЕТА № 7 от 05.03.2024"));
    ws->setRowHeight(3, 20);

    const struct
    {
        const char16_t *name;
        const char16_t *unit;
        double qty, price;
    } rows[] = {{u"Грунтовка стен", u"м2", 40, 55.5},
                {u"Шпаклёвка", u"м2", 40, 180},
                {u"Покраска в два слоя", u"м2", 38.5, 210.25},
                {u"Плинтус", u"м.п.", 12, 95},
                {u"ДЕМОНТАЖ", u"м2", 18, 120}};
    // The positions fill rows 5 to 9; the number in column A is r - 4, giving 1 to 5.
    int r = 5;
    for (const auto &row : rows) {
        ws->setNumber(r, 1, r - 4);
        // One merge per position row; together with the other merges this yields the exact list
        // the openpyxl test compares.
        ws->range(r, 2, r, 6).merge().setWrapText().setHorizontalAlignment(HAlign::Left);
        ws->setText(r, 2, QString::fromUtf16(row.name));
        ws->setText(r, 7, QString::fromUtf16(row.unit));
        ws->setNumber(r, 8, row.qty);
        ws->setNumber(r, 9, row.price);
        // %1 is filled with r in both places, so row 5 gets =H5*I5.
        ws->range(r, 10, r, 10).setFormula(QStringLiteral("=H%1*I%1").arg(r));
        ++r;
    }
    // Overwrites the fifth position's name in B9, so autoFit below has to grow row 9.
    ws->setText(9, 2, longName);
    // Border weight 2 is expected back as the "thin" style on B5's left edge.
    ws->range(u"A5:J9").setVerticalAlignment(VAlign::Top).setBorders(Range::Continuous, 2);
    ws->range(u"B5:F9").autoFit();

    ws->range(u"E10:F10").merge().setHorizontalAlignment(HAlign::Center);
    ws->setText(10, 5, QStringLiteral("Итого"));
    ws->range(u"E10:J10").setBold().setFontColor(Color::fromArgb(0xFF800080));
    ws->range(u"I10:J10").merge();
    // The localized СУММ is expected as SUM in the file. J7 is subtracted, so I10 totals every
    // position except the third; the LibreOffice test traces this sum.
    ws->range(u"I10").setFormula(u"=СУММ(J5:J9)-J7");
    ws->range(u"A10:J10").setInteriorColor(Color::fromBgr(14079702));

    ws->setText(12, 2, QStringLiteral("Накладные расходы 20"));
    ws->range(u"G12:H12").merge().setHorizontalAlignment(HAlign::Right);
    // Both the 20% and the comma in the format "0,00" are localized forms; the file is expected to
    // hold "0.00".
    ws->range(u"G12").setFormula(u"=I10*20%").setNumberFormat(u"0,00");
    ws->range(u"I12:J12").merge();
    // The decimal comma in 1,2 is expected to be written as =I10*1.2.
    ws->range(u"I12").setFormula(u"=I10*1,2");
    ws->setText(13, 2, QStringLiteral("НДС"));
    ws->range(u"G13").setFormula(u"=(I12-I10)*14%").setNumberFormat(u"0,00");
    ws->range(u"I13").setFormula(u"=I12-(I12/(1+(20/100)))");
    // Weight 3 on the top edge is expected back as the "medium" style on C14.
    ws->range(u"B14:J14").setBorder(Range::EdgeTop, Range::Continuous, 3);
    ws->setText(14, 2, QStringLiteral("ВСЕГО"));
    ws->range(u"I14:J14").merge().setUnderline().setItalic();
    ws->range(u"I14").setFormula(u"=I12+G13");
    // ТДАТА is the one formula recalculate() reports as not computable, and it is written as
    // =NOW() with no cached value.
    ws->range(u"C15").setFormula(u"=ТДАТА()");

    ws->setPrintArea(CellRange::fromName(u"A1:J15"));
    PageSetup &page = ws->pageSetup();
    page.orientation = PageSetup::Orientation::Landscape;
    page.paperSize = 9;
    page.fitToPage = true;
    page.fitToWidth = 1;
    // With fitToWidth 1 and fitToHeight 0 the printout is one page wide with no limit on height.
    page.fitToHeight = 0;
    // The &C code puts the text in the centre section, which the script reads as oddHeader.center.
    page.header = QStringLiteral("&CРуво-Смета");
}

// With dataOnly set, openpyxl reads the cached values in place of the formulas, so the same script
// serves both views of the file.
QJsonObject inspectWithOpenpyxl(const QString &path, bool dataOnly)
{
    static const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=(sys.argv[2] == '1'))
ws = wb.worksheets[0]
out = {'title': ws.title, 'cells': {}, 'merges': sorted(str(m) for m in ws.merged_cells.ranges)}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            out['cells'][c.coordinate] = c.value
out['A1_bold'] = ws['A1'].font.b
out['A1_size'] = ws['A1'].font.sz
out['E10_color'] = ws['E10'].font.color.rgb if ws['E10'].font.color is not None else None
out['A10_fill'] = ws['A10'].fill.fgColor.rgb
out['B5_left'] = ws['B5'].border.left.style
out['C14_top'] = ws['C14'].border.top.style
out['B9_wrap'] = ws['B9'].alignment.wrap_text
out['B9_valign'] = ws['B9'].alignment.vertical
out['G12_format'] = ws['G12'].number_format
out['I14_underline'] = ws['I14'].font.u
out['width_A'] = ws.column_dimensions['A'].width
out['height_3'] = ws.row_dimensions[3].height
out['height_9'] = ws.row_dimensions[9].height
pa = ws.print_area
out['print_area'] = pa if isinstance(pa, str) or pa is None else ','.join(pa)
out['orientation'] = ws.page_setup.orientation
out['paper'] = ws.page_setup.paperSize
out['fit_width'] = ws.page_setup.fitToWidth
out['fit_page'] = ws.sheet_properties.pageSetUpPr.fitToPage if ws.sheet_properties.pageSetUpPr else None
out['header'] = ws.oddHeader.center.text
print(json.dumps(out, ensure_ascii=False, default=str))
)");
    QString error;
    const QString json
        = runPython(script, {path, dataOnly ? QStringLiteral("1") : QStringLiteral("0")}, &error);
    // An empty output means the script failed, and its error text is reported. The object parsed
    // from empty or invalid JSON is empty, so later lookups fail as separate expectations.
    EXPECT_FALSE(json.isEmpty()) << error.toStdString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

TEST(WorkbookWrite, ReportsFormulasItCannotCompute)
{
    Workbook book;
    buildEstimate(book);
    const auto issues = book.recalculate();
    // Every other formula in the estimate can be computed, so exactly one issue is expected.
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].cell.name().toStdString(), "C15");
    EXPECT_EQ(issues[0].formula.toStdString(), "=ТДАТА()");
    // A formula that could not be computed leaves its cell without a value, not with an error
    // value.
    EXPECT_FALSE(book.sheet(0)->value(15, 3).isValid());
}

TEST(WorkbookWrite, OpenpyxlReadsValuesFormulasMergesAndFormats)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Openpyxl);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("смета.xlsx"));
    Workbook book;
    buildEstimate(book);
    book.save(path);
    Worksheet *ws = book.sheet(0);

    const QJsonObject f = inspectWithOpenpyxl(path, false);
    const QJsonObject cells = f[u"cells"].toObject();
    EXPECT_EQ(f[u"title"].toString().toStdString(), "СМЕТА");
    EXPECT_EQ(cells[u"I10"].toString().toStdString(), "=SUM(J5:J9)-J7");
    EXPECT_EQ(cells[u"I12"].toString().toStdString(), "=I10*1.2");
    EXPECT_EQ(cells[u"G13"].toString().toStdString(), "=(I12-I10)*14%");
    // Localized function names are translated to their English form when the file is written.
    EXPECT_EQ(cells[u"C15"].toString().toStdString(), "=NOW()");
    EXPECT_EQ(cells[u"B9"].toString(), longName);
    EXPECT_EQ(cells[u"H7"].toDouble(), 38.5);
    QStringList merges;
    for (const auto &m : f[u"merges"].toArray())
        merges << m.toString();
    EXPECT_EQ(merges.join(u' ').toStdString(),
              "A1:J1 B5:F5 B6:F6 B7:F7 B8:F8 B9:F9 E10:F10 G12:H12 I10:J10 I12:J12 I14:J14");
    EXPECT_TRUE(f[u"A1_bold"].toBool());
    EXPECT_EQ(f[u"A1_size"].toDouble(), 14);
    EXPECT_EQ(f[u"E10_color"].toString().toStdString(), "FF800080");
    EXPECT_EQ(f[u"A10_fill"].toString().toStdString(), "FFD6D6D6");
    EXPECT_EQ(f[u"B5_left"].toString().toStdString(), "thin");
    EXPECT_EQ(f[u"C14_top"].toString().toStdString(), "medium");
    EXPECT_TRUE(f[u"B9_wrap"].toBool());
    EXPECT_EQ(f[u"B9_valign"].toString().toStdString(), "top");
    EXPECT_EQ(f[u"G12_format"].toString().toStdString(), "0.00");
    EXPECT_EQ(f[u"I14_underline"].toString().toStdString(), "single");
    EXPECT_EQ(f[u"width_A"].toDouble(), 6);
    EXPECT_EQ(f[u"height_3"].toDouble(), 20);
    // The written height must be the one autoFit gave row 9, whatever the font model measured.
    EXPECT_EQ(f[u"height_9"].toDouble(), ws->rowHeight(9));
    EXPECT_GT(ws->rowHeight(9), ws->rowHeight(5)); // the long name needs more lines
    // Only the end of the print area is compared, so any sheet qualifier in front of the range
    // does not matter.
    EXPECT_TRUE(f[u"print_area"].toString().endsWith(u"$A$1:$J$15"))
        << f[u"print_area"].toString().toStdString();
    EXPECT_EQ(f[u"orientation"].toString().toStdString(), "landscape");
    // openpyxl may report the paper size as text or as a number; whichever form it is not
    // contributes 0 to the sum.
    EXPECT_EQ(f[u"paper"].toString().toInt() + f[u"paper"].toInt(), 9);
    EXPECT_TRUE(f[u"fit_page"].toBool());
    EXPECT_EQ(f[u"header"].toString().toStdString(), "Руво-Смета");

    // Cached values as a non-recalculating reader sees them.
    const QJsonObject values = inspectWithOpenpyxl(path, true)[u"cells"].toObject();
    for (const char16_t *cell : {u"J5", u"I10", u"G12", u"I12", u"G13", u"I13", u"I14"}) {
        const QString name = QString::fromUtf16(cell);
        ASSERT_TRUE(values.contains(name)) << name.toStdString();
        // Each cached value must equal what recalculate() left in the workbook.
        EXPECT_DOUBLE_EQ(values[name].toDouble(), ws->value(name).toDouble()) << name.toStdString();
    }
    // C15 holds no computable value, so no cached value is written for it.
    EXPECT_FALSE(values.contains(u"C15"));
}

TEST(WorkbookWrite, LibreOfficeShowsTheSheetAndAgreesOnEveryValue)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Openpyxl);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Pdftotext);
    QTemporaryDir dir;
    Workbook book;
    buildEstimate(book);

    // Without cached values LibreOffice has to compute every formula itself.
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx"));
    {
        QFile f(bare);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(XlsxWriter::write(book));
    }
    const QString path = dir.filePath(QStringLiteral("estimate.xlsx"));
    book.save(path);
    Worksheet *ws = book.sheet(0);

    QTemporaryDir outDir;
    QString error;
    // Converting xlsx to xlsx makes LibreOffice compute every formula and store the results, which
    // openpyxl then reads back as cached values.
    const QString recalculated
        = libreOfficeConvert(bare, QStringLiteral("xlsx"), outDir.path(), &error);
    ASSERT_FALSE(recalculated.isEmpty()) << error.toStdString();
    const QJsonObject values = inspectWithOpenpyxl(recalculated, true)[u"cells"].toObject();
    for (const char16_t *cell :
         {u"J5", u"J7", u"J9", u"I10", u"G12", u"I12", u"G13", u"I13", u"I14"}) {
        const QString name = QString::fromUtf16(cell);
        ASSERT_TRUE(values.contains(name)) << name.toStdString();
        // The tolerance is relative, 1e-12 of the workbook's own value, so rounding differences in
        // the last digits pass.
        EXPECT_NEAR(values[name].toDouble(), ws->value(name).toDouble(),
                    1e-12 * std::abs(ws->value(name).toDouble()))
            << name.toStdString();
    }

    const QString pdf = libreOfficeConvert(path, QStringLiteral("pdf"), outDir.path(), &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    const QString text = pdfText(pdf);
    for (const QString &expected :
         {QStringLiteral("СМЕТА № 7 от 05.03.2024"), QStringLiteral("Итого"),
          QStringLiteral("Покраска в два слоя"), QStringLiteral("ВСЕГО"),
          QStringLiteral("Руво-Смета"), QStringLiteral("линолеума с вывозом мусора")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
    }
    // The sum of the positions less J7, as LibreOffice prints it.
    const double total = ws->value(u"I10").toDouble();
    // J7 is 38.5 × 210.25 and drops out; the rest is 2220 + 7200 + 1140 + 2160 = 12720.
    EXPECT_DOUBLE_EQ(total, 40 * 55.5 + 40 * 180 + 12 * 95 + 18 * 120);
    // 12720 prints as "12720" both through QString::number and in the PDF.
    EXPECT_TRUE(text.contains(QString::number(total))) << text.toStdString();
    // The number format "0,00" is applied to G12.
    EXPECT_TRUE(text.contains(QString::number(total * 0.2, 'f', 2))) << text.toStdString();
}
