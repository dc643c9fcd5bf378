#pragma once

#include "office/CellRange.h"
#include "office/CellStyle.h"

#include <QVariant>

namespace ruvo::office {

class Worksheet;

// A rectangle of a sheet with the operations the document layouts use. Border
// edges, line styles and weights take the spreadsheet's own constants.
class Range
{
public:
    enum Edge {
        DiagonalDown = 5,
        DiagonalUp = 6,
        EdgeLeft = 7,
        EdgeTop = 8,
        EdgeBottom = 9,
        EdgeRight = 10,
        InsideVertical = 11,
        InsideHorizontal = 12
    };
    enum LineStyle {
        Continuous = 1,
        DashDot = 4,
        DashDotDot = 5,
        SlantDashDot = 13,
        Dash = -4115,
        Dot = -4118,
        DoubleLine = -4119,
        LineStyleNone = -4142
    };
    enum Weight { Hairline = 1, Thin = 2, Thick = 4, Medium = -4138 };

    Range(Worksheet *sheet, const CellRange &area);

    Worksheet *sheet() const { return m_sheet; }
    const CellRange &area() const { return m_area; }

    // Every cell of the range gets the value; a text starting with "=" is a formula.
    Range &setValue(const QVariant &value);
    // Local form; in a larger range relative references move with each cell.
    Range &setFormula(QStringView localFormula);
    Range &clearContents();

    Range &setBold(bool on = true);
    Range &setItalic(bool on = true);
    Range &setUnderline(Underline underline = Underline::Single);
    Range &setFontSize(double points);
    Range &setFontName(const QString &name);
    Range &setFontColor(const Color &color);
    Range &setHorizontalAlignment(HAlign align);
    Range &setVerticalAlignment(VAlign align);
    Range &setWrapText(bool on = true);
    // Local form ("0,00", "@", "# ##0,00").
    Range &setNumberFormat(QStringView localFormat);
    Range &setInteriorColor(const Color &color);

    // One edge by the spreadsheet's index (7 left ... 12 inside horizontal).
    Range &setBorder(int edge, int lineStyle = Continuous, int weight = Thin);
    // Every edge and the inside lines.
    Range &setBorders(int lineStyle = Continuous, int weight = Thin);
    Range &setBorder(int edge, BorderLine line, const Color &color = Color());

    Range &merge();
    Range &unmerge();
    Range &setRowHeight(double points);
    Range &setColumnWidth(double width);
    // Row fitting with merged cells (see Worksheet::autoFit).
    Range &autoFit();

    // Line of the file for a spreadsheet line style and weight; None for "no line".
    static BorderLine borderLine(int lineStyle, int weight);

private:
    Worksheet *m_sheet;
    CellRange m_area;
};

} // namespace ruvo::office
