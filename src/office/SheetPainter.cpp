/*
 * Draws worksheet pages with QPainter onto a PDF, an image or any paint device, following a
 * PageLayout built elsewhere. paintPage moves to the margins and scales. It then paints the
 * repeated title rows and the page's own rows as two Bands, and draws header and footer at paper
 * scale. paintBand makes three passes over the cells: fills, then texts, then borders. It gathers
 * fills by colour and edges by pen so each is drawn in one call, then lays pictures on top. Cell
 * text comes from displayText, which runs a small number-format interpreter with a comma decimal
 * mark.
 */
#include "office/SheetPainter.h"

#include "office/Error.h"
#include "office/FileWrite.h"
#include "office/FontModel.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ruvo::office {

namespace {

// A no-break space keeps a grouped number such as "1 234 567" on one line.
constexpr QChar groupSeparator(0x00A0);
// Room the office leaves between a cell's edge and its text, in points: its
// cells' default margin of 20 twips.
constexpr double textPadding = 1;

// --- number formats

// The format without its quoted texts, escapes and bracketed parts.
QString bareFormat(QStringView f)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar ch = f[i];
        if (ch == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            while (i < f.size() && f[i] != u']')
                ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

QList<QStringView> sections(QStringView f)
{
    // Splits on ';' outside quotes and escapes. `0.00;-0.00;"—"` gives three sections. The views
    // point into f, so f must outlive them.
    QList<QStringView> out;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] == u'"')
            quoted = !quoted;
        else if (!quoted && f[i] == u'\\')
            ++i;
        else if (!quoted && f[i] == u';') {
            out.append(f.mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(f.mid(start));
    return out;
}

bool isDate(QStringView f)
{
    // A format is a date or time when its bare form holds d, y, m or h and no 0 or #. "dd.mm.yyyy"
    // and "h:mm" qualify, "0.00" does not, and "General" has none of those letters.
    const QString bare = bareFormat(f).toLower();
    return !bare.contains(u'0') && !bare.contains(u'#')
        && (bare.contains(u'd') || bare.contains(u'y') || bare.contains(u'm')
            || bare.contains(u'h'));
}

QString generalNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    // Up to ten significant digits. Past that, a five-decimal scientific form is used. 0.000012345
    // becomes "1.23450E-05", the mantissa's trailing zero is trimmed, the exponent keeps two
    // digits, and the result is "1,2345E-05".
    QString s = QString::number(v, 'g', 10);
    if (s.contains(u'e')) {
        s = QString::number(v, 'E', 5);
        // 1,23457E+15 as the spreadsheet writes it.
        const qsizetype e = s.indexOf(u'E');
        QString mantissa = s.left(e);
        while (mantissa.contains(u'.') && (mantissa.endsWith(u'0') || mantissa.endsWith(u'.')))
            mantissa.chop(1);
        QString exponent = s.mid(e + 1);
        const QChar sign = exponent.at(0);
        exponent = exponent.mid(1);
        // The exponent loses its leading zeros only while it has more than two digits, so "E+05"
        // stays as it is.
        while (exponent.size() > 2 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        s = mantissa + u'E' + sign + exponent;
    }
    // The decimal mark becomes a comma, also in the mantissa of the scientific form.
    s.replace(u'.', u',');
    return s;
}

QString groupDigits(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three. "1234567" has n = 7, so separators go before the 2 and the 5, giving "1 234 567".
        // The input holds digits only, with no sign.
        if (i > 0 && (n - i) % 3 == 0)
            out += groupSeparator;
        out += digits[i];
    }
    return out;
}

// One section of a number format applied to a value already made positive.
QString applySection(double v, QStringView section)
{
    // Literal text around the digits, kept in order.
    QString prefix, suffix, digitsPattern;
    // Walks the section once. Literal characters go to prefix before the single run of digit
    // placeholders and to suffix after it.
    bool inDigits = false, afterDigits = false, quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        QString literal;
        if (ch == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            literal = ch;
        } else if (ch == u'\\' && i + 1 < section.size()) {
            literal = section[++i];
        } else if (ch == u'_' && i + 1 < section.size()) {
            ++i;
            literal = u' ';
        } else if (ch == u'*' && i + 1 < section.size()) {
            ++i;
            continue;
        } else if (ch == u'[') {
            while (i < section.size() && section[i] != u']')
                ++i;
            continue;
        } else if (ch == u'0' || ch == u'#' || ch == u'?'
                   || ((ch == u',' || ch == u'.') && inDigits) || (ch == u'.' && !afterDigits)) {
            if (afterDigits) // a second group of digits: not a format we know
                return generalNumber(v);
            inDigits = true;
            digitsPattern += ch;
            continue;
        } else {
            literal = ch;
        }
        // The first literal after the placeholders closes the run, and from then on literals go to
        // the suffix.
        if (inDigits) {
            inDigits = false;
            afterDigits = true;
        }
        (afterDigits ? suffix : prefix) += literal;
    }
    // A section with no placeholders shows only its text, so a zero section `"—"` shows the dash
    // whatever the value.
    if (digitsPattern.isEmpty())
        return prefix + suffix;
    // A percent sign anywhere in the literals multiplies the value by 100 before rounding.
    if (prefix.contains(u'%') || suffix.contains(u'%'))
        v *= 100;
    const qsizetype point = digitsPattern.indexOf(u'.');
    const QString integerPart = point < 0 ? digitsPattern : digitsPattern.left(point);
    const QString fraction = point < 0 ? QString() : digitsPattern.mid(point + 1);
    const bool grouped = integerPart.contains(u',');
    // Trailing commas scale by thousands.
    QString intPattern = integerPart;
    // "0,," shows 1234567 as 1: two trailing commas divide by 1000 twice, leaving 1.234567 before
    // rounding.
    while (intPattern.endsWith(u',')) {
        intPattern.chop(1);
        v /= 1000;
    }
    // decimals counts every fraction placeholder, minDecimals the '0's that must always show, and
    // minInteger the '0's left of the point.
    const int decimals = int(fraction.count(u'0') + fraction.count(u'#') + fraction.count(u'?'));
    const int minDecimals = int(fraction.count(u'0'));
    const int minInteger = int(intPattern.count(u'0'));
    // Halves away from zero, as the spreadsheet rounds what it shows.
    const double scaled = std::round(v * std::pow(10.0, decimals) * (1 + 1e-15));
    // 1234.5 with "#,##0.00": decimals is 2 and scaled is 123450. The integer digits are "1234"
    // and the fraction "50", which is kept because minDecimals is 2. Grouping gives "1 234,50".
    QString digits = QString::number(scaled, 'f', 0);
    // Padding to more than decimals digits makes sure an integer part exists. 0.05 with "0.00"
    // scales to 5, pads to "005", and splits into "0" and "05".
    while (digits.size() <= decimals)
        digits.prepend(u'0');
    QString intDigits = digits.left(digits.size() - decimals);
    QString fracDigits = digits.right(decimals);
    while (fracDigits.size() > minDecimals && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Every leading zero goes, so a zero leaves the integer part empty. Then as many zeros come
    // back as there are '0' placeholders. 0.5 shows as ",50" with "#.00" and as "0,50" with
    // "0.00".
    while (intDigits.startsWith(u'0') && intDigits.size() > 0)
        intDigits.remove(0, 1);
    while (intDigits.size() < minInteger)
        intDigits.prepend(u'0');
    QString out = grouped ? groupDigits(intDigits) : intDigits;
    // '#' fraction placeholders that all trim away leave no mark: 5 with "0.##" gives "5". A '0'
    // placeholder always brings the comma and at least its digits.
    if (!fracDigits.isEmpty() || fraction.contains(u'0'))
        out += u',' + fracDigits;
    else if (point >= 0 && decimals == 0 && !fraction.isEmpty())
        out += u',';
    return prefix + out + suffix;
}

// --- colours

QColor indexedColor(int i)
{
    static const quint32 palette[]
        = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
           0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
           0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
           0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
           0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
           0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
           0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
           0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    // Indices past the table fall back to a fixed colour: 65 gives white and every other index
    // gives black.
    if (i >= 0 && i < int(std::size(palette)))
        return QColor::fromRgb(palette[i]);
    return i == 65 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor themeColor(int i)
{
    static const quint32 theme[] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                    0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
    // A theme index outside the table gives black.
    return QColor::fromRgb(i >= 0 && i < int(std::size(theme)) ? theme[i] : 0);
}

QColor toQColor(const Color &c, const QColor &fallback)
{
    QColor out;
    switch (c.kind) {
    case Color::Kind::Rgb:
        // The alpha byte is dropped, so file colours are always drawn opaque.
        out = QColor::fromRgb(c.argb & 0xFFFFFF);
        break;
    case Color::Kind::Indexed:
        out = indexedColor(c.index);
        break;
    case Color::Kind::Theme:
        out = themeColor(c.index);
        break;
    case Color::Kind::None:
    case Color::Kind::Auto:
        // None and Auto return the caller's fallback with no tint applied. Text and borders use
        // black and fills use white.
        return fallback;
    }
    if (c.tint != 0) {
        float h, s, l, a;
        out.getHslF(&h, &s, &l, &a);
        // A negative tint darkens and a positive tint lightens. With lightness 0.5, a tint of
        // -0.25 gives 0.375, and a tint of 0.4 gives 0.5 × 0.6 + 0.4 = 0.7.
        l = c.tint < 0 ? l * (1 + c.tint) : l * (1 - c.tint) + c.tint;
        out = QColor::fromHslF(h, s, std::clamp(l, 0.f, 1.f), a);
    }
    return out;
}

// --- fonts

QFont qFont(const CellStyle::Font &f, const QPaintDevice *device)
{
    // The file's font name goes through FontModel::substitute. A size of 0 or less is treated as
    // 10.
    QFont font(FontModel::substitute(f.name));
    // The painter's unit is one point: the size is given in it whatever the device.
    font.setPointSizeF((f.size > 0 ? f.size : 10) * 72.0 / device->logicalDpiY());
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline != Underline::None);
    font.setStrikeOut(f.strike);
    // With no kerning and no hinting, measured widths do not shift with the resolution of the
    // device being painted on.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Lines of a wrapped text in the given width, broken between words as the
// row fitting breaks them.
QStringList wrapLines(const QString &text, const QFontMetricsF &fm, double width)
{
    QStringList lines;
    // Explicit line breaks split the text into paragraphs first, and each paragraph is then filled
    // word by word.
    for (const QString &paragraph : text.split(u'\n')) {
        // Most texts fit their cell: one measure, not one per word.
        if (fm.horizontalAdvance(paragraph) <= width) {
            lines.append(paragraph);
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(u' ');
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            // The paragraph's first word is taken even when it is too wide, and is then broken
            // between characters. Each piece holds at least one character.
            if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                if (fm.horizontalAdvance(line) > width && !word.isEmpty()) {
                    // A word wider than the cell is broken between characters.
                    QString piece;
                    for (QChar ch : line) {
                        if (!piece.isEmpty() && fm.horizontalAdvance(piece + ch) > width) {
                            lines.append(piece);
                            piece.clear();
                        }
                        piece += ch;
                    }
                    line = piece;
                }
                continue;
            }
            // A word that does not fit closes the current line and starts the next one on its own.
            lines.append(line);
            line = word;
        }
        lines.append(line);
    }
    return lines;
}

// --- borders

QPen edgePen(const CellStyle::Edge &e)
{
    // The 0.5-point solid default serves Thin, None and Double; EdgeLines draws Double as two such
    // lines. Hair is 0.25, the medium styles 1.5 and Thick 2.25, all in sheet points before the
    // page scale.
    double width = 0.5;
    Qt::PenStyle style = Qt::SolidLine;
    switch (e.line) {
    case BorderLine::Hair:
        width = 0.25;
        break;
    case BorderLine::Dotted:
        style = Qt::DotLine;
        break;
    case BorderLine::Dashed:
        style = Qt::DashLine;
        break;
    case BorderLine::DashDot:
        style = Qt::DashDotLine;
        break;
    case BorderLine::DashDotDot:
        style = Qt::DashDotDotLine;
        break;
    case BorderLine::Medium:
        width = 1.5;
        break;
    case BorderLine::MediumDashed:
        width = 1.5;
        style = Qt::DashLine;
        break;
    case BorderLine::MediumDashDot:
    case BorderLine::SlantDashDot:
        width = 1.5;
        style = Qt::DashDotLine;
        break;
    case BorderLine::MediumDashDotDot:
        width = 1.5;
        style = Qt::DashDotDotLine;
        break;
    case BorderLine::Thick:
        width = 2.25;
        break;
    case BorderLine::Double:
    case BorderLine::Thin:
    case BorderLine::None:
        break;
    }
    // Flat caps keep a line from running half its width past the cell's corner.
    return QPen(toQColor(e.color, Qt::black), width, style, Qt::FlatCap);
}

// The filled cells of a band gathered by colour, drawn a colour at a time.
class Fills
{
public:
    void add(const Color &color, const QRectF &rect)
    {
        // Colours keep the order in which they were first seen, so fills are painted in cell
        // order.
        auto found = std::find_if(m_colors.begin(), m_colors.end(),
                                  [&](const auto &c) { return c.first == color; });
        if (found == m_colors.end())
            found = m_colors.insert(m_colors.end(), {color, {}});
        found->second.append(rect);
    }

