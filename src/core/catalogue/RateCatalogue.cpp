/*
 * Reads the local rate catalogue from "price1" or "price2" and turns its rows into what the panel
 * shows: each row shaped by its kind, plus the category list and the tree of work kinds and
 * sub-kinds when rebuilding. read() runs one query over the active table with the current filter,
 * readHeadings() asks only for heading rows, and classify() applies the same shaping to rows
 * already in memory. rowFrom() maps query cells by position, so selectColumns() fixes the column
 * order it relies on. CatalogueCursor reads the same rows in rowid batches, each a separate query
 * that resumes after the last rowid seen.
 */
#include "core/catalogue/RateCatalogue.h"

#include "core/data/SqliteDatabase.h"

#include <limits>

namespace ruvo {

const QString RateCatalogue::kAll = QStringLiteral("   Все");

QString RateCatalogue::table() const
{
    // `?:` binds looser than `||`, so brigade mode sends both tabs to "price1"; only the second
    // tab outside brigade mode reads "price2".
    return tab == Tab::MyPrice || brigadeMode ? QStringLiteral("price1") : QStringLiteral("price2");
}

QString RateCatalogue::resursTable() const
{
    // Follows table(): "price1" gives "resurs1", anything else "resurs2".
    return table() == QLatin1String("price1") ? QStringLiteral("resurs1")
                                              : QStringLiteral("resurs2");
}

QString RateCatalogue::headingText(const CatalogueRow &row)
{
    return row.edras + QLatin1Char(' ') + row.nameras;
}

namespace {

QString selectColumns(const RateCatalogue &c)
{
    // Cell order is 0 id, 1 edras, 2 nameras, 3 edizm, 4 the currency's price column, 5 rec, 6
    // link, 7 mat and, for "price1" only, 8 koef; rowFrom() reads by these indexes and
    // CatalogueCursor appends rowid after them.
    return QStringLiteral("id, edras, nameras, edizm,") + c.priceColumn()
        + QStringLiteral(", rec, link, mat")
        + (c.table() == QLatin1String("price1") ? QStringLiteral(",koef") : QString());
}

// The result for an empty catalogue: the category list and the tree hold only "   Все". It is also
// the starting point of every rebuild, so the tree always has a first node.
CatalogueRead emptyHeadings()
{
    CatalogueRead read;
    read.rebuilt = true;
    read.kinds << RateCatalogue::kAll;
    read.tree << CatalogueTreeNode {RateCatalogue::kAll, {}};
    return read;
}

// A work kind opens a tree item and a category; a sub-kind hangs under the
// last item ("   Все" before any kind).
void addHeading(CatalogueRead &read, const CatalogueRow &row, CatalogueRowKind kind)
{
    if (kind == CatalogueRowKind::WorkKind) {
        read.kinds << RateCatalogue::headingText(row);
        read.tree << CatalogueTreeNode {RateCatalogue::headingText(row), {}};
    } else if (kind == CatalogueRowKind::SubKind) {
        // The tree always starts with the "   Все" node, so last() has an item; a sub-kind met
        // before any work kind goes under it.
        read.tree.last().children << RateCatalogue::headingText(row);
    }
}

} // namespace

CatalogueRow RateCatalogue::rowFrom(const QStringList &c) const
{
    CatalogueRow row;
    row.id = c.at(0);
    row.edras = c.at(1);
    row.nameras = c.at(2);
    row.edizm = c.at(3);
    row.rec = c.at(5);
    row.mat = c.at(7);
    // Only the "price1" query selects koef, so cell 8 exists only then.
    if (table() == QLatin1String("price1"))
        row.koef = c.at(8);
    // Outside the brigade view the link is not read and keeps the row's default.
    if (brigadeView())
        row.link = c.at(6);
    shapeRow(row, c.at(4));
    return row;
}

void RateCatalogue::shapeRow(CatalogueRow &row, const QString &price)
{
    // `price` may be the row's own.
    const QString kept = price;
    // The price is cleared before the switch, so a rate gets it back only from the copy above;
    // both heading kinds end with no price, and a work kind also loses its unit.
    row.price.clear();
    switch (catalogueRowKind(row)) {
    case CatalogueRowKind::WorkKind:
        row.edizm.clear();
        break;
    case CatalogueRowKind::SubKind:
        break;
    case CatalogueRowKind::Rate:
        row.price = kept;
        break;
    }
}

CatalogueRead RateCatalogue::classify(const QList<CatalogueRow> &stored, bool rebuild)
{
    // The kind is taken from the row as stored, before shapeRow() clears its unit or price.
    CatalogueRead read = rebuild ? emptyHeadings() : CatalogueRead {};
    for (CatalogueRow row : stored) {
        const CatalogueRowKind kind = catalogueRowKind(row);
        shapeRow(row, row.price);
        if (rebuild)
            addHeading(read, row, kind);
        read.rows << std::move(row);
    }
    // With no rows the result becomes emptyHeadings() even when no rebuild was asked, so rebuilt
    // is then true.
    if (read.rows.isEmpty())
        read = emptyHeadings();
    return read;
}

CatalogueRead RateCatalogue::read(SqliteDatabase &db) const
{
    // `filter` is spliced in as SQL condition text; the default "1" matches every row.
    const QString sql = QStringLiteral("SELECT ") + selectColumns(*this) + QStringLiteral(" FROM ")
        + table() + QStringLiteral(" WHERE ") + filter;

    CatalogueRead read = rebuild ? emptyHeadings() : CatalogueRead {};
    db.queryEach(sql, {}, [&](const QStringList &c) {
        CatalogueRow row = rowFrom(c);
        if (rebuild)
            addHeading(read, row, catalogueRowKind(row.edras, c.at(3)));
        read.rows << std::move(row);
    });
    if (read.rows.isEmpty())
        read = emptyHeadings();
    return read;
}

CatalogueRead RateCatalogue::readHeadings(SqliteDatabase &db) const
{
    // Every unit that is "пв" in some letter case holds a "п" or "П" and a
    // "в" or "В"; the exact test is the row kind's own.
    const QString sql = QStringLiteral("SELECT edras, nameras, edizm FROM ") + table()
        + QStringLiteral(" WHERE (") + filter
        + QStringLiteral(") AND (instr(coalesce(edras, ''), '-') = 0 OR ("
                         "(instr(edizm, 'п') > 0 OR instr(edizm, 'П') > 0) AND "
                         "(instr(edizm, 'в') > 0 OR instr(edizm, 'В') > 0)))");
    // The SQL test is only coarse: a row it lets through that catalogueRowKind() calls a rate is
    // ignored by addHeading(). The result always counts as rebuilt and its rows stay empty.
    CatalogueRead read = emptyHeadings();
    db.queryEach(sql, {}, [&](const QStringList &c) {
        CatalogueRow row;
        row.edras = c.at(0);
        row.nameras = c.at(1);
        addHeading(read, row, catalogueRowKind(c.at(0), c.at(2)));
    });
    return read;
}

CatalogueCursor::CatalogueCursor(const RateCatalogue &catalogue) : m_catalogue(catalogue)
{
    // Table order is the order of the row keys: going on after the last key
    // read is one step into the table's own index.
    m_sql = QStringLiteral("SELECT ") + selectColumns(catalogue) + QStringLiteral(", rowid FROM ")
        + catalogue.table() + QStringLiteral(" WHERE (") + catalogue.filter
        + QStringLiteral(") AND rowid %1 ? ORDER BY rowid LIMIT ?");
}

QList<CatalogueRow> CatalogueCursor::next(SqliteDatabase &db, int count)
{
    QList<CatalogueRow> rows;
    // A zero count returns nothing and leaves the cursor where it was.
    if (m_atEnd || count == 0)
        return rows;
    // The first batch uses ">=" with the smallest qint64, so every rowid qualifies; later batches
    // use ">" after the last rowid read.
    const QString sql = m_sql.arg(m_started ? QStringLiteral(">") : QStringLiteral(">="));
    const qint64 after = m_started ? m_lastRowid : std::numeric_limits<qint64>::min();
    // A negative count becomes SQLite's LIMIT -1, which reads to the end.
    db.queryEach(sql, {after, count < 0 ? qint64(-1) : qint64(count)}, [&](const QStringList &c) {
        // rowid is the last cell because the constructor appends it after the catalogue columns.
        m_lastRowid = c.last().toLongLong();
        rows << m_catalogue.rowFrom(c);
    });
    m_started = true;
    // Only a short batch ends the cursor: with 100 rows and count 50, the second batch returns 50
    // and is not at the end, the third returns 0 and sets atEnd.
    m_atEnd = count < 0 || rows.size() < count;
    return rows;
}

} // namespace ruvo
