/*
 * Reads an xlsx package from its bytes into a Workbook. It unzips the parts, records content
 * types, finds the workbook part through the root relationships, reads styles and shared strings,
 * then reads the workbook part for its sheet list, defined names and active tab. Each worksheet is
 * then parsed by a SheetParser, and all sheets share one filled-cell counter checked against
 * options.maxCells. Parts that have been read are removed from the map, and what remains goes to
 * book.parts() so it can be written back. The xlsx helpers at the top are the package pieces that
 * XlsxParts.h declares for both readers.
 */
#include "office/XlsxReader.h"

#include "office/Error.h"
#include "office/FormulaRewriter.h"
#include "office/Workbook.h"
#include "office/XlsxParts.h"
#include "office/XmlUtil.h"
#include "office/ZipPackage.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>

namespace ruvo::office {

// The fixed message that read throws when isEncrypted finds a password-protected package.
QString XlsxReader::passwordMessage()
{
    return QStringLiteral("Книга защищена паролем: снимите пароль в программе, в которой она "
                          "сделана, сохраните её и откройте снова.");
}

namespace xlsx {

// Only builds the Error, with code Document and a text naming the part and the detail; each caller
// throws it.
Error damaged(const QString &part, const QString &detail)
{
    return Error(ErrorCode::Document,
                 QStringLiteral("Часть «%1» повреждена: %2.").arg(part, detail));
}

namespace {

// Keeps the trailing slash, so "xl/workbook.xml" gives "xl/". A path with no slash gives an empty
// folder.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash >= 0 ? path.left(slash + 1) : QString();
}

} // namespace

// A leading "/" marks a package-absolute target and only loses that slash. Otherwise the target is
// joined to the folder of `from` and then collapsed. For example, from "xl/worksheets/sheet1.xml"
// the target "../media/a.png" splits to xl, worksheets, .., media, a.png and ends as
// "xl/media/a.png". A ".." above the root is dropped without an error, and "." segments and empty
// segments are ignored.
QString resolveTarget(const QString &from, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = (folderOf(from) + target).split(u'/', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &p : parts) {
        if (p == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != u".") {
            out.append(p);
        }
    }
    return out.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part name, which stands for the
// package root, gives "_rels/.rels", because lastIndexOf returns -1 and both halves start at 0.
QString relsPathOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
        + QStringLiteral(".rels");
}

// Collects every Relationship element at any depth, whatever its namespace. A missing attribute
// becomes an empty string, and only malformed XML throws.
QList<PackageRelationship> readRelationships(const QByteArray &data, const QString &path)
{
    QList<PackageRelationship> rels;
    QXmlStreamReader r(data);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == u"Relationship") {
            const auto a = r.attributes();
            rels.append({a.value(QLatin1StringView("Id")).toString(),
                         a.value(QLatin1StringView("Type")).toString(),
                         a.value(QLatin1StringView("Target")).toString(),
                         a.value(QLatin1StringView("TargetMode")).toString()});
        }
    }
    if (r.hasError())
        throw damaged(path, r.errorString());
    return rels;
}

// Returns the last segment of the type URI, so ".../relationships/worksheet" gives "worksheet". A
// type with no slash is returned whole.
QString relKind(const PackageRelationship &r)
{
    return r.type.mid(r.type.lastIndexOf(u'/') + 1);
}

