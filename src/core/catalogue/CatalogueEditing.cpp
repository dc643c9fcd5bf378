/*
 * Edits a local rate catalogue as the grid holds it. It numbers rows in outline form, derives the
 * brigade coefficient, writes the grid back over its table, deletes rows, clears a catalogue,
 * finds a row and carries a rate's resources into an estimate's materials. OutlineNumbering keeps
 * group, sub-group and item counters that renumberRates() and the importers feed row by row from
 * the top. writeRates() reads the columns the grid does not carry before it empties the table,
 * then writes every row back with them in one transaction. Table names pass isAllowedIdentifier()
 * before they are joined into SQL.
 */
#include "core/catalogue/CatalogueEditing.h"

#include "core/common/NumberText.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

#include <QHash>

namespace ruvo::CatalogueEditing {

namespace {

// "3", "3-1", "0-2", "3-1-12": a number the numbering gave, not a mark of
// a row still to be numbered.
bool isOutlineNumber(const QString &number)
{
    // digit tracks whether the current part has a digit yet. A dash is allowed only after one and
    // starts a new part, so "-3", "3-", "3--1" and the empty text are false, while "3-1-12" is
    // true.
    bool digit = false;
    for (const QChar c : number) {
        if (c.isDigit())
            digit = true;
        else if (c == QLatin1Char('-') && digit)
            digit = false;
        else
            return false;
    }
    return digit;
}

} // namespace

QString OutlineNumbering::next(const QString &unitText, const QString &priceText, bool insertedItem,
                               const QString &number)
{
    // Unit and price are trimmed before the tests, so blanks alone count as empty.
    const QString unit = trimLow(unitText);
    const QString price = trimLow(priceText);
    enum class Level { Heading, Sub, Item } level = Level::Item;
    // The tests run in this order and the first match wins: inserted item, then "пв" sub-group,
    // then an existing outline number, then no unit and no price. Anything else is an item. A
    // numbered row with any dash is an item unless the "пв" test took it first.
    if (insertedItem)
        level = Level::Item;
    else if (unit.toLower() == QStringLiteral("пв") && price.isEmpty())
        level = Level::Sub;
    else if (isOutlineNumber(number))
        level = number.contains(QLatin1Char('-')) ? Level::Item : Level::Heading;
    else if (unit.isEmpty() && price.isEmpty())
        level = Level::Heading;
    // For example, the levels heading, sub-group, item, item, heading, item give "1", "1-1",
    // "1-1-1", "1-1-2", "2", "2-1".
    switch (level) {
    case Level::Heading:
        // A heading resets both lower counters so numbering restarts inside the new group.
        ++m_group;
        m_sub = m_item = 0;
        return QString::number(m_group);
    case Level::Sub:
        ++m_sub;
        // A sub-group resets only the item counter, and the group number stays.
        m_item = 0;
        return QString::number(m_group) + QLatin1Char('-') + QString::number(m_sub);
    case Level::Item:
        break;
    }
    ++m_item;
    // Items take the three-part form only once the group has had a sub-group; before that they are
    // K-N.
    return m_sub > 0 ? QStringLiteral("%1-%2-%3").arg(m_group).arg(m_sub).arg(m_item)
                     : QStringLiteral("%1-%2").arg(m_group).arg(m_item);
}

void renumberRates(QList<CatalogueRow> &rows)
{
    // A fresh numbering for each call, so numbers always restart at 1.
    OutlineNumbering numbering;
    for (CatalogueRow &row : rows) {
        // Rows without a name are skipped entirely: they keep their number and move no counter.
        // The old number goes in as `number`, so each row keeps the level it had.
        if (!row.nameras.isEmpty())
            row.edras = numbering.next(row.edizm, row.price, false, row.edras);
    }
}

QString brigadeKoef(const QString &clientPrice, const QString &brigadePrice)
{
    double client = 0, brigade = 0;
    // An unparsable text or a value of 0 on either side gives the empty text that means no change,
    // and the division only runs with a non-zero client price. For example, brigade 150 over
    // client 200 gives 0.75.
    if (!tryParseNumber(clientPrice, &client) || !tryParseNumber(brigadePrice, &brigade))
        return QString();
    if (client == 0 || brigade == 0)
        return QString();
    return formatGeneral(brigade / client);
}

void writeRates(SqliteDatabase &db, const QString &table, const QString &priceColumn,
                const QList<CatalogueRow> &rows, bool linkShown)
{
    // Both names are checked before they are joined into SQL.
    if (!isAllowedIdentifier(table, {QStringLiteral("price1"), QStringLiteral("price2")}))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимая таблица расценок: %1").arg(table));
    if (currencyIndex(priceColumn) < 0)
        throw Error(ErrorCode::Storage, QStringLiteral("Недопустимая валюта: %1").arg(priceColumn));
    const bool isPrice1 = table == QLatin1String("price1");

    // What the grid does not carry, by id.
    QStringList kept = currencyColumns();
    // kept becomes the currencies other than priceColumn, then "mat", then "link" and "koef" when
    // the grid lacks them. For price1 with the brigade column hidden, it ends with mat, link.
    kept.removeAll(priceColumn);
    kept << QStringLiteral("mat");
    if (!isPrice1)
        kept << QStringLiteral("link") << QStringLiteral("koef");
    else if (!linkShown)
        kept << QStringLiteral("link");
    // Read before the DELETE below and keyed by id as text. Each value list follows kept's order.
    QHash<QString, QStringList> old;
    db.queryEach(QStringLiteral("SELECT id, ") + kept.join(QStringLiteral(", "))
                     + QStringLiteral(" FROM ") + table,
                 {}, [&](const QStringList &r) { old.insert(r.first(), r.mid(1)); });

    // This column order must match the order values are appended in the loop: fixed columns, then
    // koef and link when written from the grid, then kept.
    QStringList columns = {QStringLiteral("edras"), QStringLiteral("nameras"),
                           QStringLiteral("edizm"), priceColumn, QStringLiteral("rec")};
    if (isPrice1)
        columns << QStringLiteral("koef");
    if (isPrice1 && linkShown)
        columns << QStringLiteral("link");
    columns << kept;
    QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
        + columns.join(QLatin1Char(',')) + QStringLiteral(") values (");
    // One placeholder for each column.
    for (int i = 0; i < columns.size(); ++i)
        insert += i ? QStringLiteral(",?") : QStringLiteral("?");
    insert += QLatin1Char(')');

    {
        Transaction t(db);
        db.exec(QStringLiteral("DELETE FROM ") + table);
        QVariantList values;
        for (const CatalogueRow &row : rows) {
            // Rows blank in name, unit and price are dropped, whatever their number holds.
            if (trimLow(row.nameras).isEmpty() && trimLow(row.edizm).isEmpty()
                && trimLow(row.price).isEmpty())
                continue;
            values.clear();
            values << trimLow(row.edras) << trimLow(row.nameras) << trimLow(row.edizm)
                   << trimLow(row.price) << trimLow(row.rec);
            if (isPrice1)
                values << trimLow(row.koef);
            if (isPrice1 && linkShown)
                values << trimLow(row.link);
            // A row whose id is not in the old table, such as a new row, gets an empty string
            // rather than NULL for every kept column.
            const QStringList carried = old.value(row.id);
            for (int i = 0; i < kept.size(); ++i)
                values << (carried.isEmpty() ? QString(QLatin1String("")) : carried.value(i));
            db.exec(insert, values);
        }
        t.commit();
    }
}

void deleteRate(SqliteDatabase &db, const QString &table, const QString &id)
{
    if (!isAllowedIdentifier(table, {QStringLiteral("price1"), QStringLiteral("price2")}))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимая таблица расценок: %1").arg(table));
    // The id is bound, so only the table name is joined into the text.
    db.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id=?"), {id});
}

bool hasResources(SqliteDatabase &db, const QString &resursTable)
{
    // An unknown table name returns false rather than throwing, so the question simply leaves
    // resources out.
    if (!isAllowedIdentifier(
            resursTable,
            {QStringLiteral("resurs1"), QStringLiteral("resurs2"), QStringLiteral("resurs_s")}))
        return false;
    return !db.query(QStringLiteral("SELECT * FROM ") + resursTable
                     + QStringLiteral(" WHERE 1 LIMIT 1"))
                .isEmpty();
}

QString clearQuestion(const QString &caption, bool withResources)
{
    return QStringLiteral("Удалить ") + caption
        + (withResources ? QStringLiteral(" и ресурсы, привязанные к расценкам") : QString())
        + QLatin1Char('?');
}

void clearCatalogue(SqliteDatabase &db, const QString &table, const QString &resursTable)
{
    // resurs_s is not in this list, so the server's resources can never be cleared here.
    if (!isAllowedIdentifier(table, {QStringLiteral("price1"), QStringLiteral("price2")})
        || !isAllowedIdentifier(resursTable,
                                {QStringLiteral("resurs1"), QStringLiteral("resurs2")}))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Недопустимая таблица расценок: %1").arg(table));
    runBatch(db,
             {QStringLiteral("DELETE FROM ") + table, QStringLiteral("DELETE FROM ") + resursTable},
             true);
}

int findRow(const QList<CatalogueRow> &rows, int column, const QString &text, int start)
{
    const QString needle = text.toLower();
    // A negative start is read as 0, and a start past the end returns -1. Column 0 searches the
    // number, and any other value searches the name.
    for (int i = std::max(0, start); i < rows.size(); ++i) {
        const QString &cell = column == 0 ? rows.at(i).edras : rows.at(i).nameras;
        if (cell.toLower().contains(needle))
            return i;
    }
    return -1;
}

QString positionPrice(const QString &catalogueText)
{
    // Both ordinary and non-breaking spaces are removed, so grouped thousands parse.
    QString t = catalogueText;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    // Only the part before the first dash is kept. A text starting with a dash, such as "-5",
    // leaves nothing and gives empty.
    if (dash >= 0)
        t = t.left(dash);
    double v = 0;
    if (!tryParseNumber(t, &v) || v <= 0)
        return QString();
    // The cleaned text is returned, not a reformatted number, so its decimals stay as written:
    // "250.5" gives "250,5".
    return t;
}

int addLinkedMaterials(SqliteDatabase &price, const QString &resursTable, const QString &key,
                       SqliteDatabase &smeta)
{
    // An unknown resource table adds nothing rather than throwing.
    if (!isAllowedIdentifier(
            resursTable,
            {QStringLiteral("resurs1"), QStringLiteral("resurs2"), QStringLiteral("resurs_s")}))
        return 0;
    const QueryResult res = price.query(QStringLiteral("SELECT * FROM ") + resursTable
                                        + QStringLiteral(" WHERE ras=") + quoted(key));
    int added = 0;
    for (qsizetype i = 0; i < res.size(); ++i) {
        const QString name = res.value(i, QStringLiteral("name"));
        // Each name is checked against the list as it grows, so a name repeated among the rate's
        // resources is added only once.
        if (!smeta.query(QStringLiteral("SELECT * FROM materials WHERE namemat=") + quoted(name))
                 .isEmpty())
            continue;
        // The resource's name, edizm and cena go into namemat, edizm and price.
        smeta.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, price) values(")
                   + quoted(name) + QLatin1Char(',') + quoted(res.value(i, QStringLiteral("edizm")))
                   + QLatin1Char(',') + quoted(res.value(i, QStringLiteral("cena")))
                   + QStringLiteral(");"));
        ++added;
    }
    return added;
}

} // namespace ruvo::CatalogueEditing