    void draw(QPainter &p) const
    {
        for (const auto &[color, rects] : m_colors) {
            p.setPen(Qt::NoPen);
            // A fill with a None or Auto colour is painted white.
            p.setBrush(toQColor(color, Qt::white));
            p.drawRects(rects);
        }
        // The brush is reset so later drawing does not fill shapes.
        p.setBrush(Qt::NoBrush);
    }

private:
    std::vector<std::pair<Color, QList<QRectF>>> m_colors;
};

// The border lines of a band gathered by pen and drawn a pen at a time: a
// PDF then states each pen once, not once per edge.
class EdgeLines
{
public:
    void add(const CellStyle::Edge &e, QPointF a, QPointF b, bool vertical)
    {
        if (e.line == BorderLine::None)
            return;
        // A band has a few kinds of edge: a search beats a hash.
        auto found = std::find_if(m_pens.begin(), m_pens.end(), [&](const Pen &pen) {
            // Pens are told apart by line kind and colour, the only two things edgePen reads.
            return pen.line == e.line && pen.color == e.color;
        });
        if (found == m_pens.end())
            found = m_pens.insert(m_pens.end(), Pen {e.line, e.color, edgePen(e), {}});
        QList<QLineF> &lines = found->lines;
        // A double edge becomes two parallel 0.5-point lines, each 0.75 to one side of the edge. A
        // vertical double edge at x = 100 draws at 99.25 and 100.75.
        if (e.line == BorderLine::Double) {
            const QPointF shift = vertical ? QPointF(0.75, 0) : QPointF(0, 0.75);
            lines.append(QLineF(a - shift, b - shift));
            lines.append(QLineF(a + shift, b + shift));
        } else {
            lines.append(QLineF(a, b));
        }
    }