// Returns the first "id" attribute that has a namespace, so any prefix bound to the relationships
// namespace works. An unprefixed "id" is ignored, and an empty string comes back when no such
// attribute exists.
QString relIdAttribute(const QXmlStreamAttributes &attrs)
{
    for (const auto &a : attrs) {
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// A time of day is tried first, with or without a leading "T". "T12:00:00" is 43200000 ms and
// gives 0.5. Otherwise a date or a date and time counts days from 1899-12-30, so "1900-01-01"
// gives 2. The parsed value is relabelled as UTC so its wall-clock time is kept. Text that parses
// as neither gives 0.
double isoSerial(const QString &text)
{
    const QTime time = QTime::fromString(text.startsWith(u'T') ? text.mid(1) : text, Qt::ISODate);
    if (time.isValid())
        return time.msecsSinceStartOfDay() / 86400000.0;
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return 0;
    dt.setTimeSpec(Qt::UTC);
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC).msecsTo(dt) / 86400000.0;
}

// Only "1" and "true" count as true; anything else, including an empty value, is false.
bool boolValue(QStringView v)
{
    return v == u"1" || v == u"true";
}

// With no "r" address the cell follows the previous one, so the first cell of a row, with
// lastColumn 0, lands in column 1. Only the column of a given address is used. The edge check
// covers both cases, so a run of address-less cells cannot run past MaxColumn.
int cellColumn(QStringView ref, int lastColumn, const QString &part)
{
    int column = lastColumn + 1;
    if (!ref.isEmpty()) {
        const CellRef cr = CellRef::fromName(ref);
        if (!cr.isValid())
            throw damaged(part, QStringLiteral("неверный адрес ячейки «%1»").arg(ref));
        column = cr.column;
    }
    if (column > CellRef::MaxColumn)
        throw damaged(part, QStringLiteral("ячейка за краем листа"));
    return column;
}

// Text that is not an unsigned number, or an index at or past `count`, throws. With no shared
// strings at all, every index throws.
qulonglong sharedStringIndex(const QString &value, qulonglong count, const QString &part)
{
    bool ok = false;
    const qulonglong index = value.toULongLong(&ok);
    if (!ok || index >= count)
        throw damaged(part, QStringLiteral("ссылка на несуществующую строку"));
    return index;
}

// An "inlineStr" value is taken as it is, because readStringItem has already decoded it, while a
// "str" formula result is decoded here. A "d" value becomes a serial number. Types such as "n", or
// types not named here, parse as a double, and text that does not parse leaves the cell Empty. An
// empty value for those types leaves the cell as it was.
void setCellValue(Cell &c, QStringView type, const QString &value)
{
    if (type == u"inlineStr") {
        c.type = Cell::Type::Text;
        c.text = value;
    } else if (type == u"str") {
        c.type = Cell::Type::Text;
        c.text = xml::decodeEscapes(value);
    } else if (type == u"b") {
        c.type = Cell::Type::Boolean;
        c.number = boolValue(value) ? 1 : 0;
    } else if (type == u"e") {
        c.type = Cell::Type::Error;
        c.text = value;
    } else if (type == u"d") {
        c.type = Cell::Type::Number;
        c.number = isoSerial(value);
    } else if (!value.isEmpty()) {
        bool ok = false;
        c.number = value.toDouble(&ok);
        c.type = ok ? Cell::Type::Number : Cell::Type::Empty;
    }
}

namespace {

// A run's font re-serialised for the shared strings, whose root has the main
// namespace as its default one: elements of it lose any prefix the original
// gave them; anything else keeps its prefix, declared where it is used.
QString runProperties(QXmlStreamReader &r)
{
    // Elements and attributes in this namespace, or in none, are written unprefixed.
    const QString main = QString::fromUtf16(xml::MainNamespace);
    QString out;
    bool open = false;
    int depth = 0;
    // Adds an xmlns declaration to `declare` for each foreign prefix it meets, so every element
    // declares the prefixes it uses itself.
    const auto name
        = [&](QStringView local, QStringView prefix, QStringView uri, QString &declare) {
              if (uri == main || uri.isEmpty())
                  return local.toString();
              declare += QStringLiteral(" xmlns:%1=\"%2\"").arg(prefix, xml::escaped(uri, true));
              return prefix.toString() + u':' + local.toString();
          };
    // The loop starts on the rPr start tag, which is the current token. It stops once depth is
    // back to 0, leaving the reader on rPr's end tag for the caller's readNextStartElement.
    do {
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: {
            // `open` means the last start tag still lacks its '>', so an element with no content
            // can be closed as "/>".
            if (open)
                out += u'>';
            QString declare, attributes;
            const QString tag = name(r.name(), r.prefix(), r.namespaceUri(), declare);
            for (const auto &a : r.attributes())
                attributes += u' ' + name(a.name(), a.prefix(), a.namespaceUri(), declare)
                    + QStringLiteral("=\"") + xml::escaped(a.value(), true) + u'"';
            out += u'<' + tag + declare + attributes;
            open = true;
            ++depth;
            break;
        }
        // The end tag is spelled the same way as its start tag: the local name for the main
        // namespace, and the qualified name otherwise.
        case QXmlStreamReader::EndElement:
            --depth;
            if (open)
                out += QStringLiteral("/>");
            else
                out += QStringLiteral("</")
                    + (r.namespaceUri() == main ? r.name().toString()
                                                : r.qualifiedName().toString())
                    + u'>';
            open = false;
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only text between property elements is dropped.
            if (r.isWhitespace())
                break;
            if (open)
                out += u'>';
            open = false;
            out += xml::escaped(r.text(), false);
            break;
        default:
            break;
        }
        if (depth == 0)
            break;
        r.readNext();
    } while (!r.atEnd());
    return out;
}

} // namespace

