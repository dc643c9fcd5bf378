/*
 * Keeps the companion's job as a single row, id 1, of the Afiles table in the estimate database.
 * write recreates the table and inserts the row, setAction changes only its action code, and read
 * returns it, with empty fields when it is absent. submit writes before starting the launcher, so
 * a write that throws leaves the companion unstarted.
 */
#include "core/output/CompanionJob.h"

#include "core/common/SqlText.h"
#include "core/data/Databases.h"

namespace ruvo::CompanionJob {

void write(Databases &module, const CompanionJobRow &row, bool vacuum)
{
    SqliteDatabase &db = module.estimate().db();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS Afiles;"));
    if (vacuum)
        db.exec(QStringLiteral("VACUUM;"));
    // The insert below goes through the reopened connection from estimate(), not the db reference
    // taken above.
    module.estimate().close();
    module.estimate().open();
    // Every value, the template index in column shablon too, passes through quoted before being
    // joined into the statement.
    module.estimate().db().exec(
        QStringLiteral("INSERT INTO Afiles (id, name, type, actionn, shablon, note) values (1, ")
        + quoted(row.name) + QLatin1Char(',') + quoted(row.type) + QLatin1Char(',')
        + quoted(row.actionn) + QLatin1Char(',') + quoted(row.templateIndex) + QLatin1Char(',')
        + quoted(row.note) + QStringLiteral(");"));
}

void setAction(Databases &module, const QString &actionn)
{
    module.estimate().db().exec(QStringLiteral("UPDATE Afiles SET actionn=") + quoted(actionn)
                                + QStringLiteral(" WHERE id=") + quoted(QStringLiteral("1")));
}

CompanionLauncher::StartResult submit(Databases &module, const CompanionJobRow &row,
                                      const CompanionLauncher &launcher)
{
    write(module, row);
    return launcher.start(row.actionn);
}

CompanionJobRow read(Databases &module)
{
    const QueryResult r = module.estimate().db().query(
        QStringLiteral("SELECT name, type, actionn, shablon, note FROM Afiles WHERE id=1"));
    CompanionJobRow row;
    if (!r.isEmpty()) {
        row.name = r.value(0, QStringLiteral("name"));
        row.type = r.value(0, QStringLiteral("type"));
        row.actionn = r.value(0, QStringLiteral("actionn"));
        row.templateIndex = r.value(0, QStringLiteral("shablon"));
        row.note = r.value(0, QStringLiteral("note"));
    }
    return row;
}

} // namespace ruvo::CompanionJob
