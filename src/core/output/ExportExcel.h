#pragma once

#include "office/Outcome.h"

#include "core/estimate/EstimateTotals.h"
#include "core/output/ExportDocument.h"

#include <QString>

namespace ruvo::office {
class Workbook;
struct ConversionResult;
} // namespace ruvo::office

namespace ruvo {

// Where an export reads its template and writes its file.
struct ExportPlace
{
    QString shFolder; // templates
    QString smFolder; // documents that have never been saved
    QString documentFile; // the document's .sim; empty: never saved
    QString outputFile; // when set, the output goes here whatever the document
};

// What happens once the sheet is written.
enum class ExportEnding {
    Keep, // nothing: print and preview take the file from here
    Show, // open in the user's spreadsheet program
    Mail, // hand to the mail program with the file attached
    Pdf, // PDF beside the file, opened in the viewer
};

struct ExportResult
{
    enum class Status {
        Done,
        Unbalanced, // sections and their totals do not match: a warning
        TemplateMissing, // an error
        Failed, // the fill failed: an error with the cause in `details`
        ConverterMissing, // the sheet is written but no PDF: a warning
        NothingToMail, // mail of an estimate whose works cost 0: a warning
    };
    Status status = Status::Failed;
    QString message; // what the user is told; empty when all went well
    QString details; // the cause of a failure
    QString title; // the document title
    QString templatePath;
    QString outputPath;
    QString pdfPath;
    bool outputExisted = false; // a file was at the output path before
    TotalsResult totals;
    MaterialsTotals materials;

    bool ok() const { return status == Status::Done; }
    // What the user is told: warnings for what the document or the machine
    // does not allow, errors for failures.
    Outcome outcome() const;
};

// The export of the current document into a sheet filled from a template.
// The sheet is built in memory and written through a temporary file renamed
// over the output path at the end, so a failed export never leaves a
// half-written file behind.
namespace ExportExcel {

ExportResult run(const ExportDocument &doc, const ExportPlace &place,
                 ExportEnding ending = ExportEnding::Keep);

// The end of a PDF export once the converter is done with the sheet: the
// PDF opened in the viewer, or in `r` why there is none.
void finishPdf(ExportResult &r, const office::ConversionResult &pdf);

// Same counts as the grid's: sections against their totals, subsections
// against theirs.
bool sectionsBalanced(const QList<EstimateRow> &rows);
QString templatePath(const ExportDocument &doc, const QString &shFolder);
// Beside the document file, or in Sm under the title for a new document;
// beside the file " Акт" or " КС-2" after the name for the acts, then " КП"
// or " Локальная" for the offer and the local estimate, ". Бригада" before
// the extension for the crew's sheet of the brigade tab (never " КП" or
// " Локальная": the crew's sheet is one).
QString outputPath(const ExportDocument &doc, const ExportPlace &place);

// Fills a template already loaded into `book` by the layout of the document's
// kind and template; from the brigade tab, the crew's sheet. Throws Error.
void fill(office::Workbook &book, const ExportDocument &doc, const TotalsResult &totals,
          const MaterialsTotals &materials);

// Totals of the document, as the window computes them before an export.
void recalculate(const ExportDocument &doc, TotalsResult *totals, MaterialsTotals *materials);

inline const char16_t *const unbalancedWarning
    = u"Количество разделов/подразделов не соответсвует количеству окончаний";
inline const char16_t *const unknownError = u"Возникла неизвестная ошибка";
inline const char16_t *const missingFile = u"Отсутствует файл ";
inline const char16_t *const zeroWorks = u"Стоимость работы 0,00. Маловато будет";
inline const char16_t *const converterMissing
    = u"Программа LibreOffice не установлена. Документ сохранён в формате xlsx, PDF не создан.";

} // namespace ExportExcel
} // namespace ruvo
