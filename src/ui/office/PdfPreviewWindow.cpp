#include "ui/office/PdfPreviewWindow.h"

#include "ui/common/Prompts.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo::ui {

PdfPreviewWindow::PdfPreviewWindow(QWidget *parent)
    : QDialog(parent), m_document(new QPdfDocument(this)), m_view(new QPdfView(this)),
      m_page(new QSpinBox(this)), m_pageCount(new QLabel(this)), m_print(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    resize(900, 1000);

    auto button = [this](const QString &text, const QString &tip, auto slot) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    auto *bar = new QHBoxLayout;
    bar->addWidget(button(QStringLiteral("◀"), QStringLiteral("Предыдущая страница"),
                          [this] { goToPage(currentPage() - 1); }));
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

    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != currentPage())
            goToPage(page - 1);
    });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this] { updateControls(); });
    updateControls();
}

PdfPreviewWindow::~PdfPreviewWindow()
{
    // The view and the document die after this part of the object; what they
    // signal on the way must not reach handlers of a half-destroyed window.
    m_view->pageNavigator()->disconnect(this);
    m_page->disconnect(this);
    m_document->disconnect(this);
}

bool PdfPreviewWindow::openFile(const QString &path)
{
    if (m_document->load(path) != QPdfDocument::Error::None || m_document->pageCount() == 0) {
        Prompts::instance().warn(
            this, QStringLiteral("Не удалось открыть файл просмотра «%1».").arg(path),
            windowTitle());
        updateControls();
        return false;
    }
    goToPage(0);
    updateControls();
    return true;
}

int PdfPreviewWindow::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void PdfPreviewWindow::goToPage(int page)
{
    if (page < 0 || page >= m_document->pageCount())
        return;
    m_view->pageNavigator()->jump(page, QPointF(), m_view->zoomFactor());
    updateControls();
}

qreal PdfPreviewWindow::zoomFactor() const
{
    return m_view->zoomFactor();
}

void PdfPreviewWindow::zoomIn()
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::min(m_view->zoomFactor() * 1.25, 8.0));
}

void PdfPreviewWindow::zoomOut()
{
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::max(m_view->zoomFactor() / 1.25, 0.1));
}

void PdfPreviewWindow::fitToWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void PdfPreviewWindow::updateControls()
{
    const int pages = m_document->pageCount();
    m_page->setRange(pages > 0 ? 1 : 0, pages);
    m_page->setValue(pages > 0 ? currentPage() + 1 : 0);
    m_pageCount->setText(QStringLiteral("из %1").arg(pages));
    m_print->setEnabled(pages > 0);
}

void PdfPreviewWindow::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, m_document->pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_document->pageCount());
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    QString why;
    if (!print(m_document, &printer, &why))
        Prompts::instance().warn(this, notPrinted(why), windowTitle());
}

void PdfPreviewWindow::previewAndRemove(QWidget *parent, const QString &pdfPath)
{
    {
        PdfPreviewWindow preview(parent);
        if (preview.openFile(pdfPath))
            Prompts::instance().runDialog(preview);
    }
    QFile file(pdfPath);
    if (!file.remove())
        qWarning().noquote() << "preview file not removed:" << pdfPath << "|" << file.errorString();
}

QString PdfPreviewWindow::notPrinted(const QString &cause)
{
    const QString text = QStringLiteral("Документ не напечатан.");
    return cause.isEmpty() ? text : text + u' ' + cause;
}

bool PdfPreviewWindow::print(QPdfDocument *document, QPrinter *printer, QString *why)
{
    auto fail = [why](const QString &cause) {
        if (why)
            *why = cause;
        return false;
    };
    const int pages = document->pageCount();
    if (pages == 0)
        return fail(QStringLiteral("В документе нет страниц."));
    int from = printer->fromPage() > 0 ? printer->fromPage() - 1 : 0;
    int to = printer->toPage() > 0 ? std::min(printer->toPage(), pages) - 1 : pages - 1;
    if (from > to)
        return fail(QStringLiteral("Выбранных страниц нет в документе."));
    QPainter painter;
    if (!painter.begin(printer)) {
        const QString name = printer->outputFormat() == QPrinter::PdfFormat
            ? printer->outputFileName()
            : printer->printerName();
        return fail(QStringLiteral("Принтер «%1» не принял задание.").arg(name));
    }
    const int dpi = printer->resolution();
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer->newPage();
        const QRect target = painter.viewport();
        const QSizeF points = document->pagePointSize(page);
        // Rendered at the printer's resolution, capped so that a poster page cannot exhaust memory.
        const qreal scale
            = std::min(dpi / 72.0, 6000.0 / std::max(points.width(), points.height()));
        const QImage image = document->render(page, (points * scale).toSize());
        if (image.isNull()) {
            painter.end();
            return fail(QStringLiteral("Не удалось подготовить страницу %1: не хватает памяти.")
                            .arg(page + 1));
        }
        const QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(target.topLeft(), fitted), image);
    }
    if (!painter.end())
        return fail(QStringLiteral("Принтер прервал печать."));
    return true;
}

bool PdfPreviewWindow::printFile(const QString &path, QString *error)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1».").arg(path);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Without a printer in the system the default one is a PDF writer with
    // no file to write.
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.isValid()) {
        if (error)
            *error = QStringLiteral("Принтер не найден.");
        return false;
    }
    return print(&document, &printer, error);
}

} // namespace ruvo::ui
