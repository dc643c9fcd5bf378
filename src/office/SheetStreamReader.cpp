/*
 * Streams the active worksheet of an xlsx package row by row. read finds the workbook through the
 * package relationships and resolves its sheets, styles and shared strings under their actual part
 * names. It reads styles and all shared strings into memory first, and only then opens the sheet
 * part as a stream for RowParser. RowParser turns each row into display texts and hands it to the
 * caller's handler, giving up with NeedsWorkbook on rows out of order or formulas lacking cached
 * values. The cell limit applies both to the number of shared strings and to the filled cells
 * read.
 */
#include "office/SheetStreamReader.h"

#include "office/CellRef.h"
#include "office/Error.h"
#include "office/StyleTable.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "office/XlsxParts.h"
#include "office/XmlUtil.h"
#include "office/ZipPackage.h"

#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace ruvo::office {

using namespace xlsx;

namespace {

// Part names are case-insensitive in a package; writers differ in how they spell them.
QString actualName(const QStringList &names, const QString &path)
{
    // Exact match first; otherwise the first name equal ignoring case. With no match the path
    // comes back unchanged, so the caller's contains check fails.
    if (path.isEmpty() || names.contains(path))
        return path;
    for (const QString &n : names) {
        if (n.compare(path, Qt::CaseInsensitive) == 0)
            return n;
    }
    return path;
}

// The shared strings in one buffer: a million distinct names cost their
// characters, not a string object each.
class SharedTexts
{
public:
    // Each string adds its UTF-8 bytes to one buffer and records where it ends: after "ab" and
    // "cde", m_ends is {2, 5}.
    void append(const QString &text)
    {
        m_utf8 += text.toUtf8();
        m_ends.push_back(quint32(m_utf8.size()));
    }
    size_t size() const { return m_ends.size(); }
    QString at(size_t index) const
    {
        // A string starts where the previous one ended: at(1) reads bytes 2 to 5, giving "cde".
        // index must be below size().
        const quint32 begin = index == 0 ? 0 : m_ends[index - 1];
        return QString::fromUtf8(m_utf8.constData() + begin, m_ends[index] - begin);
    }

private:
    QByteArray m_utf8; // never beyond the part's size limit: the XML holds more
    std::vector<quint32> m_ends;
};

void readSharedTexts(ZipReader &zip, const QString &part, qint64 maxCells, SharedTexts &out)
{
    const auto stream = zip.open(part);
    QXmlStreamReader r(stream.get());
    while (!r.atEnd()) {
        // Each si element is one shared string, taken in index order.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"si")
            continue;
        // More distinct strings than cells an import reads: no price list.
        if (maxCells > 0 && qint64(out.size()) >= maxCells)
            throw Error(ErrorCode::Document, Workbook::tooManyCellsMessage(maxCells));
        out.append(readStringItem(r, nullptr));
    }
    // The stream is finished before the error check, as RowParser::parse does.
    stream->finish();
    if (r.hasError())
        throw damaged(part, r.errorString());
}

class RowParser
{
public:
    RowParser(const SharedTexts &strings, const StyleTable &styles, bool date1904,
              const QString &part, qint64 maxCells)
        : m_strings(strings), m_styles(styles), m_date1904(date1904), m_part(part),
          m_maxCells(maxCells)
    { }