// Expects the reader on the <si> or <is> start tag. Each child is consumed whole, so the first
// EndElement seen is the item's own end tag. Plain <t> text becomes a run with empty properties.
// *runs is set only when at least one <r> is present, so a plain item leaves it untouched. Other
// children, such as phonetic runs, are skipped.
QString readStringItem(QXmlStreamReader &r, TextRuns *runs)
{
    QString text;
    QList<TextRun> pieces;
    bool rich = false;
    while (!r.atEnd()) {
        const auto tt = r.readNext();
        if (tt == QXmlStreamReader::EndElement)
            break;
        if (tt != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == u"t") {
            const QString t = xml::decodeEscapes(r.readElementText());
            text += t;
            pieces.append({t, {}});
        } else if (r.name() == u"r") {
            rich = true;
            TextRun run;
            while (r.readNextStartElement()) {
                if (r.name() == u"rPr")
                    run.properties = runProperties(r);
                else if (r.name() == u"t")
                    run.text += r.readElementText();
                else
                    r.skipCurrentElement();
            }
            // A run may hold several <t> elements. They are joined first and decoded once.
            run.text = xml::decodeEscapes(std::move(run.text));
            text += run.text;
            pieces.append(std::move(run));
        } else {
            r.skipCurrentElement();
        }
    }
    if (rich && runs)
        *runs = std::make_shared<const QList<TextRun>>(std::move(pieces));
    return text;
}

} // namespace xlsx

