/*
 * Tests the PDF preview window: opening a PDF file or a sheet's printed pages, moving between
 * pages, zooming, printing through the static print routine and through the print button, and the
 * helper that previews a file and then deletes it. makePdf writes numbered A4 pages, and each page
 * has a black band at a different height. bandOf renders a page small and finds which height holds
 * the band, so a printed page can be matched to its source page without reading its text. Every
 * print goes to a PDF printer file, which is then loaded back with QPdfDocument. RecordingPrompts
 * answers the dialogs; its callback sets the printer's output and page range and then returns the
 * dialog result.
 */
#include "ui/office/PdfPreviewWindow.h"

#include "RequiredTools.h"
#include "office/PrintedPages.h"
#include "office/SheetPainter.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "ui/UiTestSupport.h"
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using ruvo::ui::PdfPreviewWindow;

namespace {

// A PDF of `pages` A4 pages, each with its number written large.
QString makePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QFont font = p.font();
    font.setPointSize(48);
    p.setFont(font);
    // Page i (counting from 0) gets its band in the i-th of `pages` equal strips. With 3 pages,
    // page 1 fills the strip from height/3 to 2·height/3, which bandOf reads back as 1. newPage
    // runs only between pages, so exactly `pages` pages are written.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 2), Qt::AlignCenter,
                   QStringLiteral("Страница %1").arg(i + 1));
        // A black band at the left, one page's height share lower on each page.
        p.fillRect(
            QRect(0, writer.height() * i / pages, writer.width() / 4, writer.height() / pages),
            Qt::black);
    }
    // Ending the painter finishes the file before the path is returned, so callers can load it at
    // once.
    p.end();
    return path;
}

// A rendered page as paper shows it: what the page leaves transparent is white.
QImage onWhite(const QImage &rendered)
{
    // An RGB32 image filled white has no transparency. Transparent parts of the rendered page
    // therefore read as white rather than as zero-valued pixels, which qGray would count as dark.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    p.drawImage(0, 0, rendered);
    p.end();
    return paper;
}

// Which of `bands` heights of the page holds the black band of makePdf.
int bandOf(QPdfDocument &document, int page, int bands)
{
    // 120×170 keeps roughly the A4 proportions and leaves few pixels to scan.
    const QImage image = onWhite(document.render(page, QSize(120, 170)));
    QList<int> dark(bands, 0);
    // Only the left quarter of each row is scanned, where makePdf puts the band. Row y counts
    // toward strip y*bands/height: at height 170 with 3 bands, rows 0–56 go to strip 0, rows
    // 57–113 to strip 1, and rows 114–169 to strip 2.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 4; ++x)
            dark[y * bands / image.height()] += qGray(image.pixel(x, y)) < 128;
    // max_element returns the first of equal counts, so a page with no dark pixels reports strip
    // 0.
    return int(std::max_element(dark.cbegin(), dark.cend()) - dark.cbegin());
}

} // namespace

TEST(PdfPreviewWindow, ShowsPagesNavigatesAndZooms)
{
    QTemporaryDir dir;
    PdfPreviewWindow w;
    // The open result is asserted, so a file that fails to load stops the test before the page
    // checks.
    ASSERT_TRUE(w.openFile(makePdf(dir.filePath(QStringLiteral("doc.pdf")), 3)));
    w.show();
    EXPECT_EQ(w.pageCount(), 3);
    EXPECT_EQ(w.currentPage(), 0);
    // Pages count from 0, so 2 is the last of the three.
    w.goToPage(2);
    EXPECT_EQ(w.currentPage(), 2);
    w.goToPage(7); // past the end: stays
    EXPECT_EQ(w.currentPage(), 2);
    // One step in and then two steps out must end below the starting factor.
    const qreal before = w.zoomFactor();
    w.zoomIn();
    EXPECT_GT(w.zoomFactor(), before);
    w.zoomOut();
    w.zoomOut();
    EXPECT_LT(w.zoomFactor(), before);
}

