/*
 * Converts rows of the "shema" table between their nine text cells and a typed view, reads and
 * writes the stored number texts, and groups the rows into schemes. readSchemeRows fetches every
 * row. splitSchemes then uses the counter row and the wall-1 rows to find each scheme's position
 * and name, and gathers the rows of that position that bear the name. It also gives repeated names
 * a numbered suffix. The SchemeText helpers hold the shared text forms (type codes, flags,
 * numbers) that rowType and the splitting rely on. schemeDatabaseProblem checks that a file has
 * the table, its columns, passes an integrity check and, when asked, holds a readable counter.
 */
#include "core/rooms/SchemeRows.h"

#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace ruvo {

SchemeRow SchemeRow::fromCells(const QStringList &cells)
{
    SchemeRow r;
    QString *fields[] = {&r.number, &r.name,  &r.stena, &r.type,  &r.width,
                         &r.height, &r.otkos, &r.sill,  &r.bblock};
    // cells.value(i) yields an empty string for a missing cell, so a short list leaves the later
    // fields empty, and cells past the ninth are ignored.
    for (int i = 0; i < 9; ++i)
        *fields[i] = cells.value(i);
    return r;
}

QStringList SchemeRow::cells() const
{
    return {number, name, stena, type, width, height, otkos, sill, bblock};
}

SchemeRowType SchemeRow::rowType() const
{
    SchemeRowType t;
    // A correction is recognised by its wall column before its type is looked at, because its type
    // holds only the sign: "-" subtracts, any other text adds.
    if (stena == QLatin1String("correct")) {
        t.kind = SchemeRowKind::Correction;
        t.minus = type == QLatin1String("-");
        return t;
    }
    if (type == QLatin1String("countL")) {
        t.kind = SchemeRowKind::WallCount;
        return t;
    }
    // An empty type stays Other with line -1; the check also keeps type.at(0) from reading past
    // the end.
    if (type.isEmpty())
        return t;
    const QChar letter = type.at(0);
    if (letter == u'L')
        t.kind = SchemeRowKind::Wall;
    else if (letter == u'D')
        t.kind = SchemeRowKind::Door;
    else if (letter == u'W')
        t.kind = SchemeRowKind::Window;
    else
        return t;
    const QString digits = type.mid(1);
    bool ok = false;
    const int n = digits.toInt(&ok);
    // The round trip through QString::number keeps only the plain form: "L3" gives 3, but "L03"
    // parses to 3 and prints "3", so line is -1; a bare "L" fails toInt and is -1 too.
    t.line = ok && QString::number(n) == digits ? n : -1;
    return t;
}

namespace SchemeText {

QString correctionKey(SchemeQuantity q)
{
    // Indexed by the enum's integer value, so the keys must stay in the order of SchemeQuantity.
    static const char *const keys[SchemeQuantityCount]
        = {"SPola", "SSten", "PmPotolok", "PmPola", "Otkos", "SOkon", "SGKL"};
    return QString::fromLatin1(keys[int(q)]);
}

QString wallName(int wall)
{
    return QStringLiteral("Стена L") + QString::number(wall);
}

QString wallType(int wall)
{
    return QStringLiteral("L") + QString::number(wall);
}

QString doorType(int line)
{
    return QStringLiteral("D") + QString::number(line);
}

QString windowType(int line)
{
    return QStringLiteral("W") + QString::number(line);
}

QString flag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

bool isSet(const QString &flag)
{
    // Any non-empty text other than "0" counts as set, so both "1" and "-1" read as set.
    return !flag.isEmpty() && flag != QLatin1String("0");
}

QString number(double value)
{
    // Rounds half away from zero to two places, then drops the decimals when the result is whole:
    // 2.499 becomes 2.5 and is written with two decimals, while 3.996 becomes 4.00 and is written
    // "4".
    const double rounded = roundHalfAway(value, 2);
    if (rounded == std::floor(rounded))
        return formatFixed(rounded, 0);
    return formatFixed(rounded, 2);
}

double value(const QString &text)
{
    // The stored forms ("4", "2,50") are read without the locale: digits
    // over a power of ten give the correctly rounded double, as parsing does.
    qint64 digits = 0;
    qint64 power = 1;
    bool separator = false;
    int count = 0;
    for (const QChar c : text) {
        // Only the first 15 digits take the fast path, so the integer stays well inside qint64 and
        // is exact as a double. A sixteenth digit fails this test and reaches the final branch,
        // handing the text to parseNumber. Example: "2,50" gives digits 250 and power 100, so the
        // result is 2.5.
        if (c >= u'0' && c <= u'9' && count < 15) {
            digits = digits * 10 + (c.unicode() - u'0');
            if (separator)
                power *= 10;
            ++count;
        } else if ((c == u',' || c == u'.') && !separator) {
            separator = true;
        } else {
            return parseNumber(text);
        }
    }
    // A text without digits, such as "" or ",", is also left to parseNumber.
    if (count == 0)
        return parseNumber(text);
    return double(digits) / double(power);
}

double size(const QString &text)
{
    const double v = value(text);
    // A NaN would pass through std::clamp unchanged, so non-finite values are turned into 0 first.
    if (!std::isfinite(v))
        return 0;
    // The value is clamped to 0 to maxSize, then formatted and read back, so the figure equals
    // what the box shows: 150 gives 100, and 2.499 gives 2.5.
    return value(number(std::clamp(v, 0.0, maxSize)));
}

} // namespace SchemeText

