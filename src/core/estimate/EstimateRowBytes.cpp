/*
 * Builds SELECT queries on the smeta table that still run when the file lacks some columns, and
 * streams each row's shown cells as raw UTF-8 without making strings.
 */
#include "core/estimate/EstimateRowBytes.h"

#include "core/data/SqliteDatabase.h"
#include "core/data/SqliteRows.h"

#include <QStringList>

namespace ruvo::EstimateFile {

QString rowSelect(SqliteDatabase &smeta, std::initializer_list<const char *> fields)
{
    const QStringList present = smeta.columnNames(QStringLiteral("smeta"));
    QStringList selected;
    for (const char *f : fields) {
        const QString name = QLatin1String(f);
        // A missing column is selected as the literal NULL, so its cell comes back empty.
        selected << (present.contains(name) ? name : QStringLiteral("NULL"));
    }
    return QStringLiteral("SELECT ") + selected.join(QLatin1Char(','))
        + QStringLiteral(" FROM smeta WHERE 1");
}

void eachRowBytes(SqliteDatabase &smeta, const std::function<void(const RowBytes &)> &visit)
{
    const QString select
        = rowSelect(smeta, {"edras", "nameras", "edizm", "kolvo", "price", "summa"});
    eachRowUtf8(smeta, select, [&](const QByteArrayView *cells, int) {
        // The views follow the field list above in order: edras becomes number and summa becomes
        // sum.
        visit(RowBytes {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    });
}

} // namespace ruvo::EstimateFile
