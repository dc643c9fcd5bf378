#pragma once

#include "core/common/DocumentKind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class IniFile;
class SqliteDatabase;

// One row of a materials list ("list1".."list3" of listmat.db) as the grid
// holds it.
struct MaterialListRow
{
    QString id; // empty for a row typed in since the list was read
    QString number; // "nummat": group K, sub-group K-S, material K-S-N or K-N
    QString name;
    QString unit; // "пв" marks a sub-group
    QString price;
    bool inserted = false; // made by "Вставить строку": always a material

    bool operator==(const MaterialListRow &) const = default;
};

enum class MaterialRowKind { Group, SubGroup, Material };

namespace MaterialLists {

// "list1".."list3" for the list tabs 1..3; empty for anything else.
QString tableOf(int list);
MaterialRowKind kindOf(const MaterialListRow &row);

// The rows of a list in display order; `condition` is a filter condition
// built by CatalogueFilter ("1" for all).
QList<MaterialListRow> read(SqliteDatabase &db, const QString &table,
                            const QString &condition = QStringLiteral("1"));

// Numbers the rows from the top as the rate catalogue numbers its rows.
// Nameless rows keep their number, except rows inserted by hand.
void renumber(QList<MaterialListRow> &rows);

// Replaces the list by `rows` in their order (numbered, positions 1..n) in
// one transaction: a failure leaves the old list whole. Rows appended and
// left empty are not written.
void write(SqliteDatabase &db, const QString &table, QList<MaterialListRow> rows);

// Moves the row at `from` to stand before the row now at `to`, by the
// row's own values (a row typed in since the read has no id). Nothing
// moves for a group or sub-group, for the same row or for rows out of range.
bool move(QList<MaterialListRow> &rows, int from, int to);

// Where a material picked to go into the group or sub-group numbered `number`
// lands: after its last row, before the next heading of the same or a higher
// level. An empty number is the whole list (its end); a number no heading has
// gives -1.
int groupEnd(const QList<MaterialListRow> &rows, const QString &number);

// Deletes every row of the list.
void clear(SqliteDatabase &db, const QString &table);

// "1 250.50 руб" -> "1250,50": blanks go, "." becomes ",", the text ends at
// the first character that is neither a digit nor ",".
QString normalisedPrice(const QString &text);

// Only estimates and KS-2 acts list materials.
bool kindTakesMaterials(DocumentKind kind);

enum class AddResult { Added, AlreadyListed, NotAMaterial };
// Adds a material of a list to the estimate's materials ("materials" of the
// working file): its normalised price, or "0" and the note "z" for a
// material the customer supplies. A name the list already has is not added
// twice. `newId` receives the new row's "_id".
AddResult addToEstimate(SqliteDatabase &smeta, const MaterialListRow &row, bool customers,
                        QString *newId = nullptr);

// The starter lists: parsed from "number;name;unit;price" lines after a header.
QList<MaterialListRow> parseStarter(const QByteArray &csv);
QList<MaterialListRow> starterRows();
// Fills "list1" with the starter materials once per installation and only
// while it is empty. Returns the number of rows written.
int loadStarterOnce(SqliteDatabase &db, IniFile &ini);

} // namespace MaterialLists
} // namespace ruvo
