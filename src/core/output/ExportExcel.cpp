/*
 * Exports a document into a sheet made from a template. run checks that sections are balanced,
 * computes the totals, refuses to mail a document whose works cost nothing, resolves the template
 * and output paths, loads the template into a Workbook, fills it with the layout for the
 * document's kind and template, saves it, and then carries out the chosen ending. Every refusal
 * returns early with a status and a message, and ExportResult::outcome maps each status to a
 * warning, a failure or success. finishPdf is public, so a PDF conversion run elsewhere ends the
 * same way as one started here.
 */
#include "core/output/ExportExcel.h"

#include "core/common/SafePath.h"
#include "core/estimate/SectionNumbering.h"
#include "core/output/CrewSheetLayout.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/EstimateSheetLayout.h"
#include "core/output/Ks2SheetLayout.h"
#include "core/output/LocalSheetLayout.h"
#include "core/output/OfferSheetLayout.h"
#include "core/output/SheetCells.h"
#include "core/output/SheetMarkers.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/Mailer.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace ruvo {

Outcome ExportResult::outcome() const
{
    // Warnings are the statuses where the user's document or machine refuses the step.
    // TemplateMissing, Failed and any other value fall through to a failure.
    switch (status) {
    case Status::Done:
        return Outcome::ok();
    case Status::Unbalanced:
    case Status::NothingToMail:
    case Status::ConverterMissing:
        return Outcome::refused(message, details);
    case Status::TemplateMissing:
    case Status::Failed:
        break;
    }
    return Outcome::failed(message, details);
}

} // namespace ruvo

namespace ruvo::ExportExcel {

namespace {

using Status = ExportResult::Status;

// The result is taken by value and returned with the new status and message; any details already
// set are kept.
ExportResult refuse(ExportResult r, Status status, const QString &message)
{
    r.status = status;
    r.message = message;
    return r;
}

// Only a written file reaches this point. An ending can still change the status: a mail program
// that cannot be opened turns a finished export into Failed, even though the file stays on disk.
void finish(ExportResult &r, const ExportDocument &doc, ExportEnding ending)
{
    switch (ending) {
    case ExportEnding::Keep:
        return;
    case ExportEnding::Show:
        office::DocumentConverter::openInSystemViewer(r.outputPath);
        return;
    case ExportEnding::Mail:
        // The customer's e-mail, the document title, an empty text and the written file are handed
        // to the mailer.
        if (!office::Mailer::send({doc.customerEmail, r.title, QString(), r.outputPath})) {
            r.status = Status::Failed;
            r.message = QStringLiteral("Не удалось открыть почтовую программу");
        }
        return;
    case ExportEnding::Pdf:
        // The PDF is written into the folder of the xlsx file.
        finishPdf(r,
                  office::DocumentConverter::sheetToPdf(r.outputPath,
                                                        QFileInfo(r.outputPath).absolutePath()));
        return;
    }
}

} // namespace

void finishPdf(ExportResult &r, const office::ConversionResult &pdf)
{
    // A missing converter is a warning and the xlsx file stays valid. Any other converter failure
    // is an error carrying the converter's own text. On success the PDF path is recorded and the
    // PDF is opened.
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        r.status = Status::ConverterMissing;
        r.message = QString::fromUtf16(converterMissing);
    } else if (pdf.status != office::ConversionResult::Status::Ok) {
        r.status = Status::Failed;
        r.message = QStringLiteral("Не удалось создать PDF");
        r.details = pdf.errorText;
    } else {
        r.pdfPath = pdf.outputPath;
        office::DocumentConverter::openInSystemViewer(r.pdfPath);
    }
}

bool sectionsBalanced(const QList<EstimateRow> &rows)
{
    const SectionCounts counts = countSections(rows);
    // Both counts must close; an open subsection fails the check even when the sections balance.
    return counts.sectionsClosed() && counts.subsectionsClosed();
}

QString templatePath(const ExportDocument &doc, const QString &shFolder)
{
    QString name;
    // The crew's sheet is one, whatever the kind or template of the document.
    if (doc.brigade)
        name = DocumentTemplates::fileName(DocumentTemplate::Own);
    else if (doc.kind == DocumentKind::Ks2Act)
        name = DocumentTemplates::ks2FileName();
    else
        name = DocumentTemplates::fileName(doc.templateKind);
    // The brigade test comes first, so a KS-2 act exported from the brigade tab still uses the own
    // template. The kind-based template is chosen only when the export is not from the brigade
    // tab.
    return QDir(shFolder).filePath(name);
}

