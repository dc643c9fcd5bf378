/*
 * Reads and writes the workbook's style sheet part and keeps its cell formats as a list of whole
 * CellStyle values that cells refer to by index. read() parses the font, fill, border and
 * number-format lists first, then folds them into each xf, so a CellStyle carries its parts by
 * value rather than by id; sections it does not model are kept as raw XML. intern() adds a style
 * only once, looking it up in a hash from style to index. write() goes the other way: it
 * deduplicates fonts, fills, borders and format codes again, numbers them, writes the lists and
 * the xfs that point at them, and then writes the kept sections back.
 */
#include "office/StyleTable.h"

#include "office/Error.h"
#include "office/XmlBuffer.h"
#include "office/XmlUtil.h"

#include <QXmlStreamReader>

namespace ruvo::office {

namespace {

// One entry of the fixed table of format codes that an xf may name by number without listing them
// in numFmts.
struct BuiltinFormat
{
    int id;
    const char16_t *code;
};

// Searched by id when reading and by code when writing, so the order of entries matters only among
// ids that share a code.
const BuiltinFormat builtinFormats[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/?\?"},
    {14, u"mm-dd-yy"},
    {15, u"d-mmm-yy"},
    {16, u"d-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"m/d/yy h:mm"},
    {37, u"#,##0 ;(#,##0)"},
    {38, u"#,##0 ;[Red](#,##0)"},
    {39, u"#,##0.00;(#,##0.00)"},
    {40, u"#,##0.00;[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mmss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
    // Dates and times of the East Asian locales: each program shows them in its
    // own local form; the code is that of the Japanese one.
    {27, u"[$-411]ge.m.d"},
    {28, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
    {30, u"m/d/yy"},
    {31, u"yyyy\"年\"m\"月\"d\"日\""},
    {32, u"h\"時\"mm\"分\""},
    {33, u"h\"時\"mm\"分\"ss\"秒\""},
    {34, u"yyyy\"年\"m\"月\""},
    {35, u"m\"月\"d\"日\""},
    {29, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
    {36, u"[$-411]ge.m.d"},
    {50, u"[$-411]ge.m.d"},
    {51, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
    {52, u"yyyy\"年\"m\"月\""},
    {53, u"m\"月\"d\"日\""},
    {54, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
    {55, u"yyyy\"年\"m\"月\""},
    {56, u"m\"月\"d\"日\""},
    {57, u"[$-411]ge.m.d"},
    {58, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
};

// The position in each name table is the enum value: enumFromName returns E(i) and write() indexes
// the table with int(e), so entries must stay in the enum's order.
const char *const borderNames[] = {"none",
                                   "thin",
                                   "medium",
                                   "dashed",
                                   "dotted",
                                   "thick",
                                   "double",
                                   "hair",
                                   "mediumDashed",
                                   "dashDot",
                                   "mediumDashDot",
                                   "dashDotDot",
                                   "mediumDashDotDot",
                                   "slantDashDot"};
const char *const hNames[]
    = {"general", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
const char *const vNames[] = {"bottom", "top", "center", "justify", "distributed"};
// A bare <u/> reads back as Single, so write() needs these names only for the other kinds.
const char *const underlineNames[]
    = {"none", "single", "double", "singleAccounting", "doubleAccounting"};

// Linear search that returns the enum whose index matches the name exactly and case-sensitively,
// or the fallback for an unknown or empty value; e.g. "dashed" in borderNames gives E(3).
template<typename E, size_t N>
E enumFromName(QStringView v, const char *const (&names)[N], E fallback)
{
    for (size_t i = 0; i < N; ++i) {
        if (v == QLatin1StringView(names[i]))
            return E(i);
    }
    return fallback;
}

// An absent attribute gives the fallback. When it is present, only "1" or "true" count as true, so
// "0", "false" or any other text gives false.
bool boolAttr(const QXmlStreamAttributes &a, QLatin1StringView name, bool fallback)
{
    if (!a.hasAttribute(name))
        return fallback;
    const QStringView v = a.value(name);
    return v == u"1" || v == u"true";
}

// Uses the first of rgb, theme, indexed and auto that is present. With none of them the colour
// stays unset and any tint is ignored.
Color readColor(const QXmlStreamAttributes &a)
{
    Color c;
    if (a.hasAttribute(QLatin1StringView("rgb"))) {
        c = Color::fromHex(a.value(QLatin1StringView("rgb")));
        // An rgb value that fromHex cannot parse still yields a set Rgb colour, with the fixed
        // ARGB value below, so the element is not dropped.
        if (!c.isSet()) {
            c.kind = Color::Kind::Rgb;
            c.argb = 0xFF000000;
        }
    } else if (a.hasAttribute(QLatin1StringView("theme"))) {
        c.kind = Color::Kind::Theme;
        c.index = a.value(QLatin1StringView("theme")).toInt();
    } else if (a.hasAttribute(QLatin1StringView("indexed"))) {
        c.kind = Color::Kind::Indexed;
        c.index = a.value(QLatin1StringView("indexed")).toInt();
    } else if (a.hasAttribute(QLatin1StringView("auto"))) {
        c.kind = Color::Kind::Auto;
    }
    if (c.isSet() && a.hasAttribute(QLatin1StringView("tint")))
        c.tint = a.value(QLatin1StringView("tint")).toDouble();
    return c;
}

// Writes nothing for an unset colour, so callers can pass optional colours without checking; tint
// is written only when it is nonzero.
void writeColor(XmlBuffer &x, const char *element, const Color &c)
{
    if (!c.isSet())
        return;
    x.ch('<').raw(element);
    switch (c.kind) {
    case Color::Kind::Rgb:
        x.attr("rgb", c.hex());
        break;
    case Color::Kind::Theme:
        x.attr("theme", c.index);
        break;
    case Color::Kind::Indexed:
        x.attr("indexed", c.index);
        break;
    case Color::Kind::Auto:
        x.raw(" auto=\"1\"");
        break;
    case Color::Kind::None:
        break;
    }
    if (c.tint != 0)
        x.attrNumber("tint", c.tint);
    x.raw("/>");
}

// Reads the children of one <font>. Each child is skipped to its end after use, so unknown
// children and nested content are passed over.
CellStyle::Font readFont(QXmlStreamReader &r)
{
    CellStyle::Font f;
    // Cleared so that a font without a <name> child ends with an empty name whatever the default
    // is, and write() then omits it.
    f.name.clear();
    while (r.readNextStartElement()) {
        const auto n = r.name();
        const auto a = r.attributes();
        const QStringView val = a.value(QLatin1StringView("val"));
        // A bare <b/>, <i/> or <strike/> means on, hence the true fallback; a <u/> with no val, or
        // with an unknown one, reads as Single.
        if (n == u"name")
            f.name = val.toString();
        else if (n == u"sz")
            f.size = val.toDouble();
        else if (n == u"b")
            f.bold = boolAttr(a, QLatin1StringView("val"), true);
        else if (n == u"i")
            f.italic = boolAttr(a, QLatin1StringView("val"), true);
        else if (n == u"strike")
            f.strike = boolAttr(a, QLatin1StringView("val"), true);
        else if (n == u"u")
            f.underline = a.hasAttribute(QLatin1StringView("val"))
                ? enumFromName(val, underlineNames, Underline::Single)
                : Underline::Single;
        else if (n == u"color")
            f.color = readColor(a);
        else if (n == u"family")
            f.family = val.toInt();
        else if (n == u"charset")
            f.charset = val.toInt();
        else if (n == u"scheme")
            f.scheme = val.toString();
        else if (n == u"vertAlign")
            f.vertAlign = val.toString();
        // Reached for every child, known or not, to move past its end tag.
        r.skipCurrentElement();
    }
    return f;
}

// Only patternFill and gradientFill are read; a fill with neither keeps its defaults.
CellStyle::Fill readFill(QXmlStreamReader &r)
{
    CellStyle::Fill f;
    while (r.readNextStartElement()) {
        if (r.name() == u"patternFill") {
            const auto a = r.attributes();
            // A patternFill without patternType is stored as "none".
            f.pattern = a.hasAttribute(QLatin1StringView("patternType"))
                ? a.value(QLatin1StringView("patternType")).toString()
                : QStringLiteral("none");
            while (r.readNextStartElement()) {
                if (r.name() == u"fgColor")
                    f.fg = readColor(r.attributes());
                else if (r.name() == u"bgColor")
                    f.bg = readColor(r.attributes());
                r.skipCurrentElement();
            }
        } else if (r.name() == u"gradientFill") {
            // Not drawn by us, but carried over.
            static const xml::Bindings main {{QString(), QString::fromUtf16(xml::MainNamespace)}};
            // The whole gradient element is kept as XML text with the main namespace bound as the
            // default, and write() puts it back unchanged inside <fill>.
            f.gradient = xml::captureElement(r, main);
        } else {
            r.skipCurrentElement();
        }
    }
    return f;
}

// Reads one <border>: the diagonal flags come from its own attributes, and each side comes from a
// child element.
CellStyle::Borders readBorder(QXmlStreamReader &r)
{
    CellStyle::Borders b;
    const auto ba = r.attributes();
    b.diagonalUp = boolAttr(ba, QLatin1StringView("diagonalUp"), false);
    b.diagonalDown = boolAttr(ba, QLatin1StringView("diagonalDown"), false);
    while (r.readNextStartElement()) {
        const auto n = r.name();
        CellStyle::Edge *e = nullptr;
        // start and end are accepted as other names for left and right.
        if (n == u"left" || n == u"start")
            e = &b.left;
        else if (n == u"right" || n == u"end")
            e = &b.right;
        else if (n == u"top")
            e = &b.top;
        else if (n == u"bottom")
            e = &b.bottom;
        else if (n == u"diagonal")
            e = &b.diagonal;
        // Any other child is skipped whole.
        if (!e) {
            r.skipCurrentElement();
            continue;
        }
        // A missing or unknown style gives BorderLine::None.
        e->line = enumFromName(r.attributes().value(QLatin1StringView("style")), borderNames,
                               BorderLine::None);
        while (r.readNextStartElement()) {
            if (r.name() == u"color")
                e->color = readColor(r.attributes());
            r.skipCurrentElement();
        }
    }
    return b;
}

// Collects items in document order, so an item's position equals the id that xfs use to refer to
// it; children with other names are skipped and take no position.
template<typename T, typename Fn>
std::vector<T> readList(QXmlStreamReader &r, QStringView item, Fn &&readItem)
{
    std::vector<T> list;
    while (r.readNextStartElement()) {
        if (r.name() == item)
            list.push_back(readItem(r));
        else
            r.skipCurrentElement();
    }
    return list;
}

} // namespace

// Slot 0 exists even before read(), so style() has a fallback and defaultFont() has a font; the
// named list also starts with one default entry.
StyleTable::StyleTable()
{
    m_styles.emplace_back();
    m_index.insert(m_styles[0], 0);
    m_namedStyles.emplace_back();
}

// Equal styles share one index. A style already present returns its existing index; otherwise it
// is appended and gets the next one, e.g. a new style in a table of 5 gets index 5.
quint32 StyleTable::intern(const CellStyle &style)
{
    const auto it = m_index.constFind(style);
    if (it != m_index.constEnd())
        return *it;
    const quint32 id = quint32(m_styles.size());
    m_styles.push_back(style);
    m_index.insert(style, id);
    return id;
}

// Returns an empty string for an id not in the table, which read() turns into General.
QString StyleTable::builtinNumberFormat(int id)
{
    for (const auto &f : builtinFormats) {
        if (f.id == id)
            return QString::fromUtf16(f.code);
    }
    return {};
}

// Replaces the table with the content of a styles part. Fonts, fills, borders and custom formats
// live in local lists only while reading, and the xfs copy from them by id.
void StyleTable::read(const QByteArray &data)
{
    const QString source = xml::partText(data);
    QXmlStreamReader r(source);
    QHash<int, QString> numFmts;
    std::vector<CellStyle::Font> fonts;
    std::vector<CellStyle::Fill> fills;
    std::vector<CellStyle::Borders> borders;

    // Captures the part lists by reference, so an xf sees only the parts read before it; an xf
    // that comes ahead of <fonts> in the document would get default parts.
    auto readXfs = [&](QXmlStreamReader &rr) {
        return readList<CellStyle>(rr, u"xf", [&](QXmlStreamReader &x) {
            CellStyle s;
            const auto a = x.attributes();
            // A missing id attribute reads as 0, and an id outside its list leaves that part at
            // its default.
            const int fontId = a.value(QLatin1StringView("fontId")).toInt();
            const int fillId = a.value(QLatin1StringView("fillId")).toInt();
            const int borderId = a.value(QLatin1StringView("borderId")).toInt();
            const int numFmtId = a.value(QLatin1StringView("numFmtId")).toInt();
            if (fontId >= 0 && size_t(fontId) < fonts.size())
                s.font = fonts[fontId];
            if (fillId >= 0 && size_t(fillId) < fills.size())
                s.fill = fills[fillId];
            if (borderId >= 0 && size_t(borderId) < borders.size())
                s.borders = borders[borderId];
            // A custom numFmt with the same id overrides the built-in code. An id known to neither
            // gives an empty code, which becomes General.
            s.numberFormat = numFmts.value(numFmtId, builtinNumberFormat(numFmtId));
            if (s.numberFormat.isEmpty())
                s.numberFormat = QStringLiteral("General");
            s.xfId = a.value(QLatin1StringView("xfId")).toInt();
            // Only alignment and protection children are read. Absent alignment attributes reset
            // to their defaults, e.g. no vertical gives Bottom.
            while (x.readNextStartElement()) {
                const auto aa = x.attributes();
                if (x.name() == u"alignment") {
                    s.horizontal = enumFromName(aa.value(QLatin1StringView("horizontal")), hNames,
                                                HAlign::General);
                    s.vertical = enumFromName(aa.value(QLatin1StringView("vertical")), vNames,
                                              VAlign::Bottom);
                    s.wrap = boolAttr(aa, QLatin1StringView("wrapText"), false);
                    s.shrinkToFit = boolAttr(aa, QLatin1StringView("shrinkToFit"), false);
                    s.indent = aa.value(QLatin1StringView("indent")).toInt();
                    s.rotation = aa.value(QLatin1StringView("textRotation")).toInt();
                } else if (x.name() == u"protection") {
                    // Cells are locked unless protection says otherwise, hence the true fallback.
                    s.locked = boolAttr(aa, QLatin1StringView("locked"), true);
                    s.hidden = boolAttr(aa, QLatin1StringView("hidden"), false);
                }
                x.skipCurrentElement();
            }
            return s;
        });
    };

    std::vector<CellStyle> cellXfs;
    // The first element must be styleSheet; anything else is reported as a damaged file.
    if (!r.readNextStartElement() || r.name() != u"styleSheet")
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл повреждён: таблица стилей не читается."));
    const xml::Root root = xml::readRoot(r);
    // The root's attributes are kept as text so that write() can restore the namespace
    // declarations as they were read.
    m_rootAttributes = root.attributes;
    // Sections are handled in the order they come. capture returns the current element as XML
    // text, which is kept so write() can put it back unchanged.
    xml::readChildren(r, root.bindings, [&](const QString &n, const auto &capture) {
        if (n == u"numFmts") {
            // A later numFmt entry with the same id replaces an earlier one.
            while (r.readNextStartElement()) {
                const auto a = r.attributes();
                if (r.name() == u"numFmt")
                    numFmts.insert(a.value(QLatin1StringView("numFmtId")).toInt(),
                                   a.value(QLatin1StringView("formatCode")).toString());
                r.skipCurrentElement();
            }
        } else if (n == u"fonts") {
            fonts = readList<CellStyle::Font>(r, u"font", readFont);
        } else if (n == u"fills") {
            fills = readList<CellStyle::Fill>(r, u"fill", readFill);
        } else if (n == u"borders") {
            borders = readList<CellStyle::Borders>(r, u"border", readBorder);
        } else if (n == u"cellStyleXfs") {
            m_namedStyles = readXfs(r);
        } else if (n == u"cellXfs") {
            cellXfs = readXfs(r);
        } else if (n == u"cellStyles") {
            m_cellStylesXml = capture();
        } else if (n == u"dxfs") {
            m_dxfsXml = capture();
        } else if (n == u"tableStyles") {
            m_tableStylesXml = capture();
        } else if (n == u"colors") {
            m_colorsXml = capture();
        } else if (n == u"extLst") {
            m_extLstXml = capture();
        } else {
            r.skipCurrentElement();
        }
    });
    // A reader error stops the parse and is thrown with the reader's message.
    if (r.hasError())
        throw Error(
            ErrorCode::Document,
            QStringLiteral("Файл повреждён: ошибка в таблице стилей (%1).").arg(r.errorString()));
    // Both lists keep at least one entry, so slot 0 exists for style(), defaultFont() and write().
    if (m_namedStyles.empty())
        m_namedStyles.emplace_back();
    if (cellXfs.empty())
        cellXfs.emplace_back();
    m_styles = std::move(cellXfs);
    m_index.clear();
    // The index is rebuilt from the new list. For duplicate xfs only the first index is kept:
    // equal styles at 2 and 7 both map to 2, so intern() returns 2, yet style(7) still works.
    for (quint32 i = 0; i < m_styles.size(); ++i) {
        if (!m_index.contains(m_styles[i]))
            m_index.insert(m_styles[i], i);
    }
}

// Builds the XML afresh from the styles. Every part gets an id on first use, equal parts share one
// id, and the xfs are written with those ids.
QByteArray StyleTable::write() const
{
    QHash<QString, int> numFmtIds;
    QList<QPair<int, QString>> customFormats;
    QHash<CellStyle::Font, int> fontIds;
    std::vector<CellStyle::Font> fonts;
    QHash<CellStyle::Fill, int> fillIds;
    // Fills 0 and 1 are reserved for the default fill and a gray125 pattern fill. Style fills get
    // ids from 2 on, unless they equal one of these two.
    std::vector<CellStyle::Fill> fills(2);
    fills[1].pattern = QStringLiteral("gray125");
    fillIds.insert(fills[0], 0);
    fillIds.insert(fills[1], 1);
    QHash<CellStyle::Borders, int> borderIds;
    std::vector<CellStyle::Borders> borders;

    // The first of the ids sharing a code is written.
    for (const auto &f : builtinFormats) {
        // e.g. the code shared by 27, 36, 50 and 57 maps to 27, which comes first in the table.
        if (!numFmtIds.contains(QString::fromUtf16(f.code)))
            numFmtIds.insert(QString::fromUtf16(f.code), f.id);
    }

    // Codes not in the table are numbered from 164 in order of first use and written to numFmts,
    // e.g. the first two new codes get 164 and 165.
    auto numFmtId = [&](const QString &code) {
        const auto it = numFmtIds.constFind(code);
        if (it != numFmtIds.constEnd())
            return *it;
        const int id = 164 + int(customFormats.size());
        customFormats.append({id, code});
        numFmtIds.insert(code, id);
        return id;
    };
    // fontId, fillId and borderId work the same way: look up an equal part, or append it and give
    // it the next position.
    auto fontId = [&](const CellStyle::Font &f) {
        const auto it = fontIds.constFind(f);
        if (it != fontIds.constEnd())
            return *it;
        const int id = int(fonts.size());
        fonts.push_back(f);
        fontIds.insert(f, id);
        return id;
    };
    auto fillId = [&](const CellStyle::Fill &f) {
        const auto it = fillIds.constFind(f);
        if (it != fillIds.constEnd())
            return *it;
        const int id = int(fills.size());
        fills.push_back(f);
        fillIds.insert(f, id);
        return id;
    };
    auto borderId = [&](const CellStyle::Borders &b) {
        const auto it = borderIds.constFind(b);
        if (it != borderIds.constEnd())
            return *it;
        const int id = int(borders.size());
        borders.push_back(b);
        borderIds.insert(b, id);
        return id;
    };

    struct XfIds
    {
        int numFmt, font, fill, border;
    };
    // Maps each style to the ids of its four parts, registering parts along the way; the result
    // runs parallel to the list.
    auto collect = [&](const std::vector<CellStyle> &list) {
        std::vector<XfIds> ids;
        ids.reserve(list.size());
        for (const CellStyle &s : list)
            ids.push_back(
                {numFmtId(s.numberFormat), fontId(s.font), fillId(s.fill), borderId(s.borders)});
        return ids;
    };
    // Default font and border first: index 0 is what unformatted cells show.
    fontId(m_styles[0].font);
    borderId(CellStyle::Borders());
    // Named styles are collected before cell styles, so their parts take the lower ids.
    const auto namedIds = collect(m_namedStyles);
    const auto cellIds = collect(m_styles);

    // Capacity estimate of a fixed amount plus 128 per style, so the buffer seldom needs to grow.
    XmlBuffer x(16384 + m_styles.size() * 128);
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet");
    // Without stored root attributes, only the main namespace is declared.
    if (m_rootAttributes.isEmpty())
        x.raw(" xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"");
    else
        x.raw(QStringView(m_rootAttributes));
    x.ch('>');

    // numFmts is written only when some code outside the built-in table was used.
    if (!customFormats.isEmpty()) {
        x.raw("<numFmts").attr("count", int(customFormats.size())).ch('>');
        for (const auto &[id, code] : customFormats)
            x.raw("<numFmt").attr("numFmtId", id).attr("formatCode", code).raw("/>");
        x.raw("</numFmts>");
    }

    x.raw("<fonts").attr("count", int(fonts.size())).ch('>');
    for (const CellStyle::Font &font : fonts) {
        const CellStyle::Font *f = &font;
        x.raw("<font>");
        if (f->bold)
            x.raw("<b/>");
        if (f->italic)
            x.raw("<i/>");
        if (f->strike)
            x.raw("<strike/>");
        // Single is what a bare <u/> reads as, so val is written only for the other kinds.
        if (f->underline != Underline::None) {
            x.raw("<u");
            if (f->underline != Underline::Single)
                x.attr("val", QLatin1StringView(underlineNames[int(f->underline)]));
            x.raw("/>");
        }
        // sz is always written. The optional children are written only when set: family above 0,
        // charset from 0 up.
        x.raw("<sz").attrNumber("val", f->size).raw("/>");
        writeColor(x, "color", f->color);
        if (!f->name.isEmpty())
            x.raw("<name").attr("val", f->name).raw("/>");
        if (f->family > 0)
            x.raw("<family").attr("val", f->family).raw("/>");
        if (f->charset >= 0)
            x.raw("<charset").attr("val", f->charset).raw("/>");
        if (!f->vertAlign.isEmpty())
            x.raw("<vertAlign").attr("val", f->vertAlign).raw("/>");
        if (!f->scheme.isEmpty())
            x.raw("<scheme").attr("val", f->scheme).raw("/>");
        x.raw("</font>");
    }
    x.raw("</fonts>");

    x.raw("<fills").attr("count", int(fills.size())).ch('>');
    for (const auto &f : fills) {
        // A kept gradient is written back as captured and stands alone in its fill.
        if (!f.gradient.isEmpty()) {
            x.raw("<fill>").raw(QStringView(f.gradient)).raw("</fill>");
            continue;
        }
        x.raw("<fill><patternFill").attr("patternType", f.pattern);
        // Without colours, the patternFill is closed at once.
        if (!f.fg.isSet() && !f.bg.isSet()) {
            x.raw("/></fill>");
            continue;
        }
        x.ch('>');
        writeColor(x, "fgColor", f.fg);
        writeColor(x, "bgColor", f.bg);
        x.raw("</patternFill></fill>");
    }
    x.raw("</fills>");

    x.raw("<borders").attr("count", int(borders.size())).ch('>');
    for (const CellStyle::Borders &border : borders) {
        const CellStyle::Borders *b = &border;
        x.raw("<border");
        if (b->diagonalUp)
            x.raw(" diagonalUp=\"1\"");
        if (b->diagonalDown)
            x.raw(" diagonalDown=\"1\"");
        x.ch('>');
        // Every side is written, in a fixed order. A side with no line gives an empty element; a
        // line without a colour gives a self-closed element with only its style.
        auto edge = [&](const char *name, const CellStyle::Edge &e) {
            x.ch('<').raw(name);
            if (e.line == BorderLine::None) {
                x.raw("/>");
                return;
            }
            x.attr("style", QLatin1StringView(borderNames[int(e.line)]));
            if (!e.color.isSet()) {
                x.raw("/>");
                return;
            }
            x.ch('>');
            writeColor(x, "color", e.color);
            x.raw("</").raw(name).ch('>');
        };
        edge("left", b->left);
        edge("right", b->right);
        edge("top", b->top);
        edge("bottom", b->bottom);
        edge("diagonal", b->diagonal);
        x.raw("</border>");
    }
    x.raw("</borders>");

    // Writes one xf. cellXf selects the cellXfs form, which carries xfId and the apply flags;
    // cellStyleXfs entries go without them.
    auto writeXf = [&](const CellStyle &s, const XfIds &ids, bool cellXf) {
        x.raw("<xf")
            .attr("numFmtId", ids.numFmt)
            .attr("fontId", ids.font)
            .attr("fillId", ids.fill)
            .attr("borderId", ids.border);
        if (cellXf) {
            // An xfId beyond the named list is written as 0.
            x.attr("xfId", s.xfId < int(m_namedStyles.size()) ? s.xfId : 0);
            // An apply flag is set only when the part's id is not 0. Ids are handed out by first
            // use, and format code General maps to 0.
            if (ids.numFmt)
                x.raw(" applyNumberFormat=\"1\"");
            if (ids.font)
                x.raw(" applyFont=\"1\"");
            if (ids.fill)
                x.raw(" applyFill=\"1\"");
            if (ids.border)
                x.raw(" applyBorder=\"1\"");
        }
        // Alignment and protection are written only when they differ from the defaults read()
        // uses: General, Bottom, no wrap, shrink, indent or rotation, and locked but not hidden.
        const bool align = s.horizontal != HAlign::General || s.vertical != VAlign::Bottom || s.wrap
            || s.shrinkToFit || s.indent || s.rotation;
        const bool protection = !s.locked || s.hidden;
        if (cellXf && align)
            x.raw(" applyAlignment=\"1\"");
        if (cellXf && protection)
            x.raw(" applyProtection=\"1\"");
        // With neither, the xf is self-closed.
        if (!align && !protection) {
            x.raw("/>");
            return;
        }
        x.ch('>');
        if (align) {
            x.raw("<alignment");
            if (s.horizontal != HAlign::General)
                x.attr("horizontal", QLatin1StringView(hNames[int(s.horizontal)]));
            if (s.vertical != VAlign::Bottom)
                x.attr("vertical", QLatin1StringView(vNames[int(s.vertical)]));
            if (s.rotation)
                x.attr("textRotation", s.rotation);
            if (s.wrap)
                x.raw(" wrapText=\"1\"");
            if (s.indent)
                x.attr("indent", s.indent);
            if (s.shrinkToFit)
                x.raw(" shrinkToFit=\"1\"");
            x.raw("/>");
        }
        if (protection) {
            x.raw("<protection");
            if (!s.locked)
                x.raw(" locked=\"0\"");
            if (s.hidden)
                x.raw(" hidden=\"1\"");
            x.raw("/>");
        }
        x.raw("</xf>");
    };

    x.raw("<cellStyleXfs").attr("count", int(m_namedStyles.size())).ch('>');
    for (size_t i = 0; i < m_namedStyles.size(); ++i)
        writeXf(m_namedStyles[i], namedIds[i], false);
    x.raw("</cellStyleXfs>");
    x.raw("<cellXfs").attr("count", int(m_styles.size())).ch('>');
    for (size_t i = 0; i < m_styles.size(); ++i)
        writeXf(m_styles[i], cellIds[i], true);
    x.raw("</cellXfs>");
    // Without a kept cellStyles section, a single Normal style is written, tied to named xf 0.
    if (!m_cellStylesXml.isEmpty())
        x.raw(QStringView(m_cellStylesXml));
    else
        x.raw("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
              "builtinId=\"0\"/></cellStyles>");
    // The other kept sections are written back in this order; an empty one writes nothing.
    x.raw(QStringView(m_dxfsXml));
    x.raw(QStringView(m_tableStylesXml));
    x.raw(QStringView(m_colorsXml));
    x.raw(QStringView(m_extLstXml));
    x.raw("</styleSheet>");
    return x.take();
}

} // namespace ruvo::office
