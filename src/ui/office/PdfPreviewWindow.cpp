/*
 * Shows and prints a document's pages through one PreviewPages wrapper, which hides whether the
 * pages come from the program's own PrintedPages or from a QPdfDocument. The dialog owns a
 * QPdfDocument and a PageView. openFile or openPages hands the pages to the view, and each page
 * move ends in updateControls, so the spin box, count label and print button follow the view. The
 * static helpers work without a window: prepare builds a PreparedSheet away from the widgets,
 * preview and printWithDialog show or print it, and a PDF made only for that use is removed once
 * its QPdfDocument is gone. print walks the printer's chosen range and fits each page to the
 * printable area.
 */
#include "ui/office/PdfPreviewWindow.h"

#include "office/Error.h"
#include "office/PrintedPages.h"
#include "ui/common/Prompts.h"
#include "ui/office/PageView.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace ruvo::ui {

namespace {

// A file that is already gone is not an error. A file that exists but cannot be removed is only
// logged, so callers carry on after a failed cleanup.
void removeQuietly(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        qWarning().noquote() << "preview file not removed:" << path << "|" << file.errorString();
}

} // namespace

PdfPreviewWindow::PdfPreviewWindow(QWidget *parent)
    : QDialog(parent), m_document(new QPdfDocument(this)), m_view(new PageView(this)),
      m_page(new QSpinBox(this)), m_pageCount(new QLabel(this)), m_print(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // A page's height where the screen has room for it, never past the screen.
    QSize size(900, 1000);
    // The size starts at 900×1000 and is bounded by 95% of the screen's free area. A free area of
    // 1280×800 becomes 1216×760, which gives 900×760.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);

    // Makes a toolbar button and connects it to any callable. The slot is taken as auto so that
    // both lambdas and member pointers fit connect.
    auto button = [this](const QString &text, const QString &tip, auto slot) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    auto *bar = new QHBoxLayout;
    // The requested index is passed on unchecked. PageView::goToPage decides what an out-of-range
    // page means, and updateControls then shows the page the view reports.
    bar->addWidget(button(QStringLiteral("◀"), QStringLiteral("Предыдущая страница"),
                          [this] { goToPage(currentPage() - 1); }));
    bar->addWidget(new QLabel(QStringLiteral("Страница"), this));
    bar->addWidget(m_page);
    bar->addWidget(m_pageCount);
    bar->addWidget(button(QStringLiteral("▶"), QStringLiteral("Следующая страница"),
                          [this] { goToPage(currentPage() + 1); }));
    bar->addSpacing(16);
    bar->addWidget(button(QStringLiteral("−"), QStringLiteral("Уменьшить"), [this] { zoomOut(); }));
    bar->addWidget(button(QStringLiteral("+"), QStringLiteral("Увеличить"), [this] { zoomIn(); }));
    bar->addWidget(button(QStringLiteral("По ширине"), QStringLiteral("По ширине страницы"),
                          [this] { fitToWidth(); }));
    bar->addStretch();
    m_print->setText(QStringLiteral("Печать"));
    connect(m_print, &QToolButton::clicked, this, &PdfPreviewWindow::printDocument);
    bar->addWidget(m_print);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    // The spin box is 1-based and the view is 0-based. The comparison stops a value that already
    // matches the view from starting another jump.
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != currentPage())
            goToPage(page - 1);
    });
    // Scrolling inside the view moves the spin box too, not only the buttons.
    connect(m_view, &PageView::currentPageChanged, this, [this] { updateControls(); });
    // Before any document is open, the controls show a 0..0 range and a disabled Печать.
    updateControls();
}

PdfPreviewWindow::~PdfPreviewWindow()
{
    // The view and the document die after this part of the object; what they
    // signal on the way must not reach handlers of a half-destroyed window.
    m_view->disconnect(this);
    m_page->disconnect(this);
    m_document->disconnect(this);
}

bool PdfPreviewWindow::openFile(const QString &path)
{
    // A PDF that loads but has no pages also counts as a failure. The view is emptied so that
    // pages of an earlier file are not left on show.
    if (m_document->load(path) != QPdfDocument::Error::None || m_document->pageCount() == 0) {
        m_view->setPages({});
        Prompts::instance().warn(
            this, QStringLiteral("Не удалось открыть файл просмотра «%1».").arg(path),
            windowTitle());
        updateControls();
        return false;
    }
    // PreviewPages keeps only the pointer, so m_document, a child of this dialog, must stay loaded
    // while the view shows these pages.
    m_view->setPages(PreviewPages(m_document));
    updateControls();
    return true;
}

