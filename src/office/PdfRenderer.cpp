/*
 * Converts a workbook file to PDF with the program's own painter, or returns nullopt so the caller
 * converts through LibreOffice instead. The checks run in order: fonts, file existence, loading,
 * then SheetPainter::unsupported. Only the font check and an unsupported book decline. A missing
 * file, or an error thrown while loading or writing, becomes a result whose errorText is set.
 */
#include "office/PdfRenderer.h"

#include "office/Error.h"
#include "office/FontModel.h"
#include "office/SheetPainter.h"
#include "office/Workbook.h"

#include <QDebug>
#include <QFileInfo>
#include <exception>

namespace ruvo::office {

std::optional<ConversionResult> PdfRenderer::render(const QString &input, const QString &target)
{
    // Fonts are checked before the file is touched, so a run without a QGuiApplication declines
    // even when the file is missing.
    if (!FontModel::available()) {
        qInfo().noquote() << "PDF через LibreOffice: нет шрифтов без графического приложения";
        return std::nullopt;
    }
    ConversionResult result;
    if (!QFileInfo(input).isFile()) {
        result.errorText = QStringLiteral("Файл «%1» не найден.").arg(QFileInfo(input).fileName());
        return result;
    }
    // Errors thrown by loading or writing end up in errorText instead of escaping; status is then
    // never set to Ok.
    try {
        Workbook book;
        book.load(input);
        const QString why = SheetPainter::unsupported(book);
        if (!why.isEmpty()) {
            qInfo().noquote() << "PDF через LibreOffice:" << QFileInfo(input).fileName() << "—"
                              << why;
            return std::nullopt;
        }
        SheetPainter::writePdf(book, target);
        result.status = ConversionResult::Status::Ok;
        result.outputPath = target;
    } catch (const Error &e) {
        result.errorText = e.message();
    } catch (const std::exception &e) {
        result.errorText = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace ruvo::office