    void draw(QPainter &p) const
    {
        for (const Pen &pen : m_pens) {
            p.setPen(pen.pen);
            p.drawLines(pen.lines);
        }
    }

private:
    struct Pen
    {
        BorderLine line;
        Color color;
        QPen pen;
        QList<QLineF> lines;
    };
    std::vector<Pen> m_pens;
};

// --- one band of rows of a page

struct Band
{
    // The band only refers to the sheet and layout. It is built and used within one paintPage
    // call.
    const Worksheet &sheet;
    const PageLayout &layout;
    int firstRow, lastRow, firstColumn, lastColumn;
    double top; // where firstRow starts on the page, sheet points below the body's top

    double x(int column) const
    {
        // x is measured from the band's first column, whose left edge is 0. With columns 50 and 30
        // points wide, the third column starts at 80.
        return layout.columnLeft(column) - layout.columnLeft(firstColumn);
    }
    double right(int column) const { return x(column) + layout.columnWidth(column); }
    // top shifts the page's own rows below the titles. Titles ending at 40 put the page's first
    // row at y = 40, whatever its place on the sheet.
    double y(int row) const { return top + layout.rowTop(row) - layout.rowTop(firstRow); }
    double bottom(int row) const { return y(row) + layout.rowHeight(row); }
    QRectF rect(int r1, int c1, int r2, int c2) const
    {
        return QRectF(QPointF(x(c1), y(r1)), QPointF(right(c2), bottom(r2)));
    }
};

void drawText(QPainter &p, const QRectF &cellRect, QRectF clip, const CellStyle &st,
              const QString &text, bool number)
{
    if (text.isEmpty())
        return;
    // A font and its measures are made once per page device, not per cell.
    struct Measured
    {
        QFont font;
        QFontMetricsF fm;
    };
    // The cache is per thread, so painting on several threads needs no lock. It is keyed by font
    // and device dpi and cleared whole once it passes 512 entries.
    thread_local QHash<std::pair<CellStyle::Font, int>, std::shared_ptr<Measured>> fonts;
    const std::pair<CellStyle::Font, int> key(st.font, p.device()->logicalDpiY());
    auto found = fonts.constFind(key);
    if (found == fonts.cend()) {
        if (fonts.size() > 512)
            fonts.clear();
        const QFont made = qFont(st.font, p.device());
        found = fonts.insert(
            key, std::make_shared<Measured>(Measured {made, QFontMetricsF(made, p.device())}));
    }
    const QFont &font = (*found)->font;
    const QFontMetricsF &fm = (*found)->fm;
    // The font is set only when it differs, so runs of cells in one font do not change fonts each
    // time.
    if (p.font() != font)
        p.setFont(font);
    p.setPen(toQColor(st.font.color, Qt::black));
    HAlign h = st.horizontal;
    // General alignment puts numbers on the right and text on the left.
    if (h == HAlign::General)
        h = number ? HAlign::Right : HAlign::Left;
    // The indent is three average character widths per level. It applies only on the side the text
    // is aligned to.
    const double indent = st.indent * 3 * fm.averageCharWidth();
    const QRectF inner = cellRect.adjusted(textPadding + (h == HAlign::Left ? indent : 0), 0,
                                           -textPadding - (h == HAlign::Right ? indent : 0), 0);
    // Justify wraps even when wrap is off. The width is at least 1, so a zero-width cell still
    // yields lines.
    const QStringList lines = st.wrap || h == HAlign::Justify
        ? wrapLines(text, fm, std::max(1.0, inner.width()))
        : text.split(u'\n');
    // Line height is ascent plus descent with no leading. Top and Bottom keep 1 point from the
    // edge. Two lines of height 10 at the bottom of a cell start at y0 = bottom − 21.
    const double lineHeight = fm.ascent() + fm.descent();
    const double total = lineHeight * lines.size();
    double y0;
    switch (st.vertical) {
    case VAlign::Top:
        y0 = cellRect.top() + 1;
        break;
    case VAlign::Center:
    case VAlign::Justify:
    case VAlign::Distributed:
        y0 = cellRect.top() + (cellRect.height() - total) / 2;
        break;
    case VAlign::Bottom:
    default:
        y0 = cellRect.bottom() - total - 1;
        break;
    }
    // The clip is cut to the cell's own height. Text may run sideways over empty neighbours but
    // never up or down into other rows.
    const QRectF area = clip.intersected(
        QRectF(QPointF(clip.left(), cellRect.top()), QPointF(clip.right(), cellRect.bottom())));
    struct Placed
    {
        QPointF at;
        double width;
    };
    QList<Placed> placed;
    // inside turns false as soon as any line leaves the area. The whole text is then drawn under a
    // clip.
    bool inside = y0 >= area.top() && y0 + total <= area.bottom();
    for (int i = 0; i < lines.size(); ++i) {
        const double w = fm.horizontalAdvance(lines.at(i));
        double x;
        if (h == HAlign::Right)
            x = inner.right() - w;
        else if (h == HAlign::Center || h == HAlign::CenterContinuous || h == HAlign::Distributed)
            x = inner.left() + (inner.width() - w) / 2;
        else
            x = inner.left();
        inside = inside && x >= area.left() && x + w <= area.right();
        // Each line's baseline lies one ascent below that line's top.
        placed.append({QPointF(x, y0 + i * lineHeight + fm.ascent()), w});
    }
    // Clipping costs the PDF a state of its own: only a text that overflows gets one.
    if (!inside) {
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
    }
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(placed.at(i).at, lines.at(i));
    if (!inside)
        p.restore();
}

void paintBand(QPainter &p, const Band &b)
{
    const Worksheet &s = b.sheet;
    const StyleTable &styles = s.workbook()->styles();
    const QRectF bandRect = b.rect(b.firstRow, b.firstColumn, b.lastRow, b.lastColumn);
    p.save();
    // The clip keeps tall merged areas, overflowing text and pictures from spilling into the title
    // band, the other band or the margins.
    p.setClipRect(bandRect, Qt::IntersectClip);

    // Merged areas that show on the band, drawn once each from their first cell.
    QList<CellRange> merges;
    const CellRange bandRange(b.firstRow, b.firstColumn, b.lastRow, b.lastColumn);
    // Merges touching the band are gathered once, so mergeOf searches only this short list.
    for (const CellRange &m : s.mergedRanges()) {
        if (m.intersects(bandRange))
            merges.append(m);
    }
    const auto mergeOf = [&](int r, int c) -> const CellRange * {
        for (const CellRange &m : merges) {
            if (m.contains({r, c}))
                return &m;
        }
        return nullptr;
    };
    const auto mergedRect = [&](const CellRange &m) {
        // Parts outside the band lie above or left of it: measured on the sheet.
        const double top
            = b.y(b.firstRow) + b.layout.rowTop(m.first.row) - b.layout.rowTop(b.firstRow);
        const double left
            = b.layout.columnLeft(m.first.column) - b.layout.columnLeft(b.firstColumn);
        const double height = b.layout.rowTop(m.last.row) + b.layout.rowHeight(m.last.row)
            - b.layout.rowTop(m.first.row);
        const double width = b.layout.columnLeft(m.last.column)
            + b.layout.columnWidth(m.last.column) - b.layout.columnLeft(m.first.column);
        return QRectF(left, top, width, height);
    };
    const auto inArea = [&](const CellRange &m) {
        // A merge reaching outside the print area is painted as separate cells. The layout holds
        // no positions for rows or columns outside the area.
        return b.layout.area.contains(m.first) && b.layout.area.contains(m.last);
    };

    // Fills first, then texts, then borders over both.
    Fills fills;
    EdgeLines edges;
    // Pass 0 gathers fills, which are drawn as pass 1 starts so text lies over them. Pass 2
    // gathers edges, which are drawn after all passes.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1)
            fills.draw(p);
        // The set is cleared each pass, so each merged area is handled once per pass, at the first
        // of its cells the band meets. Its first cell supplies the style and the value.
        QSet<int> drawnMerges;
        for (int r = b.firstRow; r <= b.lastRow; ++r) {
            const Worksheet::Row *row = s.findRow(r);
            // Rows with nothing stored, and hidden rows whose height is 0 or less, draw nothing.
            if (!row || b.layout.rowHeight(r) <= 0)
                continue;
            // lower_bound needs the row's cells sorted by column. It jumps straight to the band's
            // first column.
            const auto from
                = std::lower_bound(row->cells.begin(), row->cells.end(), b.firstColumn,
                                   [](const Cell &c, int column) { return c.column < column; });
            for (auto it = from; it != row->cells.end() && it->column <= b.lastColumn; ++it) {
                const int c = it->column;
                const CellStyle &st = styles.style(it->style);
                const CellRange *m = mergeOf(r, c);
                if (m && !inArea(*m))
                    m = nullptr;
                QRectF cellRect = b.rect(r, c, r, c);
                // In the fill and text passes a merged area draws across its full rectangle. In
                // the border pass its cells are handled one by one.
                if (pass < 2 && m) {
                    const int key = int(m - merges.constData());
                    if (drawnMerges.contains(key))
                        continue;
                    drawnMerges.insert(key);
                    cellRect = mergedRect(*m);
                    const Cell *first = s.cell(m->first.row, m->first.column);
                    // When the merge's first cell is not stored, style 0 supplies the fill, and no
                    // text is drawn.
                    const CellStyle &firstStyle = styles.style(first ? first->style : 0);
                    if (pass == 0 && firstStyle.fill.pattern == u"solid")
                        fills.add(firstStyle.fill.fg, cellRect);
                    if (pass == 1 && first && !first->isBlank())
                        drawText(p, cellRect, bandRect, firstStyle,
                                 SheetPainter::displayText(s, m->first.row, m->first.column),
                                 first->type == Cell::Type::Number);
                    continue;
                }
                if (pass == 0) {
                    if (st.fill.pattern == u"solid")
                        fills.add(st.fill.fg, cellRect);
                } else if (pass == 1) {
                    if (it->isBlank())
                        continue;
                    const bool number = it->type == Cell::Type::Number;
                    QRectF clip = cellRect;
                    HAlign h = st.horizontal;
                    if (h == HAlign::General)
                        h = number ? HAlign::Right : HAlign::Left;
                    // Only unwrapped text overflows. Numbers and wrapped text stay clipped to
                    // their own cell.
                    if (!st.wrap && !number) {
                        // Text runs on over empty neighbours, as far as they are empty.
                        const auto empty = [&](int column) {
                            const Cell *n = s.cell(r, column);
                            // A neighbour counts as empty when it is missing or blank and not part
                            // of a merged area on the band.
                            return (!n || n->isBlank()) && !mergeOf(r, column);
                        };
                        // Left text runs right and right text runs left. Centred text runs both
                        // ways, and always only within the band's columns.
                        if (h == HAlign::Left || h == HAlign::Center) {
                            int c2 = c;
                            while (c2 < b.lastColumn && empty(c2 + 1))
                                ++c2;
                            clip.setRight(b.right(c2));
                        }
                        if (h == HAlign::Right || h == HAlign::Center) {
                            int c1 = c;
                            while (c1 > b.firstColumn && empty(c1 - 1))
                                --c1;
                            clip.setLeft(b.x(c1));
                        }
                    }
                    drawText(p, cellRect, clip, st, SheetPainter::displayText(s, r, c), number);
                } else {
                    // Edges inside a merged area are not drawn.
                    const CellStyle::Borders &e = st.borders;
                    const QRectF q = cellRect;
                    // Inside a merged area, only the cells along its outer sides add their
                    // matching edge.
                    if (!m || c == m->first.column)
                        edges.add(e.left, q.topLeft(), q.bottomLeft(), true);
                    if (!m || c == m->last.column)
                        edges.add(e.right, q.topRight(), q.bottomRight(), true);
                    if (!m || r == m->first.row)
                        edges.add(e.top, q.topLeft(), q.topRight(), false);
                    if (!m || r == m->last.row)
                        edges.add(e.bottom, q.bottomLeft(), q.bottomRight(), false);
                }
            }
        }
    }
    edges.draw(p);
    // Pictures lie over the cells, cut where the band ends as the page cuts them.
    const QPointF origin(-b.layout.columnLeft(b.firstColumn), b.top - b.layout.rowTop(b.firstRow));
    for (const SheetPicture &picture : b.layout.pictures) {
        const QRectF at = b.layout.pictureRect(picture).translated(origin);
        // A picture is drawn for every band it touches and cut at the band's edge. A picture
        // crossing a page break shows its parts on both pages.
        if (at.isValid() && at.intersects(bandRect))
            p.drawImage(at, picture.image);
    }
    p.restore();
}

