/*
 * Reads, edits and writes the three material lists (tables list1 to list3) and copies single
 * materials from them into an estimate's materials table. kindOf() classifies each row from its
 * number, unit and price; renumber() gives outline numbers through
 * CatalogueEditing::OutlineNumbering, and write() stores the list renumbered, with positions 1..n,
 * inside one transaction. Every table name passes checkedTable() before it is joined into SQL
 * text. loadStarterOnce() fills an empty list1 from a bundled CSV and records in the ini file that
 * it ran.
 */
#include "core/catalogue/MaterialLists.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/common/CoreResources.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QFile>

namespace ruvo::MaterialLists {

namespace {

QString checkedTable(const QString &table)
{
    // The name is spliced into SQL, so anything but list1, list2 or list3 throws a Storage error
    // before a query runs.
    if (!isAllowedIdentifier(
            table, {QStringLiteral("list1"), QStringLiteral("list2"), QStringLiteral("list3")}))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимый список материалов: %1").arg(table));
    return table;
}

bool isBlank(const MaterialListRow &r)
{
    return trimLow(r.name).isEmpty() && trimLow(r.unit).isEmpty() && trimLow(r.price).isEmpty();
}

} // namespace

QString tableOf(int list)
{
    return list >= 1 && list <= 3 ? QStringLiteral("list%1").arg(list) : QString();
}

MaterialRowKind kindOf(const MaterialListRow &row)
{
    // Order matters: a numbered row without a dash is a group whatever its unit; next "пв" makes a
    // subgroup; an unnumbered row with no unit or price, not freshly inserted, is also a group
    // heading; all else is a material.
    if (!row.number.contains(QLatin1Char('-')) && !row.number.isEmpty())
        return MaterialRowKind::Group;
    if (trimLow(row.unit).toLower() == QStringLiteral("пв"))
        return MaterialRowKind::SubGroup;
    if (row.number.isEmpty() && trimLow(row.unit).isEmpty() && trimLow(row.price).isEmpty()
        && !row.inserted)
        return MaterialRowKind::Group;
    return MaterialRowKind::Material;
}

QList<MaterialListRow> read(SqliteDatabase &db, const QString &table, const QString &condition)
{
    QList<MaterialListRow> rows;
    // Rows come back in numpos order, the positions write() stores.
    db.queryEach(QStringLiteral("SELECT id, nummat, namemat, edizm, price FROM ")
                     + checkedTable(table) + QStringLiteral(" WHERE ") + condition
                     + QStringLiteral(" ORDER BY numpos"),
                 {}, [&rows](const QStringList &r) {
                     rows.append({r.value(0), r.value(1), trimLowRight(r.value(2)),
                                  trimLowRight(r.value(3)), trimLowRight(r.value(4))});
                 });
    return rows;
}

void renumber(QList<MaterialListRow> &rows)
{
    CatalogueEditing::OutlineNumbering numbering;
    for (MaterialListRow &row : rows) {
        // Rows without a name keep their number and do not advance the numbering, unless freshly
        // inserted.
        if (!row.name.isEmpty() || row.inserted)
            row.number = numbering.next(row.unit, row.price, row.inserted, row.number);
    }
}

void write(SqliteDatabase &db, const QString &table, QList<MaterialListRow> rows)
{
    checkedTable(table);
    // A row appended and never filled in is no group of the list.
    rows.removeIf([](const MaterialListRow &r) { return !r.inserted && isBlank(r); });
    renumber(rows);
    Transaction t(db);
    // Numbers are recomputed and numpos is the 1-based index, so the third row kept is stored with
    // 3.
    db.exec(QStringLiteral("DELETE FROM ") + table);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MaterialListRow &r = rows.at(i);
        db.exec(
            QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(" (namemat, edizm, price, nummat, numpos) values (?, ?, ?, ?, ?)"),
            {r.name, r.unit, trimLow(r.price), r.number, QString::number(i + 1)});
    }
    t.commit();
}

bool move(QList<MaterialListRow> &rows, int from, int to)
{
    // to may equal rows.size() to move a row to the end; from == to returns false.
    if (from < 0 || from >= rows.size() || to < 0 || to > rows.size() || from == to)
        return false;
    const MaterialListRow moving = rows.at(from);
    if (kindOf(moving) != MaterialRowKind::Material)
        return false;
    // The copy loses id and number and counts as inserted, so renumber() numbers it afresh.
    MaterialListRow placed = moving;
    placed.id.clear();
    placed.number.clear();
    placed.inserted = true;
    rows.insert(to, placed);
    // Insertion first shifts the original down when from > to: moving 5 to 2 leaves it at 6.
    // Moving 1 to 4 inserts before index 4, removes index 1, and the row ends at 3.
    rows.removeAt(from < to ? from : from + 1);
    return true;
}

