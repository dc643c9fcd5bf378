#include "core/output/CompanionJob.h"

#include "core/common/SqlText.h"
#include "core/data/TModuleSQL.h"

namespace ruvo::CompanionJob {

void write(TModuleSQL &module, const CompanionJobRow &row, bool vacuum)
{
    SqliteDatabase &db = module.FDConnectionSmeta.db();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS Afiles;"));
    if (vacuum)
        db.exec(QStringLiteral("VACUUM;"));
    module.FDConnectionSmeta.close();
    module.FDConnectionSmeta.open();
    module.FDConnectionSmeta.db().exec(
        QStringLiteral("INSERT INTO Afiles (id, name, type, actionn, shablon, note) values (1, ")
        + quoted(row.name) + QLatin1Char(',') + quoted(row.type) + QLatin1Char(',')
        + quoted(row.actionn) + QLatin1Char(',') + quoted(row.shablon) + QLatin1Char(',')
        + quoted(row.note) + QStringLiteral(");"));
}

void setAction(TModuleSQL &module, const QString &actionn)
{
    module.FDConnectionSmeta.db().exec(QStringLiteral("UPDATE Afiles SET actionn=")
                                       + quoted(actionn) + QStringLiteral(" WHERE id=")
                                       + quoted(QStringLiteral("1")));
}

CompanionJobRow read(TModuleSQL &module)
{
    const QueryResult r = module.FDConnectionSmeta.db().query(
        QStringLiteral("SELECT name, type, actionn, shablon, note FROM Afiles WHERE id=1"));
    CompanionJobRow row;
    if (!r.isEmpty()) {
        row.name = r.value(0, QStringLiteral("name"));
        row.type = r.value(0, QStringLiteral("type"));
        row.actionn = r.value(0, QStringLiteral("actionn"));
        row.shablon = r.value(0, QStringLiteral("shablon"));
        row.note = r.value(0, QStringLiteral("note"));
    }
    return row;
}

} // namespace ruvo::CompanionJob
