#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace ruvo {

class SqliteDatabase;

// One issue of the cash database's table `storage`, as the sales window
// lists it.
struct MaterialSale
{
    QString id;
    QString name; // `namemat`
    QString unit; // `edizm`
    QString quantity; // `kolvo`
    QString price;
    QString sum; // `summa`; shown as quantity × price when both are filled
    QString date; // `dataoffs`
    QString customer; // display form
};

// Which sales the window lists. A customer of nullopt does not restrict;
// an empty one selects the sales without a customer. The period runs from
// `from` on, up to `to` when the two differ.
struct SalesFilter
{
    std::optional<QString> customer;
    QDate from;
    QDate to;
};

// "Доход с продаж материалов": the sales recorded by the warehouse's issues.
// The window only reads, deletes and clears them; the stock never changes.
class MaterialSales
{
public:
    explicit MaterialSales(SqliteDatabase &cash);

    // In table order, each shown sum recomputed.
    QList<MaterialSale> sales(const SalesFilter &filter = {});
    void remove(const QString &id);
    // "Очистить склад" of this window: every sale.
    void clear();

    // "Сумма материалов": the shown sums added up in double precision.
    static double total(const QList<MaterialSale> &sales);

private:
    SqliteDatabase &m_db;
};

} // namespace ruvo
