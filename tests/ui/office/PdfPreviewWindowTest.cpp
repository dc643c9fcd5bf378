#include "ui/office/PdfPreviewWindow.h"

#include "ui/UiTestSupport.h"
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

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
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.drawText(QRect(0, 0, writer.width(), writer.height() / 2), Qt::AlignCenter,
                   QStringLiteral("Страница %1").arg(i + 1));
    }
    p.end();
    return path;
}

} // namespace

TEST(PdfPreviewWindow, ShowsPagesNavigatesAndZooms)
{
    QTemporaryDir dir;
    PdfPreviewWindow w;
    ASSERT_TRUE(w.openFile(makePdf(dir.filePath(QStringLiteral("doc.pdf")), 3)));
    w.show();
    EXPECT_EQ(w.document()->pageCount(), 3);
    EXPECT_EQ(w.currentPage(), 0);
    w.goToPage(2);
    EXPECT_EQ(w.currentPage(), 2);
    w.goToPage(7); // past the end: stays
    EXPECT_EQ(w.currentPage(), 2);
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
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(out);
    ASSERT_TRUE(PdfPreviewWindow::print(&source, &printer));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), 3);
    // The printed pages are not blank.
    const QImage page = printed.render(1, QSize(200, 283));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);
}

TEST(PdfPreviewWindow, RefusesAFileThatIsNotAPdf)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(PdfPreviewWindow::printFile(dir.filePath(QStringLiteral("none.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PdfPreviewWindow, PreviewShowsThePagesOrWarnsAndRemovesTheFileEitherWay)
{
    struct Case
    {
        int pages; // 0: a file that is not a PDF
        int shownPages;
        QStringList warnings;
    };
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
            shownPages = static_cast<PdfPreviewWindow &>(d).document()->pageCount();
            return int(QDialog::Rejected);
        });
        PdfPreviewWindow::previewAndRemove(nullptr, path);
        EXPECT_EQ(shownPages, c.shownPages);
        QStringList expected;
        for (const QString &w : c.warnings)
            expected << w.arg(path);
        EXPECT_EQ(prompts.texts(ruvo::test::RecordingPrompts::Kind::Warn), expected);
        EXPECT_FALSE(QFile::exists(path));
    }
}
