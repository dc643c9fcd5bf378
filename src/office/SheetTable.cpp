/*
 * Reads table definitions from the parts a workbook keeps and resolves structured references
 * against them. readAll follows each worksheet's relationships to its table parts. readTable keeps
 * a table only when its name, area, header and totals counts and column list agree. resolve parses
 * the bracketed part of a reference into item flags and a column span, then maps these onto the
 * table's area. It returns a range, a spreadsheet error, or nullopt for forms it does not take.
 */
#include "office/SheetTable.h"

#include "office/Workbook.h"
#include "office/XmlUtil.h"

#include <QXmlStreamReader>

namespace ruvo::office {

namespace {

// Empty bytes stand for a missing part; callers treat that as nothing to read.
QByteArray partData(Workbook &book, const QString &path)
{
    const auto &parts = book.parts();
    const auto it = parts.constFind(path);
    if (it != parts.constEnd())
        return *it;
    // Part names are case-insensitive in a package.
    for (auto i = parts.cbegin(); i != parts.cend(); ++i) {
        if (i.key().compare(path, Qt::CaseInsensitive) == 0)
            return *i;
    }
    return {};
}

// Target of a relationship of `from`, as a part name.
QString resolveTarget(const QString &from, const QString &target)
{
    // A leading slash is package-absolute; otherwise segments apply to the folder of from:
    // "xl/worksheets/sheet1.xml" with "../tables/table1.xml" gives "xl/tables/table1.xml". A ".."
    // past the root stays at the root.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList out = from.split(u'/');
    out.removeLast();
    for (const QString &p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != u".") {
            out.append(p);
        }
    }
    return out.join(u'/');
}

std::optional<SheetTable> readTable(const QByteArray &data, Worksheet *sheet)
{
    SheetTable t;
    t.sheet = sheet;
    QXmlStreamReader r(xml::partText(data));
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        // The name falls back from displayName to name; absent counts keep the defaults of one
        // header row and no totals row.
        if (r.name() == u"table") {
            t.name = a.value(QLatin1StringView("displayName")).toString();
            if (t.name.isEmpty())
                t.name = a.value(QLatin1StringView("name")).toString();
            t.area = CellRange::fromName(a.value(QLatin1StringView("ref")));
            if (a.hasAttribute(QLatin1StringView("headerRowCount")))
                t.headerRows = a.value(QLatin1StringView("headerRowCount")).toInt();
            if (a.hasAttribute(QLatin1StringView("totalsRowCount")))
                t.totalsRows = a.value(QLatin1StringView("totalsRowCount")).toInt();
        } else if (r.name() == u"autoFilter") {
            t.filter = true;
        } else if (r.name() == u"tableColumn") {
            t.columns << xml::decodeEscapes(a.value(QLatin1StringView("name")).toString());
        }
    }
    // A table is dropped unless it names as many columns as its area is wide and leaves at least
    // one data row: rows 1 to 4 with one header and one totals row keep two.
    if (r.hasError() || t.name.isEmpty() || !t.area.isValid() || t.headerRows < 0
        || t.totalsRows < 0 || t.columns.size() != t.area.columnCount()
        || t.headerRows + t.totalsRows >= t.area.rowCount())
        return std::nullopt;
    return t;
}

// Text of a column name or a "#" item: "'" takes the next character literally.
QString unescaped(QStringView s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An apostrophe makes the next character literal, and a trailing lone one is kept as text:
        // "a'[b" gives "a[b".
        if (s[i] == u'\'' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

// End of "[...]" opening at `open` in `s`, or -1.
qsizetype closing(QStringView s, qsizetype open)
{
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        // An apostrophe skips the next character, so an escaped bracket neither closes nor opens.
        if (s[i] == u'\'')
            ++i;
        else if (s[i] == u'[')
            return -1; // no brackets inside a name
        else if (s[i] == u']')
            return i;
    }
    return -1;
}

} // namespace

QList<SheetTable> SheetTable::readAll(Workbook &book)
{
    QList<SheetTable> tables;
    for (int s = 0; s < book.sheetCount(); ++s) {
        Worksheet *ws = book.sheet(s);
        if (ws->partPath.isEmpty())
            continue;
        // The relationships part sits in _rels beside the sheet: "xl/worksheets/sheet1.xml" gives
        // "xl/worksheets/_rels/sheet1.xml.rels".
        const qsizetype slash = ws->partPath.lastIndexOf(u'/');
        const QString relsPath = ws->partPath.left(slash + 1) + QStringLiteral("_rels/")
            + ws->partPath.mid(slash + 1) + QStringLiteral(".rels");
        const QByteArray rels = partData(book, relsPath);
        if (rels.isEmpty())
            continue;
        QXmlStreamReader r(xml::partText(rels));
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship")
                continue;
            const auto a = r.attributes();
            if (!a.value(QLatin1StringView("Type")).endsWith(u"/table")
                || a.value(QLatin1StringView("TargetMode")) == u"External")
                continue;
            const QString part
                = resolveTarget(ws->partPath, a.value(QLatin1StringView("Target")).toString());
            // A missing table part reads as empty, yields no name and is dropped by readTable's
            // checks.
            if (auto t = readTable(partData(book, part), ws))
                tables.append(std::move(*t));
        }
    }
    return tables;
}

