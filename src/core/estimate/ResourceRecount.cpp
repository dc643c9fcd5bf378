/*
 * Recounts the estimate's material rows from the resources of the given rates, reading from the
 * price database and writing to the smeta database. First it collects the wanted resources, one
 * per name, across all the rates. Then, for each resource table that the positions use, it reads
 * the norm of every wanted name by rate key. One pass over the positions adds quantity times norm
 * per name. Finally, inside one transaction, each wanted name updates its listed material row or
 * inserts a new one.
 */
#include "core/estimate/ResourceRecount.h"

#include "core/catalogue/Resources.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/MaterialLine.h"

#include <QHash>
#include <QSet>

namespace ruvo::ResourceRecount {

namespace {

// Bound parameters per statement stay well below SQLite's limit.
constexpr qsizetype kChunk = 500;

// Builds the placeholder list for an IN clause, for example "?,?,?" for n = 3.
QString placeholders(qsizetype n)
{
    QString s;
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

} // namespace

void recount(SqliteDatabase &price, SqliteDatabase &smeta, const EstimateGrid &grid,
             const QList<RateResourceKey> &rates, bool wholePacks)
{
    // The resources whose materials are recounted, once per name.
    QList<ResourceRow> wanted;
    QSet<QString> names;
    QSet<QString> seenRates;
    for (const RateResourceKey &rate : rates) {
        if (rate.rateKey.trimmed().isEmpty() || !Resources::isResourceTable(rate.resourceTable))
            continue;
        // The key joins table and rate key with a newline, so the same rate given twice is read
        // once, while the same key in two tables is read for each table.
        if (seenRates.contains(rate.resourceTable + QLatin1Char('\n') + rate.rateKey))
            continue;
        seenRates.insert(rate.resourceTable + QLatin1Char('\n') + rate.rateKey);
        for (ResourceRow &r : Resources::read(price, rate.resourceTable, rate.rateKey)) {
            // The first resource with a name wins, and its unit, price and rate key are what an
            // insert below uses; later resources with the same name and nameless resources are
            // skipped.
            if (r.name.isEmpty() || names.contains(r.name))
                continue;
            names.insert(r.name);
            wanted.append(std::move(r));
        }
    }
    // With nothing wanted, smeta is not touched and no transaction is opened.
    if (wanted.isEmpty())
        return;

    // Which resource tables the positions use (at most the three).
    QStringList tables;
    // The tables come from the grid's positions, not from the rates, because every position's rate
    // can use a wanted name.
    for (int i = 0; i < grid.rowCount(); ++i) {
        const EstimateRow &row = grid.row(i);
        if (row.hasResourceKeys() && !tables.contains(row.resourceTable())
            && Resources::isResourceTable(row.resourceTable()))
            tables.append(row.resourceTable());
    }
    // The norms of the wanted names, by table and rate key.
    struct Use
    {
        QString name;
        double norm;
    };
    QHash<QString, QHash<QString, QList<Use>>> uses; // table -> key -> uses
    const QStringList nameList(names.begin(), names.end());
    for (const QString &table : std::as_const(tables)) {
        QHash<QString, QList<Use>> &byKey = uses[table];
        // Names are queried in chunks of kChunk; 1200 names make three queries of 500, 500 and
        // 200.
        for (qsizetype from = 0; from < nameList.size(); from += kChunk) {
            const QStringList chunk = nameList.mid(from, kChunk);
            QVariantList params;
            for (const QString &n : chunk)
                params << n;
            price.queryEach(QStringLiteral("SELECT ras, name, norma FROM ") + table
                                + QStringLiteral(" WHERE name IN (") + placeholders(chunk.size())
                                + QLatin1Char(')'),
                            params, [&](const QStringList &r) {
                                // Column 0 is the rate key, so the norms are grouped per rate
                                // within the table; a norm that does not parse is taken as
                                // parseNumber returns it.
                                byKey[r.value(0)].append({r.value(1), parseNumber(r.value(2))});
                            });
        }
    }
    // One pass over the positions: only those whose rate uses a wanted name count.
    QHash<QString, double> total;
    for (int i = 0; i < grid.rowCount(); ++i) {
        const EstimateRow &row = grid.row(i);
        const QString &quantity = row.cell(colKolvoDoc);
        // A position counts only with a quantity and resource keys, and only when its table and
        // rate key were both found above.
        if (quantity.isEmpty() || !row.hasResourceKeys())
            continue;
        const auto table = uses.constFind(row.resourceTable());
        if (table == uses.cend())
            continue;
        const auto rate = table->constFind(row.rateKey());
        if (rate == table->cend())
            continue;
        const double q = parseNumber(quantity);
        for (const Use &use : *rate)
            total[use.name] += q * use.norm;
    }

    Transaction transaction(smeta);
    for (const ResourceRow &r : wanted) {
        // A wanted name that no position uses gets a need of 0 and is still written.
        const double need = total.value(r.name);
        // When the name is listed more than once, only the row with the lowest _id is read and
        // updated.
        const QueryResult listed = smeta.query(
            QStringLiteral("SELECT _id, price, edizm FROM materials WHERE namemat=? ORDER BY _id "
                           "LIMIT 1"),
            {r.name});
        const QString needText = formatGeneral(need);
        // A listed material keeps its own unit and price: the quantity is rounded according to its
        // unit, summa is quantity times price to two decimals, and reserve holds the exact need.
        if (!listed.isEmpty()) {
            const double quantity = EstimateMaterials::listedQuantity(
                need, listed.value(0, QStringLiteral("edizm")), wholePacks);
            const double unitPrice = parseNumber(listed.value(0, QStringLiteral("price")));
            smeta.exec(QStringLiteral("UPDATE materials SET kolvo=?,summa=?,reserve=? WHERE _id=?"),
                       {formatGeneral(quantity), formatFixed(quantity * unitPrice, 2), needText,
                        listed.value(0, QStringLiteral("_id"))});
        } else {
            // An unlisted material is added with the resource's rate key, unit and price, under
            // the same quantity and summa rules.
            const double quantity = EstimateMaterials::listedQuantity(need, r.unit, wholePacks);
            smeta.exec(QStringLiteral("INSERT INTO materials (edras, namemat, edizm, kolvo, price, "
                                      "summa, reserve) values(?,?,?,?,?,?,?)"),
                       {r.rateKey, r.name, r.unit, formatGeneral(quantity), r.price,
                        formatFixed(quantity * parseNumber(r.price), 2), needText});
        }
    }
    transaction.commit();
}

} // namespace ruvo::ResourceRecount
