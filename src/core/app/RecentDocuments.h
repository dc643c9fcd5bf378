#pragma once

#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// The recent-documents list, table "LastDoc" of the people database.
namespace RecentDocuments {

// Records `path`: with more than 9 rows, every row holding the oldest path
// goes first (in the same transaction as the insert). Duplicates are kept.
void record(SqliteDatabase &people, const QString &path);
// The paths, newest first, as the submenu shows them.
QStringList newestFirst(SqliteDatabase &people);

} // namespace RecentDocuments
} // namespace ruvo
