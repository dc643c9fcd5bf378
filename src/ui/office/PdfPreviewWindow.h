#pragma once

#include "office/DocumentConverter.h"
#include "ui/office/PreviewPages.h"

#include <QDialog>
#include <atomic>
#include <memory>

class QLabel;
class QPdfDocument;
class QPrinter;
class QSpinBox;
class QToolButton;

namespace ruvo::office {
class PrintedPages;
}

namespace ruvo::ui {

class PageView;

// A sheet made ready to be shown or printed: its pages as the program draws
// them or, when the program does not draw that sheet (or «PDF через
// LibreOffice» is set), a PDF the office made beside it.
struct PreparedSheet
{
    std::shared_ptr<const office::PrintedPages> pages;
    // Ok when either is there; otherwise why neither is.
    office::ConversionResult pdf;
};

// Print preview of a document: pages, zoom and "Печать".
class PdfPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PdfPreviewWindow(QWidget *parent = nullptr);
    ~PdfPreviewWindow() override;

    // False (and a message) when the file is not a readable PDF.
    bool openFile(const QString &path);
    // The pages the program draws.
    void openPages(std::shared_ptr<const office::PrintedPages> pages);

    int pageCount() const;
    int currentPage() const;
    void goToPage(int page);
    qreal zoomFactor() const;
    void zoomIn();
    void zoomOut();
    void fitToWidth();

    // The sheet's pages, or its PDF from the office. Widgets are not
    // touched: it runs on a thread of its own; `cancelled` stops the office.
    static PreparedSheet prepare(const QString &sheet, const std::atomic_bool *cancelled = nullptr);
    // Shows a prepared sheet in a modal preview, then removes the PDF made
    // only for it.
    static void preview(QWidget *parent, const PreparedSheet &sheet);
    // Shows a PDF made only to be looked at and printed in a modal preview,
    // then removes the file.
    static void previewAndRemove(QWidget *parent, const QString &pdfPath);

    enum class Printing { Printed, Cancelled, Failed };
    // The system's print dialog for a prepared sheet, then the chosen pages
    // on the chosen printer; the PDF made only for it goes afterwards.
    static Printing printWithDialog(QWidget *parent, const PreparedSheet &sheet,
                                    QString *why = nullptr);
    static Printing printWithDialog(QWidget *parent, const PreviewPages &pages,
                                    QString *why = nullptr);

    // Every page, or the printer's chosen range, each fitted to the paper.
    // Returns false, and why in `why`, when it was not printed.
    static bool print(const PreviewPages &pages, QPrinter *printer, QString *why = nullptr);
    static bool print(QPdfDocument *document, QPrinter *printer, QString *why = nullptr);
    // "Документ не напечатан." followed by the cause.
    static QString notPrinted(const QString &cause);

    // "Печать": the print dialog, then every chosen page.
    void printDocument();

private:
    void updateControls();

    QPdfDocument *m_document;
    PageView *m_view;
    QSpinBox *m_page;
    QLabel *m_pageCount;
    QToolButton *m_print;
};

} // namespace ruvo::ui
