/*
 * Tests that Workbook reads xlsx packages and writes them back without losing what it does not
 * model. A saved template is checked for text, styles, merges, formulas, sizes and print settings.
 * After rows are inserted, its picture, rels and drawing anchors are compared part by part against
 * the original through unpack. Hand-built packages cover shapes other writers use: inline strings,
 * shared formulas, cells without addresses and legacy VML drawings. The LibreOffice and pdftotext
 * requirements come only after the package checks, so those checks have already run when the
 * macros are reached.
 */
#include "OfficeTestTools.h"
#include "RequiredTools.h"

#include "office/Error.h"
#include "office/Range.h"
#include "office/Workbook.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;
using ruvo::Error;
using namespace ruvo::office::test;

namespace {

// Converts to std::string so EXPECT_EQ can compare against plain literals and print readable text
// when a check fails.
std::string s(const QString &q)
{
    return q.toStdString();
}

// Collects every <xdr:row> number in document order. A picture anchored from one row to another
// gives two entries, which is why the template's single picture yields a pair.
QList<int> anchorRows(const QByteArray &drawing)
{
    QList<int> rows;
    // Static, so the pattern is compiled once for all calls; the group matches digits only, so
    // toInt always gets a number.
    static const QRegularExpression re(QStringLiteral("<xdr:row>(\\d+)</xdr:row>"));
    auto it = re.globalMatch(QString::fromUtf8(drawing));
    while (it.hasNext())
        rows << it.next().captured(1).toInt();
    return rows;
}

} // namespace

TEST(WorkbookRead, LibreOfficeTemplate)
{
    Workbook book;
    book.load(dataPath(QStringLiteral("lo-template.xlsx")));
    ASSERT_EQ(book.sheetCount(), 1);
    Worksheet *ws = book.sheet(0);
    EXPECT_EQ(s(ws->name()), "Шаблон");
    EXPECT_EQ(s(ws->text(1, 1)), "Заголовок шаблона");
    EXPECT_TRUE(ws->style(1, 1).font.bold);
    EXPECT_EQ(ws->style(1, 1).font.size, 12);
    // The fill colour is read as ARGB, with alpha first.
    EXPECT_EQ(s(ws->style(3, 2).fill.fg.hex()), "FFFFFF00");
    EXPECT_EQ(ws->style(3, 2).borders.left.line, BorderLine::Hair);
    EXPECT_EQ(s(ws->mergedRanges().value(0).name()), "A1:C1");
    // storedFormula gives the file's form, without "=" and with English function names. formula()
    // below gives the displayed form, "=" plus the Russian function name.
    EXPECT_EQ(s(ws->storedFormula(3, 4)), "B3*C3");
    EXPECT_EQ(ws->value(3, 4).toDouble(), 35);
    EXPECT_EQ(s(ws->formula(5, 4)), "=СУММ(D3:D4)");
    // Sizes are doubles parsed from the file, so they are compared with a tolerance.
    EXPECT_NEAR(ws->columnWidth(2), 15.32, 1e-9);
    EXPECT_NEAR(ws->rowHeight(4), 28.35, 1e-9);
    ASSERT_TRUE(ws->printArea().has_value());
    EXPECT_EQ(s(ws->printArea()->name()), "A1:D20");
    EXPECT_EQ(ws->pageSetup().paperSize, 9);
    EXPECT_EQ(ws->pageSetup().orientation, PageSetup::Orientation::Portrait);
    EXPECT_TRUE(ws->pageSetup().header.contains(u"&A"));
    EXPECT_EQ(ws->usedRange().last.row, 5);
    // The marker scan reads column A as text.
    EXPECT_EQ(s(ws->text(3, 1)), "1");
    EXPECT_EQ(s(ws->text(2, 1)), "Заказчик:");
}

