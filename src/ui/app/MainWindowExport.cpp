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
#include "ui/office/PdfPreviewWindow.h"

#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTabWidget>

namespace ruvo {

namespace {
const QString kNoConverter = QStringLiteral(
    "Программа LibreOffice не установлена. Предварительный просмотр и печать недоступны.");
}

void MainWindow::exportDocument(ExportAction action)
{
    if (!m_databases)
        return;
    m_documentTabs->setCurrentIndex(0);
    computeTotals();
    const ExportPlace place {m_paths.sh(), m_paths.sm(), QString(), QString()};

    // The companion manager takes the job instead of this program.
    if (m_exportRouteBox->currentIndex() == 1) {
        const Expected<ExportDocument> doc = m_session.exportDocument(m_settings);
        if (!doc) {
            showOutcome(this, doc.outcome());
            return;
        }
        static const char *const codes[]
            = {CompanionJob::kExportEstimate, CompanionJob::kPdfEstimate,
               CompanionJob::kPreviewEstimate, CompanionJob::kPrintEstimate,
               CompanionJob::kExportEstimate};
        const QString code = QString::fromLatin1(codes[int(action)]);
        ExportPlace companionPlace = place;
        companionPlace.documentFile = m_session.filePath();
        handToCompanion(this, *m_databases,
                        {ExportExcel::outputPath(*doc, companionPlace), QString(), code,
                         ExportExcel::templatePath(*doc, m_paths.sh()), QString()});
        return;
    }

    const bool throughPdf = action == ExportAction::Preview || action == ExportAction::Print;
    if (!throughPdf) {
        const ExportEnding ending = action == ExportAction::Excel ? ExportEnding::Show
            : action == ExportAction::Pdf                         ? ExportEnding::Pdf
                                                                  : ExportEnding::Mail;
        const ExportResult r = m_session.exportAs(m_settings, place, ending);
        if (!r.ok()) {
            showOutcome(this, r.outcome());
            return;
        }
        showStatus(QStringLiteral("Документ сохранён: %1")
                       .arg(r.pdfPath.isEmpty() ? r.outputPath : r.pdfPath));
        return;
    }

    // Preview and print work on a sheet and a PDF of their own, named as the
    // document's, in a folder that goes when they are done: the user's
    // exported files are never rewritten or removed.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        showError(QStringLiteral("Не удалось подготовить документ к печати: %1")
                      .arg(scratch.errorString()));
        return;
    }
    const Expected<ExportDocument> doc = m_session.exportDocument(m_settings);
    if (!doc) {
        showOutcome(this, doc.outcome());
        return;
    }
    ExportPlace scratchPlace = place;
    scratchPlace.documentFile = m_session.filePath();
    scratchPlace.outputFile
        = scratch.filePath(QFileInfo(ExportExcel::outputPath(*doc, scratchPlace)).fileName());
    const ExportResult r = m_session.exportAs(m_settings, scratchPlace, ExportEnding::Keep);
    if (!r.ok()) {
        showOutcome(this, r.outcome());
        return;
    }
    const office::ConversionResult pdf = office::DocumentConverter::toPdf(r.outputPath);
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        Prompts::instance().warn(this, kNoConverter);
        return;
    }
    if (pdf.status != office::ConversionResult::Status::Ok) {
        showError(
            QStringLiteral("Не удалось подготовить документ к печати: %1").arg(pdf.errorText));
        return;
    }
    if (action == ExportAction::Print) {
        QString error;
        if (!ui::PdfPreviewWindow::printFile(pdf.outputPath, &error))
            showError(error);
        return;
    }
    ui::PdfPreviewWindow::previewAndRemove(this, pdf.outputPath);
}

} // namespace ruvo