void PdfPreviewWindow::openPages(std::shared_ptr<const office::PrintedPages> pages)
{
    // Any open PDF is closed, because from now on the view draws the PrintedPages instead.
    m_document->close();
    m_view->setPages(PreviewPages(std::move(pages)));
    updateControls();
}

int PdfPreviewWindow::pageCount() const
{
    return m_view->pages().count();
}

int PdfPreviewWindow::currentPage() const
{
    return m_view->currentPage();
}

void PdfPreviewWindow::goToPage(int page)
{
    m_view->goToPage(page);
    updateControls();
}

qreal PdfPreviewWindow::zoomFactor() const
{
    return m_view->zoomFactor();
}

void PdfPreviewWindow::zoomIn()
{
    // Zooming in multiplies by 1.25 and zooming out divides by it, so one step in and one step out
    // returns to the same factor.
    m_view->setZoomFactor(m_view->zoomFactor() * 1.25);
}

void PdfPreviewWindow::zoomOut()
{
    m_view->setZoomFactor(m_view->zoomFactor() / 1.25);
}

void PdfPreviewWindow::fitToWidth()
{
    m_view->fitToWidth();
}

void PdfPreviewWindow::updateControls()
{
    const int pages = pageCount();
    // QSignalBlocker stops setRange and setValue from sending valueChanged back into goToPage.
    // With no pages the range is 0..0 and the box shows 0. With 5 pages and the view on index 2,
    // the range is 1..5 and the box shows 3.
    const QSignalBlocker quiet(m_page);
    m_page->setRange(pages > 0 ? 1 : 0, pages);
    m_page->setValue(pages > 0 ? currentPage() + 1 : 0);
    m_pageCount->setText(QStringLiteral("из %1").arg(pages));
    m_print->setEnabled(pages > 0);
}

void PdfPreviewWindow::printDocument()
{
    QString why;
    // A cancelled dialog is not reported; only Failed brings a message.
    if (printWithDialog(this, m_view->pages(), &why) == Printing::Failed)
        Prompts::instance().warn(this, notPrinted(why), windowTitle());
}

PreparedSheet PdfPreviewWindow::prepare(const QString &sheet, const std::atomic_bool *cancelled)
{
    PreparedSheet out;
    QString why;
    // The program's own pages are tried first. An exception ends with Failed and no PDF. A null
    // result, with why filled in, means the sheet is not drawn here, so the office converts it
    // instead.
    try {
        out.pages = office::PrintedPages::open(sheet, &why);
    } catch (const Error &e) {
        out.pdf.status = office::ConversionResult::Status::Failed;
        out.pdf.errorText = e.message();
        return out;
    } catch (const std::exception &e) {
        out.pdf.status = office::ConversionResult::Status::Failed;
        out.pdf.errorText = QString::fromUtf8(e.what());
        return out;
    }
    if (out.pages) {
        out.pdf.status = office::ConversionResult::Status::Ok;
        return out;
    }
    // The fallback is only logged, since converting through the office is an ordinary route.
    qInfo().noquote() << "PDF через LibreOffice:" << QFileInfo(sheet).fileName() << "—" << why;
    // The cancelled flag is passed through so the caller can stop a long conversion.
    out.pdf = office::DocumentConverter::toPdf(sheet, 120000, cancelled);
    return out;
}

void PdfPreviewWindow::preview(QWidget *parent, const PreparedSheet &sheet)
{
    // With no drawn pages, the PDF path goes to previewAndRemove, which deletes the file once the
    // dialog closes.
    if (!sheet.pages) {
        previewAndRemove(parent, sheet.pdf.outputPath);
        return;
    }
    PdfPreviewWindow preview(parent);
    // A copy of the shared_ptr goes to the window, so the PrintedPages stay alive while they are
    // shown.
    preview.openPages(sheet.pages);
    Prompts::instance().runDialog(preview);
}

void PdfPreviewWindow::previewAndRemove(QWidget *parent, const QString &pdfPath)
{
    {
        // The inner block destroys the dialog, and its QPdfDocument with it, before the file is
        // removed. The file is removed even when it could not be opened.
        PdfPreviewWindow preview(parent);
        if (preview.openFile(pdfPath))
            Prompts::instance().runDialog(preview);
    }
    removeQuietly(pdfPath);
}