TEST(PdfPreviewWindow, PrintsEveryPageToAPdfPrinter)
{
    QTemporaryDir dir;
    QPdfDocument source;
    ASSERT_EQ(source.load(makePdf(dir.filePath(QStringLiteral("doc.pdf")), 3)),
              QPdfDocument::Error::None);
    QPrinter printer(QPrinter::ScreenResolution);
    // The printer writes to a PDF file instead of a device, so its output can be loaded and
    // inspected.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(out);
    // No page range is set on the printer, and all three pages are expected in the output in their
    // original order.
    ASSERT_TRUE(PdfPreviewWindow::print(&source, &printer));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 3);
    // Each printed page shows its page, in order.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(bandOf(printed, page, 3), page) << "printed page " << page;
}

// A sheet the program draws: its pages in the preview, as many as the
// renderer's PDF has, and "Печать" puts them on the printer as text. With
// «PDF через LibreOffice» set the program leaves the sheet to the office.
TEST(PdfPreviewWindow, ShowsAndPrintsTheSheetsItDrawsItself)
{
    // The printed text is read back with pdftotext, so the test requires that tool.
    RUVO_REQUIRE_TOOL(ruvo::test::Tool::Pdftotext);
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("Смета.xlsx"));
    {
        ruvo::office::Workbook book;
        ruvo::office::Worksheet &s = *book.sheet(0);
        // Two pages and a bit: A4 holds some fifty rows of the default height.
        for (int row = 1; row <= 120; ++row)
            s.setText(row, 1, QStringLiteral("Строка %1").arg(row));
        book.save(sheet);
    }
    // open gives a null pointer when the program does not draw the sheet itself; the end of the
    // test relies on this.
    std::shared_ptr<const ruvo::office::PrintedPages> pages
        = ruvo::office::PrintedPages::open(sheet);
    ASSERT_TRUE(pages);
    const QString rendered = dir.filePath(QStringLiteral("rendered.pdf"));
    {
        // The reference PDF is drawn by SheetPainter from a freshly loaded workbook. This gives
        // the preview's page count an independent count to match.
        ruvo::office::Workbook book;
        book.load(sheet);
        ruvo::office::SheetPainter::writePdf(book, rendered);
    }
    QPdfDocument reference;
    ASSERT_EQ(reference.load(rendered), QPdfDocument::Error::None);
    // 120 rows at about fifty rows per page need at least three pages.
    ASSERT_GE(reference.pageCount(), 3);

    PdfPreviewWindow w;
    w.openPages(pages);
    w.show();
    EXPECT_EQ(w.pageCount(), reference.pageCount());
    // Going to the last page checks that every page the window reports can be reached.
    w.goToPage(w.pageCount() - 1);
    EXPECT_EQ(w.currentPage(), w.pageCount() - 1);

    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // printDocument shows the print dialog. The answer turns its printer into a PDF file writer
    // and accepts, so the pages land in `out`.
    ruvo::test::RecordingPrompts prompts;
    prompts.answerDialog([&](QDialog &d) {
        QPrinter *printer = static_cast<QPrintDialog &>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        return int(QDialog::Accepted);
    });
    w.printDocument();
    // Any message shown while printing fails the test, and the messages are joined into the
    // failure text.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), reference.pageCount());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    // pdftotext gets up to a minute; the output argument "-" sends the text to standard output.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // The first, a middle and the last row must each appear as a line of text, so every page
    // reached the printer.
    for (const char *row : {"Строка 1\n", "Строка 60\n", "Строка 120\n"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(row))) << row;

    ruvo::test::SheetsThroughOffice office;
    QString why;
    // The reason argument must be filled when open refuses the sheet.
    EXPECT_FALSE(ruvo::office::PrintedPages::open(sheet, &why));
    EXPECT_FALSE(why.isEmpty());
}

