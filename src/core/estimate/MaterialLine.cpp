#include "core/estimate/MaterialLine.h"

#include "core/data/SqliteDatabase.h"

namespace ruvo {

QList<MaterialLine> MaterialLine::readAll(SqliteDatabase &db)
{
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM materials WHERE 1"));
    QList<MaterialLine> lines;
    lines.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        MaterialLine m;
        m.id = r.value(i, QStringLiteral("_id"));
        m.name = r.value(i, QStringLiteral("namemat"));
        m.quantity = r.value(i, QStringLiteral("kolvo"));
        m.price = r.value(i, QStringLiteral("price"));
        lines.append(m);
    }
    return lines;
}

} // namespace ruvo