QString PdfPreviewWindow::notPrinted(const QString &cause)
{
    const QString text = QStringLiteral("Документ не напечатан.");
    // An empty cause leaves just the first sentence; otherwise the two parts are joined by a
    // space.
    return cause.isEmpty() ? text : text + u' ' + cause;
}

PdfPreviewWindow::Printing
PdfPreviewWindow::printWithDialog(QWidget *parent, const PreparedSheet &sheet, QString *why)
{
    // Drawn pages are printed directly, and nothing on disk needs removing.
    if (sheet.pages)
        return printWithDialog(parent, PreviewPages(sheet.pages), why);
    Printing printed = Printing::Failed;
    {
        // The document lives in its own block, so it is destroyed before removeQuietly deletes the
        // file it read. The file is removed whether printing succeeded, failed or was cancelled.
        QPdfDocument document;
        if (document.load(sheet.pdf.outputPath) != QPdfDocument::Error::None) {
            if (why)
                *why = QStringLiteral("Не удалось открыть файл «%1».").arg(sheet.pdf.outputPath);
        } else {
            printed = printWithDialog(parent, PreviewPages(&document), why);
        }
    }
    removeQuietly(sheet.pdf.outputPath);
    return printed;
}

PdfPreviewWindow::Printing
PdfPreviewWindow::printWithDialog(QWidget *parent, const PreviewPages &pages, QString *why)
{
    const int count = pages.count();
    // An empty document fails before any dialog is shown.
    if (count == 0) {
        if (why)
            *why = QStringLiteral("В документе нет страниц.");
        return Printing::Failed;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The dialog offers the document's own paper, turned as its first page.
    const QSizeF paper = pages.paper(0);
    // A first page of 842×595 pt is wider than it is tall. The page size becomes 595×842 with
    // Landscape orientation, so the turn comes from the layout rather than the size.
    const bool landscape = paper.width() > paper.height();
    printer.setPageLayout(
        QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Point),
                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // A full page with zero margins makes the painter's viewport cover the whole sheet, and print
    // fills that viewport.
    printer.setFullPage(true);
    // The dialog starts with every page selected and cannot go past the document's page count.
    printer.setFromTo(1, count);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, count);
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return Printing::Cancelled;
    return print(pages, &printer, why) ? Printing::Printed : Printing::Failed;
}

bool PdfPreviewWindow::print(QPdfDocument *document, QPrinter *printer, QString *why)
{
    return print(PreviewPages(document), printer, why);
}

bool PdfPreviewWindow::print(const PreviewPages &pages, QPrinter *printer, QString *why)
{
    auto fail = [why](const QString &cause) {
        if (why)
            *why = cause;
        return false;
    };
    const int count = pages.count();
    if (count == 0)
        return fail(QStringLiteral("В документе нет страниц."));
    // fromPage and toPage are 1-based and are 0 when no range was chosen. For a 10-page document
    // with the range 3..15, from is 2 and to is min(15, 10) − 1 = 9. With no range, the pages are
    // 0..9.
    const int from = printer->fromPage() > 0 ? printer->fromPage() - 1 : 0;
    const int to = printer->toPage() > 0 ? std::min(printer->toPage(), count) - 1 : count - 1;
    // A range that starts after the last page, such as 12..15 on 10 pages, gives from 11 > to 9.
    if (from > to)
        return fail(QStringLiteral("Выбранных страниц нет в документе."));
    QPainter painter;
    if (!painter.begin(printer)) {
        // When printing to a PDF file, the message names the output file; otherwise it names the
        // printer.
        const QString name = printer->outputFormat() == QPrinter::PdfFormat
            ? printer->outputFileName()
            : printer->printerName();
        return fail(QStringLiteral("Принтер «%1» не принял задание.").arg(name));
    }
    for (int page = from; page <= to; ++page) {
        // newPage is called only between pages, so no blank sheet comes before the first page or
        // after the last.
        if (page > from)
            printer->newPage();
        const QRect target = painter.viewport();
        // Each page keeps its own proportions and is placed at the viewport's top-left corner. An
        // A4 portrait page on a landscape viewport fills the height and leaves the right side
        // empty.
        const QSizeF fitted = pages.paper(page).scaled(QSizeF(target.size()), Qt::KeepAspectRatio);
        pages.paint(painter, page, QRectF(target.topLeft(), fitted));
    }
    // end() reports a failure that the job hit while printing.
    if (!painter.end())
        return fail(QStringLiteral("Принтер прервал печать."));
    return true;
}

} // namespace ruvo::ui
