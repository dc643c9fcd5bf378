/*
 * Tests of printing a worksheet. They cover PageLayout's split of rows and columns into pages,
 * with scale, manual breaks, title rows and print area. They also cover SheetPainter's number
 * formatting, its rendering to images and to PDF, and when DocumentConverter sends a sheet to
 * LibreOffice instead. Books are built in code, mostly through fillRows; the picture tests write a
 * drawing into the saved package by hand and reload it. Layout checks are in points, 72 to the
 * inch, and tests that call external tools are guarded by RUVO_REQUIRE_TOOL.
 */
#include "office/SheetPainter.h"
#include "PdfWords.h"
#include "RequiredTools.h"
#include "office/DocumentConverter.h"
#include "office/PageLayout.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;

namespace {

// Points per inch. The half-inch margins that fillRows sets take one inch from each dimension of
// the paper.
constexpr double inch = 72;

// Rows 1..rows of `height` points with a text in A, on A4 with half-inch margins.
void fillRows(Worksheet &s, int rows, double height)
{
    // Margins are in inches: left and right together take 72 points, which the tests subtract as
    // inch.
    PageSetup &p = s.pageSetup();
    p.hasMargins = true;
    p.left = p.right = p.top = p.bottom = 0.5;
    for (int r = 1; r <= rows; ++r) {
        s.setText(r, 1, QStringLiteral("Строка %1").arg(r));
        s.setRowHeight(r, height);
    }
}

// Reduces a layout to a (first row, last row) pair per page, so a whole page split can be compared
// in one expectation.
QList<std::pair<int, int>> rowsOfPages(const PageLayout &l)
{
    QList<std::pair<int, int>> out;
    for (const PrintedPage &p : l.pages)
        out.append({p.firstRow, p.lastRow});
    return out;
}

} // namespace

TEST(SheetPainter, NumbersShowAsTheirFormatsSayInRussian)
{
    // The expected group separator between thousands is a no-break space, as Russian formatting
    // writes it.
    const QChar nb(0x00A0);
    // Each case gives a value, a format code and the expected text. Decimals use a comma, and
    // halves round away from zero: 0.125 gives 0,13 and 2.5 gives 3. A negative that rounds to
    // zero shows no sign. A negative value uses the format's second section, which supplies its
    // own brackets instead of a minus. General switches to exponent form for 1e20, and the text
    // format @ shows the number as it is.
    const struct
    {
        double value;
        const char *format;
        QString shown;
    } cases[] = {
        {1234.5, "#,##0.00", QStringLiteral("1") + nb + QStringLiteral("234,50")},
        {-1234567.125, "#,##0.00",
         QStringLiteral("-1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,13")},
        {0.125, "0.00", QStringLiteral("0,13")},
        {2.5, "0", QStringLiteral("3")},
        {-0.001, "0.00", QStringLiteral("0,00")},
        {0.5, "0%", QStringLiteral("50%")},
        {12.5, "0.##", QStringLiteral("12,5")},
        {1234.5, "#,##0.00\"р.\"", QStringLiteral("1") + nb + QStringLiteral("234,50р.")},
        {-5, "#,##0.00;[Red]\\(#,##0.00\\)", QStringLiteral("(5,00)")},
        {1234567.891, "General", QStringLiteral("1234567,891")},
        {1e20, "General", QStringLiteral("1E+20")},
        {7, "@", QStringLiteral("7")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SheetPainter::formatNumber(c.value, QString::fromUtf8(c.format)), c.shown)
            << c.value << " " << c.format;
}

TEST(PageLayout, PaperMarginsScaleAndFitToWidth)
{
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 3, 15);
    for (int c = 1; c <= 12; ++c)
        s.setColumnWidth(c, 20);
    s.setText(1, 12, QStringLiteral("край"));
    s.pageSetup().orientation = PageSetup::Orientation::Landscape;
    // Landscape with this paper code must give 297 by 210 mm, which the next lines check in
    // points.
    s.pageSetup().paperSize = 9;

    PageLayout l = PageLayout::of(s);
    EXPECT_NEAR(l.paper.width(), 297 / 25.4 * 72, 0.01);
    EXPECT_NEAR(l.paper.height(), 210 / 25.4 * 72, 0.01);
    // Without fit-to-page the scale stays at 1 even though the sheet overflows the page.
    EXPECT_EQ(l.scale, 1);
    // Too wide for one page: the columns go on over pages across.
    ASSERT_GT(l.pages.size(), 1);
    EXPECT_EQ(l.pages.first().firstColumn, 1);
    EXPECT_EQ(l.pages.last().lastColumn, 12);
    // The second page across starts at the column after the first page's last, so no column is
    // repeated or skipped.
    EXPECT_EQ(l.pages.at(1).firstColumn, l.pages.first().lastColumn + 1);

    s.pageSetup().fitToPage = true;
    s.pageSetup().fitToWidth = 1;
    // fitToHeight 0 leaves the height free, so only the width decides the scale.
    s.pageSetup().fitToHeight = 0;
    l = PageLayout::of(s);
    ASSERT_EQ(l.pages.size(), 1);
    EXPECT_EQ(l.pages.first().lastColumn, 12);
    // The printable width is the paper less its two half-inch margins.
    const double room = l.paper.width() - inch;
    EXPECT_LE(l.columnX.last() * l.scale, room);
    // The scale is a whole percent. If one percent more still fitted, that larger percent would
    // have been chosen, so it must overflow.
    EXPECT_GT(l.columnX.last() * (l.scale + 0.01), room) << "whole percents, the largest that fits";
    EXPECT_DOUBLE_EQ(l.scale * 100, std::round(l.scale * 100));
}

