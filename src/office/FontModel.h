#pragma once

#include "office/CellStyle.h"

#include <QString>

namespace ruvo::office {

// Text measurement for row fitting, on the installed fonts (metric-compatible
// substitutes for the usual spreadsheet fonts). Needs a QGuiApplication; without
// one a rough per-character estimate is used and available() is false.
class FontModel
{
public:
    static bool available();

    // Family actually measured for a font name of the file ("Arial" -> "Liberation Sans").
    static QString substitute(const QString &family);

    // Widest digit in whole pixels at 96 dpi: the spreadsheet's column width unit.
    static double maxDigitWidth(const CellStyle::Font &font);
    // Pixel width of a column given in character units.
    static double columnPixels(double widthChars, double maxDigitWidth);

    // Lines the text takes in a cell of the given inner width (pixels).
    static int lineCount(const QString &text, const CellStyle::Font &font, bool wrap,
                         double widthPx);
    // Row height in points that shows the text in full.
    static double textHeight(const QString &text, const CellStyle::Font &font, bool wrap,
                             double widthPx);
    // Height in points of one line of the font, as a fitted single-line row.
    static double lineHeight(const CellStyle::Font &font);
};

} // namespace ruvo::office
