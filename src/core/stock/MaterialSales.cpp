/*
 * Lists, deletes and totals the sales rows of the cash database's storage table. sales() builds a
 * WHERE clause only from the parts of the filter that are set, binding each value as a parameter.
 * It rebuilds each row's shown sum through Stock::shownSum, so a sale's sum follows its quantity
 * and price rather than the stored summa. total() adds those shown sums, rounding as money at each
 * step.
 */
#include "core/stock/MaterialSales.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/stock/StockLine.h"

namespace ruvo {

MaterialSales::MaterialSales(SqliteDatabase &cash) : m_db(cash) { }

QList<MaterialSale> MaterialSales::sales(const SalesFilter &filter)
{
    QStringList where;
    QVariantList params;
    if (filter.customer) {
        where << QStringLiteral("ifnull(customer,'')=?");
        params << storedName(*filter.customer);
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("date_compare>=?");
        params << dateKey(filter.from);
    }
    // When `to` equals `from`, or `to` is invalid, only the lower bound applies and the period has
    // no end.
    if (filter.to.isValid() && filter.to != filter.from) {
        where << QStringLiteral("date_compare<=?");
        params << dateKey(filter.to);
    }
    const QString sql = QStringLiteral("SELECT id, namemat, edizm, kolvo, price, summa, dataoffs, "
                                       "customer FROM storage WHERE ")
        + (where.isEmpty() ? QStringLiteral("1") : where.join(QStringLiteral(" and ")));
    QList<MaterialSale> out;
    m_db.queryEach(sql, params, [&out](const QStringList &r) {
        out << MaterialSale {r.value(0), r.value(1),
                             r.value(2), r.value(3),
                             r.value(4), Stock::shownSum(r.value(3), r.value(4), r.value(5)),
                             r.value(6), shownName(r.value(7))};
    });
    return out;
}

void MaterialSales::remove(const QString &id)
{
    m_db.exec(QStringLiteral("DELETE FROM storage WHERE id=?"), {id});
}

void MaterialSales::clear()
{
    m_db.exec(QStringLiteral("DELETE FROM storage"));
}

double MaterialSales::total(const QList<MaterialSale> &sales)
{
    double sum = 0;
    // Empty sums are skipped. Each sum is rounded before it is added, and the running total is
    // rounded again after, as Stock::total does for the stock.
    for (const MaterialSale &s : sales)
        if (!s.sum.isEmpty())
            sum = Money::round(sum + Money::round(parseNumber(s.sum)));
    return sum;
}

} // namespace ruvo