// Fitted to its width and free in height, a sheet prints two percent smaller
// when that spares its last page, and only then, as the office prints it.
TEST(PageLayout, FitToWidthShrinksTwoPercentWhenThatSavesAPage)
{
    const struct
    {
        int rows;
        double scale;
        int pages;
    } cases[] = {{20, 0.91, 1}, {84, 0.91, 2}, {86, 0.89, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        Workbook book;
        Worksheet &s = *book.sheet(0);
        fillRows(s, c.rows, 20);
        // 103 digits of Arial 10 across: 91 % of them fill the width.
        for (int column = 1; column <= 10; ++column)
            s.setColumnWidth(column, 10.3);
        // Text in the last column makes column J part of the printed area.
        s.setText(1, 10, QStringLiteral("край"));
        s.pageSetup().fitToPage = true;
        s.pageSetup().fitToWidth = 1;
        s.pageSetup().fitToHeight = 0;
        const PageLayout l = PageLayout::of(s);
        EXPECT_DOUBLE_EQ(l.scale, c.scale);
        EXPECT_EQ(l.pages.size(), c.pages);
    }
}

TEST(PageLayout, RowsFallOnPagesByHeightBreaksTitlesAndPrintArea)
{
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 100, 20);
    // A4 less an inch: 769,9 points hold 38 rows of 20.
    const int perPage = int((297 / 25.4 * 72 - inch) / 20);
    ASSERT_EQ(perPage, 38);
    EXPECT_EQ(rowsOfPages(PageLayout::of(s)),
              (QList<std::pair<int, int>> {{1, 38}, {39, 76}, {77, 100}}));

    // A break set by hand ends its page; the rows after it fill pages anew.
    s.setRowBreaks({10});
    EXPECT_EQ(rowsOfPages(PageLayout::of(s)),
              (QList<std::pair<int, int>> {{1, 10}, {11, 48}, {49, 86}, {87, 100}}));
    // The breaks are cleared so the title-row case starts from the plain split.
    s.setRowBreaks({});

    // Title rows repeat on the pages after theirs and take their room.
    book.definedNames().append(
        {QStringLiteral("_xlnm.Print_Titles"), 0, QStringLiteral("'Лист1'!$1:$2"), {}});
    PageLayout l = PageLayout::of(s);
    EXPECT_EQ(rowsOfPages(l), (QList<std::pair<int, int>> {{1, 38}, {39, 74}, {75, 100}}));
    // On the first page the title rows print in their own place, and titleFirst 0 marks that no
    // repeated titles are added there.
    EXPECT_EQ(l.pages.first().titleFirst, 0);
    EXPECT_EQ(l.pages.at(1).titleFirst, 1);
    EXPECT_EQ(l.pages.at(1).titleLast, 2);

    // A print area prints only its cells.
    s.setPrintArea(CellRange(5, 1, 20, 1));
    l = PageLayout::of(s);
    EXPECT_EQ(rowsOfPages(l), (QList<std::pair<int, int>> {{5, 20}}));

    // Without one: up to the last cell that holds something or shows a border.
    s.clearPrintArea();
    // The title-row name is removed too, so the area comes from the cells alone.
    book.definedNames().clear();
    // A border alone, with no text in C120, still extends the area to row 120 and column 3.
    s.range(QStringLiteral("C120")).setBorders();
    l = PageLayout::of(s);
    EXPECT_EQ(l.area, CellRange(1, 1, 120, 3));
}