namespace {

using namespace xlsx;

// Part names are case-insensitive in a package; writers differ in how they spell them.
QString actualName(const QMap<QString, QByteArray> &parts, const QString &path)
{
    // An exact match is tried first, then a linear case-insensitive scan. With no match the path
    // is returned unchanged, so a later contains() check fails on it.
    if (path.isEmpty() || parts.contains(path))
        return path;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.key().compare(path, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return path;
}

// A part with no relationships part gets an empty list rather than an error.
QList<PackageRelationship> readRelationships(const QMap<QString, QByteArray> &parts,
                                             const QString &path)
{
    const auto it = parts.constFind(actualName(parts, path));
    return it == parts.constEnd() ? QList<PackageRelationship>()
                                  : xlsx::readRelationships(*it, path);
}

// Shared strings indexed in file order. `runs` grows only as far as the last string that has runs,
// so a lookup must check its size first.
struct SharedStrings
{
    std::vector<QString> texts;
    std::vector<TextRuns> runs; // by index; empty when no string has runs
};

// One parser per worksheet part, writing straight into the Worksheet it is given. m_filled refers
// to a counter that lives in read, so maxCells limits the cells of all sheets together. Shared
// formulas are tracked per sheet only.
class SheetParser
{
public:
    SheetParser(Worksheet &ws, const SharedStrings &strings, const QString &partName,
                const ReadOptions &options, qint64 &filledCells)
        : m_ws(ws), m_strings(strings), m_part(partName), m_options(options), m_filled(filledCells)
    { }

    // The part's bytes are turned into text held in m_source, and `data` is emptied so the bytes
    // are not kept twice. Children without a reader here are captured verbatim into rawElements,
    // in file order, so they can be written back. The dimension element is dropped.
    void parse(QByteArray data)
    {
        m_source = xml::partText(data);
        data = QByteArray();
        QXmlStreamReader r(m_source);
        if (!r.readNextStartElement())
            throw damaged(m_part, r.hasError() ? r.errorString() : QStringLiteral("пустая часть"));
        const xml::Root root = xml::readRoot(r);
        m_ws.rootAttributes = root.attributes;
        m_bindings = root.bindings;
        xml::readChildren(r, m_bindings, [&](const QString &name, const auto &capture) {
            if (name == u"sheetPr")
                readSheetPr(r);
            else if (name == u"dimension")
                r.skipCurrentElement();
            else if (name == u"sheetFormatPr")
                readFormat(r);
            else if (name == u"cols")
                readColumns(r);
            else if (name == u"sheetData")
                readData(r);
            else if (name == u"mergeCells")
                readMerges(r);
            else if (name == u"pageMargins")
                readMargins(r);
            else if (name == u"pageSetup")
                readPageSetup(r);
            else if (name == u"headerFooter")
                readHeaderFooter(r);
            else if (name == u"rowBreaks")
                readRowBreaks(r);
            else
                m_ws.rawElements().append({name, capture()});
        });
        if (r.hasError())
            throw damaged(m_part, r.errorString());
    }

private:
    // The attributes are kept as ready-made attribute text, escaped for XML. Of the children, only
    // pageSetUpPr's fitToPage is parsed; the rest is captured as it is.
    void readSheetPr(QXmlStreamReader &r)
    {
        for (const auto &a : r.attributes())
            m_ws.sheetPrAttributes
                += QStringLiteral(" %1=\"%2\"")
                       .arg(a.qualifiedName(), a.value().toString().toHtmlEscaped());
        xml::readChildren(r, m_bindings, [&](const QString &name, const auto &capture) {
            if (name == u"pageSetUpPr") {
                PageSetup &p = m_ws.pageSetup();
                for (const auto &a : r.attributes()) {
                    if (a.qualifiedName() == u"fitToPage")
                        p.fitToPage = boolValue(a.value());
                    else
                        p.fitOtherAttributes
                            += QStringLiteral(" %1=\"%2\"")
                                   .arg(a.qualifiedName(), a.value().toString().toHtmlEscaped());
                }
                r.skipCurrentElement();
            } else {
                m_ws.sheetPrChildren += capture();
            }
        });
    }

    // Only the three widths and heights are read; other attributes of the element are not kept.
    void readFormat(QXmlStreamReader &r)
    {
        const auto a = r.attributes();
        if (a.hasAttribute(QLatin1StringView("defaultRowHeight")))
            m_ws.setDefaultRowHeight(a.value(QLatin1StringView("defaultRowHeight")).toDouble());
        if (a.hasAttribute(QLatin1StringView("defaultColWidth")))
            m_ws.setDefaultColumnWidth(a.value(QLatin1StringView("defaultColWidth")).toDouble());
        if (a.hasAttribute(QLatin1StringView("baseColWidth")))
            m_ws.baseColumnWidth = a.value(QLatin1StringView("baseColWidth")).toDouble();
        r.skipCurrentElement();
    }

    // min is clamped to 1..MaxColumn and max to min..MaxColumn, so a missing max (read as 0)
    // becomes min, a single column. cols is 0-based: <col min="2" max="4" width="12"/> grows cols
    // to 4 entries and sets entries 1 to 3. The vector only ever grows here, and a later span
    // overwrites an earlier one.
    void readColumns(QXmlStreamReader &r)
    {
        auto &cols = m_ws.columns();
        while (r.readNextStartElement()) {
            if (r.name() == u"col") {
                const auto a = r.attributes();
                const int min
                    = std::clamp(a.value(QLatin1StringView("min")).toInt(), 1, CellRef::MaxColumn);
                const int max = std::clamp(a.value(QLatin1StringView("max")).toInt(), min,
                                           CellRef::MaxColumn);
                Worksheet::Column c;
                if (a.hasAttribute(QLatin1StringView("width")))
                    c.width
                        = std::clamp(a.value(QLatin1StringView("width")).toDouble(), 0.0, 255.0);
                c.hidden = boolValue(a.value(QLatin1StringView("hidden")));
                c.outlineLevel = quint8(a.value(QLatin1StringView("outlineLevel")).toInt());
                if (a.hasAttribute(QLatin1StringView("style")))
                    c.style = a.value(QLatin1StringView("style")).toInt();
                // A span over the whole width that only repeats the default is not stored.
                const bool plain = c.width < 0 && !c.hidden && c.style <= 0 && !c.outlineLevel;
                if (!plain) {
                    if (cols.size() < size_t(max))
                        cols.resize(max);
                    for (int i = min; i <= max; ++i)
                        cols[i - 1] = c;
                }
            }
            r.skipCurrentElement();
        }
    }

    // Reads one <c> element. The value, formula and inline string are gathered first and resolved
    // to the cell's type afterwards, because child order cannot be relied on.
    void readCell(QXmlStreamReader &r, Worksheet::Row &row, int rowNo, int &lastColumn)
    {
        const auto a = r.attributes();
        Cell c;
        c.column = cellColumn(a.value(QLatin1StringView("r")), lastColumn, m_part);
        lastColumn = c.column;
        c.style = a.value(QLatin1StringView("s")).toUInt();
        c.metadata = a.value(QLatin1StringView("cm")).toUInt();
        const QStringView type = a.value(QLatin1StringView("t"));
        const bool isString = type == u"s";
        const bool isInline = type == u"inlineStr";
        QString valueText;
        TextRuns runs;
        bool hasValue = false;
        while (r.readNextStartElement()) {
            const auto n = r.name();
            if (n == u"v") {
                valueText = r.readElementText();
                hasValue = true;
            } else if (n == u"f") {
                const auto fa = r.attributes();
                const QString ft = fa.value(QLatin1StringView("t")).toString();
                const QString si = fa.value(QLatin1StringView("si")).toString();
                // An array formula with no ref covers just its own cell.
                if (ft == u"array") {
                    c.arrayRange = fa.value(QLatin1StringView("ref")).toString();
                    if (c.arrayRange.isEmpty())
                        c.arrayRange = CellRef {rowNo, c.column}.name();
                }
                QString text = r.readElementText();
                // A shared formula that has text is the master, stored by its si with its
                // position. A follower with empty text gets the master translated by its offset: a
                // master in B2 and a follower in B4 are 2 rows and 0 columns apart. A follower
                // whose master has not been seen keeps an empty formula.
                if (ft == u"shared") {
                    if (!text.isEmpty()) {
                        m_shared.insert(si, {text, rowNo, c.column});
                    } else {
                        const auto it = m_shared.constFind(si);
                        if (it != m_shared.constEnd())
                            text = FormulaRewriter::translate(it->text, rowNo - it->row,
                                                              c.column - it->column);
                    }
                }
                c.formula = text;
            } else if (n == u"is") {
                valueText = readStringItem(r, &runs);
                hasValue = true;
            } else {
                r.skipCurrentElement();
            }
        }
        if (hasValue && isString) {
            // An empty index, as some writers leave: no value rather than a broken file.
            if (!valueText.isEmpty()) {
                const qulonglong index
                    = sharedStringIndex(valueText, m_strings.texts.size(), m_part);
                c.type = Cell::Type::Text;
                c.text = m_strings.texts[index];
                if (index < m_strings.runs.size())
                    c.runs = m_strings.runs[index];
            }
        } else if (hasValue) {
            setCellValue(c, type, valueText);
            if (isInline)
                c.runs = std::move(runs);
        }
        // The value is a cached result only when the cell also has a formula.
        c.hasCachedValue = !c.formula.isEmpty() && hasValue;
        // With valuesOnly set, blank cells are not stored at all. Cells that are not blank count
        // toward maxCells across the whole workbook and throw once the count passes it.
        if (c.isBlank()) {
            if (m_options.valuesOnly)
                return;
        } else if (m_options.maxCells > 0 && ++m_filled > m_options.maxCells) {
            throw Error(ErrorCode::Document, Workbook::tooManyCellsMessage(m_options.maxCells));
        }
        // Marks the row for sorting as soon as a cell does not come after the one before it.
        if (!row.cells.empty() && row.cells.back().column >= c.column)
            m_unsorted = true;
        row.cells.push_back(std::move(c));
    }

    // Rows without "r" follow the previous row; a number outside 1..MaxRow throws. rowAt may
    // return a row that already exists, so lastColumn continues from its last cell.
    void readData(QXmlStreamReader &r)
    {
        int rowNo = 0;
        while (r.readNextStartElement()) {
            if (r.name() != u"row") {
                r.skipCurrentElement();
                continue;
            }
            const auto a = r.attributes();
            const QStringView rAttr = a.value(QLatin1StringView("r"));
            const int number = rAttr.isEmpty() ? rowNo + 1 : rAttr.toInt();
            if (number < 1 || number > CellRef::MaxRow)
                throw damaged(m_part, QStringLiteral("неверный номер строки"));
            rowNo = number;
            Worksheet::Row &row = m_ws.rowAt(rowNo);
            if (a.hasAttribute(QLatin1StringView("ht"))) {
                // Heights are clamped to 0..409.
                row.height = std::clamp(a.value(QLatin1StringView("ht")).toDouble(), 0.0, 409.0);
                row.customHeight = boolValue(a.value(QLatin1StringView("customHeight")));
                // Without customHeight the stored height is only the last fit;
                // keep it so that the sheet looks as it did.
                if (!row.customHeight)
                    row.customHeight = true;
            }
            row.hidden = boolValue(a.value(QLatin1StringView("hidden")));
            row.outlineLevel = quint8(a.value(QLatin1StringView("outlineLevel")).toInt());
            // A row style is taken only when customFormat is true and "s" is present.
            if (boolValue(a.value(QLatin1StringView("customFormat")))
                && a.hasAttribute(QLatin1StringView("s")))
                row.style = a.value(QLatin1StringView("s")).toInt();
            // Reset per row, so only rows that were really out of order are sorted.
            m_unsorted = false;
            int lastColumn = row.cells.empty() ? 0 : row.cells.back().column;
            while (r.readNextStartElement()) {
                if (r.name() == u"c")
                    readCell(r, row, rowNo, lastColumn);
                else
                    r.skipCurrentElement();
            }
            if (m_unsorted) {
                // The stable sort keeps file order among cells of the same column. With columns 3,
                // 1, 3 the sorted order is 1, 3 (first), 3 (second), and the pass below keeps 1
                // and the second 3.
                std::stable_sort(row.cells.begin(), row.cells.end(),
                                 [](const Cell &x, const Cell &y) { return x.column < y.column; });
                // Of duplicates the last one written wins.
                std::vector<Cell> unique;
                unique.reserve(row.cells.size());
                for (Cell &c : row.cells) {
                    if (!unique.empty() && unique.back().column == c.column)
                        unique.back() = std::move(c);
                    else
                        unique.push_back(std::move(c));
                }
                row.cells = std::move(unique);
            }
        }
    }

    // Refs that do not parse, and ranges of a single cell, are dropped.
    void readMerges(QXmlStreamReader &r)
    {
        while (r.readNextStartElement()) {
            if (r.name() == u"mergeCell") {
                const CellRange m
                    = CellRange::fromName(r.attributes().value(QLatin1StringView("ref")));
                if (m.isValid() && !(m.first == m.last))
                    m_ws.merges().append(m);
            }
            r.skipCurrentElement();
        }
    }

    // A missing margin attribute reads as 0. hasMargins records that the element was present at
    // all.
    void readMargins(QXmlStreamReader &r)
    {
        PageSetup &p = m_ws.pageSetup();
        const auto a = r.attributes();
        p.hasMargins = true;
        p.left = a.value(QLatin1StringView("left")).toDouble();
        p.right = a.value(QLatin1StringView("right")).toDouble();
        p.top = a.value(QLatin1StringView("top")).toDouble();
        p.bottom = a.value(QLatin1StringView("bottom")).toDouble();
        p.headerMargin = a.value(QLatin1StringView("header")).toDouble();
        p.footerMargin = a.value(QLatin1StringView("footer")).toDouble();
        r.skipCurrentElement();
    }

    // Attributes not named here are kept as name and value pairs. An orientation other than
    // landscape or portrait becomes Default.
    void readPageSetup(QXmlStreamReader &r)
    {
        PageSetup &p = m_ws.pageSetup();
        for (const auto &a : r.attributes()) {
            const auto n = a.qualifiedName();
            if (n == u"paperSize")
                p.paperSize = a.value().toInt();
            else if (n == u"scale")
                p.scale = a.value().toInt();
            else if (n == u"fitToWidth")
                p.fitToWidth = a.value().toInt();
            else if (n == u"fitToHeight")
                p.fitToHeight = a.value().toInt();
            else if (n == u"orientation")
                p.orientation = a.value() == u"landscape" ? PageSetup::Orientation::Landscape
                    : a.value() == u"portrait"            ? PageSetup::Orientation::Portrait
                                                          : PageSetup::Orientation::Default;
            else
                p.otherAttributes.append({n.toString(), a.value().toString()});
        }
        r.skipCurrentElement();
    }

    // Only each brk's "id" is kept; a brk whose id is not a number is skipped. Other attributes of
    // brk and rowBreaks are not kept, and setRowBreaks replaces any breaks set before.
    void readRowBreaks(QXmlStreamReader &r)
    {
        QList<int> breaks;
        xml::readChildren(r, m_bindings, [&](const QString &name, const auto &) {
            if (name == u"brk") {
                bool ok = false;
                const int last = r.attributes().value(QLatin1StringView("id")).toInt(&ok);
                if (ok)
                    breaks.append(last);
            }
            r.skipCurrentElement();
        });
        m_ws.setRowBreaks(breaks);
    }

    // Only the odd header and footer are parsed as text. Every other child is captured raw into
    // headerFooterExtra.
    void readHeaderFooter(QXmlStreamReader &r)
    {
        PageSetup &p = m_ws.pageSetup();
        for (const auto &a : r.attributes())
            p.headerFooterAttributes
                += QStringLiteral(" %1=\"%2\"")
                       .arg(a.qualifiedName(), a.value().toString().toHtmlEscaped());
        xml::readChildren(r, m_bindings, [&](const QString &name, const auto &capture) {
            if (name == u"oddHeader")
                p.header = r.readElementText();
            else if (name == u"oddFooter")
                p.footer = r.readElementText();
            else
                p.headerFooterExtra += capture();
        });
    }

    // A shared formula's master: its text and the cell it sits in, which followers are translated
    // from.
    struct SharedFormula
    {
        QString text;
        int row;
        int column;
    };

    Worksheet &m_ws;
    const SharedStrings &m_strings;
    QString m_part;
    const ReadOptions &m_options;
    qint64 &m_filled;
    // The text the stream reader runs over; it must outlive the reader inside parse.
    QString m_source;
    // The namespace bindings of the root, which readChildren and capture use when re-serialising
    // elements.
    xml::Bindings m_bindings;
    QHash<QString, SharedFormula> m_shared;
    // Set by readCell and checked by readData once per row.
    bool m_unsorted = false;
};

// Each <si> is appended in file order, so its position is the index cells use.
SharedStrings readSharedStrings(const QByteArray &data, const QString &part)
{
    SharedStrings strings;
    QXmlStreamReader r(data);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == u"sst") {
            const qint64 count
                = r.attributes().value(QLatin1StringView("uniqueCount")).toLongLong();
            if (count > 0)
                strings.texts.reserve(size_t(std::min<qint64>(count, data.size() / 8 + 1)));
            continue;
        }
        if (r.name() != u"si")
            continue;
        TextRuns runs;
        strings.texts.push_back(readStringItem(r, &runs));
        if (runs) {
            strings.runs.resize(strings.texts.size());
            strings.runs.back() = std::move(runs);
        }
    }
    if (r.hasError())
        throw damaged(part, r.errorString());
    return strings;
}

} // namespace

