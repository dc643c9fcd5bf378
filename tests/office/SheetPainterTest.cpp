#include "office/SheetPainter.h"
#include "RequiredTools.h"
#include "office/DocumentConverter.h"
#include "office/PageLayout.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;

namespace {

constexpr double inch = 72;

// Rows 1..rows of `height` points with a text in A, on A4 with half-inch margins.
void fillRows(Worksheet &s, int rows, double height)
{
    PageSetup &p = s.pageSetup();
    p.hasMargins = true;
    p.left = p.right = p.top = p.bottom = 0.5;
    for (int r = 1; r <= rows; ++r) {
        s.setText(r, 1, QStringLiteral("Строка %1").arg(r));
        s.setRowHeight(r, height);
    }
}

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
    const QChar nb(0x00A0);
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
    s.pageSetup().paperSize = 9;

    PageLayout l = PageLayout::of(s);
    EXPECT_NEAR(l.paper.width(), 297 / 25.4 * 72, 0.01);
    EXPECT_NEAR(l.paper.height(), 210 / 25.4 * 72, 0.01);
    EXPECT_EQ(l.scale, 1);
    // Too wide for one page: the columns go on over pages across.
    ASSERT_GT(l.pages.size(), 1);
    EXPECT_EQ(l.pages.first().firstColumn, 1);
    EXPECT_EQ(l.pages.last().lastColumn, 12);
    EXPECT_EQ(l.pages.at(1).firstColumn, l.pages.first().lastColumn + 1);

    s.pageSetup().fitToPage = true;
    s.pageSetup().fitToWidth = 1;
    s.pageSetup().fitToHeight = 0;
    l = PageLayout::of(s);
    ASSERT_EQ(l.pages.size(), 1);
    EXPECT_EQ(l.pages.first().lastColumn, 12);
    const double room = l.paper.width() - inch;
    EXPECT_LE(l.columnX.last() * l.scale, room);
    EXPECT_GT(l.columnX.last() * (l.scale + 0.01), room) << "whole percents, the largest that fits";
    EXPECT_DOUBLE_EQ(l.scale * 100, std::round(l.scale * 100));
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
    s.setRowBreaks({});

    // Title rows repeat on the pages after theirs and take their room.
    book.definedNames().append(
        {QStringLiteral("_xlnm.Print_Titles"), 0, QStringLiteral("'Лист1'!$1:$2"), {}});
    PageLayout l = PageLayout::of(s);
    EXPECT_EQ(rowsOfPages(l), (QList<std::pair<int, int>> {{1, 38}, {39, 74}, {75, 100}}));
    EXPECT_EQ(l.pages.first().titleFirst, 0);
    EXPECT_EQ(l.pages.at(1).titleFirst, 1);
    EXPECT_EQ(l.pages.at(1).titleLast, 2);

    // A print area prints only its cells.
    s.setPrintArea(CellRange(5, 1, 20, 1));
    l = PageLayout::of(s);
    EXPECT_EQ(rowsOfPages(l), (QList<std::pair<int, int>> {{5, 20}}));

    // Without one: up to the last cell that holds something or shows a border.
    s.clearPrintArea();
    book.definedNames().clear();
    s.range(QStringLiteral("C120")).setBorders();
    l = PageLayout::of(s);
    EXPECT_EQ(l.area, CellRange(1, 1, 120, 3));
}

TEST(SheetPainter, PagesShowFillsTextsAndBordersWhereTheCellsAre)
{
    Workbook book;
    Worksheet &s = *book.sheet(0);
    fillRows(s, 60, 20);
    s.setColumnWidth(2, 30);
    s.range(QStringLiteral("B3")).setInteriorColor(Color::fromArgb(0xFFFF0000));
    s.range(QStringLiteral("B5")).setBorders();
    s.range(QStringLiteral("B7:C8")).merge().setInteriorColor(Color::fromArgb(0xFF0000FF));

    const PageLayout l = PageLayout::of(s);
    const QList<QImage> pages = SheetPainter::renderPages(book, 0, 72);
    ASSERT_EQ(pages.size(), l.pages.size());
    ASSERT_EQ(pages.size(), 2);
    const QImage &page = pages.first();
    EXPECT_EQ(page.size(),
              QSize(int(std::ceil(l.paper.width())), int(std::ceil(l.paper.height()))));
    const auto at = [&](int row, int column, double dx, double dy) {
        return page.pixelColor(int(l.left + l.columnLeft(column) + dx),
                               int(l.top + l.rowTop(row) + dy));
    };
    const double w = l.columnWidth(2);
    EXPECT_EQ(at(3, 2, w / 2, 10), QColor(Qt::red));
    EXPECT_EQ(at(4, 2, w / 2, 10), QColor(Qt::white));
    // The merged area is filled over both its rows and columns.
    EXPECT_EQ(at(8, 3, l.columnWidth(3) / 2, 10), QColor(Qt::blue));
    // The border of B5 on its top edge, none inside.
    EXPECT_LT(at(5, 2, w / 2, 0).lightness(), 230);
    EXPECT_EQ(at(5, 2, w / 2, 10), QColor(Qt::white));
    // The text of A1 leaves ink in its cell, none below the last row.
    bool ink = false;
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
    s.range(QStringLiteral("B3")).setNumberFormat(u"# ##0,00");
    s.pageSetup().footer = QStringLiteral("&8&CСтраница &P из &N");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("лист.pdf"));
    SheetPainter::writePdf(book, path);

    QProcess p;
    p.start(ruvo::test::toolPath(ruvo::test::Tool::Pdftotext), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The group separator is a no-break space, however a reader names it.
    QStringList pages
        = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xA0), u' ').split(u'\f');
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
    EXPECT_EQ(SheetPainter::unsupported(book), QString());
    s.changeStyle(CellRange(1, 1, 1, 1), [](CellStyle &st) { st.rotation = 90; });
    EXPECT_NE(SheetPainter::unsupported(book), QString());
    const QString turned = dir.filePath(QStringLiteral("повёрнутый.xlsx"));
    book.save(turned);

    DocumentConverter::setProgram(dir.filePath(QStringLiteral("нет-такой-программы")));
    const ConversionResult drawn = DocumentConverter::sheetToPdf(plain, dir.path());
    EXPECT_EQ(drawn.status, ConversionResult::Status::Ok) << drawn.errorText.toStdString();
    EXPECT_EQ(drawn.outputPath, dir.filePath(QStringLiteral("простой.pdf")));
    QFile f(drawn.outputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_EQ(DocumentConverter::sheetToPdf(turned, dir.path()).status,
              ConversionResult::Status::NotInstalled);
    DocumentConverter::setSheetsThroughOffice(true);
    EXPECT_EQ(DocumentConverter::sheetToPdf(plain, dir.path()).status,
              ConversionResult::Status::NotInstalled);
    DocumentConverter::setSheetsThroughOffice(false);
    DocumentConverter::setProgram(QString());
}
