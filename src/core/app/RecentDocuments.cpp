/*
 * Keeps the LastDoc table as a list of recent paths. It holds at most about ten rows and relies on
 * the query returning rows in the order they were inserted.
 */
#include "core/app/RecentDocuments.h"

#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo::RecentDocuments {

void record(SqliteDatabase &people, const QString &path)
{
    const QueryResult all = people.query(QStringLiteral("SELECT * FROM LastDoc WHERE 1"));
    const QString oldest = all.value(0, QStringLiteral("value"));
    // Ten or more rows: the first row's path is deleted and the new path inserted together. Ten
    // rows thus stay ten. The delete matches by value, so every row holding that path goes.
    if (all.size() > 9) {
        runBatch(
            people,
            {QStringLiteral("DELETE FROM LastDoc WHERE value=") + quoted(oldest) + QLatin1Char(';'),
             QStringLiteral("INSERT INTO LastDoc (value) values(") + quoted(path)
                 + QStringLiteral(");")});
    } else {
        people.exec(QStringLiteral("INSERT INTO LastDoc (value) values(") + quoted(path)
                    + QLatin1Char(')'));
    }
}

QStringList newestFirst(SqliteDatabase &people)
{
    const QueryResult all = people.query(QStringLiteral("SELECT * FROM LastDoc WHERE 1"));
    QStringList paths;
    // Walked backwards so that the row inserted last comes first.
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        paths << all.value(i, QStringLiteral("value"));
    return paths;
}

} // namespace ruvo::RecentDocuments