// --- header and footer

struct HeaderPart
{
    QString text;
    double size = 10;
    bool bold = false, italic = false;
};

// The three parts (left, centre, right) of a header or footer code.
std::array<HeaderPart, 3> headerParts(const QString &code, const Worksheet &sheet, int number,
                                      int count)
{
    std::array<HeaderPart, 3> parts;
    // Text before any &L, &C or &R goes to the centre part.
    int at = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        HeaderPart &part = parts[at];
        // A lone '&' at the very end is kept as text.
        if (ch != u'&' || i + 1 >= code.size()) {
            part.text += ch;
            continue;
        }
        const QChar k = code[++i];
        // A size code sets the size of the whole current part, not only of the text after it.
        // "&L&14Итого" makes the left part 14 points.
        if (k.isDigit()) {
            qsizetype j = i;
            while (j < code.size() && code[j].isDigit())
                ++j;
            part.size = code.mid(i, j - i).toDouble();
            i = j - 1;
        } else if (k == u'L') {
            at = 0;
        } else if (k == u'C') {
            at = 1;
        } else if (k == u'R') {
            at = 2;
        } else if (k == u'P') {
            part.text += QString::number(number);
        } else if (k == u'N') {
            part.text += QString::number(count);
        } else if (k == u'D') {
            // The date and time are those at the moment of painting, not stored ones.
            part.text += QDate::currentDate().toString(u"dd.MM.yyyy");
        } else if (k == u'T') {
            part.text += QTime::currentTime().toString(u"HH:mm");
        } else if (k == u'A') {
            part.text += sheet.name();
        } else if (k == u'B') {
            part.bold = !part.bold;
        } else if (k == u'I') {
            part.italic = !part.italic;
        } else if (k == u'&') {
            part.text += u'&';
        } else if (k == u'"') {
            // In &"font,style" only the words bold and italic, English or Russian, are read; the
            // font name is ignored. An unclosed quote ends the parsing.
            const qsizetype end = code.indexOf(u'"', i + 1);
            const QString face = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            part.bold = face.contains(u"bold") || face.contains(u"полужирный");
            part.italic = face.contains(u"italic") || face.contains(u"курсив");
            i = end < 0 ? code.size() : end;
        } else if (k == u'K') {
            i += 6;
        }
    }
    return parts;
}

