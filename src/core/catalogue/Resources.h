#pragma once

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;
struct MaterialListRow;

// One resource of a rate: a material consumed per unit of the work.
struct ResourceRow
{
    QString id;
    QString rateKey; // "ras": the rate's "rec"
    QString name;
    QString unit;
    QString norm; // "norma": quantity per unit of the rate
    QString price; // "cena"
    QString listId; // "val": the materials-list row it was taken from

    bool operator==(const ResourceRow &) const = default;
};

namespace Resources {

// "resurs1", "resurs2" and "resurs_s" are the only resource tables.
bool isResourceTable(const QString &table);
// The resource table that belongs to a catalogue table ("price1" -> "resurs1").
QString tableFor(const QString &catalogueTable);

// The resources of one rate in table order. A rate without a key has none.
QList<ResourceRow> read(SqliteDatabase &price, const QString &table, const QString &rateKey);

// An empty resource of the rate; returns its id.
QString addEmpty(SqliteDatabase &price, const QString &table, const QString &rateKey);
struct AddedResource
{
    ResourceRow row;
    bool existed = false; // the rate had the material already: nothing was written
};
// A material of a list as a resource of the rate, its price normalised
// ("1 250.50 руб" -> "1250,50"), no norm yet. A rate has one row per
// material: the quantities of the estimate add up every row of a name, so a
// second row would count the material twice. `emptyRowId`, a row of the rate
// still without a name ("Добавить строку"), takes the material, keeping its norm.
AddedResource addFromMaterial(SqliteDatabase &price, const QString &table, const QString &rateKey,
                              const MaterialListRow &material,
                              const QString &emptyRowId = QString());
void update(SqliteDatabase &price, const QString &table, const ResourceRow &row);
void remove(SqliteDatabase &price, const QString &table, const QString &id);
// Deletes every resource of a catalogue.
void clear(SqliteDatabase &price, const QString &table);

// The key of a catalogue row, given one when it has none (a rate typed in by
// hand): without it, its resources would show under every keyless rate.
QString ensureRateKey(SqliteDatabase &price, const QString &catalogueTable, const QString &rowId);

} // namespace Resources
} // namespace ruvo
