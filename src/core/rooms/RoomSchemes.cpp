/*
 * Keeps a list of room schemes in memory in step with the rows of the `shema` table behind a
 * LocalConnection. A scheme is keyed in the rows by its number and name. Its rows are one
 * wall-count row, a wall row plus one row per door and window line for each wall, and one
 * correction row per quantity; a single row with stena 'count' holds the counter that add numbers
 * schemes from. load rebuilds the list from the rows, and each edit changes the list and writes
 * the matching cells, turning Error into an Outcome, with edits of several rows run in one
 * Transaction. Results are computed from freshly read rows, and saveTo and openFrom copy whole
 * database files.
 */
#include "core/rooms/RoomSchemes.h"

#include "core/common/FileReplace.h"
#include "core/data/LocalConnection.h"
#include "core/data/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace ruvo {

using namespace SchemeText;

namespace {

// Clamped to [0, max], then passed through number and value, so the list holds exactly what the
// cell text reads back as.
double sizeIn(double v, double max)
{
    // Stored as the box shows it: two decimals.
    return value(number(std::clamp(v, 0.0, max)));
}

QString typeOf(OpeningKind kind, int line)
{
    return kind == OpeningKind::Door ? doorType(line) : windowType(line);
}

} // namespace

// Only the counted lines are checked (up to doorCount and windowCount), and a wall without a
// height of its own is checked against wallOneHeight; a zero length or height skips its checks.
QStringList openingWarnings(const SchemeWall &wall, double wallOneHeight)
{
    QStringList out;
    const double height = wall.height > 0 ? wall.height : wallOneHeight;
    double widths = 0;
    bool tooWide = false;
    const auto check = [&](const QList<SchemeOpening> &lines, int count, const QString &what,
                           const QString &label) {
        for (int j = 0; j < std::min<qsizetype>(count, lines.size()); ++j) {
            const SchemeOpening &o = lines.at(j);
            // Lines are named like "Дверь Д1" and "Окно О2".
            const QString name = what + QLatin1Char(' ') + label + QString::number(j + 1);
            widths += o.width;
            if (wall.length > 0 && o.width > wall.length) {
                tooWide = true;
                out << QStringLiteral("%1 шире стены: %2 м при длине стены %3 м")
                           .arg(name, number(o.width), number(wall.length));
            }
            if (height > 0 && o.height > height)
                out << QStringLiteral("%1 выше стены: %2 м при высоте стены %3 м")
                           .arg(name, number(o.height), number(height));
        }
    };
    check(wall.doors, wall.doorCount, QStringLiteral("Дверь"), QStringLiteral("Д"));
    check(wall.windows, wall.windowCount, QStringLiteral("Окно"), QStringLiteral("О"));
    // The sum is reported only when no single line was already too wide, and the 1e-9 lets widths
    // that add up to exactly the length pass. Example: length 3 with a 0.9 door and windows of 1.5
    // and 0.8 gives 3.2 and one warning.
    if (!tooWide && wall.length > 0 && widths > wall.length + 1e-9)
        out << QStringLiteral("Двери и окна вместе шире стены: %1 м при длине стены %2 м")
                   .arg(number(widths), number(wall.length));
    return out;
}

RoomSchemes::RoomSchemes(LocalConnection &connection) : m_connection(connection) { }

bool RoomSchemes::isStored() const
{
    // True when the connection's file exists on disk.
    return QFileInfo::exists(m_connection.file());
}

QString RoomSchemes::proposedFile() const
{
    // Схема.schm in the folder of the working database.
    return QFileInfo(m_connection.file()).absoluteDir().filePath(QStringLiteral("Схема.schm"));
}

SqliteDatabase &RoomSchemes::db()
{
    return m_connection.db();
}

QStringList RoomSchemes::names() const
{
    QStringList out;
    for (const RoomScheme &s : m_schemes)
        out << s.name;
    return out;
}

