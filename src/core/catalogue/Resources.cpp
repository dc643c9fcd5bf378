/*
 * Reads and edits the resources of a rate: rows of "resurs1", "resurs2" or "resurs_s" tied to the
 * rate by its key in "ras". Every statement that splices in a resource table name passes it
 * through checked(), which throws Error for any other name; ensureRateKey() checks its catalogue
 * table the same way. addFromMaterial() reads the rate's resources first, so it can hand back an
 * existing row of the same name or fill a blank row instead of inserting. ensureRateKey() gives a
 * rate typed in by hand a new numeric key before resources are attached to it.
 */
#include "core/catalogue/Resources.h"

#include "core/catalogue/MaterialLists.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "office/Error.h"

namespace ruvo::Resources {

namespace {

// Returns its argument so the check can sit inline in the SQL text.
const QString &checked(const QString &table)
{
    if (!isResourceTable(table))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимая таблица ресурсов: %1").arg(table));
    return table;
}

} // namespace

bool isResourceTable(const QString &table)
{
    return isAllowedIdentifier(
        table, {QStringLiteral("resurs1"), QStringLiteral("resurs2"), QStringLiteral("resurs_s")});
}

QString tableFor(const QString &catalogueTable)
{
    if (catalogueTable == QStringLiteral("price1"))
        return QStringLiteral("resurs1");
    if (catalogueTable == QStringLiteral("price2"))
        return QStringLiteral("resurs2");
    return QString();
}

QList<ResourceRow> read(SqliteDatabase &price, const QString &table, const QString &rateKey)
{
    QList<ResourceRow> rows;
    // A blank or all-space key returns at once, so resources stored with an empty "ras" never show
    // under a keyless rate.
    if (rateKey.trimmed().isEmpty())
        return rows;
    price.queryEach(QStringLiteral("SELECT id, ras, name, edizm, norma, cena, val FROM ")
                        + checked(table) + QStringLiteral(" WHERE ras=? ORDER BY id"),
                    {rateKey}, [&rows](const QStringList &r) {
                        // Name and unit pass through trimLowRight(); the other cells stay as
                        // stored, and value() gives an empty string for a missing cell.
                        rows.append({r.value(0), r.value(1), trimLowRight(r.value(2)),
                                     trimLowRight(r.value(3)), r.value(4), r.value(5), r.value(6)});
                    });
    return rows;
}

QString addEmpty(SqliteDatabase &price, const QString &table, const QString &rateKey)
{
    price.exec(QStringLiteral("INSERT INTO ") + checked(table) + QStringLiteral(" (ras) values(?)"),
               {rateKey});
    return QString::number(price.lastInsertId());
}

AddedResource addFromMaterial(SqliteDatabase &price, const QString &table, const QString &rateKey,
                              const MaterialListRow &material, const QString &emptyRowId)
{
    AddedResource added;
    ResourceRow &r = added.row;
    r.rateKey = rateKey;
    r.name = material.name.trimmed();
    r.unit = material.unit.trimmed();
    r.price = MaterialLists::normalisedPrice(material.price);
    r.listId = material.id;
    // Names are compared trimmed and exactly: a stored "Грунт " matches the material " Грунт", and
    // the stored row comes back unchanged with nothing written.
    const QList<ResourceRow> present = read(price, table, rateKey);
    for (const ResourceRow &p : present) {
        if (p.name.trimmed() == r.name) {
            added.row = p;
            added.existed = true;
            return added;
        }
    }
    // The blank row is used only if it belongs to this rate and still has no name; otherwise a new
    // row is inserted below.
    for (const ResourceRow &p : present) {
        if (p.id != emptyRowId || !p.name.trimmed().isEmpty())
            continue;
        r.id = p.id;
        // The row keeps its id and the norm already typed in; only name, unit, price and list id
        // are written.
        r.norm = p.norm;
        price.exec(QStringLiteral("UPDATE ") + checked(table)
                       + QStringLiteral(" SET name=?,edizm=?,cena=?,val=? WHERE id=?"),
                   {r.name, r.unit, r.price, r.listId, r.id});
        return added;
    }
    // The table has no "note" column; the norm starts empty for the user to type.
    price.exec(QStringLiteral("INSERT INTO ") + checked(table)
                   + QStringLiteral(" (name, edizm, cena, ras, val, norma) values(?,?,?,?,?,'')"),
               {r.name, r.unit, r.price, r.rateKey, r.listId});
    r.id = QString::number(price.lastInsertId());
    return added;
}

void update(SqliteDatabase &price, const QString &table, const ResourceRow &row)
{
    // "ras" and "val" are not written, so the rate and the source list row stay.
    price.exec(QStringLiteral("UPDATE ") + checked(table)
                   + QStringLiteral(" SET name=?,edizm=?,cena=?,norma=? WHERE id=?"),
               {row.name, row.unit, row.price, row.norm, row.id});
}

void remove(SqliteDatabase &price, const QString &table, const QString &id)
{
    price.exec(QStringLiteral("DELETE FROM ") + checked(table) + QStringLiteral(" WHERE id=?"),
               {id});
}

void clear(SqliteDatabase &price, const QString &table)
{
    // Removes the resources of every rate in the table.
    price.exec(QStringLiteral("DELETE FROM ") + checked(table));
}

QString ensureRateKey(SqliteDatabase &price, const QString &catalogueTable, const QString &rowId)
{
    // The catalogue table is spliced into the SQL, so only "price1" and "price2" get through.
    if (!isAllowedIdentifier(catalogueTable, {QStringLiteral("price1"), QStringLiteral("price2")}))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимая таблица расценок: %1").arg(catalogueTable));
    const QString key = price
                            .scalar(QStringLiteral("SELECT rec FROM ") + catalogueTable
                                        + QStringLiteral(" WHERE id=?"),
                                    {rowId})
                            .trimmed();
    // An existing key comes back without any write.
    if (!key.isEmpty())
        return key;
    // Reading the largest key and writing the new one run in one transaction, committed only after
    // the update.
    Transaction t(price);
    // Keys are whole numbers; one above the largest of the rates and of the
    // resources (those of a deleted rate stay behind) meets nothing.
    const QString resources = tableFor(catalogueTable);
    // Example: the largest rec is 40 and the largest ras is 57 (left by a deleted rate), giving
    // 58; with both tables empty COALESCE gives 0 and the key is 1. SQLite casts non-numeric text
    // to 0.
    const QString next = price.scalar(
        QStringLiteral("SELECT MAX((SELECT COALESCE(MAX(CAST(rec AS INTEGER)), 0) FROM ")
        + catalogueTable + QStringLiteral("), (SELECT COALESCE(MAX(CAST(ras AS INTEGER)), 0) FROM ")
        + resources + QStringLiteral(")) + 1"));
    price.exec(QStringLiteral("UPDATE ") + catalogueTable + QStringLiteral(" SET rec=? WHERE id=?"),
               {next, rowId});
    t.commit();
    return next;
}

} // namespace ruvo::Resources