void paintHeaderFooter(QPainter &p, const Worksheet &sheet, const PageLayout &l, int number,
                       int count)
{
    const PageSetup &ps = sheet.pageSetup();
    // Drawn after paintPage restores the painter, so positions are paper points from the paper's
    // corner.
    for (const bool footer : {false, true}) {
        const QString &code = footer ? ps.footer : ps.header;
        if (code.isEmpty())
            continue;
        const auto parts = headerParts(code, sheet, number, count);
        for (int i = 0; i < 3; ++i) {
            const HeaderPart &part = parts[i];
            if (part.text.isEmpty())
                continue;
            CellStyle::Font f;
            // The header and footer shrink with the sheet, as the office prints them.
            f.size = part.size * l.scale;
            f.bold = part.bold;
            f.italic = part.italic;
            const QFont font = qFont(f, p.device());
            const QFontMetricsF fm(font, p.device());
            p.setFont(font);
            p.setPen(Qt::black);
            const double w = fm.horizontalAdvance(part.text);
            // Centred between the margins, as the office places it.
            const double x = i == 0 ? l.left
                : i == 1            ? l.left + (l.paper.width() - l.left - l.right - w) / 2
                                    : l.paper.width() - l.right - w;
            // The footer's baseline sits one descent above the footer margin, and the header's one
            // ascent below the header margin.
            const double y = footer ? l.paper.height() - l.footerMargin - fm.descent()
                                    : l.headerMargin + fm.ascent();
            p.drawText(QPointF(x, y), part.text);
        }
    }
}

