// The document commands of the main window: export to a spreadsheet, PDF,
// preview, print and mail, directly or through the companion manager.
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "ui/common/Prompts.h"
#include "ui/output/CompanionHandover.h"

#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

namespace ruvo {

namespace {

const QString kNoConverter = QStringLiteral(
    "Программа LibreOffice не установлена. Предварительный просмотр и печать недоступны.");

// What the converter's thread hands back.
struct PdfWork
{
    office::ConversionResult pdf;
    bool printed = false;
    QString printError;
};

} // namespace

bool MainWindow::isBusy() const
{
    return m_officeTask && m_officeTask->isRunning();
}

void MainWindow::exportDocument(ExportAction action)
{
    if (!m_databases || isBusy())
        return;
    // From the brigade tab the document goes out with the brigade's prices
    // (". Бригада"), as the tab shows them.
    const bool brigade = m_documentTabs->currentIndex() == 1;
    computeTotals();
    const ExportPlace place {m_paths.sh(), m_paths.sm(), QString(), QString()};

    // The companion manager takes the job instead of this program. It reads
    // the document from the working copy: written first, as a save writes
    // it, with the file's path and the template in the job's row.
    if (m_exportRouteBox->currentIndex() == 1) {
        static const char *const codes[]
            = {CompanionJob::kExportEstimate, CompanionJob::kPdfEstimate,
               CompanionJob::kPreviewEstimate, CompanionJob::kPrintEstimate,
               CompanionJob::kExportEstimate};
        syncParams();
        const Outcome written = m_session.writeWorkingCopy();
        if (written.isFailed()) {
            showOutcome(this, written);
            return;
        }
        if (written.status() == Outcome::Status::Warning)
            showStatus(written.message());
        handPreparedToCompanion(this, *m_databases, QString::fromLatin1(codes[int(action)]));
        return;
    }

    if (action == ExportAction::Excel || action == ExportAction::Mail) {
        const ExportResult r = m_session.exportAs(
            m_settings, place,
            action == ExportAction::Excel ? ExportEnding::Show : ExportEnding::Mail, brigade);
        if (!r.ok()) {
            showOutcome(this, r.outcome());
            return;
        }
        showStatus(QStringLiteral("Документ сохранён: %1").arg(r.outputPath));
        return;
    }

    // Preview and print work on a sheet and a PDF of their own, named as the
    // document's, in a folder that goes when they are done: the user's
    // exported files are never rewritten or removed.
    const bool throughPdf = action == ExportAction::Preview || action == ExportAction::Print;
    std::shared_ptr<QTemporaryDir> scratch;
    ExportPlace sheetPlace = place;
    if (throughPdf) {
        scratch = std::make_shared<QTemporaryDir>();
        if (!scratch->isValid()) {
            showError(QStringLiteral("Не удалось подготовить документ к печати: %1")
                          .arg(scratch->errorString()));
            return;
        }
        const Expected<ExportDocument> doc = m_session.exportDocument(m_settings, brigade);
        if (!doc) {
            showOutcome(this, doc.outcome());
            return;
        }
        sheetPlace.documentFile = m_session.filePath();
        sheetPlace.outputFile
            = scratch->filePath(QFileInfo(ExportExcel::outputPath(*doc, sheetPlace)).fileName());
    }
    // The sheet is quick; the converter and the printer are not, and run on
    // a thread of their own while the window stays usable.
    const ExportResult sheet
        = m_session.exportAs(m_settings, sheetPlace, ExportEnding::Keep, brigade);
    if (!sheet.ok()) {
        showOutcome(this, sheet.outcome());
        return;
    }
    auto work = std::make_shared<PdfWork>();
    const QString sheetPath = sheet.outputPath;
    const bool print = action == ExportAction::Print;
    const QString name = action == ExportAction::Pdf ? m_pdfAction->text()
        : print                                      ? m_printAction->text()
                                                     : m_previewAction->text();
    m_officeTask->start(
        name,
        [work, sheetPath, print](const std::atomic_bool &cancelled) {
            work->pdf = office::DocumentConverter::toPdf(sheetPath, 120000, &cancelled);
            if (print && work->pdf.status == office::ConversionResult::Status::Ok)
                work->printed
                    = ui::PdfPreviewWindow::printFile(work->pdf.outputPath, &work->printError);
        },
        [this, action, work, sheet, scratch] {
            switch (action) {
            case ExportAction::Pdf: {
                ExportResult r = sheet;
                ExportExcel::finishPdf(r, work->pdf);
                if (!r.ok()) {
                    showOutcome(this, r.outcome());
                    return;
                }
                showStatus(QStringLiteral("Документ сохранён: %1").arg(r.pdfPath));
                return;
            }
            case ExportAction::Print:
                finishPrint(work->pdf, work->printed, work->printError);
                return;
            default:
                break;
            }
            if (work->pdf.status == office::ConversionResult::Status::NotInstalled) {
                Prompts::instance().warn(this, kNoConverter);
                return;
            }
            if (work->pdf.status != office::ConversionResult::Status::Ok) {
                showError(QStringLiteral("Не удалось подготовить документ к печати: %1")
                              .arg(work->pdf.errorText));
                return;
            }
            ui::PdfPreviewWindow::previewAndRemove(this, work->pdf.outputPath);
        });
}

void MainWindow::finishPrint(const office::ConversionResult &pdf, bool printed,
                             const QString &printError)
{
    QString cause;
    if (pdf.status == office::ConversionResult::Status::NotInstalled)
        cause = QStringLiteral("Программа LibreOffice не установлена.");
    else if (pdf.status != office::ConversionResult::Status::Ok)
        cause = QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText);
    else if (!printed)
        cause = printError;
    if (!cause.isNull()) {
        Prompts::instance().warn(this, ui::PdfPreviewWindow::notPrinted(cause));
        return;
    }
    showStatus(QStringLiteral("Документ отправлен на печать"));
}

} // namespace ruvo
