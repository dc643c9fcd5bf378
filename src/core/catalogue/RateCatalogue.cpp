#include "core/catalogue/RateCatalogue.h"

#include "core/data/SqliteDatabase.h"

namespace ruvo {

const QString RateCatalogue::kAll = QStringLiteral("   Все");

QString RateCatalogue::table() const
{
    return tab == Tab::MyPrice || brigadeMode ? QStringLiteral("price1") : QStringLiteral("price2");
}

QString RateCatalogue::resursTable() const
{
    return table() == QLatin1String("price1") ? QStringLiteral("resurs1")
                                              : QStringLiteral("resurs2");
}

QString RateCatalogue::headingText(const CatalogueRow &row)
{
    return row.edras + QLatin1Char(' ') + row.nameras;
}

CatalogueRead RateCatalogue::read(SqliteDatabase &db) const
{
    const QString t = table();
    const bool isPrice1 = t == QLatin1String("price1");
    const QString sql = QStringLiteral("SELECT id, edras, nameras, edizm,") + priceColumn()
        + QStringLiteral(", rec, link, mat") + (isPrice1 ? QStringLiteral(",koef") : QString())
        + QStringLiteral(" FROM ") + t + QStringLiteral(" WHERE ") + filter;
    const bool showLink = brigadeView();

    CatalogueRead read;
    read.rebuilt = rebuild;
    if (rebuild) {
        read.kinds << kAll;
        read.tree << CatalogueTreeNode {kAll, {}};
    }
    db.queryEach(sql, {}, [&](const QStringList &c) {
        CatalogueRow row;
        row.id = c.at(0);
        row.edras = c.at(1);
        row.nameras = c.at(2);
        row.edizm = c.at(3);
        row.rec = c.at(5);
        row.mat = c.at(7);
        if (isPrice1)
            row.koef = c.at(8);
        if (showLink)
            row.link = c.at(6);
        switch (catalogueRowKind(row)) {
        case CatalogueRowKind::WorkKind:
            row.edizm.clear();
            if (rebuild) {
                read.kinds << headingText(row);
                read.tree << CatalogueTreeNode {headingText(row), {}};
            }
            break;
        case CatalogueRowKind::SubKind:
            if (rebuild)
                read.tree.last().children << headingText(row);
            break;
        case CatalogueRowKind::Rate:
            row.price = c.at(4);
            break;
        }
        read.rows << std::move(row);
    });
    if (read.rows.isEmpty()) {
        read.rebuilt = true;
        read.kinds = QStringList {kAll};
        read.tree = {CatalogueTreeNode {kAll, {}}};
    }
    return read;
}

} // namespace ruvo