// Only Error is caught, and changes the edit already made to m_schemes stay when its write failed.
Outcome RoomSchemes::guarded(const std::function<void()> &edit)
{
    try {
        edit();
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

void RoomSchemes::insertRow(const QStringList &cells)
{
    QVariantList params;
    // Always nine parameters: cells past the end of `cells` and null cells are written as empty
    // text, so callers pass only the leading columns, in the order of the INSERT.
    for (int i = 0; i < 9; ++i) {
        const QString cell = cells.value(i);
        params << (cell.isNull() ? QStringLiteral("") : cell); // text, never NULL
    }
    db().exec(QStringLiteral("INSERT INTO shema (number, name, stena, type, width, height, otkos, "
                             "sill, bblock) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              params);
}

QVariantList RoomSchemes::keyOf(int index) const
{
    const RoomScheme &s = m_schemes.at(index);
    // Matches the "number=? AND name=?" pairs of the statements, in that order; it reads the list,
    // so it gives the rows' key only while the list and the rows agree.
    return {QString::number(s.number), s.name};
}

void RoomSchemes::writeCell(int index, int wall, const QString &type, const QString &column,
                            const QString &text)
{
    // The column goes into the statement text, so only these names are accepted and any other is a
    // Programming error.
    static const QStringList writable {"width", "height", "otkos", "sill", "bblock"};
    if (!writable.contains(column))
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Столбец %1 схем не пишется").arg(column));
    // The row is found by scheme key, wall name and line type.
    db().exec(
        QStringLiteral("UPDATE shema SET %1=? WHERE number=? AND name=? AND stena=? AND type=?")
            .arg(column),
        QVariantList {text} + keyOf(index) + QVariantList {wallName(wall), type});
}

// ---- loading

QList<RoomScheme> RoomSchemes::fromStored(const QList<StoredScheme> &schemes)
{
    QList<RoomScheme> out;
    for (const StoredScheme &stored : schemes) {
        const QList<SchemeRow> &own = stored.rows;
        RoomScheme s;
        s.number = stored.number;
        s.name = stored.name;
        // Without a wall-count row a scheme has four walls; the first such row's stena gives the
        // count, kept within 1..maxWalls.
        int walls = 4;
        for (const SchemeRow &r : own) {
            if (r.rowType().kind == SchemeRowKind::WallCount) {
                walls = std::clamp(r.stena.toInt(), 1, maxWalls);
                break;
            }
        }
        for (int k = 1; k <= walls; ++k) {
            SchemeWall w;
            QList<SchemeOpening> doors, windows;
            for (const SchemeRow &r : own) {
                // Rows are grouped by the wall name in stena, and a wall row counts only when its
                // line matches the wall.
                if (r.stena != wallName(k))
                    continue;
                SchemeOpening o {SchemeText::size(r.width), SchemeText::size(r.height),
                                 isSet(r.otkos), isSet(r.sill), isSet(r.bblock)};
                const SchemeRowType t = r.rowType();
                if (t.kind == SchemeRowKind::Wall && t.line == k) {
                    w.length = o.width;
                    w.height = o.height;
                } else if (t.kind == SchemeRowKind::Door) {
                    doors << o;
                } else if (t.kind == SchemeRowKind::Window) {
                    windows << o;
                }
            }
            // Lines read from rows replace the wall's default lines only when some were found.
            if (!doors.isEmpty())
                w.doors = doors;
            if (!windows.isEmpty())
                w.windows = windows;
            const SchemeOpening &d = w.doors.first();
            w.doorCount = d.width != 0 || d.height != 0 ? int(w.doors.size()) : 0;
            SchemeOpening &o = w.windows.first();
            if (o.width == 0 && o.height == 0) {
                w.windowCount = 0;
                // These cleared flags of an empty window line are set in the list only; the rows
                // keep theirs.
                o.slopes = false;
                o.sill = false;
            } else {
                w.windowCount = int(w.windows.size());
            }
            s.walls << w;
        }
        // Corrections are taken in row order, not by the key in their height column, at most
        // SchemeQuantityCount of them, with amounts kept within 0..maxCorrection.
        int c = 0;
        for (const SchemeRow &r : own) {
            const SchemeRowType t = r.rowType();
            if (t.kind != SchemeRowKind::Correction)
                continue;
            if (c >= SchemeQuantityCount)
                break;
            s.corrections[size_t(c++)] = {t.minus, std::clamp(value(r.width), 0.0, maxCorrection)};
        }
        out << s;
    }
    return out;
}

QList<RoomScheme> RoomSchemes::fromRows(const QList<SchemeRow> &rows)
{
    return fromStored(splitSchemes(rows));
}

Outcome RoomSchemes::load()
{
    return guarded([this] {
        const QList<StoredScheme> stored = splitSchemes(readSchemeRows(db()));
        // A scheme whose name from splitSchemes differs from its stored name has its rows renamed,
        // all in one transaction, before the list is built.
        const bool renamed = std::any_of(stored.cbegin(), stored.cend(), [](const StoredScheme &s) {
            return s.name != s.storedName;
        });
        if (renamed) {
            Transaction t(db());
            for (const StoredScheme &s : stored) {
                if (s.name != s.storedName)
                    db().exec(QStringLiteral("UPDATE shema SET name=? WHERE number=? AND name=?"),
                              {s.name, QString::number(s.number), s.storedName});
            }
            t.commit();
        }
        // The list is replaced only after every read and write succeeded, so a failed load keeps
        // the previous list.
        m_schemes = fromStored(stored);
    });
}

// ---- schemes

void RoomSchemes::insertWall(int index, int wall, bool newScheme)
{
    const QString number = QString::number(m_schemes.at(index).number);
    const QString &name = m_schemes.at(index).name;
    insertRow(QStringList {number, name, wallName(wall), wallType(wall), QStringLiteral("0"),
                           QStringLiteral("0")});
    insertRow(QStringList {number, name, wallName(wall), doorType(1), QStringLiteral("0"),
                           QStringLiteral("0")});
    insertRow(QStringList {number, name, wallName(wall), windowType(1), QStringLiteral("0"),
                           QStringLiteral("0"), newScheme ? flag(true) : QString(), flag(true)});
    SchemeWall w;
    // In the list, wall 1 of a new scheme starts with one door counted.
    w.windows.first().slopes = newScheme;
    w.windows.first().sill = true;
    w.doorCount = newScheme && wall == 1 ? 1 : 0;
    m_schemes[index].walls << w;
}

Outcome RoomSchemes::add()
{
    try {
        // The counter row keeps its value in width; without that row the first scheme is number 1.
        const QString counter
            = db().scalar(QStringLiteral("SELECT width FROM shema WHERE stena='count'"));
        const int n = counter.isNull() ? 1 : int(value(counter)) + 1;
        if (n > maxSchemes)
            return Outcome::refused(limitMessage());
        Transaction t(db());
        if (counter.isNull())
            insertRow(QStringList {QString(), QString(), QStringLiteral("count"), QString(),
                                   QString::number(n)});
        else
            db().exec(QStringLiteral("UPDATE shema SET width=? WHERE stena='count'"),
                      {QString::number(n)});
        // When the list already holds n schemes, only the counter is raised and no scheme is
        // added.
        if (count() >= n) {
            t.commit();
            return Outcome::ok();
        }
        QString name;
        // The first "Схема m" from m = n that no scheme uses, ignoring case: with n = 3 and "Схема
        // 3" taken the name is "Схема 4". After 150 more tries the name stays empty.
        for (int m = n; m <= n + 150 && name.isEmpty(); ++m) {
            const QString candidate = QStringLiteral("Схема ") + QString::number(m);
            if (!names().contains(candidate, Qt::CaseInsensitive))
                name = candidate;
        }
        RoomScheme s;
        s.number = n;
        s.name = name;
        // The scheme joins the list before its rows are written, since insertWall reads its number
        // and name from the list.
        m_schemes << s;
        const int index = count() - 1;
        // The wall-count row: stena "4", type "countL".
        insertRow(
            QStringList {QString::number(n), name, QStringLiteral("4"), QStringLiteral("countL")});
        for (int k = 1; k <= 4; ++k)
            insertWall(index, k, true);
        // One "+" correction of 0 per quantity, with the quantity's key in the height column.
        for (int q = 0; q < SchemeQuantityCount; ++q)
            insertRow(QStringList {QString::number(n), name, QStringLiteral("correct"),
                                   QStringLiteral("+"), QStringLiteral("0"),
                                   correctionKey(SchemeQuantity(q))});
        t.commit();
    } catch (const Error &e) {
        // The list was changed ahead of the rows, so it is rebuilt from them; load's own outcome
        // is dropped.
        load(); // the rows decide what is there
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

Outcome RoomSchemes::remove(int index)
{
    // An index outside the list removes nothing and succeeds.
    if (index < 0 || index >= count())
        return Outcome::ok();
    const Outcome o = guarded([this, index] {
        Transaction t(db());
        db().exec(QStringLiteral("DELETE FROM shema WHERE number=? AND name=?"), keyOf(index));
        m_schemes.removeAt(index);
        // Later schemes are renumbered so each number is its position plus one, and keyOf(i) still
        // gives the old number because the list changes after the statement. Example: removing
        // scheme 2 of 1, 2, 3 makes scheme 3 number 2.
        for (int i = index; i < count(); ++i) {
            if (m_schemes.at(i).number == i + 1)
                continue;
            db().exec(QStringLiteral("UPDATE shema SET number=? WHERE number=? AND name=?"),
                      QVariantList {QString::number(i + 1)} + keyOf(i));
            m_schemes[i].number = i + 1;
        }
        // The counter becomes the number of schemes left, so the next add numbers after them.
        db().exec(QStringLiteral("UPDATE shema SET width=? WHERE stena='count'"),
                  {QString::number(count())});
        t.commit();
    });
    if (!o.succeeded())
        load(); // rolled back: the rows, not the list, say what is there
    return o;
}

Outcome RoomSchemes::rename(int index, const QString &text)
{
    // A blank name is cancelled; otherwise the text is kept untrimmed.
    if (index < 0 || index >= count() || text.trimmed().isEmpty())
        return Outcome::cancelled();
    // The first letter is raised, so "кухня" becomes "Кухня", and the duplicate check ignores
    // case.
    const QString name = text.left(1).toUpper() + text.mid(1);
    for (int i = 0; i < count(); ++i) {
        if (i != index && m_schemes.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return Outcome::refused(QStringLiteral("Схема с именем «%1» уже есть.").arg(name));
    }
    return guarded([this, index, &name] {
        // Rows are found by the old name from keyOf before the list takes the new one.
        db().exec(QStringLiteral("UPDATE shema SET name=? WHERE number=? AND name=?"),
                  QVariantList {name} + keyOf(index));
        m_schemes[index].name = name;
    });
}

// ---- walls

Outcome RoomSchemes::setWallCount(int index, int walls)
{
    walls = std::clamp(walls, 1, maxWalls);
    return guarded([this, index, walls] {
        RoomScheme &s = m_schemes[index];
        Transaction t(db());
        // Walls are dropped from the last one, deleting every row with that wall name; added walls
        // get insertWall's rows for an existing scheme.
        while (s.walls.size() > walls) {
            db().exec(QStringLiteral("DELETE FROM shema WHERE number=? AND name=? AND stena=?"),
                      keyOf(index) + QVariantList {wallName(int(s.walls.size()))});
            s.walls.removeLast();
        }
        while (s.walls.size() < walls)
            insertWall(index, int(s.walls.size()) + 1, false);
        // The wall-count row keeps the count in stena.
        db().exec(
            QStringLiteral("UPDATE shema SET stena=? WHERE number=? AND name=? AND type='countL'"),
            QVariantList {QString::number(walls)} + keyOf(index));
        t.commit();
    });
}

Outcome RoomSchemes::setWallLength(int index, int wall, double length)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        // The wall's size lives in the width and height of its wall row.
        w.length = sizeIn(length, maxSize);
        writeCell(index, wall, wallType(wall), QStringLiteral("width"), number(w.length));
    });
}

Outcome RoomSchemes::setWallHeight(int index, int wall, double height)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        w.height = sizeIn(height, maxSize);
        writeCell(index, wall, wallType(wall), QStringLiteral("height"), number(w.height));
    });
}

void RoomSchemes::storeOpening(int index, int wall, OpeningKind kind, int line)
{
    const SchemeWall &w = m_schemes.at(index).walls.at(wall - 1);
    const SchemeOpening &o = (kind == OpeningKind::Door ? w.doors : w.windows).at(line - 1);
    const QString type = typeOf(kind, line);
    writeCell(index, wall, type, QStringLiteral("width"), number(o.width));
    writeCell(index, wall, type, QStringLiteral("height"), number(o.height));
    writeCell(index, wall, type, QStringLiteral("otkos"), flag(o.slopes));
    if (kind == OpeningKind::Window)
        writeCell(index, wall, type, QStringLiteral("sill"), flag(o.sill));
    if (line == 1)
        writeCell(index, wall, type, QStringLiteral("bblock"), flag(o.balcony));
}

Outcome RoomSchemes::setOpeningSize(int index, int wall, OpeningKind kind, int line, Dimension dim,
                                    double size)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        SchemeOpening &o = (kind == OpeningKind::Door ? w.doors : w.windows)[line - 1];
        double &target = dim == Dimension::Width ? o.width : o.height;
        target = sizeIn(size, maxSize);
        writeCell(index, wall, typeOf(kind, line),
                  dim == Dimension::Width ? QStringLiteral("width") : QStringLiteral("height"),
                  number(target));
    });
}