TEST(WorkbookRead, TemplateWrittenBackKeepsItsPictureAndMovesItWithRows)
{
    QTemporaryDir dir;
    Workbook book;
    book.load(dataPath(QStringLiteral("lo-template.xlsx")));
    Worksheet *ws = book.sheet(0);
    // Inserting two rows at row 2 pushes everything from row 2 down by two. The picture anchor
    // goes from 3 to 5, the total from row 5 to 7 with D3:D4 becoming D5:D6, the print area from
    // A1:D20 to A1:D22, and the row height from row 4 to row 6.
    ws->insertRows(2, 2); // like the customer block inserting its phone row
    ws->setText(2, 1, QStringLiteral("Номер телефона:"));
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    book.save(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto parts = unpack(f.readAll());
    QFile original(dataPath(QStringLiteral("lo-template.xlsx")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const auto originalParts = unpack(original.readAll());
    // The image bytes and the sheet's rels must equal the original's, so the picture and its link
    // pass through untouched.
    EXPECT_EQ(parts.value(QStringLiteral("xl/media/image1.png")),
              originalParts.value(QStringLiteral("xl/media/image1.png")));
    EXPECT_EQ(parts.value(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels")),
              originalParts.value(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels")));
    EXPECT_EQ(anchorRows(originalParts.value(QStringLiteral("xl/drawings/drawing1.xml"))),
              (QList<int> {3, 3}));
    EXPECT_EQ(anchorRows(parts.value(QStringLiteral("xl/drawings/drawing1.xml"))),
              (QList<int> {5, 5}));
    // The sheet must still point at the drawing through rId1, the id kept in the unchanged rels.
    EXPECT_TRUE(parts.value(QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains("<drawing r:id=\"rId1\"/>"));

    Workbook again;
    again.load(path);
    Worksheet *w2 = again.sheet(0);
    EXPECT_EQ(s(w2->storedFormula(7, 4)), "SUM(D5:D6)");
    EXPECT_EQ(w2->value(7, 4).toDouble(), 35);
    EXPECT_EQ(s(w2->printArea()->name()), "A1:D22");
    EXPECT_NEAR(w2->rowHeight(6), 28.35, 1e-9);

    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Pdftotext);
    QString error;
    // A real office must open the written file; the PDF text shows both the inserted row and the
    // total.
    const QString pdf = libreOfficeConvert(path, QStringLiteral("pdf"), dir.path(), &error);
    ASSERT_FALSE(pdf.isEmpty()) << s(error);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"Номер телефона:")) << s(text);
    EXPECT_TRUE(text.contains(u"Итого")) << s(text);
}

TEST(WorkbookRead, StylesAndSheetSettingsSurviveARoundTrip)
{
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->setText(2, 2, QStringLiteral("текст"));
    // One chain styles all of B2:D3 and then merges it. The bottom edge applies only to row 3, and
    // the inside vertical lines only between columns, not on the outer right edge of D.
    ws->range(u"B2:D3")
        .setBold()
        .setItalic()
        .setUnderline(Underline::Double)
        .setFontName(QStringLiteral("Times New Roman"))
        .setFontSize(9)
        .setFontColor(Color::fromArgb(0xFF0000FF))
        .setInteriorColor(Color::fromArgb(0x00E8FEFF))
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Center)
        .setWrapText()
        .setNumberFormat(u"# ##0,00")
        .setBorder(Range::EdgeBottom, Range::Continuous, Range::Medium)
        .setBorder(Range::InsideVertical, Range::Dash, Range::Thin)
        .merge();
    ws->range(u"F5").setBorder(Range::EdgeLeft, Range::DoubleLine, Range::Thick);
    ws->setColumnWidth(3, 60.9);
    ws->setRowHeight(4, 33);
    ws->setNumber(5, 6, 1.5);
    ws->setValue(6, 6, true);
    // Leading spaces, markup characters, quotes, a tab, text shaped like an _xHHHH_ escape and a
    // control character all have to survive writing and reading unchanged.
    ws->setText(7, 6, QStringLiteral("  пробелы и <&> \"кавычки\"\tи _x0041_ \x01"));
    ws->setPrintArea(CellRange::fromName(u"A1:G8"));
    ws->pageSetup().footer = QStringLiteral("&LСтр. &P");
    ws->pageSetup().hasMargins = true;
    ws->pageSetup().left = 0.25;
    Worksheet *second = book.addSheet(QStringLiteral("Второй лист"));
    // Refers to F5 on the first sheet, which holds 1.5, so the value read back below is 1.5 * 2 =
    // 3.
    second->setFormula(1, 1, u"='Лист1'!F5*2");
    book.setActiveSheetIndex(1);

    Workbook copy;
    // The round trip stays in memory: toXlsx bytes go straight into loadXlsx.
    copy.loadXlsx(book.toXlsx());
    Worksheet *c = copy.sheet(0);
    // Every cell of the merged block must keep its own full style, not only the top-left one.
    for (int r = 2; r <= 3; ++r) {
        for (int col = 2; col <= 4; ++col)
            EXPECT_EQ(c->style(r, col), ws->style(r, col)) << r << "," << col;
    }
    EXPECT_EQ(c->style(5, 6), ws->style(5, 6));
    // C3 lies on the bottom row of the block and gets the medium bottom line. C2 has a dashed left
    // line from the inside vertical border. D2 is on the outer right edge, which has no line.
    EXPECT_EQ(c->style(3, 3).borders.bottom.line, BorderLine::Medium);
    EXPECT_EQ(c->style(2, 3).borders.left.line, BorderLine::Dashed);
    EXPECT_EQ(c->style(2, 4).borders.right.line, BorderLine::None);
    // The format was given as "# ##0,00" and is stored in the file's own notation, "#,##0.00".
    EXPECT_EQ(s(c->style(2, 2).numberFormat), "#,##0.00");
    // The colour was set with alpha 00 and comes back with alpha FF.
    EXPECT_EQ(s(c->style(2, 2).fill.fg.hex()), "FFE8FEFF");
    EXPECT_EQ(c->columnWidth(3), 60.9);
    EXPECT_EQ(c->rowHeight(4), 33);
    EXPECT_EQ(c->value(5, 6).toDouble(), 1.5);
    EXPECT_EQ(c->value(6, 6), QVariant(true));
    EXPECT_EQ(c->text(7, 6), ws->text(7, 6));
    EXPECT_EQ(c->mergedRanges(), ws->mergedRanges());
    EXPECT_EQ(s(c->printArea()->name()), "A1:G8");
    EXPECT_EQ(s(c->pageSetup().footer), "&LСтр. &P");
    EXPECT_EQ(c->pageSetup().left, 0.25);
    EXPECT_EQ(copy.activeSheetIndex(), 1);
    EXPECT_EQ(s(copy.sheet(1)->name()), "Второй лист");
    EXPECT_EQ(copy.sheet(1)->value(1, 1).toDouble(), 3);
}

TEST(WorkbookRead, InlineStringsSharedFormulasAndCellsWithoutAddresses)
{
    // Shaped like files of other writers: inline strings, shared formulas,
    // cells without "r", cells out of order.
    const QByteArray sheet = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData>
<row r="1"><c t="inlineStr"><is><t>Цена</t></is></c><c t="inlineStr"><is><r><t>Ко</t></r><r><t>л-во</t></r></is></c></row>
<row><c r="B2"><v>4</v></c><c r="A2"><v>2.5</v></c><c r="C2"><f t="shared" si="0" ref="C2:C4">A2*B2</f><v>10</v></c></row>
<row r="3"><c r="A3"><v>3</v></c><c r="B3"><v>5</v></c><c r="C3"><f t="shared" si="0"/></c></row>
<row r="4"><c r="A4" t="str"><v>x</v></c><c r="C4"><f t="shared" si="0"/></c><c r="D4" t="e"><v>#N/A</v></c></row>
</sheetData></worksheet>)";
    // Only the five parts needed to reach one sheet are built. There are no styles and no shared
    // strings, so the reader must cope without them.
    const QByteArray workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
    const QByteArray rootRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    const QByteArray types = R"(<?xml version="1.0"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";
    const QByteArray xlsx
        = ZipPackage::write({{QStringLiteral("[Content_Types].xml"), types},
                             {QStringLiteral("_rels/.rels"), rootRels},
                             {QStringLiteral("xl/workbook.xml"), workbook},
                             {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                             {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
    Workbook book;
    book.loadXlsx(xlsx);
    Worksheet *ws = book.sheet(0);
    EXPECT_EQ(s(ws->text(1, 1)), "Цена");
    EXPECT_EQ(s(ws->text(1, 2)), "Кол-во");
    // The number 2.5 is shown with a decimal comma.
    EXPECT_EQ(s(ws->text(2, 1)), "2,5");
    // C3 and C4 carry only si="0". Their formulas come from C2's A2*B2, shifted down by one and
    // two rows.
    EXPECT_EQ(s(ws->storedFormula(3, 3)), "A3*B3");
    EXPECT_EQ(s(ws->storedFormula(4, 3)), "A4*B4");
    EXPECT_EQ(s(ws->text(4, 4)), "#N/A");
    // An empty list means recalculation reported nothing. C3 then becomes 3 * 5 = 15.
    EXPECT_TRUE(book.recalculate().isEmpty());
    EXPECT_EQ(ws->value(3, 3).toDouble(), 15);
    EXPECT_EQ(s(ws->text(4, 3)), "#VALUE!"); // "x" * empty
}

// A legacy drawing of comments goes back byte for byte: as its writer made it,
// not well-formed and not UTF-8, unless rows move its anchors, and then only
// the row numbers change.
TEST(WorkbookRead, LegacyDrawingsKeepTheirBytesButTheRowsThatMove)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The part uses CRLF line ends, an unclosed <br> and the byte 0xE9, which is not valid UTF-8.
    // It can therefore only come back intact if it is kept as bytes.
    const QByteArray vml
        = "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
          "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r\n"
          "<v:shape id=\"_x0000_s1025\"><v:textbox><div>first<br>second \xE9</div></v:textbox>\r\n"
          "<x:ClientData ObjectType=\"Note\"><x:Anchor>1,15,4,2,3,15,8,16</x:Anchor>"
          "<x:Row>5</x:Row><x:Column>1</x:Column></x:ClientData></v:shape></xml>";
    const QByteArray package = makePackage(
        {{"xl/workbook.xml",
          "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel
              + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                "</sheets></workbook>"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + ns + "\" xmlns:r=\"" + rel
              + "\"><sheetData><row r=\"6\"><c r=\"B6\"><v>1</v></c></row></sheetData>"
                "<legacyDrawing r:id=\"rId1\"/></worksheet>"},
         {"xl/worksheets/_rels/sheet1.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
              + rel + "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>"},
         {"xl/drawings/vmlDrawing1.vml", vml}});
    const QString part = QStringLiteral("xl/drawings/vmlDrawing1.vml");
    QByteArray moved = vml;
    // Three rows inserted above the note raise the third and seventh numbers of the anchor (4 to
    // 7, 8 to 11) and <x:Row> from 5 to 8. Nothing else in the part changes.
    moved.replace("1,15,4,2,3,15,8,16", "1,15,7,2,3,15,11,16").replace("<x:Row>5<", "<x:Row>8<");
    const struct
    {
        const char *what;
        int insertAt; // 0: nothing inserted
        QByteArray expected;
    } cases[] = {
        {"untouched", 0, vml},
        {"rows inserted below the note", 20, vml},
        {"rows inserted above the note", 2, moved},
    };
    // Each case loads a fresh workbook so that one insertion never carries into the next case.
    for (const auto &c : cases) {
        Workbook book;
        book.loadXlsx(package);
        if (c.insertAt)
            book.sheet(0)->insertRows(c.insertAt, 3);
        const auto parts = unpack(book.toXlsx());
        // The insertion at row 20 lies below the note and must leave the part byte for byte as
        // loaded.
        EXPECT_EQ(parts.value(part), c.expected) << c.what;
        // The sheet keeps its link to the VML part under the same id in every case.
        EXPECT_TRUE(parts.value(QStringLiteral("xl/worksheets/sheet1.xml"))
                        .contains("<legacyDrawing r:id=\"rId1\"/>"))
            << c.what;
    }
}