QList<SchemeRow> readSchemeRows(SqliteDatabase &db)
{
    QList<SchemeRow> rows;
    db.queryEach(QStringLiteral("SELECT number, name, stena, type, width, height, otkos, sill, "
                                "bblock FROM shema WHERE 1"),
                 {}, [&rows](const QStringList &cells) { rows << SchemeRow::fromCells(cells); });
    return rows;
}

QList<StoredScheme> splitSchemes(const QList<SchemeRow> &rows)
{
    // Stays -1 until the first "count" row; later count rows are ignored. With no count row the
    // loop below admits no position and the result is empty.
    double counter = -1;
    QMap<int, QString> nameAt; // position -> the name of its wall-1 row
    static const QString firstWall = SchemeText::wallName(1);
    for (const SchemeRow &r : rows) {
        if (counter < 0 && r.stena == QLatin1String("count")) {
            counter = SchemeText::value(r.width);
            continue;
        }
        if (r.stena != firstWall)
            continue;
        bool ok = false;
        const int p = r.number.toInt(&ok);
        // Loading has always matched the position's text exactly.
        if (ok && p >= 1 && QString::number(p) == r.number && !nameAt.contains(p))
            nameAt.insert(p, r.name);
    }
    QList<StoredScheme> out;
    QHash<QString, qsizetype> indexAt; // by the position's text
    QStringList stored;
    // QMap walks keys in ascending order, so schemes come out in tab order. The walk stops at the
    // first position above the counter.
    for (auto it = nameAt.cbegin(); it != nameAt.cend() && it.key() <= counter; ++it) {
        // Keyed by the position's text, so the second pass matches r.number exactly, as the first
        // pass required.
        indexAt.insert(QString::number(it.key()), out.size());
        out.append({it.key(), it.value(), it.value(), {}});
        stored << it.value();
    }
    for (const SchemeRow &r : rows) {
        const auto at = indexAt.constFind(r.number);
        if (at == indexAt.cend())
            continue;
        StoredScheme &s = out[*at];
        // Rows at the position that bear another name join no scheme.
        if (r.name == s.storedName)
            s.rows.append(r);
    }
    QStringList given;
    for (StoredScheme &s : out) {
        // The first holder of a name keeps it. Each later one takes the first " (k)" that matches,
        // ignoring case, neither a stored name nor one already given. Example: stored A, A, "A
        // (2)" become A, "A (3)", "A (2)".
        if (given.contains(s.storedName)) {
            for (int k = 2;; ++k) {
                const QString candidate = s.storedName + QStringLiteral(" (%1)").arg(k);
                if (!stored.contains(candidate, Qt::CaseInsensitive)
                    && !given.contains(candidate, Qt::CaseInsensitive)) {
                    s.name = candidate;
                    break;
                }
            }
        }
        given << s.name;
    }
    return out;
}

QString schemeDatabaseProblem(SqliteDatabase &db, bool needCounter)
{
    // Checks run in this order, and the first failure's message is returned; an empty string means
    // every check passed.
    if (!db.tableExists(QStringLiteral("shema")))
        return QStringLiteral("В файле нет таблицы схем");
    const QStringList expected {"number", "name",  "stena", "type",  "width",
                                "height", "otkos", "sill",  "bblock"};
    const QStringList columns = db.columnNames(QStringLiteral("shema"));
    for (const QString &c : expected) {
        if (!columns.contains(c))
            return QStringLiteral("В таблице схем нет столбца %1").arg(c);
    }
    // A file cut short or damaged may still show its first pages: read them all.
    const QString check = db.scalar(QStringLiteral("PRAGMA quick_check"));
    if (check != QLatin1String("ok"))
        return QStringLiteral("Файл повреждён (%1)").arg(check.left(200));
    if (needCounter) {
        const QString counter
            = db.scalar(QStringLiteral("SELECT width FROM shema WHERE stena='count'"));
        if (counter.isNull())
            return QStringLiteral("В файле нет счётчика схем");
        // Whole and not negative; older files may write it with a zero fraction.
        static const QRegularExpression whole(QStringLiteral("^\\s*\\d{1,9}([.,]0*)?\\s*$"));
        // Up to nine digits, optionally followed by "." or "," and zeros only, with surrounding
        // spaces allowed: "12" and " 7,00 " pass, while "-1", "2,5" and "" fail.
        if (!whole.match(counter).hasMatch())
            return QStringLiteral("Счётчик схем повреждён: «%1»").arg(counter.left(40));
    }
    return {};
}

} // namespace ruvo
