// The document commands of the main window: export to a spreadsheet, PDF,
// preview, print and mail, directly or through the companion manager.
#include "ui/app/MainWindow.h"

#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/output/ExportDocumentBuilder.h"
#include "core/output/ExportExcel.h"
#include "office/DocumentConverter.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/office/PdfPreviewWindow.h"

#include <QComboBox>
#include <QFile>
#include <QTabWidget>

namespace ruvo {

namespace {
const QString kNoConverter = QStringLiteral(
    "Программа LibreOffice не установлена. Предварительный просмотр и печать недоступны.");
}

void MainWindow::exportDocument(ExportAction action)
{
    if (!m_module)
        return;
    TabControl1->setCurrentIndex(0);
    computeTotals();
    ExportDocument doc;
    try {
        m_doc.params = collectParams();
        doc = exportDocumentFrom(m_doc.params, m_estimate->grid().rows(), m_module->estimate().db(),
                                 m_settings.headings);
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    ExportPlace place {m_paths.sh(), m_paths.sm(), m_currentPath, QString()};

    // The companion manager takes the job instead of this program.
    if (PopupBoxExport->currentIndex() == 1) {
        static const char *const codes[]
            = {CompanionJob::kExportEstimate, CompanionJob::kPdfEstimate, CompanionJob::kPreviewEstimate,
               CompanionJob::kPrintEstimate, CompanionJob::kExportEstimate};
        const QString code = QString::fromLatin1(codes[int(action)]);
        try {
            CompanionJob::write(*m_module,
                                {ExportExcel::outputPath(doc, place), QString(), code,
                                 ExportExcel::templatePath(doc, m_paths.sh()), QString()});
        } catch (const Error &e) {
            showError(e.message());
            return;
        }
        StartRuvoManager(code);
        return;
    }

    const ExportEnding ending = action == ExportAction::Excel ? ExportEnding::Show
        : action == ExportAction::Pdf                         ? ExportEnding::Pdf
        : action == ExportAction::Mail                        ? ExportEnding::Mail
                                                              : ExportEnding::Keep;
    const ExportResult r = ExportExcel::run(doc, place, ending);
    using S = ExportResult::Status;
    switch (r.status) {
    case S::Done:
        break;
    case S::Unbalanced:
    case S::NothingToMail:
    case S::ConverterMissing:
        QMessageBox::warning(this, QStringLiteral("Руво-Смета"), r.message, QMessageBox::Yes);
        return;
    case S::TemplateMissing:
        showError(r.message);
        return;
    case S::Failed: {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Руво-Смета"), r.message,
                        QMessageBox::Yes, this);
        box.setDetailedText(r.details);
        box.exec();
        return;
    }
    }
    if (action == ExportAction::Excel || action == ExportAction::Pdf
        || action == ExportAction::Mail) {
        showStatus(QStringLiteral("Документ сохранён: %1")
                       .arg(r.pdfPath.isEmpty() ? r.outputPath : r.pdfPath));
        return;
    }

    // Preview and print go through a PDF of the sheet; a sheet that was not
    // there before is not left behind.
    const office::ConversionResult pdf = office::DocumentConverter::toPdf(r.outputPath);
    if (!r.outputExisted)
        QFile::remove(r.outputPath);
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        QMessageBox::warning(this, QStringLiteral("Руво-Смета"), kNoConverter, QMessageBox::Yes);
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
    } else {
        ui::PdfPreviewWindow preview(this);
        if (preview.openFile(pdf.outputPath))
            preview.exec();
    }
    QFile::remove(pdf.outputPath);
}

} // namespace ruvo