// Both the compound-file signature and the stream name must appear. The name is matched as 16
// UTF-16 code units, 32 bytes, without a terminator.
bool XlsxReader::isEncrypted(const QByteArray &data)
{
    // An encrypted package is a compound file holding an "EncryptedPackage" stream.
    static const QByteArray stream
        = QByteArray::fromRawData(reinterpret_cast<const char *>(u"EncryptedPackage"), 16 * 2);
    return data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && data.contains(stream);
}

// The order matters: content types, then the root relationships, then the workbook relationships,
// styles and shared strings, then the workbook part, then each sheet, which needs the shared
// strings and the relationship targets.
void XlsxReader::read(const QByteArray &data, Workbook &book, const ReadOptions &options)
{
    if (isEncrypted(data))
        throw Error(ErrorCode::Document, passwordMessage());
    // Fails when a part or the whole package passes the Workbook size limits.
    QMap<QString, QByteArray> parts
        = ZipPackage::read(data, Workbook::MaxPartSize, Workbook::MaxPackageSize);
    const QString ctName = QStringLiteral("[Content_Types].xml");
    // Without the content types part, reading stops with a Document error.
    if (!parts.contains(ctName))
        throw Error(ErrorCode::Document,
                    QStringLiteral("В файле нет описания частей: это не документ Excel."));
    {
        // Defaults are keyed by the extension in lower case; overrides are keyed by part name
        // exactly as written.
        QXmlStreamReader r(parts.value(ctName));
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = r.attributes();
            if (r.name() == u"Default")
                book.contentDefaults().insert(
                    a.value(QLatin1StringView("Extension")).toString().toLower(),
                    a.value(QLatin1StringView("ContentType")).toString());
            else if (r.name() == u"Override")
                book.contentOverrides().insert(
                    a.value(QLatin1StringView("PartName")).toString(),
                    a.value(QLatin1StringView("ContentType")).toString());
        }
        if (r.hasError())
            throw damaged(ctName, r.errorString());
    }

    QString wbPath;
    // If several officeDocument relationships exist, the last one wins. Without one,
    // "xl/workbook.xml" is tried.
    for (const auto &rel : readRelationships(parts, QStringLiteral("_rels/.rels"))) {
        if (relKind(rel) == u"officeDocument")
            wbPath = actualName(parts, resolveTarget(QString(), rel.target));
    }
    if (wbPath.isEmpty() && parts.contains(QStringLiteral("xl/workbook.xml")))
        wbPath = QStringLiteral("xl/workbook.xml");
    if (wbPath.isEmpty() || !parts.contains(wbPath))
        throw Error(ErrorCode::Document, QStringLiteral("В файле нет книги Excel."));
    book.workbookPath = wbPath;
    const QString wbRelsPath = relsPathOf(wbPath);
    const auto wbRels = readRelationships(parts, wbRelsPath);
    book.workbookRelationships() = wbRels;
    QHash<QString, QString> targetById;
    QHash<QString, QString> kindById;
    QString stylesPath, stringsPath;
    for (const auto &rel : wbRels) {
        // Targets are resolved against the workbook part and matched to the actual part names, so
        // later contains() checks succeed despite differences in case.
        const QString target = actualName(parts, resolveTarget(wbPath, rel.target));
        targetById.insert(rel.id, target);
        kindById.insert(rel.id, relKind(rel));
        if (relKind(rel) == u"styles")
            stylesPath = target;
        else if (relKind(rel) == u"sharedStrings")
            stringsPath = target;
    }

    if (!stylesPath.isEmpty() && parts.contains(stylesPath)) {
        try {
            // A styles error is thrown again as a damaged-part error naming the styles part.
            book.styles().read(parts.value(stylesPath));
        } catch (const Error &e) {
            throw damaged(stylesPath, e.message());
        }
    }
    SharedStrings strings;
    // A workbook without shared strings is fine; any "s" cell in it will then throw.
    if (!stringsPath.isEmpty() && parts.contains(stringsPath))
        strings = readSharedStrings(parts.value(stringsPath), stringsPath);

    // Workbook part.
    struct SheetEntry
    {
        QString name, relId, state;
        int sheetId;
    };
    QList<SheetEntry> sheets;
    // The activeTab of the last workbookView read, counting every kind of sheet.
    int active = 0;
    {
        const QString source = xml::partText(parts.value(wbPath));
        QXmlStreamReader r(source);
        if (!r.readNextStartElement() || r.name() != u"workbook")
            throw damaged(wbPath, r.hasError() ? r.errorString() : QStringLiteral("нет книги"));
        const xml::Root root = xml::readRoot(r);
        book.workbookRootAttributes = root.attributes;
        xml::readChildren(r, root.bindings, [&](const QString &name, const auto &capture) {
            if (name == u"sheets") {
                while (r.readNextStartElement()) {
                    if (r.name() == u"sheet") {
                        const auto a = r.attributes();
                        sheets.append({a.value(QLatin1StringView("name")).toString(),
                                       relIdAttribute(a),
                                       a.value(QLatin1StringView("state")).toString(),
                                       a.value(QLatin1StringView("sheetId")).toInt()});
                    }
                    r.skipCurrentElement();
                }
            } else if (name == u"definedNames") {
                while (r.readNextStartElement()) {
                    if (r.name() != u"definedName") {
                        r.skipCurrentElement();
                        continue;
                    }
                    DefinedName n;
                    for (const auto &a : r.attributes()) {
                        if (a.name() == u"name")
                            n.name = a.value().toString();
                        else if (a.name() == u"localSheetId")
                            n.localSheet = a.value().toInt();
                        else
                            n.otherAttributes += QStringLiteral(" %1=\"%2\"")
                                                     .arg(a.qualifiedName(),
                                                          a.value().toString().toHtmlEscaped());
                    }
                    n.formula = r.readElementText();
                    book.definedNames().append(n);
                }
            } else if (name == u"bookViews") {
                while (r.readNextStartElement()) {
                    if (r.name() == u"workbookView")
                        active = r.attributes().value(QLatin1StringView("activeTab")).toInt();
                    r.skipCurrentElement();
                }
            } else if (name == u"calcPr") {
                // calcPr is neither read nor kept.
                r.skipCurrentElement();
            } else {
                // workbookPr is read for date1904 and is also captured, so it is written back as
                // it was.
                if (name == u"workbookPr")
                    book.setDate1904(
                        boolValue(r.attributes().value(QLatin1StringView("date1904"))));
                book.workbookRawElements().append({name, capture()});
            }
        });
        if (r.hasError())
            throw damaged(wbPath, r.errorString());
    }
    if (sheets.isEmpty())
        throw Error(ErrorCode::Document, QStringLiteral("В книге нет ни одного листа."));

    // Shared by every SheetParser so maxCells limits the workbook as a whole.
    qint64 filledCells = 0;
    for (const SheetEntry &entry : std::as_const(sheets)) {
        const QString path = targetById.value(entry.relId);
        // A sheet whose relationship or part is missing makes the whole read fail, naming that
        // sheet.
        if (path.isEmpty() || !parts.contains(path))
            throw Error(ErrorCode::Document,
                        QStringLiteral("В книге нет листа «%1».").arg(entry.name));
        // Its position is the number of worksheets added before it.
        if (kindById.value(entry.relId) != u"worksheet") {
            // A chart or dialog sheet has no cells: it goes back as it came.
            book.otherSheets().append(
                {entry.name, entry.relId, entry.state, entry.sheetId, book.sheetCount()});
            continue;
        }
        Worksheet *ws = book.addSheet(entry.name);
        ws->partPath = path;
        ws->relId = entry.relId;
        ws->sheetId = entry.sheetId;
        ws->state = entry.state;
        // take() moves the sheet's bytes out of the map, so they are neither held twice nor kept
        // in book.parts().
        SheetParser(*ws, strings, path, options, filledCells).parse(parts.take(path));
        // Only internal drawing, vmlDrawing and comments targets are recorded, resolved against
        // the sheet part.
        for (const auto &rel : readRelationships(parts, relsPathOf(path))) {
            const QString kind = relKind(rel);
            if (rel.targetMode == u"External")
                continue;
            if (kind == u"drawing" || kind == u"vmlDrawing" || kind == u"comments")
                ws->anchoredParts.append(resolveTarget(path, rel.target));
        }
        parts.remove(path);
    }
    if (book.sheetCount() == 0)
        throw Error(ErrorCode::Document, QStringLiteral("В книге нет ни одного листа с ячейками."));
    // Positions in the workbook count chart sheets too; worksheet indexes do not.
    const auto worksheetIndex = [&](int position) {
        if (position < 0 || position >= sheets.size())
            return -1;
        int index = 0;
        for (int i = 0; i < position; ++i) {
            if (kindById.value(sheets[i].relId) == u"worksheet")
                ++index;
        }
        return kindById.value(sheets[position].relId) == u"worksheet" ? index : -1;
    };
    const int activeIndex = worksheetIndex(active);
    // An active tab that is a chart sheet, or that does not exist, falls back to the first
    // worksheet.
    book.setActiveSheetIndex(activeIndex >= 0 ? activeIndex : 0);
    // A name of a sheet that does not exist, or of a chart sheet, would be written back broken.
    book.definedNames().removeIf([&](const DefinedName &n) {
        return n.localSheet >= 0 && worksheetIndex(n.localSheet) < 0;
    });
    for (DefinedName &n : book.definedNames()) {
        if (n.localSheet >= 0)
            n.localSheet = worksheetIndex(n.localSheet);
    }
    // The parts that have been read are removed; the sheets' own relationship parts stay in the
    // map.
    for (const QString &p :
         {ctName, wbPath, actualName(parts, wbRelsPath), stylesPath, stringsPath})
        parts.remove(p);
    book.parts() = std::move(parts);
}

} // namespace ruvo::office