void RoomSchemes::insertOpening(int index, int wall, OpeningKind kind, int line)
{
    const RoomScheme &s = m_schemes.at(index);
    SchemeWall &w = m_schemes[index].walls[wall - 1];
    if (kind == OpeningKind::Door) {
        // A new door row has slopes off; a new window row and line have slopes and sill on.
        insertRow(QStringList {QString::number(s.number), s.name, wallName(wall), doorType(line),
                               QStringLiteral("0"), QStringLiteral("0"), flag(false)});
        w.doors << SchemeOpening();
    } else {
        insertRow(QStringList {QString::number(s.number), s.name, wallName(wall), windowType(line),
                               QStringLiteral("0"), QStringLiteral("0"), flag(true), flag(true)});
        w.windows << SchemeOpening {0, 0, true, true, false};
    }
}

// Lines and rows follow the count; line 1 stays.
void RoomSchemes::applyCount(int index, int wall, OpeningKind kind, int count)
{
    SchemeWall &w = m_schemes[index].walls[wall - 1];
    QList<SchemeOpening> &lines = kind == OpeningKind::Door ? w.doors : w.windows;
    while (lines.size() < count)
        insertOpening(index, wall, kind, int(lines.size()) + 1);
    while (lines.size() > count && lines.size() > 1) {
        db().exec(
            QStringLiteral("DELETE FROM shema WHERE number=? AND name=? AND stena=? AND type=?"),
            keyOf(index) + QVariantList {wallName(wall), typeOf(kind, int(lines.size()))});
        lines.removeLast();
    }
    (kind == OpeningKind::Door ? w.doorCount : w.windowCount) = count;
}

