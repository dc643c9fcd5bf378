/*
 * Serializes a Workbook into an xlsx zip package. write copies the workbook's kept parts and
 * content types. It drops the styles, shared strings and calcChain parts it regenerates, gives
 * every worksheet a relationship id, part path and sheetId, and renders each sheet; rendering
 * fills one SharedStrings table as text cells are met. It then builds the workbook part, its
 * relationships, styles, shared strings and, when no root relationships part exists, the package
 * properties. Sheet and workbook children follow the fixed schema order in sheetOrder and
 * workbookOrder; elements the writer does not generate are copied verbatim from kept raw XML.
 * [Content_Types].xml is built last and written as the first zip entry.
 */
#include "office/XlsxWriter.h"

#include "office/Error.h"
#include "office/FormulaLexer.h"
#include "office/Workbook.h"
#include "office/XmlBuffer.h"
#include "office/ZipPackage.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace ruvo::office {

namespace {

// Default namespaces for the worksheet and workbook root elements, used only when no kept root
// attributes replace them.
const char *const nsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const nsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Relationship types are built from this prefix; write reads a type's kind back as the text after
// its last slash.
const QString relBase
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
// Content types written as Override entries for the parts the writer generates; the workbook type
// is only a fallback when the book has none.
const QString ctWorksheet
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString ctStyles
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString ctStrings = QStringLiteral(
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
const QString ctWorkbook
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString ctCore = QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml");
const QString ctApp
    = QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml");

// Schema order of a worksheet's children; the writer fills its own ones in place.
const char *const sheetOrder[] = {"sheetPr",
                                  "dimension",
                                  "sheetViews",
                                  "sheetFormatPr",
                                  "cols",
                                  "sheetData",
                                  "sheetCalcPr",
                                  "sheetProtection",
                                  "protectedRanges",
                                  "scenarios",
                                  "autoFilter",
                                  "sortState",
                                  "dataConsolidate",
                                  "customSheetViews",
                                  "mergeCells",
                                  "phoneticPr",
                                  "conditionalFormatting",
                                  "dataValidations",
                                  "hyperlinks",
                                  "printOptions",
                                  "pageMargins",
                                  "pageSetup",
                                  "headerFooter",
                                  "rowBreaks",
                                  "colBreaks",
                                  "customProperties",
                                  "cellWatches",
                                  "ignoredErrors",
                                  "smartTags",
                                  "drawing",
                                  "legacyDrawing",
                                  "legacyDrawingHF",
                                  "drawingHF",
                                  "picture",
                                  "oleObjects",
                                  "controls",
                                  "webPublishItems",
                                  "tableParts",
                                  "extLst"};

// Same role as sheetOrder for the workbook part. Only workbookPr, bookViews, sheets, definedNames
// and calcPr are generated; every other name is copied from the kept raw elements, if any.
const char *const workbookOrder[] = {"fileVersion",    "fileSharing",
                                     "workbookPr",     "workbookProtection",
                                     "bookViews",      "sheets",
                                     "functionGroups", "externalReferences",
                                     "definedNames",   "calcPr",
                                     "oleSize",        "customWorkbookViews",
                                     "pivotCaches",    "smartTagPr",
                                     "smartTagTypes",  "webPublishing",
                                     "fileRecoveryPr", "webPublishObjects",
                                     "extLst"};

// Builds the shared string table while sheets are written; the value index returns is the
// zero-based position written into a text cell's v element. Plain strings are deduplicated by
// text, rich strings by the address of their runs. Two rich cells with equal text but separate
// runs objects therefore get two entries, and a rich string never merges with a plain one.
class SharedStrings
{
public:
    int index(const Cell &c)
    {
        // Every call counts, repeats included, and becomes the count attribute, while uniqueCount
        // is the list size. Cells "a", "b", "a" give count 3 and uniqueCount 2.
        ++m_uses;
        if (c.runs) {
            // Runs shared by cells come from one string of the original.
            const auto it = m_richIndex.constFind(c.runs.get());
            if (it != m_richIndex.constEnd())
                return *it;
            // The size before appending is the position the new entry will occupy.
            const int id = int(m_list.size());
            m_list.append({c.text, c.runs});
            m_richIndex.insert(c.runs.get(), id);
            return id;
        }
        const auto it = m_index.constFind(c.text);
        if (it != m_index.constEnd())
            return *it;
        const int id = int(m_list.size());
        m_list.append({c.text, {}});
        m_index.insert(c.text, id);
        return id;
    }
    // Must be called only after every sheet is rendered, since rendering is what adds entries and
    // counts uses.
    QByteArray xml() const
    {
        // Only a capacity guess of 24 bytes per entry; the buffer grows past it as needed.
        XmlBuffer x(64 + m_list.size() * 24);
        x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"")
            .raw(nsMain)
            .ch('"')
            .attr("count", m_uses)
            .attr("uniqueCount", int(m_list.size()))
            .ch('>');
        const auto text = [&x](const QString &s) {
            x.raw("<t");
            // Leading or trailing whitespace needs xml:space="preserve" to survive; inner spaces
            // need nothing. The emptiness test keeps front() and back() off an empty string.
            if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
                x.raw(" xml:space=\"preserve\"");
            x.ch('>').text(s).raw("</t>");
        };
        for (const Entry &e : m_list) {
            x.raw("<si>");
            if (e.runs) {
                for (const TextRun &run : *e.runs) {
                    // Run properties are written unescaped before the text, so they must already
                    // be well-formed markup.
                    x.raw("<r>").raw(QStringView(run.properties));
                    text(run.text);
                    x.raw("</r>");
                }
            } else {
                text(e.text);
            }
            x.raw("</si>");
        }
        x.raw("</sst>");
        return x.take();
    }

private:
    // A plain entry has empty runs, which selects the plain t branch in xml().
    struct Entry
    {
        QString text;
        TextRuns runs;
    };
    // m_index serves plain strings and m_richIndex rich ones; both map to positions in m_list.
    QHash<QString, int> m_index;
    QHash<const void *, int> m_richIndex;
    QList<Entry> m_list;
    int m_uses = 0;
};

// Builds an A1-style reference with bijective base-26 letters. For column 28: (27 % 26) gives 'B'
// and column becomes 1, then (0 % 26) gives 'A'; reversed, that is "AB", and row 5 makes "AB5".
// The column must be at least 1, or no letters are written. letters holds four characters and
// digits eight, which bound the column and row.
void appendCellName(QByteArray &out, int column, int row)
{
    char buf[16];
    int n = 0;
    char letters[4];
    int k = 0;
    while (column > 0) {
        letters[k++] = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    while (k > 0)
        buf[n++] = letters[--k];
    char digits[8];
    int d = 0;
    do {
        digits[d++] = char('0' + row % 10);
        row /= 10;
    } while (row > 0);
    while (d > 0)
        buf[n++] = digits[--d];
    out.append(buf, n);
}

// Writes the kept elements called `name`; false when there was none.
bool writeRaw(XmlBuffer &x, const QList<QPair<QString, QString>> &raw, QLatin1StringView name)
{
    // Every matching element is written, in list order, so duplicates kept under one name all
    // survive.
    bool any = false;
    for (const auto &[n, xml] : raw) {
        if (n == name) {
            x.raw(QStringView(xml));
            any = true;
        }
    }
    return any;
}

// Writes the row and cell elements of sheetData, appending fixed markup straight to the byte array
// and using the buffer's helpers for numbers and escaped text. Cells must be written before
// SharedStrings::xml, because text cells register their strings here.
void writeCells(XmlBuffer &x, const Worksheet &ws, SharedStrings &sst)
{
    QByteArray &out = x.bytes();
    const auto &rows = ws.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Worksheet::Row &row = rows[i];
        // A style below zero means none. A row with no cells is written only when one of these
        // properties makes it carry attributes.
        const bool props = row.customHeight || row.hidden || row.style >= 0 || row.outlineLevel;
        if (row.cells.empty() && !props)
            continue;
        const int r = row.number;
        out.append("<row r=\"");
        x.integer(r);
        out.append('"');
        if (row.style >= 0) {
            x.attr("s", row.style);
            out.append(" customFormat=\"1\"");
        }
        // A custom height is written only when it is non-negative; a negative height drops both ht
        // and customHeight.
        if (row.customHeight && row.height >= 0) {
            x.attrNumber("ht", row.height);
            out.append(" customHeight=\"1\"");
        }
        if (row.hidden)
            out.append(" hidden=\"1\"");
        if (row.outlineLevel)
            x.attr("outlineLevel", row.outlineLevel);
        // A row kept only for its properties is self-closed.
        if (row.cells.empty()) {
            out.append("/>");
            continue;
        }
        out.append('>');
        for (const Cell &c : row.cells) {
            // A blank cell with style 0 produces no element.
            if (c.isBlank() && c.style == 0)
                continue;
            out.append("<c r=\"");
            appendCellName(out, c.column, r);
            out.append('"');
            if (c.style != 0) {
                out.append(" s=\"");
                x.integer(c.style);
                out.append('"');
            }
            // A metadata index of 0 means none, so cm is omitted.
            if (c.metadata) {
                out.append(" cm=\"");
                x.integer(c.metadata);
                out.append('"');
            }
            // A formula cell's t attribute describes its cached result: t="str" for text, b and e
            // for boolean and error, and none for numbers. Without a cached value, only the
            // formula is written.
            if (c.hasFormula()) {
                const bool cached = c.hasCachedValue;
                if (cached) {
                    switch (c.type) {
                    case Cell::Type::Text:
                        out.append(" t=\"str\"");
                        break;
                    case Cell::Type::Boolean:
                        out.append(" t=\"b\"");
                        break;
                    case Cell::Type::Error:
                        out.append(" t=\"e\"");
                        break;
                    default:
                        break;
                    }
                }
                // A non-empty arrayRange makes this an array formula whose ref covers that range.
                if (c.arrayRange.isEmpty()) {
                    out.append("><f>");
                } else {
                    out.append("><f t=\"array\"");
                    x.attr("ref", c.arrayRange);
                    out.append('>');
                }
                x.text(c.formula);
                out.append("</f>");
                if (cached) {
                    out.append("<v>");
                    // Cached text and error values are stored in text, and every other cached type
                    // in number.
                    if (c.type == Cell::Type::Text || c.type == Cell::Type::Error)
                        x.text(c.text);
                    else
                        x.number(c.number);
                    out.append("</v>");
                }
                out.append("</c>");
                continue;
            }
            // A plain text cell goes through the shared string table and stores only its index. A
            // boolean is stored in number, where any non-zero value is written as 1.
            switch (c.type) {
            case Cell::Type::Empty:
                out.append("/>");
                break;
            case Cell::Type::Number:
                out.append("><v>");
                x.number(c.number);
                out.append("</v></c>");
                break;
            case Cell::Type::Text:
                out.append(" t=\"s\"><v>");
                x.integer(sst.index(c));
                out.append("</v></c>");
                break;
            case Cell::Type::Boolean:
                out.append(c.number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>");
                break;
            case Cell::Type::Error:
                out.append(" t=\"e\"><v>");
                x.text(c.text);
                out.append("</v></c>");
                break;
            }
        }
        out.append("</row>");
    }
}

// Renders one worksheet part by walking sheetOrder, generating the elements the Worksheet models
// and copying kept raw XML for the rest. active adds tabSelected to the default sheet view, and
// sst collects the text cells' strings.
QByteArray sheetXml(const Worksheet &ws, bool active, SharedStrings &sst)
{
    size_t cellCount = 0;
    for (const auto &r : ws.rows())
        cellCount += r.cells.size();
    // The capacity is estimated from the cell count at 48 bytes per cell; it is only a
    // reservation.
    XmlBuffer x(4096 + cellCount * 48);
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet");
    // Kept root attributes replace the default namespace declarations entirely, so they must
    // declare them themselves.
    if (ws.rootAttributes.isEmpty())
        x.raw(" xmlns=\"").raw(nsMain).raw("\" xmlns:r=\"").raw(nsRel).ch('"');
    else
        x.raw(QStringView(ws.rootAttributes));
    x.ch('>');

    const PageSetup &page = ws.pageSetup();
    const auto &raw = ws.rawElements();
    for (const char *element : sheetOrder) {
        const QLatin1StringView name(element);
        if (name == u"sheetPr") {
            // pageSetUpPr lives inside sheetPr, so fit-to-page settings force a sheetPr even when
            // the sheet keeps none of its own.
            const bool fit = page.fitToPage || !page.fitOtherAttributes.isEmpty();
            if (ws.sheetPrAttributes.isEmpty() && ws.sheetPrChildren.isEmpty() && !fit)
                continue;
            x.raw("<sheetPr").raw(QStringView(ws.sheetPrAttributes)).ch('>');
            x.raw(QStringView(ws.sheetPrChildren));
            if (fit) {
                x.raw("<pageSetUpPr").raw(QStringView(page.fitOtherAttributes));
                x.raw(page.fitToPage ? " fitToPage=\"1\"/>" : "/>");
            }
            x.raw("</sheetPr>");
        } else if (name == u"dimension") {
            // dimension is always written, from the used range.
            x.raw("<dimension").attr("ref", ws.usedRange().name()).raw("/>");
        } else if (name == u"sheetViews") {
            // A kept sheetViews element wins; only without one is a default view written.
            if (!writeRaw(x, raw, name))
                x.raw(active ? "<sheetViews><sheetView tabSelected=\"1\" "
                               "workbookViewId=\"0\"/></sheetViews>"
                             : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
        } else if (name == u"sheetFormatPr") {
            x.raw("<sheetFormatPr");
            // A base width of 8 is left implicit, while defaultRowHeight is always written.
            if (ws.baseColumnWidth != 8)
                x.attrNumber("baseColWidth", ws.baseColumnWidth);
            x.attrNumber("defaultRowHeight", ws.defaultRowHeight());
            x.raw("/>");
        } else if (name == u"cols") {
            // Adjacent columns with equal width, hidden, style and outline level are merged into
            // one col. i is a zero-based start and j is one past the end, so min is i + 1 and max
            // is j. If columns 0 to 2 have width 12 and column 3 has nothing set, this writes
            // min="1" max="3" and skips column 3. cols is opened only when the first non-default
            // run appears.
            const auto &cols = ws.columns();
            bool open = false;
            for (size_t i = 0; i < cols.size();) {
                const Worksheet::Column &c = cols[i];
                size_t j = i + 1;
                while (j < cols.size() && cols[j].width == c.width && cols[j].hidden == c.hidden
                       && cols[j].style == c.style && cols[j].outlineLevel == c.outlineLevel)
                    ++j;
                if (c.width >= 0 || c.hidden || c.style >= 0 || c.outlineLevel) {
                    if (!open) {
                        x.raw("<cols>");
                        open = true;
                    }
                    x.raw("<col").attr("min", int(i + 1)).attr("max", int(j));
                    // A run without its own width is written with the sheet default, and
                    // customWidth then stays off.
                    x.attrNumber("width", c.width >= 0 ? c.width : ws.defaultColumnWidth());
                    if (c.style >= 0)
                        x.attr("style", c.style);
                    if (c.hidden)
                        x.raw(" hidden=\"1\"");
                    if (c.width >= 0)
                        x.raw(" customWidth=\"1\"");
                    if (c.outlineLevel)
                        x.attr("outlineLevel", c.outlineLevel);
                    x.raw("/>");
                }
                i = j;
            }
            if (open)
                x.raw("</cols>");
        } else if (name == u"sheetData") {
            x.raw("<sheetData>");
            writeCells(x, ws, sst);
            x.raw("</sheetData>");
        } else if (name == u"mergeCells") {
            // An empty mergeCells element is never written.
            if (ws.mergedRanges().isEmpty())
                continue;
            x.raw("<mergeCells").attr("count", int(ws.mergedRanges().size())).ch('>');
            for (const CellRange &m : ws.mergedRanges())
                x.raw("<mergeCell").attr("ref", m.name()).raw("/>");
            x.raw("</mergeCells>");
        } else if (name == u"pageMargins") {
            x.raw("<pageMargins")
                .attrNumber("left", page.left)
                .attrNumber("right", page.right)
                .attrNumber("top", page.top)
                .attrNumber("bottom", page.bottom)
                .attrNumber("header", page.headerMargin)
                .attrNumber("footer", page.footerMargin)
                .raw("/>");
        } else if (name == u"pageSetup") {
            // Pages across and down count only when fitting, but are kept as set.
            const bool width = page.fitToPage || page.fitToWidth != 1;
            // The element is skipped when nothing differs from defaults. Zero paperSize or scale
            // counts as unset, and widths and heights of 1 as default. With fitToPage off and
            // fitToWidth 2, fitToWidth="2" is still written.
            const bool height = page.fitToPage || page.fitToHeight != 1;
            const bool any = page.paperSize || page.scale || width || height
                || page.orientation != PageSetup::Orientation::Default
                || !page.otherAttributes.isEmpty();
            if (!any)
                continue;
            x.raw("<pageSetup");
            if (page.paperSize)
                x.attr("paperSize", page.paperSize);
            if (page.scale)
                x.attr("scale", page.scale);
            if (width)
                x.attr("fitToWidth", page.fitToWidth);
            if (height)
                x.attr("fitToHeight", page.fitToHeight);
            if (page.orientation != PageSetup::Orientation::Default)
                x.raw(page.orientation == PageSetup::Orientation::Landscape
                          ? " orientation=\"landscape\""
                          : " orientation=\"portrait\"");
            // Kept attribute names are written raw and only their values are escaped.
            for (const auto &[n, v] : page.otherAttributes)
                x.raw(" ").raw(QStringView(n)).raw("=\"").text(v).ch('"');
            x.raw("/>");
        } else if (name == u"headerFooter") {
            // headerFooter is written if either text, extra children or attributes exist; the
            // extra children follow the odd header and footer.
            if (page.header.isEmpty() && page.footer.isEmpty() && page.headerFooterExtra.isEmpty()
                && page.headerFooterAttributes.isEmpty())
                continue;
            x.raw("<headerFooter").raw(QStringView(page.headerFooterAttributes)).ch('>');
            if (!page.header.isEmpty())
                x.raw("<oddHeader>").text(page.header).raw("</oddHeader>");
            if (!page.footer.isEmpty())
                x.raw("<oddFooter>").text(page.footer).raw("</oddFooter>");
            x.raw(QStringView(page.headerFooterExtra));
            x.raw("</headerFooter>");
        } else if (name == u"rowBreaks") {
            // Each stored value becomes a manual break's id, so count and manualBreakCount are
            // always equal.
            const QList<int> &breaks = ws.rowBreaks();
            if (breaks.isEmpty())
                continue;
            x.raw("<rowBreaks")
                .attr("count", int(breaks.size()))
                .attr("manualBreakCount", int(breaks.size()))
                .ch('>');
            for (int last : breaks)
                x.raw("<brk").attr("id", last).raw(" max=\"16383\" man=\"1\"/>");
            x.raw("</rowBreaks>");
        } else {
            // Every element the writer does not model is copied as kept, if present.
            writeRaw(x, raw, name);
        }
    }
    x.raw("</worksheet>");
    return x.take();
}

QString relativeTarget(const QString &from, const QString &target)
{
    // Targets of the workbook's relationships are relative to its folder.
    const qsizetype slash = from.lastIndexOf(u'/');
    // Only a plain prefix test is used. From "xl/workbook.xml", "xl/worksheets/sheet1.xml" becomes
    // "worksheets/sheet1.xml", while "docs/x.xml" becomes the absolute "/docs/x.xml". With no
    // slash in from, dir is empty and every target comes back unchanged.
    const QString dir = slash >= 0 ? from.left(slash + 1) : QString();
    if (target.startsWith(dir))
        return target.mid(dir.size());
    return u'/' + target;
}

// Writes one Relationship per entry in list order; TargetMode is added only when set.
QByteArray relationshipsXml(const QList<PackageRelationship> &rels)
{
    XmlBuffer x;
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (const auto &r : rels) {
        x.raw("<Relationship").attr("Id", r.id).attr("Type", r.type).attr("Target", r.target);
        if (!r.targetMode.isEmpty())
            x.attr("TargetMode", r.targetMode);
        x.raw("/>");
    }
    x.raw("</Relationships>");
    return x.take();
}

} // namespace

// Takes the workbook by non-const reference because it stores the relIds, part paths and sheetIds
// it assigns back into the sheets. compressionLevel is passed unchanged to ZipPackage::write.
QByteArray XlsxWriter::write(Workbook &book, int compressionLevel)
{
    // These are local copies, so removing stale parts and overrides never alters the workbook
    // itself.
    QMap<QString, QByteArray> parts = book.parts();
    QMap<QString, QString> overrides = book.contentOverrides();
    QMap<QString, QString> defaults = book.contentDefaults();
    // These two defaults are always present and replace any kept value for the same extension.
    defaults.insert(QStringLiteral("rels"),
                    QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    defaults.insert(QStringLiteral("xml"), QStringLiteral("application/xml"));

    const QString wbPath = book.workbookPath;
    const qsizetype slash = wbPath.lastIndexOf(u'/');
    const QString wbDir = slash >= 0 ? wbPath.left(slash + 1) : QString();
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no slash, slash is -1, so mid(0)
    // keeps the whole name and the result is "_rels/workbook.xml.rels".
    const QString wbRelsPath
        = wbDir + QStringLiteral("_rels/") + wbPath.mid(slash + 1) + QStringLiteral(".rels");

    // Parts the writer makes itself; stale ones (calcChain) go.
    QList<PackageRelationship> rels;
    QSet<QString> usedIds;
    QString stylesPath = wbDir + QStringLiteral("styles.xml");
    QString stringsPath = wbDir + QStringLiteral("sharedStrings.xml");
    // Kept relationships other than worksheets and regenerated parts are carried over and their
    // ids reserved. Worksheet relationships are rebuilt from the sheets below.
    for (const auto &r : std::as_const(book.workbookRelationships())) {
        // The kind is the last segment of the relationship type URI, such as "styles".
        const QString kind = r.type.mid(r.type.lastIndexOf(u'/') + 1);
        // A leading slash marks an absolute package path; any other target is taken relative to
        // the workbook's folder.
        const QString target = r.target.startsWith(u'/') ? r.target.mid(1) : wbDir + r.target;
        if (kind == u"worksheet")
            continue;
        // The old part and override are dropped, but their paths are reused, so the regenerated
        // part takes the same place.
        if (kind == u"styles" || kind == u"sharedStrings" || kind == u"calcChain") {
            parts.remove(target);
            overrides.remove(u'/' + target);
            if (kind == u"styles")
                stylesPath = target;
            if (kind == u"sharedStrings")
                stringsPath = target;
            continue;
        }
        rels.append(r);
        usedIds.insert(r.id);
    }
    int nextId = 1;
    // Returns the first rIdN not yet used. With rId1 and rId3 taken, it yields rId2 and then rId4.
    auto newId = [&] {
        QString id;
        do {
            id = QStringLiteral("rId%1").arg(nextId++);
        } while (usedIds.contains(id));
        usedIds.insert(id);
        return id;
    };

    QSet<QString> sheetPaths;
    for (int i = 0; i < book.sheetCount(); ++i) {
        Worksheet *ws = book.sheet(i);
        // This first pass must finish before newId runs, so fresh ids never collide with a sheet's
        // kept id. A relId already taken, for instance one shared by two sheets, is cleared, and
        // that sheet gets a new id below.
        if (!ws->relId.isEmpty() && !usedIds.contains(ws->relId))
            usedIds.insert(ws->relId);
        else
            ws->relId.clear();
        // Kept paths are collected first so generated sheetN.xml names skip them.
        if (!ws->partPath.isEmpty())
            sheetPaths.insert(ws->partPath);
    }
    int sheetNo = 1;
    for (int i = 0; i < book.sheetCount(); ++i) {
        Worksheet *ws = book.sheet(i);
        if (ws->relId.isEmpty())
            ws->relId = newId();
        // Generated names count up from sheet1.xml, skipping any path already used by a sheet or
        // an existing part.
        if (ws->partPath.isEmpty()) {
            QString path;
            do {
                path = wbDir + QStringLiteral("worksheets/sheet%1.xml").arg(sheetNo++);
            } while (sheetPaths.contains(path) || parts.contains(path));
            ws->partPath = path;
            sheetPaths.insert(path);
        }
        rels.append({ws->relId,
                     relBase + QStringLiteral("worksheet"),
                     relativeTarget(wbPath, ws->partPath),
                     {}});
    }
    // The styles and shared strings relationships always get fresh ids, after every worksheet id
    // has been settled.
    rels.append(
        {newId(), relBase + QStringLiteral("styles"), relativeTarget(wbPath, stylesPath), {}});
    rels.append({newId(),
                 relBase + QStringLiteral("sharedStrings"),
                 relativeTarget(wbPath, stringsPath),
                 {}});

    // Sheets first: they fill the shared strings.
    SharedStrings sst;
    QList<QPair<QString, QByteArray>> sheetParts;
    // New sheetIds go above the largest one among both worksheets and other sheets, so they never
    // repeat an existing id.
    int sheetIdMax = 0;
    for (int i = 0; i < book.sheetCount(); ++i)
        sheetIdMax = std::max(sheetIdMax, book.sheet(i)->sheetId);
    const QList<OtherSheet> &others = book.otherSheets();
    for (const OtherSheet &o : others)
        sheetIdMax = std::max(sheetIdMax, o.sheetId);
    // Position in <sheets> of worksheet `index`, chart sheets counted.
    const auto position = [&](int index) {
        // Other sheets sit before the worksheet index given by their before. With other sheets at
        // before 0 and 2, worksheet 2 is at position 4.
        int p = index;
        for (const OtherSheet &o : others) {
            if (o.before <= index)
                ++p;
        }
        return p;
    };
    for (int i = 0; i < book.sheetCount(); ++i) {
        Worksheet *ws = book.sheet(i);
        // A sheetId of zero or less counts as unassigned.
        if (ws->sheetId <= 0)
            ws->sheetId = ++sheetIdMax;
        // Sheets are rendered here, before the workbook part and before sst.xml(), so the shared
        // string table is complete when written.
        sheetParts.append({ws->partPath, sheetXml(*ws, i == book.activeSheetIndex(), sst)});
        overrides.insert(u'/' + ws->partPath, ctWorksheet);
    }

    // Workbook part.
    XmlBuffer wb(4096);
    wb.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook");
    if (book.workbookRootAttributes.isEmpty())
        wb.raw(" xmlns=\"").raw(nsMain).raw("\" xmlns:r=\"").raw(nsRel).ch('"');
    else
        wb.raw(QStringView(book.workbookRootAttributes));
    wb.ch('>');
    const auto &wbRaw = book.workbookRawElements();
    for (const char *element : workbookOrder) {
        const QLatin1StringView name(element);
        if (name == u"workbookPr") {
            // A kept workbookPr wins; otherwise only the 1904 date flag is carried.
            if (!writeRaw(wb, wbRaw, name))
                wb.raw(book.date1904() ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>");
        } else if (name == u"bookViews") {
            // bookViews is always generated; the active tab is converted to a position so other
            // sheets are counted.
            wb.raw("<bookViews><workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"16384\" "
                   "windowHeight=\"8192\"")
                .attr("activeTab", position(book.activeSheetIndex()))
                .raw("/></bookViews>");
        } else if (name == u"sheets") {
            wb.raw("<sheets>");
            // Writes the other sheets whose before equals the index. With andLater, it also writes
            // those past it, so any before at or beyond the worksheet count lands after the last
            // worksheet. Within a slot, the list order is kept.
            const auto writeOthers = [&](int before, bool andLater) {
                for (const OtherSheet &o : others) {
                    if (o.before != before && !(andLater && o.before > before))
                        continue;
                    wb.raw("<sheet").attr("name", o.name).attr("sheetId", o.sheetId);
                    if (!o.state.isEmpty())
                        wb.attr("state", o.state);
                    wb.attr("r:id", o.relId).raw("/>");
                }
            };
            for (int i = 0; i < book.sheetCount(); ++i) {
                writeOthers(i, false);
                const Worksheet *ws = book.sheet(i);
                wb.raw("<sheet").attr("name", ws->name()).attr("sheetId", ws->sheetId);
                if (!ws->state.isEmpty())
                    wb.attr("state", ws->state);
                wb.attr("r:id", ws->relId).raw("/>");
            }
            writeOthers(book.sheetCount(), true);
            wb.raw("</sheets>");
        } else if (name == u"definedNames") {
            if (book.definedNames().isEmpty())
                continue;
            wb.raw("<definedNames>");
            for (const DefinedName &n : book.definedNames()) {
                wb.raw("<definedName").attr("name", n.name);
                // localSheetId is stored as a worksheet index but written as a position among all
                // sheets.
                if (n.localSheet >= 0)
                    wb.attr("localSheetId", position(n.localSheet));
                wb.raw(QStringView(n.otherAttributes))
                    .ch('>')
                    .text(n.formula)
                    .raw("</definedName>");
            }
            wb.raw("</definedNames>");
        } else if (name == u"calcPr") {
            // Viewers that do recalculate should, on opening.
            wb.raw("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>");
        } else {
            writeRaw(wb, wbRaw, name);
        }
    }
    wb.raw("</workbook>");

    // The workbook part keeps the content type the book gave it; ctWorkbook is used only when none
    // was given.
    parts.insert(wbPath, wb.take());
    overrides.insert(u'/' + wbPath, book.contentOverrides().value(u'/' + wbPath, ctWorkbook));
    parts.insert(wbRelsPath, relationshipsXml(rels));
    // Styles are serialized by the workbook's own styles object into the kept or default styles
    // path.
    parts.insert(stylesPath, book.styles().write());
    overrides.insert(u'/' + stylesPath, ctStyles);
    parts.insert(stringsPath, sst.xml());
    overrides.insert(u'/' + stringsPath, ctStrings);
    for (const auto &[path, data] : std::as_const(sheetParts))
        parts.insert(path, data);

    // Package properties and root relationships are generated only for a package without a root
    // relationships part. An existing one is kept unchanged, including its pointer to the
    // workbook.
    if (!parts.contains(QStringLiteral("_rels/.rels"))) {
        // Creation and modification times are both set to the current UTC time.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        XmlBuffer core;
        core.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                 "<cp:coreProperties "
                 "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                 "core-properties\" "
                 "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                 "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                 "<dc:creator>Руво-Смета</dc:creator>"
                 "<dcterms:created xsi:type=\"dcterms:W3CDTF\">")
            .text(now)
            .raw("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">")
            .text(now)
            .raw("</dcterms:modified></cp:coreProperties>");
        parts.insert(QStringLiteral("docProps/core.xml"), core.take());
        parts.insert(
            QStringLiteral("docProps/app.xml"),
            QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                              "<Properties "
                              "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "extended-properties\">"
                              "<Application>Руво-Смета</Application></Properties>"));
        overrides.insert(QStringLiteral("/docProps/core.xml"), ctCore);
        overrides.insert(QStringLiteral("/docProps/app.xml"), ctApp);
        // The three root relationship ids are fixed, since this part is built from scratch.
        const QList<PackageRelationship> rootRels = {
            {QStringLiteral("rId1"), relBase + QStringLiteral("officeDocument"), wbPath, {}},
            {QStringLiteral("rId2"),
             QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                            "core-properties"),
             QStringLiteral("docProps/core.xml"),
             {}},
            {QStringLiteral("rId3"),
             relBase + QStringLiteral("extended-properties"),
             QStringLiteral("docProps/app.xml"),
             {}},
        };
        parts.insert(QStringLiteral("_rels/.rels"), relationshipsXml(rootRels));
    }

    // Overrides only for parts that exist.
    for (auto it = overrides.begin(); it != overrides.end();) {
        // Keys are "/path", so mid(1) gives the part name. An override left for a removed part,
        // such as the old calcChain, is dropped here.
        if (!parts.contains(it.key().mid(1)))
            it = overrides.erase(it);
        else
            ++it;
    }
    XmlBuffer ct;
    ct.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">");
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        ct.raw("<Default").attr("Extension", it.key()).attr("ContentType", it.value()).raw("/>");
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        ct.raw("<Override").attr("PartName", it.key()).attr("ContentType", it.value()).raw("/>");
    ct.raw("</Types>");
    // A kept [Content_Types].xml is discarded in favour of the one just built.
    parts.remove(QStringLiteral("[Content_Types].xml"));

    QList<QPair<QString, QByteArray>> entries;
    entries.reserve(parts.size() + 1);
    // The content types part comes first, then the five core parts in fixed order. All five were
    // inserted above, so each take finds data and removes it, and none is written twice. The
    // remaining parts follow in the map's sorted key order.
    entries.append({QStringLiteral("[Content_Types].xml"), ct.take()});
    const QStringList first
        = {QStringLiteral("_rels/.rels"), wbPath, wbRelsPath, stylesPath, stringsPath};
    for (const QString &p : first)
        entries.append({p, parts.take(p)});
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        entries.append({it.key(), it.value()});
    return ZipPackage::write(entries, compressionLevel);
}

} // namespace ruvo::office