// "Печать": the print dialog offers every page; the pages chosen in it are
// printed on the printer chosen in it; a cancelled dialog prints nothing.
TEST(PdfPreviewWindow, PrintButtonPrintsTheChosenPagesOnTheChosenPrinter)
{
    QTemporaryDir dir;
    const QString source = makePdf(dir.filePath(QStringLiteral("doc.pdf")), 3);
    // result is the dialog's answer; from and to are the page range set in the dialog, counted
    // from 1.
    struct Case
    {
        int result;
        int from;
        int to;
    };
    // The accepted case prints pages 2–3 of 3. The rejected case also sets a range, and nothing
    // may be written for it.
    for (const Case c : {Case {QDialog::Accepted, 2, 3}, Case {QDialog::Rejected, 1, 3}}) {
        SCOPED_TRACE(c.result);
        PdfPreviewWindow w;
        ASSERT_TRUE(w.openFile(source));
        // The output name includes the result code, so the two cases never share a file.
        const QString out = dir.filePath(QStringLiteral("printed%1.pdf").arg(c.result));
        ruvo::test::RecordingPrompts prompts;
        prompts.answerDialog([&](QDialog &d) {
            auto *dialog = qobject_cast<QPrintDialog *>(&d);
            if (!dialog) {
                ADD_FAILURE() << "not the print dialog: " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            QPrinter *printer = dialog->printer();
            // Before the answer changes anything, the dialog's printer must already span pages 1
            // to 3.
            EXPECT_EQ(printer->fromPage(), 1);
            EXPECT_EQ(printer->toPage(), 3);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out);
            printer->setFromTo(c.from, c.to);
            return c.result;
        });
        QToolButton *print = nullptr;
        // The print button is found by its visible text; if several buttons match, the last one
        // wins.
        for (QToolButton *b : w.findChildren<QToolButton *>())
            print = b->text() == QStringLiteral("Печать") ? b : print;
        ASSERT_TRUE(print);
        print->click();
        // The prepared dialog answer must have been used.
        EXPECT_EQ(prompts.unanswered(), 0);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
        if (c.result == QDialog::Rejected) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        QPdfDocument printed;
        ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
        // For the range 2–3 the output has 2 pages. Printed page 0 must carry the band of source
        // page 1 (counting from 0), that is, c.from - 1 + page.
        ASSERT_EQ(printed.pageCount(), c.to - c.from + 1);
        // Each printed page is its page of the document.
        for (int page = 0; page < printed.pageCount(); ++page)
            EXPECT_EQ(bandOf(printed, page, 3), c.from - 1 + page) << "printed page " << page;
    }
}

TEST(PdfPreviewWindow, PreviewShowsThePagesOrWarnsAndRemovesTheFileEitherWay)
{
    struct Case
    {
        int pages; // 0: a file that is not a PDF
        int shownPages;
        QStringList warnings;
    };
    // In the non-PDF case the window is never shown, so shownPages keeps its starting -1. The
    // expected warning is the template with the path filled in.
    const Case cases[] = {
        {2, 2, {}},
        {0, -1, {QStringLiteral("Не удалось открыть файл просмотра «%1».")}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Смета.pdf"));
        if (c.pages > 0) {
            makePdf(path, c.pages);
        } else {
            QFile broken(path);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a pdf");
        }
        ruvo::test::RecordingPrompts prompts;
        int shownPages = -1;
        prompts.answerDialog([&](QDialog &d) {
            // The dialog shown is the preview window itself; its page count is recorded, and
            // Rejected closes it.
            shownPages = static_cast<PdfPreviewWindow &>(d).pageCount();
            return int(QDialog::Rejected);
        });
        // There is no parent window. Afterwards the file must be gone, whether it opened or not.
        PdfPreviewWindow::previewAndRemove(nullptr, path);
        EXPECT_EQ(shownPages, c.shownPages);
        QStringList expected;
        for (const QString &w : c.warnings)
            expected << w.arg(path);
        EXPECT_EQ(prompts.texts(ruvo::test::RecordingPrompts::Kind::Warn), expected);
        EXPECT_FALSE(QFile::exists(path));
    }
}
