#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace ruvo {

class SqliteDatabase;

// What a row of "shema" holds, as its "stena" and "type" columns say: the
// wall count ("countL"), a wall ("L3"), a door or window line ("D2", "W1")
// or a correction (its wall "correct", its type the sign).
enum class SchemeRowKind { WallCount, Wall, Door, Window, Correction, Other };

struct SchemeRowType
{
    SchemeRowKind kind = SchemeRowKind::Other;
    // The number after the letter of a wall, door or window row; -1 when
    // there is none or it is not written as a plain number.
    int line = -1;
    bool minus = false; // a correction subtracted
};

// One row of the table "shema", its nine text columns in table order.
struct SchemeRow
{
    QString number, name, stena, type, width, height, otkos, sill, bblock;

    SchemeRowType rowType() const;

    static SchemeRow fromCells(const QStringList &cells);
    QStringList cells() const;
    bool operator==(const SchemeRow &) const = default;
};

// The seven measured quantities of a scheme, in the order of their
// correction rows.
enum class SchemeQuantity {
    FloorArea,
    WallArea,
    CeilingPerimeter,
    FloorPerimeter,
    Slopes,
    WindowArea,
    PlasterboardArea,
};
inline constexpr int SchemeQuantityCount = 7;

namespace SchemeText {

inline constexpr int maxSchemes = 50;
inline constexpr int maxWalls = 100;
inline constexpr int maxOpenings = 100;
inline constexpr double maxSize = 100; // lengths, heights and widths
inline constexpr double maxCorrection = 1000;
inline constexpr double maxResult = 100000;

// The key of a quantity's correction row: "SPola", "SSten", ...
QString correctionKey(SchemeQuantity q);
// "Стена L3"
QString wallName(int wall);
// "L3", "D2", "W1"
QString wallType(int wall);
QString doorType(int line);
QString windowType(int line);

// "-1" for set, "0" for cleared; an empty flag reads as cleared.
QString flag(bool on);
bool isSet(const QString &flag);

// A size as the number boxes show and the rows store it: a whole value as
// plain digits, any other with two decimals and a decimal comma (2,50).
QString number(double value);
// A stored size; a text that does not parse counts as 0.
double value(const QString &text);
// A stored length, height or width as its box holds it: within 0 to 100,
// two decimals. Files from elsewhere may hold anything; the figures use
// what the boxes show.
double size(const QString &text);

} // namespace SchemeText

// Every row of "shema" in stored order.
QList<SchemeRow> readSchemeRows(SqliteDatabase &db);

// One scheme of a table. Its rows are those of its position ("number") that
// bear the name of its wall-1 row. Older installations let two schemes share
// a name; a repeated name is shown, and from loading on written, with the
// first suffix " (2)", " (3)", ... that no scheme bears in any case.
struct StoredScheme
{
    int number = 0; // 1-based position among the tabs
    QString storedName;
    QString name;
    QList<SchemeRow> rows; // stored order
};

// The schemes of a whole table in tab order: the positions from 1 to the
// counter that have a wall-1 row.
QList<StoredScheme> splitSchemes(const QList<SchemeRow> &rows);

// Why `db` is not a scheme database (table "shema" with its nine columns
// and, when `needCounter`, a counter row), or empty when it is one.
QString schemeDatabaseProblem(SqliteDatabase &db, bool needCounter);

} // namespace ruvo