std::optional<SheetTable::Area> SheetTable::resolve(QStringView spec, int row) const
{
    if (!spec.startsWith(u'[') || !spec.endsWith(u']'))
        return std::nullopt;
    const QStringView inner = spec.mid(1, spec.size() - 2).trimmed();

    // The items: "#Data" and the like, and at most one column or column span.
    bool all = false, headers = false, data = false, totals = false, thisRow = false;
    QString firstColumn, lastColumn;
    // Takes one item: a name without "#" becomes the single column allowed. A "#" keyword sets its
    // flag, ignoring case, and anything else fails.
    const auto item = [&](const QString &text) {
        if (!text.startsWith(u'#')) {
            if (!firstColumn.isEmpty())
                return false;
            firstColumn = lastColumn = text;
            return true;
        }
        if (text.compare(u"#All", Qt::CaseInsensitive) == 0)
            all = true;
        else if (text.compare(u"#Headers", Qt::CaseInsensitive) == 0)
            headers = true;
        else if (text.compare(u"#Data", Qt::CaseInsensitive) == 0)
            data = true;
        else if (text.compare(u"#Totals", Qt::CaseInsensitive) == 0)
            totals = true;
        else if (text.compare(u"#This Row", Qt::CaseInsensitive) == 0)
            thisRow = true;
        else
            return false;
        return true;
    };
    // "[A]" or "[A]:[B]" at `at`; moves past it.
    const auto bracketed = [&](qsizetype &at) {
        const qsizetype end = closing(inner, at);
        if (end < 0)
            return false;
        const QString text = unescaped(inner.mid(at + 1, end - at - 1));
        at = end + 1;
        // A span "[A]:[B]" needs a second bracket right after the colon, a first part that is not
        // a "#" item, and no column named before it.
        if (at < inner.size() && inner[at] == u':') {
            if (at + 1 >= inner.size() || inner[at + 1] != u'[' || text.startsWith(u'#'))
                return false;
            const qsizetype end2 = closing(inner, at + 1);
            if (end2 < 0 || !firstColumn.isEmpty())
                return false;
            firstColumn = text;
            lastColumn = unescaped(inner.mid(at + 2, end2 - at - 2));
            at = end2 + 1;
            return !lastColumn.isEmpty();
        }
        return item(text);
    };

    // The "@" forms: "[@]" names the table's full width in the formula's row, and "[@[A b]]" needs
    // its closing bracket as the last character.
    if (inner.startsWith(u'@')) {
        // "[@A]", "[@[A b]]", "[@]": the formula's row.
        thisRow = true;
        const QStringView rest = inner.mid(1).trimmed();
        if (rest.startsWith(u'[')) {
            if (closing(rest, 0) != rest.size() - 1)
                return std::nullopt;
            firstColumn = lastColumn = unescaped(rest.mid(1, rest.size() - 2));
        } else if (!rest.isEmpty()) {
            firstColumn = lastColumn = unescaped(rest);
        }
    } else if (!inner.isEmpty() && !inner.startsWith(u'[')) {
        // A reference with no inner brackets is one item, so "[#Data]" and "[Price]" both land
        // here.
        if (!item(unescaped(inner)))
            return std::nullopt;
    } else {
        // A list of bracketed items separated by commas or semicolons, with spaces allowed around
        // the separators.
        qsizetype at = 0;
        while (at < inner.size()) {
            if (inner[at] != u'[' || !bracketed(at))
                return std::nullopt;
            while (at < inner.size() && inner[at].isSpace())
                ++at;
            if (at == inner.size())
                break;
            if (inner[at] != u',' && inner[at] != u';')
                return std::nullopt;
            ++at;
            while (at < inner.size() && inner[at].isSpace())
                ++at;
        }
    }

    // Columns.
    int c1 = area.first.column, c2 = area.last.column;
    if (!firstColumn.isEmpty()) {
        const auto index = [&](const QString &name) {
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
                    return int(i);
            }
            return -1;
        };
        const int a = index(firstColumn), b = index(lastColumn);
        if (a < 0 || b < 0)
            return std::nullopt;
        // Column positions are found ignoring case and put in order, so "[C]:[A]" spans the same
        // columns as "[A]:[C]".
        c1 = area.first.column + std::min(a, b);
        c2 = area.first.column + std::max(a, b);
    }

    // Rows.
    const int dataFirst = area.first.row + headerRows;
    const int dataLast = area.last.row - totalsRows;
    const auto rows = [&](int r1, int r2) {
        return Area {CellRange(r1, c1, r2, c2), {}};
    };
    const auto error = [](const char16_t *code) {
        return Area {{}, QString::fromUtf16(code)};
    };
    // This row needs a formula row inside the data rows, and it combines with no other item: row 5
    // gives 5 to 5, while row 10 gives #VALUE!.
    if (thisRow) {
        if (all || headers || data || totals || row <= 0)
            return std::nullopt;
        if (row < dataFirst || row > dataLast)
            return error(u"#VALUE!");
        return rows(row, row);
    }
    // #All covers the whole area and outranks any other flag.
    if (all)
        return rows(area.first.row, area.last.row);
    if (headers && totals)
        return std::nullopt;
    if (headers && !headerRows)
        return error(u"#REF!");
    // #Totals alone on a table without a totals row is #REF!. Combined with #Data it yields only
    // the data rows, since the range below then runs from dataFirst to the last row.
    if (totals && !totalsRows && !data)
        return error(u"#REF!");
    // In the example, headers with data gives rows 1 to 9 and headers alone 1 to 1. Totals with
    // data gives 2 to 10, totals alone 10 to 10, and no item the data rows 2 to 9.
    if (headers)
        return rows(area.first.row, data ? dataLast : dataFirst - 1);
    if (totals)
        return rows(data ? dataFirst : dataLast + 1, area.last.row);
    return rows(dataFirst, dataLast);
}

} // namespace ruvo::office
