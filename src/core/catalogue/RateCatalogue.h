#pragma once

#include "core/catalogue/CatalogueRow.h"

#include <QList>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// One top-level item of the category tree and its sub-kinds.
struct CatalogueTreeNode
{
    QString text;
    QStringList children;
    bool operator==(const CatalogueTreeNode &) const = default;
};

// What a read of the catalogue gives the panel.
struct CatalogueRead
{
    QList<CatalogueRow> rows;
    // True when the tree and the category list below were built anew; the
    // panel keeps its old ones otherwise.
    bool rebuilt = false;
    QStringList kinds; // "   Все" followed by every work kind, as the category list shows them
    QList<CatalogueTreeNode> tree; // "   Все" first; sub-kinds before any kind hang under it
};

// The state of the local rate catalogue panel and the reading of a catalogue.
class RateCatalogue
{
public:
    static const QString kAll; // "   Все"

    enum class Tab { MyPrice, Price2 };

    Tab tab = Tab::MyPrice;
    bool brigadeMode = false;
    int currency = 0;
    QString filter = QStringLiteral("1");
    bool rebuild = true;

    // price1 on "Мои расценки" and in brigade mode, price2 otherwise.
    QString table() const;
    QString resursTable() const;
    // The "Для бригады" tab: price1 with its brigade price column shown.
    bool brigadeView() const { return tab == Tab::Price2 && brigadeMode; }
    QString priceColumn() const { return currencyColumn(currency); }
    // The text the tree and the category list show for a heading row.
    static QString headingText(const CatalogueRow &row);

    // Reads the active catalogue with the current filter; builds the tree and
    // the category list when the rebuild flag is set (or when nothing came).
    CatalogueRead read(SqliteDatabase &db) const;
    // The tree and the category list alone (rows stays empty), from one
    // query that leaves the rates out: what read() builds when rebuilding.
    CatalogueRead readHeadings(SqliteDatabase &db) const;
    // The row a read gives for the query columns id, edras, nameras, edizm,
    // price, rec, link, mat and (price1 only) koef.
    CatalogueRow rowFrom(const QStringList &cells) const;
    // The cells a row of its kind shows: no unit on a work kind, a price on
    // rates only.
    static void shapeRow(CatalogueRow &row, const QString &price);
    // What read() gives for rows as stored (unit and price whole), from
    // wherever they were read.
    static CatalogueRead classify(const QList<CatalogueRow> &stored, bool rebuild);
};

// The rows of a catalogue a batch at a time, in table order, as read() gives
// them: a view shows the first rows without reading the rest. Each batch is
// a query of its own that goes on after the last row read, so nothing stays
// open on the database between batches.
class CatalogueCursor
{
public:
    explicit CatalogueCursor(const RateCatalogue &catalogue);

    // Up to `count` more rows (all the rest when `count` < 0); at the end
    // fewer, and then atEnd().
    QList<CatalogueRow> next(SqliteDatabase &db, int count);
    bool atEnd() const { return m_atEnd; }

private:
    RateCatalogue m_catalogue;
    QString m_sql;
    qint64 m_lastRowid = 0;
    bool m_started = false;
    bool m_atEnd = false;
};

} // namespace ruvo
