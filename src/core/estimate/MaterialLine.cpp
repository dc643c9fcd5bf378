/*
 * Reads the estimate's "materials" table, for the materials cost and for the materials tab, and
 * edits, inserts and deletes its rows. A piece unit is recognised from a fixed set of
 * abbreviations and words; listedQuantity rounds the need of such a unit up, and applyWholePacks
 * reapplies that choice to every row counted from the resources, in one transaction.
 */
#include "core/estimate/MaterialLine.h"

#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"

#include <QSet>
#include <cmath>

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
    db.queryEach(QStringLiteral("SELECT _id, edras, namemat, edizm, kolvo, price, summa, note, "
                                "reserve FROM materials ORDER BY _id"),
                 {}, [&rows](const QStringList &r) {
                     // Positional: the selected columns must stay in the order of
                     // EstimateMaterial's fields, from id to need.
                     rows.append({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4),
                                  r.value(5), r.value(6), r.value(7), r.value(8)});
                 });
    return rows;
}

bool update(SqliteDatabase &db, EstimateMaterial &row, QString *why)
{
    double quantity = 0, price = 0;
    // The texts are changed in place, so the caller's row has "," even when parsing fails; the
    // quantity is checked before the price.
    for (auto [text, value] :
         {std::pair {&row.quantity, &quantity}, std::pair {&row.price, &price}}) {
        text->replace(QLatin1Char('.'), QLatin1Char(','));
        // A blank field keeps 0 and is not an error; the first bad field returns before anything
        // is written.
        if (!text->trimmed().isEmpty() && !tryParseNumber(*text, value)) {
            if (why)
                *why = QStringLiteral("\"%1\" не является числом").arg(*text);
            return false;
        }
    }
    // Quantity 2,5 and price 100 give a sum of 250 with two decimals.
    row.sum = formatFixed(quantity * price, 2);
    db.exec(QStringLiteral("UPDATE materials SET namemat=?,edizm=?,kolvo=?,price=?,summa=?,note=? "
                           "WHERE _id=?"),
            {row.name, row.unit, row.quantity, row.price, row.sum, row.note, row.id});
    return true;
}

QString insertEmpty(SqliteDatabase &db)
{
    db.exec(QStringLiteral("INSERT INTO materials (namemat) values('')"));
    // Read right after the insert, so it is that row's "_id".
    return QString::number(db.lastInsertId());
}

void remove(SqliteDatabase &db, const QString &id)
{
    db.exec(QStringLiteral("DELETE FROM materials WHERE _id=?"), {id});
}

bool isPieceUnit(const QString &unit)
{
    static const QSet<QString> pieces {
        QStringLiteral("шт"),      QStringLiteral("штук"),     QStringLiteral("штука"),
        QStringLiteral("меш"),     QStringLiteral("мешок"),    QStringLiteral("мешка"),
        QStringLiteral("ведро"),   QStringLiteral("ведра"),    QStringLiteral("вед"),
        QStringLiteral("рулон"),   QStringLiteral("рулона"),   QStringLiteral("рул"),
        QStringLiteral("упак"),    QStringLiteral("упаковка"), QStringLiteral("уп"),
        QStringLiteral("пач"),     QStringLiteral("пачка"),    QStringLiteral("банка"),
        QStringLiteral("бан"),     QStringLiteral("канистра"), QStringLiteral("кан"),
        QStringLiteral("баллон"),  QStringLiteral("бал"),      QStringLiteral("бутылка"),
        QStringLiteral("бут"),     QStringLiteral("флакон"),   QStringLiteral("фл"),
        QStringLiteral("тюбик"),   QStringLiteral("туба"),     QStringLiteral("картридж"),
        QStringLiteral("коробка"), QStringLiteral("кор"),      QStringLiteral("короб"),
        QStringLiteral("компл"),   QStringLiteral("комплект"), QStringLiteral("к-т"),
        QStringLiteral("пара"),    QStringLiteral("пар"),      QStringLiteral("лист"),
        QStringLiteral("бухта"),   QStringLiteral("катушка"),  QStringLiteral("ящик"),
    };
    // Case and trailing dots go, and the spaces they leave are trimmed again: "Шт. " and "уп.."
    // both match.
    QString u = unit.trimmed().toLower();
    while (u.endsWith(QLatin1Char('.')))
        u.chop(1);
    return pieces.contains(u.trimmed());
}

double listedQuantity(double need, const QString &unit, bool wholePacks)
{
    if (!wholePacks || !isPieceUnit(unit))
        return need;
    // A sum of products of decimal fractions lands a hair above a whole
    // number (10 × 0,3 = 3,0000000000000004): that is 3 pieces, not 4.
    return std::ceil(std::round(need * 1e6) / 1e6);
}

bool applyWholePacks(SqliteDatabase &db, bool wholePacks)
{
    bool changed = false;
    Transaction t(db);
    for (const EstimateMaterial &m : read(db)) {
        double need = 0;
        // Rows without a parsable need were not counted from the resources and are left alone.
        if (m.need.isEmpty() || !tryParseNumber(m.need, &need))
            continue;
        const QString whole = formatGeneral(listedQuantity(need, m.unit, true));
        const QString exact = formatGeneral(need);
        // A quantity still equal to the whole or the exact form of its need was not edited by
        // hand, whichever mode listed it.
        if (m.quantity != whole && m.quantity != exact)
            continue; // typed over by hand
        const double listed = listedQuantity(need, m.unit, wholePacks);
        const QString quantity = formatGeneral(listed);
        if (quantity == m.quantity)
            continue;
        db.exec(QStringLiteral("UPDATE materials SET kolvo=?,summa=? WHERE _id=?"),
                {quantity, formatFixed(listed * parseNumber(m.price), 2), m.id});
        changed = true;
    }
    // Every update is committed together once the loop ends.
    t.commit();
    return changed;
}

} // namespace ruvo::EstimateMaterials