    // Reads rows only inside sheetData, skipping everything before it and stopping at its end tag;
    // elements other than row within it are skipped whole.
    SheetStreamReader::Result parse(QIODevice &device, const SheetStreamReader::RowHandler &onRow)
    {
        QXmlStreamReader r(&device);
        bool inData = false;
        int rowNo = 0;
        StreamedRow row;
        while (!r.atEnd()) {
            const auto token = r.readNext();
            if (token == QXmlStreamReader::EndElement && inData && r.name() == u"sheetData")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (!inData) {
                inData = r.name() == u"sheetData";
                continue;
            }
            if (r.name() != u"row") {
                r.skipCurrentElement();
                continue;
            }
            const QStringView rAttr = r.attributes().value(QLatin1StringView("r"));
            // A row without r takes the number after the last one: row 3 followed by an unnumbered
            // row gives 4.
            const int number = rAttr.isEmpty() ? rowNo + 1 : rAttr.toInt();
            if (number < 1 || number > CellRef::MaxRow)
                throw damaged(m_part, QStringLiteral("неверный номер строки"));
            // Rows written twice or backwards: the workbook reader merges them.
            if (number <= rowNo)
                return SheetStreamReader::Result::NeedsWorkbook;
            rowNo = number;
            row.number = number;
            // row is reused from one row to the next, so its cells are cleared here.
            row.cells.clear();
            int lastColumn = 0;
            bool unsorted = false;
            while (r.readNextStartElement()) {
                if (r.name() != u"c") {
                    r.skipCurrentElement();
                    continue;
                }
                if (!readCell(r, row, lastColumn, unsorted))
                    return SheetStreamReader::Result::NeedsWorkbook;
            }
            if (r.hasError())
                break;
            // Stable sorting keeps cells of one column in written order, so the later-written one
            // replaces the earlier in the pass below: B, A, B sorts to A, B, B and leaves A and
            // the second B.
            if (unsorted) {
                std::stable_sort(row.cells.begin(), row.cells.end(),
                                 [](const auto &x, const auto &y) { return x.column < y.column; });
                // Of duplicates the last one written wins.
                std::vector<StreamedRow::Cell> unique;
                for (StreamedRow::Cell &c : row.cells) {
                    if (!unique.empty() && unique.back().column == c.column)
                        unique.back() = std::move(c);
                    else
                        unique.push_back(std::move(c));
                }
                row.cells = std::move(unique);
            }
            // Rows with no filled cells never reach the handler; a false from the handler ends the
            // read.
            if (!row.cells.empty() && !onRow(row))
                return SheetStreamReader::Result::Stopped;
        }
        // Only a zip entry stream is finished; other devices are read as they are.
        if (auto *stream = dynamic_cast<ZipEntryStream *>(&device))
            stream->finish();
        if (r.hasError())
            throw damaged(m_part, r.errorString());
        return SheetStreamReader::Result::Done;
    }

private:
    // False when the cell needs the workbook engine: a formula without its value.
    bool readCell(QXmlStreamReader &r, StreamedRow &row, int &lastColumn, bool &unsorted)
    {
        const auto a = r.attributes();
        Cell c;
        // cellColumn also receives the previous cell's column; lastColumn is then updated for the
        // next cell.
        c.column = cellColumn(a.value(QLatin1StringView("r")), lastColumn, m_part);
        lastColumn = c.column;
        c.style = a.value(QLatin1StringView("s")).toUInt();
        const QString type = a.value(QLatin1StringView("t")).toString();
        QString valueText;
        bool hasValue = false;
        bool formula = false;
        while (r.readNextStartElement()) {
            const auto n = r.name();
            if (n == u"v") {
                valueText = r.readElementText();
                hasValue = true;
            } else if (n == u"f") {
                const auto fa = r.attributes();
                // The first cell of a shared formula carries its text and si, while later cells
                // carry only si. Each si seen with text is remembered so those later cells count
                // as formulas too.
                const bool shared = fa.value(QLatin1StringView("t")) == u"shared";
                const QString si = fa.value(QLatin1StringView("si")).toString();
                const QString text = r.readElementText();
                if (shared && !text.isEmpty())
                    m_sharedFormulas.insert(si);
                formula = formula || !text.isEmpty() || (shared && m_sharedFormulas.contains(si));
            } else if (n == u"is") {
                valueText = readStringItem(r, nullptr);
                hasValue = true;
            } else {
                r.skipCurrentElement();
            }
        }
        // A formula without its cached value cannot be shown without calculating it, so the whole
        // sheet goes to the workbook reader.
        if (formula && !hasValue)
            return false;
        if (hasValue && type == u"s") {
            // An empty index, as some writers leave: no value rather than a broken file.
            if (!valueText.isEmpty()) {
                c.type = Cell::Type::Text;
                c.text
                    = m_strings.at(size_t(sharedStringIndex(valueText, m_strings.size(), m_part)));
            }
        } else if (hasValue) {
            setCellValue(c, type, valueText);
        }
        // An empty cell without a formula neither counts nor shows. A formula cell whose value
        // comes out empty counts toward the limit but is not added.
        if (c.type == Cell::Type::Empty && !formula)
            return true;
        // m_filled runs over the whole sheet; with maxCells 0 or less there is no limit.
        if (m_maxCells > 0 && ++m_filled > m_maxCells)
            throw Error(ErrorCode::Document, Workbook::tooManyCellsMessage(m_maxCells));
        if (c.type == Cell::Type::Empty)
            return true;
        // A column not greater than the last one added marks the row for sorting and
        // de-duplication after its cells.
        if (!row.cells.empty() && row.cells.back().column >= c.column)
            unsorted = true;
        // Only numbers use the style's number format; other types are shown with an empty format.
        row.cells.push_back(
            {c.column,
             Worksheet::displayText(
                 c, c.type == Cell::Type::Number ? m_styles.style(c.style).numberFormat : QString(),
                 m_date1904)});
        return true;
    }

    const SharedTexts &m_strings;
    const StyleTable &m_styles;
    bool m_date1904;
    QString m_part;
    qint64 m_maxCells;
    // Filled cells counted so far across the sheet.
    qint64 m_filled = 0;
    // si values of shared formulas seen with their text, kept across the whole sheet.
    QSet<QString> m_sharedFormulas;
};

} // namespace

SheetStreamReader::Result SheetStreamReader::read(const QString &path, qint64 maxCells,
                                                  const RowHandler &onRow)
{
    ZipReader zip(path, Workbook::MaxPartSize, Workbook::MaxPackageSize);
    return read(zip, maxCells, onRow);
}

SheetStreamReader::Result SheetStreamReader::read(const QByteArray &data, qint64 maxCells,
                                                  const RowHandler &onRow)
{
    ZipReader zip(data, Workbook::MaxPartSize, Workbook::MaxPackageSize);
    return read(zip, maxCells, onRow);
}

