/*
 * Reads a document's coefficient rows as stored text and writes the VAT mode switch into the row
 * marked by EditComment "RadioButton".
 */
#include "core/estimate/KoefRow.h"

#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo {

QList<KoefRow> KoefRow::readAll(SqliteDatabase &db)
{
    // "WHERE 1" keeps every row; each field is copied as text, with no parsing.
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM koef WHERE 1"));
    QList<KoefRow> rows;
    rows.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        KoefRow k;
        k.checked = r.value(i, QStringLiteral("checked"));
        k.title = r.value(i, QStringLiteral("title"));
        k.value = r.value(i, QStringLiteral("value"));
        k.type = r.value(i, QStringLiteral("type"));
        k.actionn = r.value(i, QStringLiteral("actionn"));
        k.numOrProc = r.value(i, QStringLiteral("NumOrProc"));
        k.radio = r.value(i, QStringLiteral("radio"));
        rows.append(k);
    }
    return rows;
}

bool KoefRow::writeVatMode(SqliteDatabase &db, bool included, bool checked)
{
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM koef WHERE EditComment=")
                                   + quoted(QStringLiteral("RadioButton")));
    if (r.isEmpty())
        return false;
    // Only the first matching row is used; its "rows" value keys both updates.
    const QString key = quoted(r.value(0, QStringLiteral("rows")));
    // Both updates run in one batch: radio "1" or "0", and checked "-1" or "0", the values
    // isApplied reads.
    runBatch(db,
             {QStringLiteral("UPDATE koef SET radio=")
                  + quoted(included ? QStringLiteral("1") : QStringLiteral("0"))
                  + QStringLiteral(" WHERE rows=") + key + QLatin1Char(';'),
              QStringLiteral("UPDATE koef SET checked=")
                  + quoted(checked ? QStringLiteral("-1") : QStringLiteral("0"))
                  + QStringLiteral(" WHERE rows=") + key + QLatin1Char(';')});
    return true;
}

} // namespace ruvo