bool prints(const Worksheet &sheet)
{
    // A sheet prints when its state is empty or "visible"; PrintedPages::open skips hidden sheets
    // by the same test.
    return sheet.state.isEmpty() || sheet.state == u"visible";
}

} // namespace

QString SheetPainter::formatNumber(double value, const QString &fileFormat)
{
    // Infinite values and NaN show the error text instead of digits.
    if (!std::isfinite(value))
        return QStringLiteral("#ЧИСЛО!");
    // An empty format, General and the text format "@" all use generalNumber.
    if (fileFormat.isEmpty() || fileFormat.compare(u"General", Qt::CaseInsensitive) == 0
        || fileFormat == u"@")
        return generalNumber(value);
    const QList<QStringView> parts = sections(fileFormat);
    // A negative value with a second section uses that section on its absolute value, with no
    // minus added. "0;(0)" shows -5 as "(5)".
    if (value < 0 && parts.size() > 1)
        return applySection(-value, parts.at(1));
    // Zero uses the third section only when one exists. Otherwise it falls through to the first.
    if (value == 0 && parts.size() > 2)
        return applySection(0, parts.at(2));
    // Otherwise the first section formats the absolute value and the minus is put back. -0.004
    // with "0.00" shows "0,00" without a minus.
    const QString shown = applySection(std::abs(value), parts.at(0));
    // A negative value that rounds to nothing shows no sign.
    const bool zero = !std::any_of(shown.begin(), shown.end(),
                                   [](QChar ch) { return ch.isDigit() && ch != u'0'; });
    return value < 0 && !zero ? u'-' + shown : shown;
}