int groupEnd(const QList<MaterialListRow> &rows, const QString &number)
{
    if (number.isEmpty())
        return int(rows.size());
    int heading = -1;
    // The heading is the first non-material row with that number; none gives -1.
    for (int i = 0; i < rows.size() && heading < 0; ++i)
        if (rows.at(i).number == number && kindOf(rows.at(i)) != MaterialRowKind::Material)
            heading = i;
    if (heading < 0)
        return -1;
    const bool group = kindOf(rows.at(heading)) == MaterialRowKind::Group;
    for (int i = heading + 1; i < rows.size(); ++i) {
        const MaterialRowKind kind = kindOf(rows.at(i));
        // A group runs to the next group; a subgroup also stops at the next subgroup. The result
        // is the index after its last member.
        if (kind == MaterialRowKind::Group || (!group && kind == MaterialRowKind::SubGroup))
            return i;
    }
    return int(rows.size());
}

void clear(SqliteDatabase &db, const QString &table)
{
    db.exec(QStringLiteral("DELETE FROM ") + checkedTable(table));
}

QString normalisedPrice(const QString &text)
{
    QString s = text;
    // Spaces and no-break spaces go, "." becomes ",", and the leading run of digits and commas is
    // kept: " 1 234.50руб" gives "1234,50".
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s = trimLow(s);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    qsizetype end = 0;
    while (end < s.size() && (s.at(end).isDigit() || s.at(end) == QLatin1Char(',')))
        ++end;
    return s.left(end);
}

bool kindTakesMaterials(DocumentKind kind)
{
    return kind == DocumentKind::Estimate || kind == DocumentKind::Ks2Act;
}

AddResult addToEstimate(SqliteDatabase &smeta, const MaterialListRow &row, bool customers,
                        QString *newId)
{
    // Only materials with a unit are copied, and a name already in the estimate is not added
    // twice.
    if (kindOf(row) != MaterialRowKind::Material || trimLow(row.unit).isEmpty())
        return AddResult::NotAMaterial;
    if (!smeta.query(QStringLiteral("SELECT _id FROM materials WHERE namemat=?"), {row.name})
             .isEmpty())
        return AddResult::AlreadyListed;
    // A customer's material is stored with price "0" and note "z".
    const QString price = customers ? QStringLiteral("0") : normalisedPrice(row.price);
    smeta.exec(
        QStringLiteral("INSERT INTO materials (namemat, edizm, price, note) values(?, ?, ?, ?)"),
        {row.name, row.unit, price, customers ? QStringLiteral("z") : QString()});
    if (newId)
        *newId = QString::number(smeta.lastInsertId());
    return AddResult::Added;
}

QList<MaterialListRow> parseStarter(const QByteArray &csv)
{
    QList<MaterialListRow> rows;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 4)
            continue;
        rows.append({QString(), f.at(0).trimmed(), f.at(1).trimmed(), f.at(2).trimmed(),
                     f.at(3).trimmed()});
    }
    return rows;
}

QList<MaterialListRow> starterRows()
{
    initCoreResources();
    QFile f(QStringLiteral(":/catalogue/starter-materials.csv"));
    // A resource that cannot be opened yields no rows, with a warning logged.
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("Starter materials: %s", qPrintable(f.errorString()));
        return {};
    }
    return parseStarter(f.readAll());
}

int loadStarterOnce(SqliteDatabase &db, IniFile &ini)
{
    if (settings::starterMaterialsLoaded.read(ini))
        return 0;
    int loaded = 0;
    // Starter rows go only into an empty list1; the count comes back as text and is compared with
    // "0".
    if (db.scalar(QStringLiteral("SELECT count(*) FROM list1")) == QLatin1String("0")) {
        const QList<MaterialListRow> rows = starterRows();
        write(db, QStringLiteral("list1"), rows);
        loaded = int(rows.size());
    }
    // The flag is set even when list1 already held rows, so the starter list is never loaded
    // later.
    settings::starterMaterialsLoaded.write(ini, true);
    return loaded;
}

} // namespace ruvo::MaterialLists