SheetStreamReader::Result SheetStreamReader::read(ZipReader &zip, qint64 maxCells,
                                                  const RowHandler &onRow)
{
    const QStringList &names = zip.names();
    // A package without a content types part is refused before anything else is read.
    if (!names.contains(QStringLiteral("[Content_Types].xml")))
        throw Error(ErrorCode::Document,
                    QStringLiteral("В файле нет описания частей: это не документ Excel."));
    // Reads a part's relationships under its actual name, or none when the part is absent.
    const auto relationships = [&](const QString &path) {
        const QString name = actualName(names, path);
        return names.contains(name) ? readRelationships(zip.read(name), path)
                                    : QList<PackageRelationship>();
    };
    QString wbPath;
    // The last officeDocument relationship wins; without one, the conventional workbook path is
    // tried.
    for (const auto &rel : relationships(QStringLiteral("_rels/.rels"))) {
        if (relKind(rel) == u"officeDocument")
            wbPath = actualName(names, resolveTarget(QString(), rel.target));
    }
    if (wbPath.isEmpty() && names.contains(QStringLiteral("xl/workbook.xml")))
        wbPath = QStringLiteral("xl/workbook.xml");
    if (wbPath.isEmpty() || !names.contains(wbPath))
        throw Error(ErrorCode::Document, QStringLiteral("В файле нет книги Excel."));

    QHash<QString, PackageRelationship> relById;
    QString stylesPath, stringsPath;
    // Targets are resolved against the workbook and corrected to actual part names, keyed by
    // relationship id for the sheet lookup below.
    for (const auto &rel : relationships(relsPathOf(wbPath))) {
        PackageRelationship resolved = rel;
        resolved.target = actualName(names, resolveTarget(wbPath, rel.target));
        relById.insert(rel.id, resolved);
        if (relKind(rel) == u"styles")
            stylesPath = resolved.target;
        else if (relKind(rel) == u"sharedStrings")
            stringsPath = resolved.target;
    }

    // The sheets in the workbook's order, the active one and the date system.
    QList<std::pair<QString, QString>> sheets; // name, relationship id
    int active = 0;
    bool date1904 = false;
    {
        const QString source = xml::partText(zip.read(wbPath));
        QXmlStreamReader r(source);
        if (!r.readNextStartElement() || r.name() != u"workbook")
            throw damaged(wbPath, r.hasError() ? r.errorString() : QStringLiteral("нет книги"));
        // Scans the whole workbook part: sheet elements give names in order, the last
        // workbookView's activeTab gives the active index, and workbookPr gives the date system.
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = r.attributes();
            if (r.name() == u"sheet")
                sheets.append({a.value(QLatin1StringView("name")).toString(), relIdAttribute(a)});
            else if (r.name() == u"workbookView")
                active = a.value(QLatin1StringView("activeTab")).toInt();
            else if (r.name() == u"workbookPr")
                date1904 = boolValue(a.value(QLatin1StringView("date1904")));
        }
        if (r.hasError())
            throw damaged(wbPath, r.errorString());
    }
    if (sheets.isEmpty())
        throw Error(ErrorCode::Document, QStringLiteral("В книге нет ни одного листа."));
    const auto isWorksheet = [&](int i) {
        return relKind(relById.value(sheets[i].second)) == u"worksheet";
    };
    // A chart sheet has no cells: the first worksheet is read instead, as a
    // workbook opened whole would show it.
    int chosen = active >= 0 && active < sheets.size() && isWorksheet(active) ? active : -1;
    // With a chart sheet active at index 0 and a worksheet at 1, this loop picks 1. An activeTab
    // outside the list falls back the same way.
    for (int i = 0; chosen < 0 && i < sheets.size(); ++i) {
        if (isWorksheet(i))
            chosen = i;
    }
    if (chosen < 0)
        throw Error(ErrorCode::Document, QStringLiteral("В книге нет ни одного листа с ячейками."));
    const QString sheetPath = relById.value(sheets[chosen].second).target;
    if (sheetPath.isEmpty() || !names.contains(sheetPath))
        throw Error(ErrorCode::Document,
                    QStringLiteral("В книге нет листа «%1».").arg(sheets[chosen].first));

    StyleTable styles;
    if (!stylesPath.isEmpty() && names.contains(stylesPath)) {
        try {
            styles.read(zip.read(stylesPath));
        } catch (const Error &e) {
            // Style errors are reported against the styles part.
            throw damaged(stylesPath, e.message());
        }
    }
    SharedTexts strings;
    // All shared strings are read before the sheet, since rows look them up by index as they
    // stream.
    if (!stringsPath.isEmpty() && names.contains(stringsPath))
        readSharedTexts(zip, stringsPath, maxCells, strings);

    const auto stream = zip.open(sheetPath);
    // styles and strings outlive the parser, which holds only references to them.
    return RowParser(strings, styles, date1904, sheetPath, maxCells).parse(*stream, onRow);
}

} // namespace ruvo::office
