#pragma once

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// One row of the estimate's "materials" table as the materials cost reads it.
struct MaterialLine
{
    QString id; // "_id"
    QString name; // "namemat"
    QString quantity; // "kolvo"
    QString price; // "price"

    static QList<MaterialLine> readAll(SqliteDatabase &db);
};

} // namespace ruvo

namespace ruvo {

// One row of the estimate's materials as the materials tab shows and edits it.
struct EstimateMaterial
{
    QString id; // "_id"
    QString rateKey; // "edras": the rate whose resources made it
    QString name;
    QString unit;
    QString quantity;
    QString price;
    QString sum;
    QString note; // "z": the customer supplies it
    // "reserve": the exact need the resources give, when the quantity was
    // counted from them (the quantity may be that need rounded up).
    QString need;

    bool isCustomers() const { return note == QStringLiteral("z"); }
};

namespace EstimateMaterials {

QList<EstimateMaterial> read(SqliteDatabase &db);
// Writes an edited row: "." in the quantity and price becomes ",", the sum is
// quantity × price with two decimals (empty counts 0). A quantity or price
// that is not a number writes nothing and says which.
bool update(SqliteDatabase &db, EstimateMaterial &row, QString *why = nullptr);
// An empty row, so that what is typed into it is stored; returns its "_id".
QString insertEmpty(SqliteDatabase &db);
void remove(SqliteDatabase &db, const QString &id);

// Units of things bought whole (шт., меш., ведро, рулон, упак. and alike).
bool isPieceUnit(const QString &unit);
// The quantity listed for an exact need: a piece unit is bought whole, so
// with `wholePacks` the need is rounded up (0,724 ведра -> 1); otherwise,
// and for every other unit, the need itself.
double listedQuantity(double need, const QString &unit, bool wholePacks);
// Lists every quantity counted from the resources anew, whole or exact as
// `wholePacks` says, with its sum; a quantity typed over by hand is left
// alone. Returns whether a row changed.
bool applyWholePacks(SqliteDatabase &db, bool wholePacks);

} // namespace EstimateMaterials
} // namespace ruvo
