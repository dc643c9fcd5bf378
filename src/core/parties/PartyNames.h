#pragma once

#include "core/data/SqliteDatabase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace ruvo {

// The one rule for the names of customers, objects and contractors: how a
// typed name is written into the registers, how it is shown again and how
// it is found. Company names carry quotes written in many ways (ООО "Ремонт",
// ООО «Ремонт», «ООО «Ремонт»», doubled quotes from spreadsheets and the
// backquotes of the stored form), and registers written by earlier versions
// hold names with backquotes or with plain double quotes. A name is found by
// its key, whatever the quotes; it is shown with the quotes it was entered with.
namespace PartyNames {

// The form a new name is written in: each double quote a backquote.
QString stored(const QString &typed);
// The name as entered: each backquote a double quote again.
QString shown(const QString &stored);
// What names are compared by: every kind of quote mark alike, a run of them
// as one, an outer pair around the whole name dropped, blanks at the ends
// dropped and runs of blanks inside as one.
QString key(const QString &name);
bool same(const QString &a, const QString &b);

// Conditions on name columns: the column and the name it must hold.
using Names = QList<QPair<QString, QString>>;

// The rows of `table`, in table order, whose name columns hold the names;
// none when the table or a column is missing. `table` is a fixed name.
QueryResult rowsNamed(SqliteDatabase &db, const QString &table, const Names &names);
// The first of them.
QueryResult firstNamed(SqliteDatabase &db, const QString &table, const Names &names);
// The texts `column` of `table` holds for `name`, each once, in table order:
// the forms earlier versions may have written it in.
QStringList storedForms(SqliteDatabase &db, const QString &table, const QString &column,
                        const QString &name);
// What a row naming `name` is written with: the text the register already
// holds for it, else the stored form of the name.
QString storedAs(SqliteDatabase &db, const QString &table, const QString &column,
                 const QString &name);
// The position of `name` among `names` (a picker's entries): the same text,
// else the first with its key; -1 when it is not there.
qsizetype indexIn(const QStringList &names, const QString &name);
// The names for a picker in shown form and table order, each shown text once.
QStringList shownList(SqliteDatabase &db, const QString &table, const QString &column);

} // namespace PartyNames
} // namespace ruvo