QString outputPath(const ExportDocument &doc, const ExportPlace &place)
{
    // An explicit output file overrides every naming rule below.
    if (!place.outputFile.isEmpty())
        return place.outputFile;
    // Every kind of document of one estimate sits beside the others instead
    // of over them: the act, the KS-2 act, the offer and the local estimate
    // never replace the estimate's sheet.
    // The crew's sheet is neither an offer nor a local estimate.
    const bool ownTemplate = !doc.brigade && doc.kind != DocumentKind::Ks2Act;
    QString tail;
    if (ownTemplate && doc.templateKind == DocumentTemplate::Offer)
        tail = QStringLiteral(" КП");
    else if (ownTemplate && doc.templateKind == DocumentTemplate::Local)
        tail = QStringLiteral(" Локальная");
    // For a saved document "Дом.sim" this gives: an offer estimate "Дом КП.xlsx", a plain act "Дом
    // Акт.xlsx", a KS-2 act "Дом КС-2.xlsx", and a brigade act "Дом Акт. Бригада.xlsx".
    tail += doc.brigade ? QStringLiteral(". Бригада.xlsx") : QStringLiteral(".xlsx");
    if (place.documentFile.isEmpty()) {
        // The title names the kind. It carries the user's number too; a
        // slash in it must not leave Sm.
        QString base = safePathComponent(doc.title());
        // A title that safePathComponent leaves empty falls back to the kind text, so the file
        // still gets a name.
        if (base.isEmpty())
            base = doc.kindText();
        return QDir(place.smFolder).filePath(base + tail);
    }
    QString kind;
    if (doc.kind == DocumentKind::Act)
        kind = QStringLiteral(" Акт");
    else if (doc.kind == DocumentKind::Ks2Act)
        kind = QStringLiteral(" КС-2");
    const QFileInfo file(place.documentFile);
    // completeBaseName drops only the last suffix, so a name with inner dots keeps them.
    return file.dir().filePath(file.completeBaseName() + kind + tail);
}

void recalculate(const ExportDocument &doc, TotalsResult *totals, MaterialsTotals *materials)
{
    *materials = EstimateTotals::computeMaterialsTotals(doc.materialLines(), doc.koef);
    TotalsInput in;
    in.koef = doc.koef;
    in.amounts = doc.amounts;
    in.kind = doc.kind;
    in.materials = materials->total;
    in.currency = doc.currency;
    in.wordList = doc.wordList;
    *totals = EstimateTotals::computeTotals(doc.pricedRows(), in);
}

void fill(office::Workbook &book, const ExportDocument &doc, const TotalsResult &totals,
          const MaterialsTotals &materials)
{
    office::Worksheet *sheet = book.activeSheet();
    if (!sheet)
        throw Error(ErrorCode::Document, QStringLiteral("В шаблоне нет листа."));
    // The footer is mended before any layout writes, for every kind of sheet.
    SheetCells::mendPageFooter(*sheet);
    // The crew's sheet ignores the kind and template and needs no marker scan; it returns after
    // making the first sheet active.
    if (doc.brigade) {
        sheet->setName(QString::fromUtf16(CrewSheet::sheetName));
        fillCrewSheet(*sheet, doc, crewFigures(doc));
        book.setActiveSheetIndex(0);
        return;
    }
    sheet->setName(doc.kindText());
    // KS-2 and local layouts place their cells themselves. Only the own estimate and the offer
    // depend on marker cells in the template, so only they require a found table row.
    if (doc.kind == DocumentKind::Ks2Act) {
        fillKs2Sheet(*sheet, doc, totals, materials);
    } else if (doc.templateKind == DocumentTemplate::Local) {
        fillLocalSheet(*sheet, doc, totals, materials);
    } else {
        const MarkerScan scan = scanMarkers(*sheet, doc);
        if (scan.tableRow == 0)
            throw Error(ErrorCode::Document,
                        QStringLiteral("В шаблоне не найдена строка с номерами столбцов таблицы."));
        if (doc.templateKind == DocumentTemplate::Offer)
            fillOfferSheet(*sheet, doc, scan, totals, materials);
        else
            fillEstimateSheet(*sheet, doc, scan, totals, materials);
    }
    // Whichever sheet the template had active, the saved file opens on the first sheet.
    book.setActiveSheetIndex(0);
}

ExportResult run(const ExportDocument &doc, const ExportPlace &place, ExportEnding ending)
{
    ExportResult r;
    // The title is set first so that every refusal below still carries it.
    r.title = doc.title();
    if (!sectionsBalanced(doc.rows))
        return refuse(r, Status::Unbalanced, QString::fromUtf16(unbalancedWarning));
    recalculate(doc, &r.totals, &r.materials);
    // The zero-works check uses the totals just computed, so it applies only to mailing; other
    // endings export a zero estimate.
    if (ending == ExportEnding::Mail && r.totals.worksSum == 0)
        return refuse(r, Status::NothingToMail, QString::fromUtf16(zeroWorks));
    r.templatePath = templatePath(doc, place.shFolder);
    if (!QFileInfo(r.templatePath).isFile())
        return refuse(r, Status::TemplateMissing,
                      QString::fromUtf16(missingFile) + QDir::toNativeSeparators(r.templatePath));
    r.outputPath = outputPath(doc, place);
    // Existence is recorded before the save, which may overwrite the file.
    r.outputExisted = QFileInfo::exists(r.outputPath);
    try {
        office::Workbook book;
        book.load(r.templatePath);
        fill(book, doc, r.totals, r.materials);
        // The output folder, for example Sm for a document never saved, is created if it is
        // missing.
        QDir().mkpath(QFileInfo(r.outputPath).absolutePath());
        book.save(r.outputPath);
    } catch (const Error &e) {
        // A file that cannot be written has a cause the user can act on.
        if (e.code() == ErrorCode::File)
            return refuse(r, Status::Failed, e.message());
        r.details = e.message();
    } catch (const std::exception &e) {
        r.details = QString::fromUtf8(e.what());
    }
    // details is null unless a catch above assigned it, so a message that is empty but non-null
    // also counts as a failure.
    if (!r.details.isNull())
        return refuse(r, Status::Failed, QString::fromUtf16(unknownError));
    r.status = Status::Done;
    finish(r, doc, ending);
    return r;
}

} // namespace ruvo::ExportExcel
