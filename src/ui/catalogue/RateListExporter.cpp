/*
 * Produces the catalogue's rate list as a sheet that is opened, a PDF, or a print preview. run
 * reads the list from the store and writes the sheet at once; for a PDF or a preview it hands the
 * conversion to a BackgroundTask, and finish then reports the result or shows it. In companion
 * mode run builds a job for the companion manager instead and exports nothing itself. run does
 * nothing while a task is still running.
 */
#include "ui/catalogue/RateListExporter.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/output/CompanionJob.h"
#include "core/output/RateListExport.h"
#include "core/output/RateListTemplate.h"
#include "office/DocumentConverter.h"
#include "ui/common/Prompts.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/output/CompanionHandover.h"

#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace ruvo {

RateListExporter::RateListExporter(const WorkPaths &paths, QWidget *window)
    : QObject(window), m_paths(paths), m_window(window), m_task(new ui::BackgroundTask(this))
{
    // Only the start of the work is reported: the task's name with an ellipsis goes to the status
    // line, e.g. "Печать…".
    connect(m_task, &ui::BackgroundTask::busyChanged, this, [this](bool busy, const QString &name) {
        if (busy)
            emit statusText(name + QStringLiteral("…"));
    });
}

void RateListExporter::setCommands(const QList<QAction *> &commands)
{
    m_task->setCommands(commands);
}

void RateListExporter::handToCompanion(const RateCatalogue &catalogue, RateListOutput output)
{
    // The job: the PDF to make, the table, the template and the price column.
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // A brigade view exports the "link" column instead of the catalogue's price column, and its
    // PDF gets a name of its own.
    QString column = catalogue.priceColumn();
    QString pdfName = QStringLiteral("Расценки ") + date + QStringLiteral(".pdf");
    if (catalogue.brigadeView()) {
        column = QStringLiteral("link");
        pdfName = QStringLiteral("Расценки для бригады") + date + QStringLiteral(".pdf");
    }
    // Each of the three outputs maps to one companion action: Sheet to export, Pdf to the PDF
    // action, and Preview to the preview action.
    const char *action = output == RateListOutput::Sheet ? CompanionJob::kExportPrice
        : output == RateListOutput::Pdf                  ? CompanionJob::kPdfPrice
                                                         : CompanionJob::kPreviewPrice;
    // The job holds the PDF path under Sm, the catalogue table, the action, the template under Sh
    // and the chosen column.
    ruvo::handToCompanion(m_window, m_store->databases(),
                          {m_paths.file(QStringLiteral("Sm/") + pdfName), catalogue.table(),
                           QString::fromLatin1(action),
                           m_paths.file(QStringLiteral("Sh/") + RateListTemplate::fileName()),
                           column});
}

void RateListExporter::run(const RateCatalogue &catalogue, RateListOutput output)
{
    // With no store, or with a conversion already running, nothing happens, so a second click
    // while a PDF is being made is ignored.
    if (!m_store || m_task->isRunning())
        return;
    if (m_companionMode) {
        handToCompanion(catalogue, output);
        return;
    }
    RateList list;
    // When runShown returns false the read did not succeed, and nothing is exported.
    if (!runShown(m_window, [&] { list = m_store->readRateList(catalogue); }))
        return;
    list.date = QDate::currentDate();
    // The note printed under the list is read from the Sh folder.
    list.note = RateListExport::noteLines(m_paths.sh(), {});
    // The preview works on a sheet and a PDF of its own in a folder that goes
    // when it is done: the user's exported rate list is never touched.
    auto scratch = std::make_shared<QTemporaryDir>();
    const bool preview = output == RateListOutput::Preview;
    // Only the preview uses the scratch folder, so only the preview stops when that folder could
    // not be created.
    if (preview && !scratch->isValid()) {
        Prompts::instance().error(
            m_window, QStringLiteral("Не удалось создать PDF: %1").arg(scratch->errorString()));
        return;
    }
    QString out = RateListExport::outputPath(m_paths.sm(), list.date);
    // For the preview, only the file name of the usual output path is kept and placed in the
    // scratch folder, e.g. Sm/name becomes scratch/name.
    if (preview)
        out = scratch->filePath(QFileInfo(out).fileName());
    const ExportResult r
        = RateListExport::run(list, ExportPlace {m_paths.sh(), m_paths.sm(), QString(), out});
    if (!r.ok()) {
        showOutcome(m_window, Outcome::failed(r.message, r.details));
        return;
    }
    if (output == RateListOutput::Sheet) {
        // If the system cannot open the sheet, the status line at least shows where it was saved.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(r.outputPath)))
            emit statusText(QStringLiteral("Список расценок сохранён: %1").arg(r.outputPath));
        return;
    }
    // The converter works on a thread of its own; the preview's scratch
    // folder lives until the preview is over.
    auto prepared = std::make_shared<ui::PreparedSheet>();
    const QString sheet = r.outputPath;
    // A sheet made only for the PDF goes again when the PDF fails.
    const bool sheetOnlyForPdf = !preview && !r.outputExisted;
    const QString name = output == RateListOutput::Pdf ? QStringLiteral("Экспорт расценок в PDF")
                                                       : QStringLiteral("Печать");
    m_task->start(
        name,
        [sheet, prepared, preview](const std::atomic_bool &cancelled) {
            // The worker only fills `prepared`, which the finish callback reads afterwards. The
            // cancel flag is passed on to either conversion.
            if (preview)
                *prepared = ui::PdfPreviewWindow::prepare(sheet, &cancelled);
            else
                prepared->pdf = office::DocumentConverter::sheetToPdf(
                    sheet, QFileInfo(sheet).absolutePath(), 120000, &cancelled);
        },
        [this, output, sheet, prepared, scratch, sheetOnlyForPdf] {
            finish(output, sheet, *prepared, sheetOnlyForPdf);
        });
}

void RateListExporter::finish(RateListOutput output, const QString &sheet,
                              const ui::PreparedSheet &prepared, bool sheetOnlyForPdf)
{
    const office::ConversionResult &pdf = prepared.pdf;
    // Without LibreOffice, the sheet stays and its path is shown. This happens for both the PDF
    // and the preview.
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        Prompts::instance().warn(
            m_window,
            QStringLiteral("Программа LibreOffice не установлена. Список расценок сохранён в "
                           "формате xlsx: %1")
                .arg(sheet));
        return;
    }
    if (pdf.status != office::ConversionResult::Status::Ok) {
        // A failed removal is only logged, and the error message is still shown.
        if (sheetOnlyForPdf && !QFile::remove(sheet))
            qWarning().noquote() << "rate list sheet not removed:" << sheet;
        Prompts::instance().error(m_window,
                                  QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText));
        return;
    }
    if (output == RateListOutput::Pdf) {
        office::DocumentConverter::openInSystemViewer(pdf.outputPath);
        emit statusText(QStringLiteral("Список расценок в PDF: %1").arg(pdf.outputPath));
        return;
    }
    // Only the preview is left by this point, since Pdf returned above.
    ui::PdfPreviewWindow::preview(m_window, prepared);
}

} // namespace ruvo
