#include "core/estimate/MaterialLine.h"

#include "core/common/NumberText.h"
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

namespace ruvo::EstimateMaterials {

QList<EstimateMaterial> read(SqliteDatabase &db)
{
    QList<EstimateMaterial> rows;
    db.queryEach(QStringLiteral("SELECT _id, edras, namemat, edizm, kolvo, price, summa, note "
                                "FROM materials ORDER BY _id"),
                 {}, [&rows](const QStringList &r) {
                     rows.append({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4),
                                  r.value(5), r.value(6), r.value(7)});
                 });
    return rows;
}

bool update(SqliteDatabase &db, EstimateMaterial &row, QString *why)
{
    double quantity = 0, price = 0;
    for (auto [text, value] : {std::pair {&row.quantity, &quantity}, std::pair {&row.price, &price}}) {
        text->replace(QLatin1Char('.'), QLatin1Char(','));
        if (!text->trimmed().isEmpty() && !tryParseNumber(*text, value)) {
            if (why)
                *why = QStringLiteral("\"%1\" не является числом").arg(*text);
            return false;
        }
    }
    row.sum = formatFixed(quantity * price, 2);
    db.exec(QStringLiteral("UPDATE materials SET namemat=?,edizm=?,kolvo=?,price=?,summa=?,note=? "
                           "WHERE _id=?"),
            {row.name, row.unit, row.quantity, row.price, row.sum, row.note, row.id});
    return true;
}

QString insertEmpty(SqliteDatabase &db)
{
    db.exec(QStringLiteral("INSERT INTO materials (namemat) values('')"));
    return QString::number(db.lastInsertId());
}

void remove(SqliteDatabase &db, const QString &id)
{
    db.exec(QStringLiteral("DELETE FROM materials WHERE _id=?"), {id});
}

} // namespace ruvo::EstimateMaterials
