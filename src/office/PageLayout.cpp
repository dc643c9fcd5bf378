/*
 * Works out, in points, how a worksheet is cut into printed pages. PageMetrics measures the sheet:
 * the paper from its code, columns from the default font's digit width, rows from stored heights
 * or their tallest text, title rows from the sheet's Print_Titles name, and the extent of content.
 * PageLayout::of combines these with the page setup. It fixes the area, builds running column and
 * row offsets, chooses a scale, splits rows into spans and columns into bands, and lists the pages
 * down and then across. pictureRect and rowSpans read those offsets, so they need a layout that
 * of() has filled.
 */
#include "office/PageLayout.h"

#include "office/FontModel.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace ruvo::office {

namespace {

// 72 points per inch over 25.4 mm per inch, so A4's 210 mm is about 595.3 points.
constexpr double pointsPerMm = 72 / 25.4;

// A blank cell still counts when it has a fill other than "none" or any border, since those show
// on paper.
bool printsSomething(const CellStyle &s)
{
    const CellStyle::Borders &b = s.borders;
    return (s.fill.pattern != u"none" && !s.fill.pattern.isEmpty())
        || b.left.line != BorderLine::None || b.right.line != BorderLine::None
        || b.top.line != BorderLine::None || b.bottom.line != BorderLine::None;
}

} // namespace

QSizeF PageMetrics::paperSize(int code)
{
    // Unknown codes give A4; Letter and Legal are in inches and return points directly, e.g.
    // Letter gives 612 by 792.
    double w = 210, h = 297; // A4
    switch (code) {
    case 1: // Letter
        return {8.5 * 72, 11 * 72};
    case 5: // Legal
        return {8.5 * 72, 14 * 72};
    case 8: // A3
        w = 297, h = 420;
        break;
    case 11: // A5
        w = 148, h = 210;
        break;
    case 13: // B5
        w = 182, h = 257;
        break;
    default:
        break;
    }
    return {w * pointsPerMm, h * pointsPerMm};
}

double PageMetrics::columnPoints(const Worksheet &sheet, int column)
{
    const auto &columns = sheet.columns();
    // Columns are numbered from 1; one past the stored list counts as visible.
    if (column - 1 < int(columns.size()) && columns[column - 1].hidden)
        return 0;
    const CellStyle::Font &font = sheet.workbook()->styles().defaultFont();
    // Without a font model the screen pixel width is used, at 0.75 points per pixel.
    if (!FontModel::available())
        return FontModel::columnPixels(sheet.columnWidth(column), FontModel::maxDigitWidth(font))
            * 0.75;
    // Printed, a character unit is the digit's own width, not rounded to the
    // screen's whole pixels: so the office prints our sheets.
    static thread_local QString lastName;
    // Cached per thread for the last font name and size, so the columns of one sheet reuse one
    // measurement.
    static thread_local double lastSize = 0, digit = 0;
    if (font.name != lastName || font.size != lastSize) {
        QFont f(FontModel::substitute(font.name));
        // Measuring at 1000 pixels without hinting or kerning keeps the fraction: a widest digit
        // of 556 at size 11 gives 6.116 points per character unit, and a size of 0 or less counts
        // as 10.
        f.setPixelSize(1000);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        const QFontMetricsF fm(f);
        double widest = 0;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
        lastName = font.name;
        lastSize = font.size;
        digit = widest / 1000 * (font.size > 0 ? font.size : 10);
    }
    return sheet.columnWidth(column) * digit;
}

double PageMetrics::rowPoints(const Worksheet &sheet, int row)
{
    const Worksheet::Row *r = sheet.findRow(row);
    if (!r)
        return sheet.defaultRowHeight();
    if (r->hidden)
        return 0;
    if (r->height >= 0)
        return r->height;
    // A row without a stored height is as tall as its tallest text.
    double h = sheet.defaultRowHeight();
    const double mdw = FontModel::maxDigitWidth(sheet.workbook()->styles().defaultFont());
    for (const Cell &c : r->cells) {
        if (c.isBlank() || sheet.mergedAreaAt(row, c.column))
            continue;
        const CellStyle &st = sheet.workbook()->styles().style(c.style);
        // The width in pixels lets textHeight decide where a wrapped text breaks into lines.
        const double widthPx = FontModel::columnPixels(sheet.columnWidth(c.column), mdw);
        h = std::max(h,
                     FontModel::textHeight(sheet.text(row, c.column), st.font, st.wrap, widthPx));
    }
    return h;
}

