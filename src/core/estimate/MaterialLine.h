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