Outcome RoomSchemes::setOpeningCount(int index, int wall, OpeningKind kind, int count)
{
    count = std::clamp(count, 0, maxOpenings);
    return guarded([=, this] {
        Transaction t(db());
        const SchemeWall &w = m_schemes.at(index).walls.at(wall - 1);
        // Whether the wall had openings of this kind before the count changes.
        const bool had = kind == OpeningKind::Door ? w.hasDoor() : w.hasWindow();
        applyCount(index, wall, kind, count);
        if (had != (count > 0)) {
            // The check box follows the count, with its effects.
            if (kind == OpeningKind::Door)
                applyDoor(index, wall, count > 0);
            else
                applyWindow(index, wall, count > 0);
            applyCount(index, wall, kind, count);
        }
        t.commit();
    });
}

void RoomSchemes::applyDoor(int index, int wall, bool on)
{
    SchemeWall &w = m_schemes[index].walls[wall - 1];
    if (on) {
        // Turning doors on only makes sure one is counted; no rows change.
        if (w.doorCount == 0)
            w.doorCount = 1;
        return;
    }
    applyCount(index, wall, OpeningKind::Door, 0);
    SchemeOpening &d = w.doors.first();
    const bool balcony = d.balcony;
    d = SchemeOpening();
    storeOpening(index, wall, OpeningKind::Door, 1);
    if (balcony) {
        SchemeOpening &o = w.windows.first();
        o.balcony = false;
        o.slopes = false;
        storeOpening(index, wall, OpeningKind::Window, 1);
    }
}