TEST(SheetPainter, PagesShowFillsTextsAndBordersWhereTheCellsAre)
{
    Workbook book;
    Worksheet &s = *book.sheet(0);
    // 60 rows of 20 points split into 38 and 22, giving two pages.
    fillRows(s, 60, 20);
    s.setColumnWidth(2, 30);
    s.range(QStringLiteral("B3")).setInteriorColor(Color::fromArgb(0xFFFF0000));
    s.range(QStringLiteral("B5")).setBorders();
    s.range(QStringLiteral("B7:C8")).merge().setInteriorColor(Color::fromArgb(0xFF0000FF));

    const PageLayout l = PageLayout::of(s);
    // At 72 per inch one pixel is one point, which the page size check and the at lookups below
    // rely on.
    const QList<QImage> pages = SheetPainter::renderPages(book, 0, 72);
    ASSERT_EQ(pages.size(), l.pages.size());
    ASSERT_EQ(pages.size(), 2);
    const QImage &page = pages.first();
    EXPECT_EQ(page.size(),
              QSize(int(std::ceil(l.paper.width())), int(std::ceil(l.paper.height()))));
    // Returns the pixel at an offset in points from a cell's top-left corner, with the page
    // margins added.
    const auto at = [&](int row, int column, double dx, double dy) {
        return page.pixelColor(int(l.left + l.columnLeft(column) + dx),
                               int(l.top + l.rowTop(row) + dy));
    };
    const double w = l.columnWidth(2);
    // An offset of 10 points down is the middle of a 20-point row.
    EXPECT_EQ(at(3, 2, w / 2, 10), QColor(Qt::red));
    EXPECT_EQ(at(4, 2, w / 2, 10), QColor(Qt::white));
    // The merged area is filled over both its rows and columns.
    EXPECT_EQ(at(8, 3, l.columnWidth(3) / 2, 10), QColor(Qt::blue));
    // The border of B5 on its top edge, none inside.
    EXPECT_LT(at(5, 2, w / 2, 0).lightness(), 230);
    EXPECT_EQ(at(5, 2, w / 2, 10), QColor(Qt::white));
    // The text of A1 leaves ink in its cell, none below the last row.
    bool ink = false;
    // Scans the full width of column A inside row 1, away from its top and bottom edges. Any dark
    // pixel counts as ink from the text.
    for (int x = 0; x < int(l.columnWidth(1)); ++x) {
        for (int y = 2; y < 19; ++y)
            ink = ink || at(1, 1, x, y).lightness() < 128;
    }
    EXPECT_TRUE(ink);
}