QString SheetPainter::displayText(const Worksheet &sheet, int row, int column)
{
    const Cell *c = sheet.cell(row, column);
    // Non-numbers and dates show the sheet's own text. Only numbers in a non-date format go
    // through formatNumber.
    if (!c || c->type != Cell::Type::Number)
        return sheet.text(row, column);
    const QString &format = sheet.style(row, column).numberFormat;
    if (isDate(format))
        return sheet.text(row, column);
    return formatNumber(c->number, format);
}

QString SheetPainter::unsupported(const Workbook &book)
{
    // Only printed sheets are checked. The first reason found is returned, and an empty string
    // means the painter can draw the whole book.
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Worksheet &s = *book.sheet(i);
        if (!prints(s))
            continue;
        for (const auto &[name, xml] : s.rawElements()) {
            if (name == u"legacyDrawingHF" || name == u"picture")
                return QStringLiteral("на листе «%1» есть рисунки").arg(s.name());
        }
        const QString drawing = SheetPictures::unsupported(s);
        if (!drawing.isEmpty())
            return QStringLiteral("на листе «%1» есть %2").arg(s.name(), drawing);
        const PageSetup &p = s.pageSetup();
        if (p.header.contains(u"&G") || p.footer.contains(u"&G"))
            return QStringLiteral("в колонтитуле листа «%1» есть рисунок").arg(s.name());
        const StyleTable &styles = book.styles();
        for (const Worksheet::Row &r : s.rows()) {
            for (const Cell &c : r.cells) {
                const CellStyle &st = styles.style(c.style);
                // Rotation matters only in non-blank cells. Any gradient fill, or pattern other
                // than none, solid or empty, stops the check.
                if (st.rotation != 0 && !c.isBlank())
                    return QStringLiteral("на листе «%1» есть повёрнутый текст").arg(s.name());
                if (!st.fill.gradient.isEmpty()
                    || (st.fill.pattern != u"none" && st.fill.pattern != u"solid"
                        && !st.fill.pattern.isEmpty()))
                    return QStringLiteral("на листе «%1» есть узорная заливка").arg(s.name());
            }
        }
    }
    return {};
}