void RoomSchemes::applyWindow(int index, int wall, bool on)
{
    SchemeWall &w = m_schemes[index].walls[wall - 1];
    SchemeOpening &o = w.windows.first();
    if (on) {
        if (w.windowCount == 0)
            w.windowCount = 1;
        o.slopes = true;
        o.sill = true;
        storeOpening(index, wall, OpeningKind::Window, 1);
        return;
    }
    applyCount(index, wall, OpeningKind::Window, 0);
    const bool balcony = w.doors.first().balcony;
    o = SchemeOpening();
    storeOpening(index, wall, OpeningKind::Window, 1);
    if (balcony) {
        SchemeOpening &d = w.doors.first();
        d.balcony = false;
        d.slopes = false;
        storeOpening(index, wall, OpeningKind::Door, 1);
    }
}

Outcome RoomSchemes::setDoor(int index, int wall, bool on)
{
    return guarded([=, this] {
        // One transaction covers the reset line and the other side of a balcony block.
        Transaction t(db());
        applyDoor(index, wall, on);
        t.commit();
    });
}

Outcome RoomSchemes::setWindow(int index, int wall, bool on)
{
    return guarded([=, this] {
        Transaction t(db());
        applyWindow(index, wall, on);
        t.commit();
    });
}

Outcome RoomSchemes::setSill(int index, int wall, bool on)
{
    return setLineSill(index, wall, 1, on);
}