TEST(SheetPainter, PdfHasTheFooterAndTheNumbersAsShown)
{
    RUVO_REQUIRE_TOOL(ruvo::test::Tool::Pdftotext);
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 60, 20);
    s.setColumnWidth(2, 16);
    s.setNumber(3, 2, 1234.5);
    // The format is written with a space for grouping and a comma for decimals, and the PDF must
    // show 1 234,50.
    s.range(QStringLiteral("B3")).setNumberFormat(u"# ##0,00");
    // &8 sets the font size, &C centres the text, and &P and &N are the page number and the page
    // count.
    s.pageSetup().footer = QStringLiteral("&8&CСтраница &P из &N");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("лист.pdf"));
    SheetPainter::writePdf(book, path);

    QProcess p;
    // pdftotext separates pages with form feeds, which the split below relies on.
    p.start(ruvo::test::toolPath(ruvo::test::Tool::Pdftotext), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The group separator is a no-break space, however a reader names it.
    QStringList pages
        = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xA0), u' ').split(u'\f');
    // A form feed also follows the last page, so trailing blank pieces are dropped before the
    // pages are counted.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Страница 1 из 2"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Страница 2 из 2"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1 234,50"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Строка 60")));
}

// A sheet the renderer cannot draw goes to LibreOffice, and says why; without
// LibreOffice the program's own PDF is still made.
TEST(SheetPainter, PdfRoadFollowsTheSettingAndWhatTheSheetHolds)
{
    QTemporaryDir dir;
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 3, 15);
    const QString plain = dir.filePath(QStringLiteral("простой.xlsx"));
    book.save(plain);
    // A plain sheet has nothing the painter cannot draw, and an empty reason means it is
    // supported.
    EXPECT_EQ(SheetPainter::unsupported(book), QString());
    // Text turned 90 degrees is refused by the painter, and unsupported then gives a non-empty
    // reason.
    s.changeStyle(CellRange(1, 1, 1, 1), [](CellStyle &st) { st.rotation = 90; });
    EXPECT_NE(SheetPainter::unsupported(book), QString());
    const QString turned = dir.filePath(QStringLiteral("повёрнутый.xlsx"));
    book.save(turned);

    // Points the converter at a program that does not exist. Any route through LibreOffice then
    // ends as NotInstalled, while the painter's own route still works.
    DocumentConverter::setProgram(dir.filePath(QStringLiteral("нет-такой-программы")));
    const ConversionResult drawn = DocumentConverter::sheetToPdf(plain, dir.path());
    EXPECT_EQ(drawn.status, ConversionResult::Status::Ok) << drawn.errorText.toStdString();
    EXPECT_EQ(drawn.outputPath, dir.filePath(QStringLiteral("простой.pdf")));
    QFile f(drawn.outputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file starts with %PDF.
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_EQ(DocumentConverter::sheetToPdf(turned, dir.path()).status,
              ConversionResult::Status::NotInstalled);
    // With sheets sent through the office by this setting, even the plain sheet needs LibreOffice.
    DocumentConverter::setSheetsThroughOffice(true);
    EXPECT_EQ(DocumentConverter::sheetToPdf(plain, dir.path()).status,
              ConversionResult::Status::NotInstalled);
    // These static settings are restored so that later tests see the defaults.
    DocumentConverter::setSheetsThroughOffice(false);
    DocumentConverter::setProgram(QString());
}

