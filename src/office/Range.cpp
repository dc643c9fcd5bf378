/*
 * Applies values, formulas, styles, borders, merges and sizes to a rectangle of a worksheet. Each
 * call either loops over the cells of the area or hands the whole area to the Worksheet. Every
 * setter returns the range itself so calls can be chained. Style setters go through
 * Worksheet::changeStyle with a lambda that edits one field of CellStyle and leaves the other
 * fields of each cell's style as they were. Border calls turn the spreadsheet's numeric edge, line
 * style and weight constants into a BorderLine and set it on the cells that lie along that edge.
 */
#include "office/Range.h"

#include "office/Error.h"
#include "office/FormulaRewriter.h"
#include "office/FormulaTranslator.h"
#include "office/Worksheet.h"

namespace ruvo::office {

Range::Range(Worksheet *sheet, const CellRange &area) : m_sheet(sheet), m_area(area) { }

Range &Range::setValue(const QVariant &value)
{
    // Only a QString value can become a formula. A text that is just "=" stays a plain value,
    // because the text must be longer than one character.
    const QString s = value.typeId() == QMetaType::QString ? value.toString() : QString();
    if (s.startsWith(u'=') && s.size() > 1)
        return setFormula(s);
    // A plain value is written cell by cell, so an area of 3 rows by 2 columns gets six copies of
    // it.
    for (int r = m_area.first.row; r <= m_area.last.row; ++r) {
        for (int c = m_area.first.column; c <= m_area.last.column; ++c)
            m_sheet->setValue(r, c, value);
    }
    return *this;
}

Range &Range::setFormula(QStringView localFormula)
{
    // The local formula is translated to file form once, then shifted for each cell by its offset
    // from the area's top left. The cell two rows down and one column right gets the stored
    // formula moved by (2, 1).
    const QString stored = FormulaTranslator::toFile(localFormula);
    for (int r = m_area.first.row; r <= m_area.last.row; ++r) {
        for (int c = m_area.first.column; c <= m_area.last.column; ++c) {
            m_sheet->setStoredFormula(
                r, c,
                FormulaRewriter::translate(stored, r - m_area.first.row, c - m_area.first.column));
        }
    }
    return *this;
}

Range &Range::clearContents()
{
    for (int r = m_area.first.row; r <= m_area.last.row; ++r) {
        for (int c = m_area.first.column; c <= m_area.last.column; ++c)
            m_sheet->clearContents(r, c);
    }
    return *this;
}

Range &Range::setBold(bool on)
{
    m_sheet->changeStyle(m_area, [on](CellStyle &s) { s.font.bold = on; });
    return *this;
}

Range &Range::setItalic(bool on)
{
    m_sheet->changeStyle(m_area, [on](CellStyle &s) { s.font.italic = on; });
    return *this;
}

Range &Range::setUnderline(Underline underline)
{
    m_sheet->changeStyle(m_area, [underline](CellStyle &s) { s.font.underline = underline; });
    return *this;
}

Range &Range::setFontSize(double points)
{
    // A size outside (0, 409] points throws before any style changes, so a refused call leaves
    // every cell as it was.
    if (points <= 0 || points > 409)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Недопустимый размер шрифта: %1.").arg(points));
    m_sheet->changeStyle(m_area, [points](CellStyle &s) { s.font.size = points; });
    return *this;
}

Range &Range::setFontName(const QString &name)
{
    m_sheet->changeStyle(m_area, [&name](CellStyle &s) {
        s.font.name = name;
        s.font.scheme.clear(); // a theme font would override the name
    });
    return *this;
}

Range &Range::setFontColor(const Color &color)
{
    m_sheet->changeStyle(m_area, [&color](CellStyle &s) { s.font.color = color; });
    return *this;
}

Range &Range::setHorizontalAlignment(HAlign align)
{
    m_sheet->changeStyle(m_area, [align](CellStyle &s) { s.horizontal = align; });
    return *this;
}

Range &Range::setVerticalAlignment(VAlign align)
{
    m_sheet->changeStyle(m_area, [align](CellStyle &s) { s.vertical = align; });
    return *this;
}

Range &Range::setWrapText(bool on)
{
    m_sheet->changeStyle(m_area, [on](CellStyle &s) { s.wrap = on; });
    return *this;
}

Range &Range::setNumberFormat(QStringView localFormat)
{
    // The local format is translated once, and the same file form goes to every cell of the area.
    const QString format = FormulaTranslator::numberFormatToFile(localFormat);
    m_sheet->changeStyle(m_area, [&format](CellStyle &s) { s.numberFormat = format; });
    return *this;
}

Range &Range::setInteriorColor(const Color &color)
{
    m_sheet->changeStyle(m_area, [&color](CellStyle &s) { s.setFillColor(color); });
    return *this;
}

// The line style picks the pattern first. A heavy weight (Medium, Thick or 3) selects the medium
// variant of the dashed and dash-dot styles. For example, (Dash, Thin) gives Dashed, (Dash, Thick)
// gives MediumDashed and (Dot, Thick) still gives Dotted.
BorderLine Range::borderLine(int lineStyle, int weight)
{
    const bool heavy = weight == Medium || weight == Thick || weight == 3;
    switch (lineStyle) {
    case LineStyleNone:
        return BorderLine::None;
    case Dash:
        return heavy ? BorderLine::MediumDashed : BorderLine::Dashed;
    case Dot:
        return BorderLine::Dotted;
    case DoubleLine:
        return BorderLine::Double;
    case DashDot:
        return heavy ? BorderLine::MediumDashDot : BorderLine::DashDot;
    case DashDotDot:
        return heavy ? BorderLine::MediumDashDotDot : BorderLine::DashDotDot;
    case SlantDashDot:
        return BorderLine::SlantDashDot;
    // Continuous and any unlisted style mean a solid line whose thickness comes only from the
    // weight. (Continuous, Thick) gives Thick and (Continuous, Hairline) gives Hair.
    default:
        break;
    }
    switch (weight) {
    case Hairline:
        return BorderLine::Hair;
    case Medium:
    case 3: // not a weight of the spreadsheet; the layouts use it for a heavier rule
        return BorderLine::Medium;
    case Thick:
        return BorderLine::Thick;
    // Thin and any unknown weight both give Thin.
    default:
        return BorderLine::Thin;
    }
}

Range &Range::setBorder(int edge, int lineStyle, int weight)
{
    return setBorder(edge, borderLine(lineStyle, weight));
}

Range &Range::setBorder(int edge, BorderLine line, const Color &color)
{
    const CellStyle::Edge value {line, color};
    const CellRange a = m_area;
    // apply writes one side of Borders through a pointer-to-member, so each case below only picks
    // the strip of cells and the side. An invalid strip changes nothing.
    auto apply = [&](const CellRange &part, CellStyle::Edge CellStyle::Borders::*member) {
        if (!part.isValid())
            return;
        m_sheet->changeStyle(part, [&](CellStyle &s) { s.borders.*member = value; });
    };
    switch (edge) {
    case EdgeLeft:
        // The outer edges touch only the cells along that side. For the left edge this is the
        // first column over all rows; the cells inside keep their borders.
        apply(CellRange(a.first.row, a.first.column, a.last.row, a.first.column),
              &CellStyle::Borders::left);
        break;
    case EdgeRight:
        apply(CellRange(a.first.row, a.last.column, a.last.row, a.last.column),
              &CellStyle::Borders::right);
        break;
    case EdgeTop:
        apply(CellRange(a.first.row, a.first.column, a.first.row, a.last.column),
              &CellStyle::Borders::top);
        break;
    case EdgeBottom:
        apply(CellRange(a.last.row, a.first.column, a.last.row, a.last.column),
              &CellStyle::Borders::bottom);
        break;
    // An inside line is stored on both neighbours. Every column but the last gets a right edge and
    // every column but the first gets a left edge. In a 3-column area, columns 1–2 get right and
    // columns 2–3 get left. A single-column area is left alone.
    case InsideVertical:
        if (a.columnCount() > 1) {
            apply(CellRange(a.first.row, a.first.column, a.last.row, a.last.column - 1),
                  &CellStyle::Borders::right);
            apply(CellRange(a.first.row, a.first.column + 1, a.last.row, a.last.column),
                  &CellStyle::Borders::left);
        }
        break;
    case InsideHorizontal:
        if (a.rowCount() > 1) {
            apply(CellRange(a.first.row, a.first.column, a.last.row - 1, a.last.column),
                  &CellStyle::Borders::bottom);
            apply(CellRange(a.first.row + 1, a.first.column, a.last.row, a.last.column),
                  &CellStyle::Borders::top);
        }
        break;
    // Both directions share the one diagonal edge value. The direction's flag is true only for a
    // real line, so None switches that direction off.
    case DiagonalDown:
    case DiagonalUp:
        m_sheet->changeStyle(a, [&](CellStyle &s) {
            s.borders.diagonal = value;
            (edge == DiagonalDown ? s.borders.diagonalDown : s.borders.diagonalUp)
                = line != BorderLine::None;
        });
        break;
    // Any index that is not one of the listed Edge values throws without changing a cell.
    default:
        throw Error(ErrorCode::Document,
                    QStringLiteral("Неизвестная граница ячейки: %1.").arg(edge));
    }
    return *this;
}

// Every cell gets all four sides with the default colour. Neighbouring cells therefore also carry
// the inside lines, while diagonals are left untouched.
Range &Range::setBorders(int lineStyle, int weight)
{
    const BorderLine line = borderLine(lineStyle, weight);
    const CellStyle::Edge value {line, Color()};
    m_sheet->changeStyle(m_area, [&](CellStyle &s) {
        s.borders.left = s.borders.right = s.borders.top = s.borders.bottom = value;
    });
    return *this;
}

Range &Range::merge()
{
    m_sheet->merge(m_area);
    return *this;
}

Range &Range::unmerge()
{
    m_sheet->unmerge(m_area);
    return *this;
}

Range &Range::setRowHeight(double points)
{
    for (int r = m_area.first.row; r <= m_area.last.row; ++r)
        m_sheet->setRowHeight(r, points);
    return *this;
}

Range &Range::setColumnWidth(double width)
{
    for (int c = m_area.first.column; c <= m_area.last.column; ++c)
        m_sheet->setColumnWidth(c, width);
    return *this;
}

// The area goes to the sheet in one call rather than row by row.
Range &Range::autoFit()
{
    m_sheet->autoFit(m_area);
    return *this;
}

} // namespace ruvo::office
