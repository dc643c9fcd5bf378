#pragma once

#include "office/CellRange.h"
#include "office/SheetPictures.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace ruvo::office {

class Worksheet;

// One printed page of a sheet: the title rows repeated on it, then its own
// rows, over one band of columns.
struct PrintedPage
{
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    // Repeated title rows shown above the page's own rows; 0: none.
    int titleFirst = 0;
    int titleLast = 0;
};

// How a sheet falls onto paper, as a spreadsheet program prints it: paper
// size and orientation, margins, scale or fit to pages, print area, title
// rows, manual breaks and the automatic ones. Lengths are in points.
struct PageLayout
{
    QSizeF paper; // the whole sheet of paper
    double left = 0, right = 0, top = 0, bottom = 0;
    double headerMargin = 0, footerMargin = 0;
    double scale = 1; // sheet points to paper points
    CellRange area; // what is printed; invalid: nothing
    QList<double> columnX; // left edge of each column of the area, from the area's left
    QList<double> rowY; // top edge of each row of the area, from the area's top
    QList<PrintedPage> pages;
    QList<SheetPicture> pictures;

    static PageLayout of(const Worksheet &sheet);

    double columnLeft(int column) const { return columnX.at(column - area.first.column); }
    double columnWidth(int column) const
    {
        return columnX.at(column - area.first.column + 1) - columnLeft(column);
    }
    double rowTop(int row) const { return rowY.at(row - area.first.row); }
    double rowHeight(int row) const { return rowY.at(row - area.first.row + 1) - rowTop(row); }
    // The printable part of the page, in sheet points (before scaling).
    QSizeF body() const;
    // Where a picture lies, in sheet points from the area's top left corner.
    QRectF pictureRect(const SheetPicture &picture) const;
    // The first and last row of each page down at the layout's scale.
    QList<std::pair<int, int>> rowSpans(std::optional<std::pair<int, int>> titles,
                                        const QList<int> &breaks) const;
};

namespace PageMetrics {
// Paper size in points for a spreadsheet paper code; A4 for 0 and unknown codes.
QSizeF paperSize(int code);
// Column width of the sheet in points, from character units.
double columnPoints(const Worksheet &sheet, int column);
// Printed height of a row in points: stored, or fitted to what it holds.
double rowPoints(const Worksheet &sheet, int row);
// The rows repeated on every page, when the workbook names them.
std::optional<std::pair<int, int>> titleRows(const Worksheet &sheet);
// What a sheet prints with no print area: cells with a value, a border or a fill.
CellRange printedRange(const Worksheet &sheet);
} // namespace PageMetrics

} // namespace ruvo::office