std::optional<std::pair<int, int>> PageMetrics::titleRows(const Worksheet &sheet)
{
    // Matches the row pair of a reference such as Sheet1!$1:$2; column titles like $A:$B do not
    // match.
    static const QRegularExpression rows(QStringLiteral("!\\$?(\\d+):\\$?(\\d+)(?:,|$)"));
    const Workbook *book = sheet.workbook();
    const int index = book->indexOf(&sheet);
    for (const DefinedName &n : book->definedNames()) {
        if (n.localSheet != index
            || n.name.compare(u"_xlnm.Print_Titles", Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch m = rows.match(n.formula);
        if (m.hasMatch()) {
            const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
            // Only an ordered pair starting at row 1 or below is used; otherwise the next name is
            // tried.
            if (a > 0 && b >= a)
                return std::make_pair(a, b);
        }
    }
    return std::nullopt;
}

CellRange PageMetrics::printedRange(const Worksheet &sheet)
{
    int lastRow = 0, lastColumn = 0;
    const StyleTable &styles = sheet.workbook()->styles();
    for (const Worksheet::Row &r : sheet.rows()) {
        for (const Cell &c : r.cells) {
            // The last row and the last column are found separately, e.g. content at B10 and F2
            // gives A1:F10.
            if (!c.isBlank() || printsSomething(styles.style(c.style))) {
                lastRow = std::max(lastRow, r.number);
                lastColumn = std::max(lastColumn, c.column);
            }
        }
    }
    if (lastRow == 0)
        return {};
    // A merge that starts inside the range pulls in its far corner, so a merged block is not cut
    // off.
    for (const CellRange &m : sheet.mergedRanges()) {
        if (m.first.row <= lastRow && m.first.column <= lastColumn) {
            lastRow = std::max(lastRow, m.last.row);
            lastColumn = std::max(lastColumn, m.last.column);
        }
    }
    return CellRange(1, 1, lastRow, lastColumn);
}

QRectF PageLayout::pictureRect(const SheetPicture &picture) const
{
    if (!area.isValid())
        return {};
    // Offsets are clamped to their cell, and cells outside the area map to its near or far edge.
    const auto x = [&](int column, double offset) {
        if (column < area.first.column)
            return 0.0;
        if (column > area.last.column)
            return columnX.last();
        return columnLeft(column) + std::clamp(offset, 0.0, columnWidth(column));
    };
    const auto y = [&](int row, double offset) {
        if (row < area.first.row)
            return 0.0;
        if (row > area.last.row)
            return rowY.last();
        return rowTop(row) + std::clamp(offset, 0.0, rowHeight(row));
    };
    switch (picture.anchor) {
    case SheetPicture::Anchor::TwoCells:
        return QRectF(QPointF(x(picture.fromColumn, picture.fromOffset.x()),
                              y(picture.fromRow, picture.fromOffset.y())),
                      QPointF(x(picture.toColumn, picture.toOffset.x()),
                              y(picture.toRow, picture.toOffset.y())));
    case SheetPicture::Anchor::OneCell:
        return QRectF(QPointF(x(picture.fromColumn, picture.fromOffset.x()),
                              y(picture.fromRow, picture.fromOffset.y())),
                      picture.size);
    case SheetPicture::Anchor::Absolute:
        break;
    }
    return QRectF(picture.position, picture.size);
}

QList<std::pair<int, int>> PageLayout::rowSpans(std::optional<std::pair<int, int>> titles,
                                                const QList<int> &breaks) const
{
    // The manual breaks, then as many rows as the page holds.
    const double room = body().height();
    // From the offsets: the bottom of the last title row minus the top of the first.
    const double titleHeight
        = titles ? rowY.at(titles->second - area.first.row + 1) - rowTop(titles->first) : 0;
    QList<std::pair<int, int>> spans;
    int start = area.first.row;
    double used = 0;
    // Pages after the title rows repeat them and lose their height; the page that holds the titles
    // keeps the full room.
    const auto roomFrom = [&](int first) {
        return titles && first > titles->second ? room - titleHeight : room;
    };
    for (int r = area.first.row; r <= area.last.row; ++r) {
        const double h = rowHeight(r);
        // The row that does not fit opens a new span; a single row taller than the page still gets
        // its own span, since r > start must hold. With a room of 700 and rows of 20, a span takes
        // 35 rows.
        if (r > start && used + h > roomFrom(start) + 1e-6) {
            spans.append({start, r - 1});
            start = r;
            used = 0;
        }
        used += h;
        // A break on the last row is ignored, because the final span closes there anyway.
        if (r < area.last.row && breaks.contains(r)) {
            spans.append({start, r});
            start = r + 1;
            used = 0;
        }
    }
    spans.append({start, area.last.row});
    return spans;
}

QSizeF PageLayout::body() const
{
    // The room in unscaled sheet points: at scale 0.5 a body 500 points wide holds 1000 points of
    // columns.
    return {(paper.width() - left - right) / scale, (paper.height() - top - bottom) / scale};
}

PageLayout PageLayout::of(const Worksheet &sheet)
{
    PageLayout l;
    const PageSetup &p = sheet.pageSetup();
    l.paper = PageMetrics::paperSize(p.paperSize);
    if (p.orientation == PageSetup::Orientation::Landscape)
        l.paper.transpose();
    // The setup's margins are in inches.
    l.left = p.left * 72;
    l.right = p.right * 72;
    l.top = p.top * 72;
    l.bottom = p.bottom * 72;
    l.headerMargin = p.headerMargin * 72;
    l.footerMargin = p.footerMargin * 72;

    l.pictures = SheetPictures::of(sheet);
    const std::optional<CellRange> printArea = sheet.printArea();
    l.area = printArea ? *printArea : PageMetrics::printedRange(sheet);
    if (!printArea) {
        // Pictures print too, and so widen what prints.
        for (const SheetPicture &picture : std::as_const(l.pictures)) {
            if (picture.anchor == SheetPicture::Anchor::Absolute)
                continue;
            const bool two = picture.anchor == SheetPicture::Anchor::TwoCells;
            // A two-cell picture reaches its end cell, a one-cell picture only its start cell.
            const int row = two ? picture.toRow : picture.fromRow;
            const int column = two ? picture.toColumn : picture.fromColumn;
            l.area = l.area.isValid() ? CellRange(1, 1, std::max(l.area.last.row, row),
                                                  std::max(l.area.last.column, column))
                                      : CellRange(1, 1, row, column);
        }
    }
    if (!l.area.isValid())
        return l;
    const CellRange &a = l.area;
    // Entry i is the left edge of the area's i-th column, and the last entry is the total.
    l.columnX.reserve(a.columnCount() + 1);
    l.columnX.append(0);
    for (int c = a.first.column; c <= a.last.column; ++c)
        l.columnX.append(l.columnX.last() + PageMetrics::columnPoints(sheet, c));
    l.rowY.reserve(a.rowCount() + 1);
    l.rowY.append(0);
    for (int r = a.first.row; r <= a.last.row; ++r)
        l.rowY.append(l.rowY.last() + PageMetrics::rowPoints(sheet, r));

    // At least one point, so margins wider than the paper leave a positive divisor.
    const double bodyWidth = std::max(1.0, l.paper.width() - l.left - l.right);
    const double bodyHeight = std::max(1.0, l.paper.height() - l.top - l.bottom);
    const double totalWidth = l.columnX.last(), totalHeight = l.rowY.last();
    if (p.fitToPage) {
        double s = 1;
        // Fitting only shrinks: for one page wide with a body of 500 and columns of 800, s is
        // 0.625, which is floored to 0.62.
        if (p.fitToWidth > 0 && totalWidth > 0)
            s = std::min(s, p.fitToWidth * bodyWidth / totalWidth);
        if (p.fitToHeight > 0 && totalHeight > 0)
            s = std::min(s, p.fitToHeight * bodyHeight / totalHeight);
        // Whole percents, as the spreadsheet offers them.
        l.scale = std::max(0.1, std::floor(s * 100 + 1e-9) / 100);
    } else if (p.scale >= 10 && p.scale <= 400) {
        // A stored scale outside 10 to 400 percent is not applied.
        l.scale = p.scale / 100.0;
    }
    std::optional<std::pair<int, int>> titles = PageMetrics::titleRows(sheet);
    if (titles && (titles->first < a.first.row || titles->second > a.last.row))
        titles.reset();
    // When the height is fitted, the sheet's manual row breaks are ignored.
    const bool manualBreaks = !(p.fitToPage && p.fitToHeight > 0);
    const QList<int> breaks = manualBreaks ? sheet.rowBreaks() : QList<int>();
    QList<std::pair<int, int>> spans = l.rowSpans(titles, breaks);
    if (p.fitToPage && p.fitToWidth > 0 && p.fitToHeight <= 0 && spans.size() > 1
        && l.scale > 0.1) {
        // The office prints a sheet fitted to its width two percent smaller
        // when that saves a page at the end.
        const double scale = l.scale;
        // From 0.62 the trial is floor(62 × 0.98) = 60, i.e. 0.60, and it is kept only if it gives
        // fewer spans.
        l.scale = std::max(0.1, std::floor(std::round(scale * 100) * 0.98) / 100);
        QList<std::pair<int, int>> fewer = l.rowSpans(titles, breaks);
        if (fewer.size() < spans.size())
            spans = std::move(fewer);
        else
            l.scale = scale;
    }
    const QSizeF room = l.body();

    // Bands of columns across.
    QList<std::pair<int, int>> bands;
    for (int c = a.first.column; c <= a.last.column;) {
        int end = c;
        // A band grows while the next column's right edge still fits within the room; a column
        // wider than the page forms a band alone.
        while (end < a.last.column
               && l.columnX.at(end + 1 - a.first.column + 1) - l.columnLeft(c)
                   <= room.width() + 1e-6)
            ++end;
        bands.append({c, end});
        c = end + 1;
    }

    // Down, then across, as the spreadsheet orders pages by default.
    for (const auto &[c1, c2] : bands) {
        for (const auto &[first, last] : spans) {
            // Titles go only on pages after them; 0 means the page has none.
            PrintedPage page {first, last, c1, c2, 0, 0};
            if (titles && first > titles->second) {
                page.titleFirst = titles->first;
                page.titleLast = titles->second;
            }
            l.pages.append(page);
        }
    }
    return l;
}

} // namespace ruvo::office