Outcome RoomSchemes::setBalconyBlock(int index, int wall, bool on)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        // Nothing is written when the block is already as asked.
        if (w.hasBalconyBlock() == on)
            return;
        Transaction t(db());
        if (on) {
            // A block needs a door and a window: either is counted when missing, and a window
            // added this way gets its sill.
            if (w.doorCount == 0)
                w.doorCount = 1;
            if (!w.hasWindow()) {
                w.windowCount = 1;
                w.windows.first().sill = true;
            }
        }
        // "Откосы б. блок" is set with the block and cleared with it.
        for (SchemeOpening *o : {&w.doors.first(), &w.windows.first()}) {
            o->balcony = on;
            o->slopes = on;
        }
        storeOpening(index, wall, OpeningKind::Door, 1);
        storeOpening(index, wall, OpeningKind::Window, 1);
        t.commit();
    });
}

Outcome RoomSchemes::setBalconySlopes(int index, int wall, bool on)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        // Without a balcony block the call changes nothing.
        if (!w.hasBalconyBlock())
            return;
        Transaction t(db());
        w.doors.first().slopes = on;
        w.windows.first().slopes = on;
        storeOpening(index, wall, OpeningKind::Door, 1);
        storeOpening(index, wall, OpeningKind::Window, 1);
        t.commit();
    });
}

Outcome RoomSchemes::setLineSlopes(int index, int wall, OpeningKind kind, int line, bool on)
{
    return guarded([=, this] {
        SchemeWall &w = m_schemes[index].walls[wall - 1];
        (kind == OpeningKind::Door ? w.doors : w.windows)[line - 1].slopes = on;
        // Writes only the slopes cell of that line's row.
        writeCell(index, wall, typeOf(kind, line), QStringLiteral("otkos"), flag(on));
    });
}

Outcome RoomSchemes::setLineSill(int index, int wall, int line, bool on)
{
    return guarded([=, this] {
        // Only window lines carry a sill.
        m_schemes[index].walls[wall - 1].windows[line - 1].sill = on;
        writeCell(index, wall, windowType(line), QStringLiteral("sill"), flag(on));
    });
}

// ---- corrections

Outcome RoomSchemes::setCorrection(int index, SchemeQuantity q, double amount)
{
    return guarded([=, this] {
        // The amount is kept within 0..maxCorrection and goes into the 'correct' row whose height
        // holds the quantity's key.
        SchemeCorrection &c = m_schemes[index].corrections[size_t(q)];
        c.amount = sizeIn(amount, maxCorrection);
        db().exec(
            QStringLiteral("UPDATE shema SET width=? WHERE number=? AND name=? AND stena='correct' "
                           "AND height=?"),
            QVariantList {number(c.amount)} + keyOf(index) + QVariantList {correctionKey(q)});
    });
}