void SheetPainter::paintPage(QPainter &p, const Worksheet &sheet, const PageLayout &l, int page,
                             int number, int count)
{
    const PrintedPage &pg = l.pages.at(page);
    p.save();
    // Margins are paper points and are applied before scaling. Everything after the scale is in
    // sheet points, as Band measures.
    p.translate(l.left, l.top);
    p.scale(l.scale, l.scale);
    double top = 0;
    if (pg.titleFirst > 0) {
        // The title band starts at 0, and the page's own rows start at the titles' bottom.
        const Band titles {sheet, l, pg.titleFirst, pg.titleLast, pg.firstColumn, pg.lastColumn, 0};
        paintBand(p, titles);
        top = titles.bottom(pg.titleLast);
    }
    paintBand(p, {sheet, l, pg.firstRow, pg.lastRow, pg.firstColumn, pg.lastColumn, top});
    p.restore();
    // The header and footer are drawn after restore, at paper scale.
    paintHeaderFooter(p, sheet, l, number, count);
}

QList<QImage> SheetPainter::renderPages(const Workbook &book, int sheetIndex, double dpi)
{
    QList<QImage> out;
    const Worksheet *sheet = book.sheet(sheetIndex);
    if (!sheet)
        return out;
    const PageLayout l = PageLayout::of(*sheet);
    // k is device pixels per point. At 150 dpi an A4 page of 595 × 842 points becomes 1240 × 1755
    // pixels after ceil.
    const double k = dpi / 72;
    for (int i = 0; i < l.pages.size(); ++i) {
        QImage image(
            QSize(int(std::ceil(l.paper.width() * k)), int(std::ceil(l.paper.height() * k))),
            QImage::Format_RGB32);
        // The image's dpi is set to match, because qFont divides by the device's logical dpi. Font
        // sizes then come out in points under the scale k.
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(k, k);
        // Pages are numbered within this sheet only, and its visibility is not checked.
        paintPage(p, *sheet, l, i, i + 1, int(l.pages.size()));
        p.end();
        out.append(image);
    }
    return out;
}

QByteArray SheetPainter::pdf(const Workbook &book, const QString &title)
{
    QList<std::pair<const Worksheet *, PageLayout>> sheets;
    int count = 0;
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Worksheet *s = book.sheet(i);
        if (!prints(*s))
            continue;
        PageLayout l = PageLayout::of(*s);
        count += int(l.pages.size());
        sheets.append({s, std::move(l)});
    }
    if (count == 0)
        throw Error(ErrorCode::Document, QStringLiteral("В книге нечего печатать."));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Руво-Смета"));
        // A resolution of 720 with the painter scaled by 10 makes one painter unit one point: 720
        // / 72 = 10.
        writer.setResolution(720);
        QPainter p;
        int number = 0;
        for (const auto &[sheet, l] : sheets) {
            for (int i = 0; i < l.pages.size(); ++i) {
                // The page size is set for each page because sheets may use different paper.
                writer.setPageSize(QPageSize(l.paper, QPageSize::Point));
                writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                // The painter begins on the first page only; later pages come from newPage. A
                // painter that fails to begin becomes an Error.
                if (number == 0) {
                    if (!p.begin(&writer))
                        throw Error(ErrorCode::Document, QStringLiteral("Не удалось создать PDF."));
                } else {
                    writer.newPage();
                }
                p.save();
                p.scale(10, 10);
                // number runs on across sheets and count is the book's total, so &P and &N count
                // the whole book.
                paintPage(p, *sheet, l, i, ++number, count);
                p.restore();
            }
        }
        p.end();
    }
    // The writer is destroyed at the end of the inner block, before the buffer is read.
    return buffer.data();
}

void SheetPainter::writePdf(const Workbook &book, const QString &path)
{
    // The PDF title is the target's name without its last extension, so "a.b.pdf" gives "a.b".
    writeFileAtomically(path, pdf(book, QFileInfo(path).completeBaseName()));
}

} // namespace ruvo::office
