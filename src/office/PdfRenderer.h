#pragma once

#include "office/DocumentConverter.h"

#include <QString>
#include <optional>

namespace ruvo::office {

// PDF of a workbook file drawn by the program itself.
namespace PdfRenderer {

// The workbook at `input` printed into `target`. Nothing when the book holds
// what the painter does not draw, or no fonts can be had (no QGuiApplication):
// the caller converts through LibreOffice then, and the log says why.
std::optional<ConversionResult> render(const QString &input, const QString &target);

} // namespace PdfRenderer
} // namespace ruvo::office
