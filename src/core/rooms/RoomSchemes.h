#pragma once

#include "core/rooms/SchemeCalculation.h"
#include "office/Outcome.h"

#include <QList>
#include <QString>
#include <functional>

namespace ruvo {

class LocalConnection;
class SqliteDatabase;

// A door or window line of a wall.
struct SchemeOpening
{
    double width = 0;
    double height = 0;
    bool slopes = false;
    bool sill = false; // windows only
    bool balcony = false; // line 1 only
};

struct SchemeWall
{
    double length = 0;
    double height = 0;
    // The stored lines; line 1 is there even while its count is 0.
    QList<SchemeOpening> doors {SchemeOpening()};
    QList<SchemeOpening> windows {SchemeOpening()};
    int doorCount = 0;
    int windowCount = 0;

    bool hasDoor() const { return doorCount > 0; } // "Дверь"
    bool hasWindow() const { return windowCount > 0; } // "Окно"
    bool hasSill() const { return hasWindow() && windows.first().sill; } // "Подоконник"
    bool hasBalconyBlock() const { return doors.first().balcony; } // "Балконный блок"
    // "Откосы б. блок"
    bool hasBalconySlopes() const { return hasBalconyBlock() && doors.first().slopes; }
};

// Why the openings of `wall` do not fit it, one line each; empty when they
// do. A wall of length 0 is not measured yet and is not checked; a wall of
// height 0 has wall 1's height (`wallOneHeight`).
QStringList openingWarnings(const SchemeWall &wall, double wallOneHeight);

struct SchemeCorrection
{
    bool minus = false;
    double amount = 0;
};

struct RoomScheme
{
    // Its rows are those of this position and name: every write goes by both.
    int number = 0;
    QString name;
    QList<SchemeWall> walls;
    std::array<SchemeCorrection, SchemeQuantityCount> corrections {};
};

enum class OpeningKind { Door, Window };
enum class Dimension { Width, Height };

// The room schemes of the open document as the editor shows them, each edit
// written at once into the table "shema" of the scheme database, and the
// quantities computed from the rows read back. Positions are 0-based here
// and 1-based in the rows. Every operation returns an outcome to show: a
// refusal with its message, or a failure of the database.
class RoomSchemes
{
public:
    explicit RoomSchemes(LocalConnection &connection);

    const QList<RoomScheme> &schemes() const { return m_schemes; }
    int count() const { return int(m_schemes.size()); }
    const RoomScheme &scheme(int index) const { return m_schemes.at(index); }
    QStringList names() const;

    // Whether the scheme database is there to be loaded.
    bool isStored() const;
    // Where a scheme file is first proposed: "Схема.schm" beside the database.
    QString proposedFile() const;

    // Forgets the schemes (a new document; the database is the session's).
    void clear() { m_schemes.clear(); }
    // Builds the schemes from the database ("OpenShem"). A name an earlier
    // scheme bears is given a suffix, in the rows too (splitSchemes).
    Outcome load();
    // The schemes as loading builds them from `rows`.
    static QList<RoomScheme> fromRows(const QList<SchemeRow> &rows);

    // "Добавить схему": four walls, a door on wall 1, seven corrections.
    Outcome add();
    // Deletes scheme `index` with all its rows and renumbers the rest.
    Outcome remove(int index);
    // A new name: `text` with its first character in upper case. A blank
    // text changes nothing; a name another scheme bears is refused.
    Outcome rename(int index, const QString &text);

    Outcome setWallCount(int index, int walls);
    Outcome setWallLength(int index, int wall, double length);
    Outcome setWallHeight(int index, int wall, double height);
    Outcome setOpeningSize(int index, int wall, OpeningKind kind, int line, Dimension dim,
                           double size);
    // "Дверь", "Окно", "Подоконник", "Балконный блок", "Откосы б. блок".
    Outcome setDoor(int index, int wall, bool on);
    Outcome setWindow(int index, int wall, bool on);
    Outcome setSill(int index, int wall, bool on);
    Outcome setBalconyBlock(int index, int wall, bool on);
    Outcome setBalconySlopes(int index, int wall, bool on);
    // The slope box of a line, and the sill box of a window line.
    Outcome setLineSlopes(int index, int wall, OpeningKind kind, int line, bool on);
    Outcome setLineSill(int index, int wall, int line, bool on);
    Outcome setOpeningCount(int index, int wall, OpeningKind kind, int count);
    Outcome setCorrection(int index, SchemeQuantity q, double amount);
    Outcome flipSign(int index, SchemeQuantity q);

    // The quantities of scheme `index` computed from its stored rows.
    Expected<SchemeResults> results(int index);
    // The sums over all schemes.
    Expected<SchemeResults> totals();

    // Copies the scheme database into `path`. Saving onto the scheme
    // database itself is refused.
    Outcome saveTo(const QString &path);
    // Replaces every scheme by those of `path`: the file is copied beside
    // the database, checked, and only then put in its place and loaded. A
    // file that is not a scheme database changes nothing.
    Outcome openFrom(const QString &path);

    static QString limitMessage() { return QStringLiteral("Максимальное количество схем - 50"); }

private:
    SqliteDatabase &db();
    Outcome guarded(const std::function<void()> &edit);
    static QList<RoomScheme> fromStored(const QList<StoredScheme> &stored);
    // The position and the name of scheme `index`, as statements bind them.
    QVariantList keyOf(int index) const;
    void writeCell(int index, int wall, const QString &type, const QString &column,
                   const QString &text);
    // The nine cells of a new row; missing ones are empty.
    void insertRow(const QStringList &cells);
    void insertWall(int index, int wall, bool newScheme);
    void insertOpening(int index, int wall, OpeningKind kind, int line);
    void storeOpening(int index, int wall, OpeningKind kind, int line);
    void applyCount(int index, int wall, OpeningKind kind, int count);
    void applyDoor(int index, int wall, bool on);
    void applyWindow(int index, int wall, bool on);
    bool sameFile(const QString &path) const;

    LocalConnection &m_connection;
    QList<RoomScheme> m_schemes;
};

} // namespace ruvo
