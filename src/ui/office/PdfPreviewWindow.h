#pragma once

#include <QDialog>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QSpinBox;
class QToolButton;

namespace ruvo::ui {

// Print preview of a document turned into PDF: pages, zoom and "Печать".
class PdfPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PdfPreviewWindow(QWidget *parent = nullptr);
    ~PdfPreviewWindow() override;

    // False (and a message) when the file is not a readable PDF.
    bool openFile(const QString &path);

    QPdfDocument *document() const { return m_document; }
    int currentPage() const;
    void goToPage(int page);
    qreal zoomFactor() const;
    void zoomIn();
    void zoomOut();
    void fitToWidth();

    // Shows a PDF made only to be looked at and printed in a modal preview,
    // then removes the file.
    static void previewAndRemove(QWidget *parent, const QString &pdfPath);

    // Every page, or the printer's chosen range, rendered at the printer's
    // resolution. Returns false, and why in `why`, when it was not printed.
    static bool print(QPdfDocument *document, QPrinter *printer, QString *why = nullptr);
    // Printing without preview, on the default printer. Widgets are not
    // touched: it may run on a thread of its own.
    static bool printFile(const QString &path, QString *error = nullptr);
    // "Документ не напечатан." followed by the cause.
    static QString notPrinted(const QString &cause);

    // "Печать": the print dialog, then every chosen page.
    void printDocument();

private:
    void updateControls();

    QPdfDocument *m_document;
    QPdfView *m_view;
    QSpinBox *m_page;
    QLabel *m_pageCount;
    QToolButton *m_print;
};

} // namespace ruvo::ui
