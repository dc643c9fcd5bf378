#include "core/estimate/ResourceRecount.h"

#include "core/catalogue/Resources.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/EstimateGrid.h"

#include <QHash>
#include <QSet>

namespace ruvo::ResourceRecount {

namespace {

// Bound parameters per statement stay well below SQLite's limit.
constexpr qsizetype kChunk = 500;

QString placeholders(qsizetype n)
{
    QString s;
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

} // namespace

void recount(SqliteDatabase &price, SqliteDatabase &smeta, const EstimateGrid &grid,
             const QList<RateResourceKey> &rates)
{
    // The resources whose materials are recounted, once per name.
    QList<ResourceRow> wanted;
    QSet<QString> names;
    QSet<QString> seenRates;
    for (const RateResourceKey &rate : rates) {
        if (rate.rateKey.trimmed().isEmpty() || !Resources::isResourceTable(rate.resourceTable))
            continue;
        if (seenRates.contains(rate.resourceTable + QLatin1Char('\n') + rate.rateKey))
            continue;
        seenRates.insert(rate.resourceTable + QLatin1Char('\n') + rate.rateKey);
        for (ResourceRow &r : Resources::read(price, rate.resourceTable, rate.rateKey)) {
            if (r.name.isEmpty() || names.contains(r.name))
                continue;
            names.insert(r.name);
            wanted.append(std::move(r));
        }
    }
    if (wanted.isEmpty())
        return;

    // The positions' quantities summed per rate: the norm multiplies the sum
    // as it would each quantity.
    QHash<QString, QHash<QString, double>> quantityByTable; // table -> key -> quantity
    for (int i = 0; i < grid.rowCount(); ++i) {
        const EstimateRow &row = grid.row(i);
        const QString &quantity = row.cell(colKolvoDoc);
        if (quantity.isEmpty() || !row.hasResourceKeys()
            || !Resources::isResourceTable(row.resourceTable()))
            continue;
        quantityByTable[row.resourceTable()][row.rateKey()] += parseNumber(quantity);
    }

    QHash<QString, double> total;
    const QStringList nameList(names.begin(), names.end());
    for (auto t = quantityByTable.cbegin(); t != quantityByTable.cend(); ++t) {
        for (qsizetype from = 0; from < nameList.size(); from += kChunk) {
            const QStringList chunk = nameList.mid(from, kChunk);
            QVariantList params;
            for (const QString &n : chunk)
                params << n;
            price.queryEach(QStringLiteral("SELECT ras, name, norma FROM ") + t.key()
                                + QStringLiteral(" WHERE name IN (") + placeholders(chunk.size())
                                + QLatin1Char(')'),
                            params, [&](const QStringList &r) {
                                const auto q = t.value().constFind(r.value(0));
                                if (q != t.value().cend())
                                    total[r.value(1)] += q.value() * parseNumber(r.value(2));
                            });
        }
    }

    Transaction transaction(smeta);
    for (const ResourceRow &r : wanted) {
        const double quantity = total.value(r.name);
        const QueryResult listed = smeta.query(
            QStringLiteral("SELECT _id, price FROM materials WHERE namemat=? ORDER BY _id LIMIT 1"),
            {r.name});
        const QString quantityText = formatGeneral(quantity);
        if (!listed.isEmpty()) {
            const double unitPrice = parseNumber(listed.value(0, QStringLiteral("price")));
            smeta.exec(QStringLiteral("UPDATE materials SET kolvo=?,summa=? WHERE _id=?"),
                       {quantityText, formatFixed(quantity * unitPrice, 2),
                        listed.value(0, QStringLiteral("_id"))});
        } else {
            smeta.exec(QStringLiteral("INSERT INTO materials (edras, namemat, edizm, kolvo, price, "
                                      "summa) values(?,?,?,?,?,?)"),
                       {r.rateKey, r.name, r.unit, quantityText, r.price,
                        formatFixed(quantity * parseNumber(r.price), 2)});
        }
    }
    transaction.commit();
}

} // namespace ruvo::ResourceRecount
