// With no office installed the window shows, prints and writes PDFs of every
// kind of document it makes, drawn by the program itself.
#include "RequiredTools.h"
#include "core/catalogue/RateCatalogue.h"
#include "ui/UiTestSupport.h"
#include "ui/app/ExportController.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/output/InvoiceWindow.h"
#include "ui/output/Ks2ActDialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// Stands in for the desktop's viewer, which a finished PDF is handed to.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;

public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// What a PDF shows, its blanks and line breaks run together.
QString wordsOf(const QString &pdftotext, const QString &pdf)
{
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

int pagesOf(const QString &pdf)
{
    QPdfDocument d;
    return d.load(pdf) == QPdfDocument::Error::None ? d.pageCount() : 0;
}

// The print dialog's answer: the chosen printer writes a PDF to `out`.
test::RecordingPrompts::DialogScript printTo(const QString &out)
{
    return [out](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        if (!dialog) {
            ADD_FAILURE() << "not the print dialog: " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(out);
        return int(QDialog::Accepted);
    };
}

// The preview's answer: its page count noted, then, when `print`,
// "Печать" pressed in it.
test::RecordingPrompts::DialogScript previewAndPrint(int *pages, bool print)
{
    return [pages, print](QDialog &d) {
        auto *preview = qobject_cast<ui::PdfPreviewWindow *>(&d);
        if (!preview) {
            ADD_FAILURE() << "not the preview: " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        *pages = preview->pageCount();
        if (print) {
            for (QToolButton *b : preview->findChildren<QToolButton *>())
                if (b->text() == QStringLiteral("Печать"))
                    b->click();
        }
        return int(QDialog::Rejected);
    };
}

struct Documents : test::MainWindowFixture
{
    QString rateName;

    Documents()
    {
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(databases->catalogue().db()).rows) {
            if (r.edras != QStringLiteral("1-1-1"))
                continue;
            rateName = r.nameras;
            window->estimateTab()->transferFromCatalogue(r, QStringLiteral("resurs1"));
            break;
        }
        EstimateModel *m = window->estimateTab()->model();
        m->setData(m->index(window->estimateTab()->grid().currentRow(), colKolvoDoc),
                   QStringLiteral("12"), Qt::EditRole);
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"))
            ->setEditText(QStringLiteral("Иванов Пётр"));
    }

    // The document's kind, template and tab, as the user picks them.
    void show(int kind, int templateIndex, bool brigade)
    {
        auto *kindBox = window->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
        auto *templateBox = window->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
        if (kindBox->currentIndex() != kind) {
            kindBox->setCurrentIndex(kind);
            emit kindBox->activated(kind);
            if (kind == 2 && window->ks2ActDialog())
                window->ks2ActDialog()->accept();
        }
        templateBox->setCurrentIndex(templateIndex);
        emit templateBox->activated(templateIndex);
        window->findChild<QTabWidget *>(QStringLiteral("TabControl1"))
            ->setCurrentIndex(brigade ? 1 : 0);
    }

    bool exportIdle()
    {
        return test::waitUntil(
            [this] { return !window->findChild<ExportController *>()->isBusy(); }, 60000);
    }
};

enum class Output { Preview, Print, Pdf };

// One document kind's command, run through its window until it is done.
// Runs `output`; the answers to the dialogs it opens are scripted by
// `answers` once the route's own dialogs are; the PDF written comes back
// through `opened`.
using Run = std::function<void(Documents &, Output, OpenedFiles &opened,
                               const std::function<void()> &answers)>;

struct Route
{
    const char *name;
    // The words the document's pages must show.
    QStringList words;
    bool showsRate; // and the name of the estimate's rate
    Run run;
};

Run mainWindowDocument(int kind, int templateIndex, bool brigade)
{
    return [=](Documents &w, Output output, OpenedFiles &, const std::function<void()> &answers) {
        answers();
        w.show(kind, templateIndex, brigade);
        w.window->exportDocument(output == Output::Preview     ? MainWindow::ExportAction::Preview
                                     : output == Output::Print ? MainWindow::ExportAction::Print
                                                               : MainWindow::ExportAction::Pdf);
        EXPECT_TRUE(w.exportIdle());
    };
}

void rateList(Documents &w, Output output, OpenedFiles &, const std::function<void()> &answers)
{
    answers();
    CataloguePanel *panel = w.window->cataloguePanel();
    // The rate list prints from its preview.
    panel->exportRateList(output == Output::Pdf ? RateListOutput::Pdf : RateListOutput::Preview);
    EXPECT_TRUE(test::waitUntil([panel] { return !panel->task()->isRunning(); }, 60000));
}

void invoice(Documents &w, Output output, OpenedFiles &opened, const std::function<void()> &answers)
{
    w.prompts.answerDialog([&w, output, &opened](QDialog &d) {
        auto &window = static_cast<InvoiceWindow &>(d);
        window.openFile = [&opened](const QString &path) {
            opened.paths << path;
            return true;
        };
        window.produce(output == Output::Preview     ? InvoiceWindow::Output::Preview
                           : output == Output::Print ? InvoiceWindow::Output::Print
                                                     : InvoiceWindow::Output::Pdf);
        EXPECT_TRUE(test::waitUntil([&window] { return !window.isBusy(); }, 60000));
        return int(QDialog::Accepted);
    });
    answers(); // the preview and the print dialog come from the invoice window
    w.window->openInvoice();
}

TEST(PrintedDocuments, EveryKindPreviewsPrintsAndWritesItsPdfWithoutTheOffice)
{
    RUVO_REQUIRE_TOOL(test::Tool::Pdftotext);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const Route routes[] = {
        {"estimate", {QStringLiteral("СМЕТА")}, true, mainWindowDocument(0, 0, false)},
        {"act", {QStringLiteral("АКТ")}, true, mainWindowDocument(1, 0, false)},
        {"KS-2 act", {QStringLiteral("КС-2")}, true, mainWindowDocument(2, 0, false)},
        {"offer",
         {QStringLiteral("Коммерческое предложение")},
         true,
         mainWindowDocument(0, 1, false)},
        {"local estimate", {QStringLiteral("ЛОКАЛЬНАЯ")}, true, mainWindowDocument(0, 2, false)},
        {"brigade sheet", {QStringLiteral("СМЕТА")}, true, mainWindowDocument(0, 0, true)},
        {"rate list", {QStringLiteral("Примечание")}, true, rateList},
        {"invoice",
         {QStringLiteral("Счет на оплату"), QStringLiteral("Иванов Пётр")},
         false,
         invoice},
    };
    test::HiddenOffice noOffice;
    ASSERT_TRUE(office::DocumentConverter::program().isEmpty());
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        Documents w;
        OpenedFiles opened;
        QStringList words = route.words;
        if (route.showsRate)
            words << w.rateName.section(u' ', 0, 1);
        const auto expectWords = [&](const QString &pdf, const char *what) {
            SCOPED_TRACE(what);
            EXPECT_GT(pagesOf(pdf), 0) << pdf.toStdString();
            const QString shown = wordsOf(pdftotext, pdf);
            for (const QString &word : words)
                EXPECT_TRUE(shown.contains(word, Qt::CaseInsensitive))
                    << word.toStdString() << " not in: " << shown.left(600).toStdString();
        };

        // Preview: the pages come, drawn by the program; "Печать" in it prints them.
        const QString fromPreview = w.dir.filePath(QStringLiteral("из просмотра.pdf"));
        int shown = -1;
        route.run(w, Output::Preview, opened, [&] {
            w.prompts.answerDialog(previewAndPrint(&shown, true));
            w.prompts.answerDialog(printTo(fromPreview));
        });
        EXPECT_GT(shown, 0);
        expectWords(fromPreview, "printed from the preview");

        // Print: the print dialog, then the pages on the chosen printer.
        const QString printed = w.dir.filePath(QStringLiteral("печать.pdf"));
        if (std::string_view(route.name) != "rate list") {
            route.run(w, Output::Print, opened, [&] { w.prompts.answerDialog(printTo(printed)); });
            expectWords(printed, "printed");
        }

        // PDF: written and handed to the viewer.
        route.run(w, Output::Pdf, opened, [] {});
        ASSERT_EQ(opened.paths.size(), 1);
        EXPECT_TRUE(opened.paths.first().endsWith(QStringLiteral(".pdf")))
            << opened.paths.first().toStdString();
        expectWords(opened.paths.first(), "PDF");

        EXPECT_EQ(w.prompts.messages(), QStringList());
        EXPECT_EQ(w.prompts.unanswered(), 0);
    }
}

} // namespace

#include "PrintedDocumentsTest.moc"