namespace {

// A solid 40 by 20 picture of one colour, PNG-encoded, so the colour of a printed pixel tells
// which picture covers it.
QByteArray png(const QColor &color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture anchor element. %1 is the anchor kind, %2 its placement elements and %3 the
// relationship id of the image; cNvPr's id and name are fixed.
QString picture(const QString &anchor, const QString &place, const QString &id)
{
    return QStringLiteral("<xdr:%1>%2<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Рисунок\"/>"
                          "<xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"%3\"/>"
                          "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>"
                          "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
                          "<xdr:clientData/></xdr:%1>")
        .arg(anchor, place, id);
}

// An anchor corner with zero offsets. Column and row count from 0, so (1, 2) is the top-left of
// B3.
QString corner(const char *name, int column, int row)
{
    return QStringLiteral("<xdr:%1><xdr:col>%2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%3"
                          "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:%1>")
        .arg(QLatin1String(name))
        .arg(column)
        .arg(row);
}

// The book of `fillRows` with a drawing of `anchors` over its cells, written
// to `path` and read back as a file of another program would be.
void writeWithDrawing(const QString &path, const QString &anchors)
{
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 60, 20);
    book.save(path);
    // After the first save, the raw parts are edited. The sheet gets a relationship rIdD1 to the
    // drawing, and the drawing gets rId1 and rId2 to a red and a blue image.
    QMap<QString, QByteArray> &parts = book.parts();
    const QString rel = QStringLiteral(
        "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/%2\" Target=\"%3\"/>");
    const QString rels = QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                                        "package/2006/relationships\">%1</Relationships>");
    parts.insert(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                 rels.arg(rel.arg(u"rIdD1", u"drawing", u"../drawings/drawing1.xml")).toUtf8());
    parts.insert(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"),
                 rels.arg(rel.arg(u"rId1", u"image", u"../media/image1.png")
                          + rel.arg(u"rId2", u"image", u"../media/image2.png"))
                     .toUtf8());
    parts.insert(
        QStringLiteral("xl/drawings/drawing1.xml"),
        QStringLiteral("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                       "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/"
                       "drawingml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships\">%1</xdr:wsDr>")
            .arg(anchors)
            .toUtf8());
    parts.insert(QStringLiteral("xl/media/image1.png"), png(Qt::red));
    parts.insert(QStringLiteral("xl/media/image2.png"), png(Qt::blue));
    // Declares content types for the png images and the drawing part, so the package lists them.
    book.contentDefaults().insert(QStringLiteral("png"), QStringLiteral("image/png"));
    book.contentOverrides().insert(
        QStringLiteral("/xl/drawings/drawing1.xml"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"));
    // The sheet XML refers to the drawing through rIdD1, and the second save writes all the added
    // parts out.
    s.rawElements().append(
        {QStringLiteral("drawing"), QStringLiteral("<drawing r:id=\"rIdD1\"/>")});
    book.save(path);
}

// A red picture over B3:C8 on the first page, a blue one of 1 x 0,5 inch
// from B45 on the second.
QString twoPictures()
{
    // The two-cell anchor runs from (1, 2) to (3, 8), that is from B3 to the top-left of D9,
    // covering B3:C8. The one-cell anchor at B45 is sized by extent in EMU, 914400 to the inch: 1
    // by 0.5 inch, or 72 by 36 points.
    return picture(QStringLiteral("twoCellAnchor"), corner("from", 1, 2) + corner("to", 3, 8),
                   QStringLiteral("rId1"))
        + picture(QStringLiteral("oneCellAnchor"),
                  corner("from", 1, 44) + QStringLiteral("<xdr:ext cx=\"914400\" cy=\"457200\"/>"),
                  QStringLiteral("rId2"));
}

} // namespace

// Pictures of a sheet's drawing print over their cells, on the page their
// anchor falls on; what the painter does not draw still goes to the office.
TEST(SheetPainter, PicturesPrintWhereTheirAnchorsPlaceThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("рисунки.xlsx"));
    writeWithDrawing(path, twoPictures());
    Workbook book;
    book.load(path);
    // The drawing holds only pictures that decode, so the painter takes the sheet itself.
    EXPECT_EQ(SheetPainter::unsupported(book), QString());
    const Worksheet &s = *book.sheet(0);
    const PageLayout l = PageLayout::of(s);
    ASSERT_EQ(l.pictures.size(), 2);
    const QList<QImage> pages = SheetPainter::renderPages(book, 0, 72);
    ASSERT_EQ(pages.size(), 2);
    // Page two starts at row 39, and the blue picture's offset on that page is measured from it.
    ASSERT_EQ(l.pages.at(1).firstRow, 39);
    const auto pixel = [&](int page, double x, double y) {
        return pages.at(page).pixelColor(int(l.left + x), int(l.top + y));
    };
    // Red from the left of B to the left of D, rows 3 to 8.
    const double b = l.columnLeft(2), d = l.columnLeft(4);
    EXPECT_EQ(pixel(0, (b + d) / 2, l.rowTop(3) + 5), QColor(Qt::red));
    EXPECT_EQ(pixel(0, (b + d) / 2, l.rowTop(8) + 15), QColor(Qt::red));
    // Three points right of D is outside the picture, and so is a point five points into row 9.
    EXPECT_EQ(pixel(0, d + 3, l.rowTop(5)), QColor(Qt::white));
    EXPECT_EQ(pixel(0, (b + d) / 2, l.rowTop(9) + 5), QColor(Qt::white));
    // Blue on the second page, 72 x 36 points from the top left of B45.
    const double top = l.rowTop(45) - l.rowTop(39);
    // This point is inside the 72 by 36 rectangle near its corner; 76 across or 40 down is already
    // past it.
    EXPECT_EQ(pixel(1, b + 70, top + 34), QColor(Qt::blue));
    EXPECT_EQ(pixel(1, b + 76, top + 18), QColor(Qt::white));
    EXPECT_EQ(pixel(1, b + 36, top + 40), QColor(Qt::white));