Outcome RoomSchemes::flipSign(int index, SchemeQuantity q)
{
    return guarded([=, this] {
        // The sign lives in the type cell: "-" for minus, "+" otherwise.
        SchemeCorrection &c = m_schemes[index].corrections[size_t(q)];
        c.minus = !c.minus;
        db().exec(
            QStringLiteral("UPDATE shema SET type=? WHERE number=? AND name=? AND stena='correct' "
                           "AND height=?"),
            QVariantList {c.minus ? QStringLiteral("-") : QStringLiteral("+")} + keyOf(index)
                + QVariantList {correctionKey(q)});
    });
}

// ---- results

Expected<SchemeResults> RoomSchemes::results(int index)
{
    // An index outside the list gives empty results, not an error.
    if (index < 0 || index >= count())
        return SchemeResults();
    try {
        QList<SchemeRow> rows;
        // Results come from the rows as read now, not from the list.
        db().queryEach(
            QStringLiteral("SELECT number, name, stena, type, width, height, otkos, sill, "
                           "bblock FROM shema WHERE number=? AND name=?"),
            keyOf(index),
            [&rows](const QStringList &cells) { rows << SchemeRow::fromCells(cells); });
        return SchemeCalculation::all(rows);
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
}

Expected<SchemeResults> RoomSchemes::totals()
{
    SchemeResults sum;
    for (int i = 0; i < count(); ++i) {
        const Expected<SchemeResults> r = results(i);
        // The first failing scheme ends the sum with its outcome.
        if (!r)
            return r.outcome();
        sum += *r;
    }
    return sum;
}

// ---- files

bool RoomSchemes::sameFile(const QString &path) const
{
    // canonicalFilePath is empty for a file that does not exist, so a missing file never counts as
    // the working one.
    const QString mine = QFileInfo(m_connection.file()).canonicalFilePath();
    const QString other = QFileInfo(path).canonicalFilePath();
    return !mine.isEmpty() && mine == other;
}

Outcome RoomSchemes::saveTo(const QString &path)
{
    // Refused so that the working database is not written over itself.
    if (sameFile(path))
        return Outcome::refused(
            QStringLiteral("Файл %1 - это рабочая база схем. Выберите другой файл.").arg(path));
    return guarded([this, &path] {
        SqliteDatabase &source = db();
        // The working database is backed up into the temporary path produceFileAtomically hands
        // out.
        produceFileAtomically(path, [&source](const QString &tmp) { source.backupTo(tmp); });
    });
}

Outcome RoomSchemes::openFrom(const QString &path)
{
    if (sameFile(path))
        return Outcome::refused(
            QStringLiteral("Файл %1 - это рабочая база схем. Выберите другой файл.").arg(path));
    try {
        // The working connection is closed before its file is replaced, and it is not reopened
        // here when the copy fails.
        m_connection.close();
        // The chosen file's bytes go into a temporary file that is checked before it becomes the
        // working file.
        produceFileAtomically(m_connection.file(), [&path](const QString &tmp) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                throw Error(
                    ErrorCode::File,
                    QStringLiteral("Не удалось открыть файл %1: %2").arg(path, in.errorString()));
            QFile out(tmp);
            if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.flush())
                throw Error(ErrorCode::File,
                            QStringLiteral("Не удалось скопировать файл %1: %2")
                                .arg(path, out.errorString()));
            out.close();
            QString problem;
            // Any Error while opening the copy read-only counts as not a database.
            try {
                SqliteDatabase copy;
                copy.openReadOnly(tmp);
                problem = schemeDatabaseProblem(copy, true);
            } catch (const Error &) {
                problem = QStringLiteral("это не база данных");
            }
            if (!problem.isEmpty())
                throw Error(
                    ErrorCode::File,
                    QStringLiteral("Файл %1 не является файлом схем: %2").arg(path, problem));
        });
    } catch (const Error &e) {
        // File errors become a refusal with their message; any other error stays an error.
        return e.code() == ErrorCode::File ? Outcome::refused(e.message(), e.details())
                                           : Outcome::fromError(e);
    }
    // On success the list is rebuilt from the new file.
    return load();
}

} // namespace ruvo
