#pragma once

#include "office/PageLayout.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class QPainter;

namespace ruvo::office {

class Workbook;
class Worksheet;

// Draws the printed pages of our own sheets, as a spreadsheet program prints
// them: cells with their fonts, fills, borders, merges, wrapping and number
// formats, the header and footer. Needs a QGuiApplication (fonts).
class SheetPainter
{
public:
    // Why the book holds something the painter does not draw (pictures,
    // turned text...); empty when it draws the whole book.
    static QString unsupported(const Workbook &book);

    // Page `page` (0-based) of the sheet onto a painter whose unit is one
    // point of paper, origin at the paper's top left corner. `number` and
    // `count` are what the header and footer call the page.
    static void paintPage(QPainter &painter, const Worksheet &sheet, const PageLayout &layout,
                          int page, int number, int count);

    // The pages of one sheet as pictures at `dpi`, for the preview.
    static QList<QImage> renderPages(const Workbook &book, int sheet, double dpi = 96);

    // Every sheet that prints, page after page, as a PDF file's bytes.
    static QByteArray pdf(const Workbook &book, const QString &title = {});
    // The same written to `path` all or nothing; throws Error.
    static void writePdf(const Workbook &book, const QString &path);

    // The value of the cell as its number format shows it, Russian style:
    // "# ##0,00" gives «1 234,50».
    static QString displayText(const Worksheet &sheet, int row, int column);
    static QString formatNumber(double value, const QString &fileFormat);
};

} // namespace ruvo::office