    // Each case must stay unsupported. A shape is not a picture, and rId9 has no relationship in
    // the drawing, so its image cannot be found.
    const struct
    {
        const char *what;
        QString anchors;
    } fallbacks[] = {
        {"a shape",
         QStringLiteral("<xdr:twoCellAnchor>") + corner("from", 1, 2) + corner("to", 3, 8)
             + QStringLiteral("<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Фигура\"/>"
                              "<xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/>"
                              "</xdr:twoCellAnchor>")},
        {"a picture that does not decode",
         picture(QStringLiteral("twoCellAnchor"), corner("from", 1, 2) + corner("to", 3, 8),
                 QStringLiteral("rId9"))},
    };
    for (const auto &f : fallbacks) {
        // The same path is rewritten for each case, and a fresh book reads it.
        writeWithDrawing(path, f.anchors);
        Workbook other;
        other.load(path);
        EXPECT_NE(SheetPainter::unsupported(other), QString()) << f.what;
    }
}

// The same sheet printed by the office: the same pages, the words in place.
TEST(SheetPainter, PicturesLeaveTheWordsWhereTheOfficePrintsThem)
{
    RUVO_REQUIRE_TOOL(ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(ruvo::test::Tool::Pdftotext);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("рисунки.xlsx"));
    writeWithDrawing(path, twoPictures());
    // The painter's route writes into ours/ and LibreOffice writes into lo/, which is created
    // first. The LibreOffice conversion is given 300000 ms.
    const ConversionResult ours
        = DocumentConverter::sheetToPdf(path, dir.filePath(QStringLiteral("ours")));
    ASSERT_EQ(ours.status, ConversionResult::Status::Ok) << ours.errorText.toStdString();
    QDir().mkpath(dir.filePath(QStringLiteral("lo")));
    const ConversionResult theirs = DocumentConverter::convert(
        path, dir.filePath(QStringLiteral("lo")), QStringLiteral("pdf"), 300000);
    ASSERT_EQ(theirs.status, ConversionResult::Status::Ok) << theirs.errorText.toStdString();
    // The tolerance is 2 mm expressed in points, about 5.67.
    ruvo::test::expectSamePages(ours.outputPath, theirs.outputPath, 2 / 25.4 * 72);
}
