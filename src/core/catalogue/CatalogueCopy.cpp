/*
 * Copies whole rate catalogues between the two local tables, turns a local catalogue into rows for
 * the remote one and back, and rescales prices from one currency column into another. Each
 * catalogue maps to a rate table and a resource table through table() and resursTable(). The
 * remote catalogue has only a resource table, so local() guards every path that needs a local rate
 * table. Table names come only from those switches, and column names pass currencyIndex() or
 * isAllowedIdentifier() before they are joined into SQL. The replacing functions empty and refill
 * their targets inside one Transaction, while recalculate() reads every row first and then writes
 * only the changed ones in its own.
 */
#include "core/catalogue/CatalogueCopy.h"

#include "core/catalogue/CatalogueRow.h"
#include "core/common/NumberText.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

#include <cmath>

namespace ruvo::CatalogueCopy {

namespace {

// Returns a local catalogue unchanged so it can wrap an argument inline, as in table(local(from)).
// The remote catalogue throws, since it has no local rate table and table() would give an empty
// name.
Catalogue local(Catalogue c)
{
    if (!isLocal(c))
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Каталог на сервере не является локальным: %1").arg(caption(c)));
    return c;
}

// INSERT ... SELECT over the columns both tables have, ids left to the target.
QString copyStatement(SqliteDatabase &db, const QString &from, const QString &to)
{
    const QStringList target = db.columnNames(to);
    QStringList columns;
    // Only the source's columns that the target also has are copied, without id in any letter case
    // and in the source's column order. For example, a source with id, edras, nameras and x and a
    // target with id, edras and nameras give "edras, nameras".
    for (const QString &c : db.columnNames(from))
        if (c.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0 && target.contains(c))
            columns << c;
    const QString list = columns.join(QStringLiteral(", "));
    // ORDER BY id makes the target assign its new ids in the source's order.
    return QStringLiteral("INSERT INTO ") + to + QStringLiteral(" (") + list
        + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + from
        + QStringLiteral(" ORDER BY id");
}

// The number of one bound of a range; 0 when it is none.
double bound(const QString &text, bool *isNumber)
{
    // Callers must read *isNumber rather than the value, since an unparsed bound and a parsed 0
    // both return 0.
    double v = 0;
    *isNumber = tryParseNumber(text, &v);
    return v;
}

} // namespace

QString caption(Catalogue catalogue)
{
    switch (catalogue) {
    case Catalogue::MyPrices:
        return QStringLiteral("Мои расценки");
    case Catalogue::Prices2:
        return QStringLiteral("Расценки 2");
    case Catalogue::Server:
        return QStringLiteral("Расценки на сервере Руво");
    }
    // Reached only for a value outside the enum, such as one cast from an integer, and then the
    // caption is empty.
    return QString();
}

bool isLocal(Catalogue catalogue)
{
    return catalogue != Catalogue::Server;
}

QString table(Catalogue catalogue)
{
    switch (catalogue) {
    case Catalogue::MyPrices:
        return QStringLiteral("price1");
    case Catalogue::Prices2:
        return QStringLiteral("price2");
    case Catalogue::Server:
        break;
    }
    // Server breaks out to this empty name because the remote catalogue has no local rate table;
    // callers go through local() first.
    return QString();
}

QString resursTable(Catalogue catalogue)
{
    switch (catalogue) {
    case Catalogue::MyPrices:
        return QStringLiteral("resurs1");
    case Catalogue::Prices2:
        return QStringLiteral("resurs2");
    case Catalogue::Server:
        return QStringLiteral("resurs_s");
    }
    return QString();
}

QList<Catalogue> targetsOf(Catalogue source)
{
    // Each catalogue offers the other two and never itself.
    switch (source) {
    case Catalogue::MyPrices:
        return {Catalogue::Prices2, Catalogue::Server};
    case Catalogue::Prices2:
        return {Catalogue::MyPrices, Catalogue::Server};
    case Catalogue::Server:
        return {Catalogue::MyPrices, Catalogue::Prices2};
    }
    return {};
}

QString copyGroupCaption(Catalogue source)
{
    return QStringLiteral("Копировать \"") + caption(source) + QStringLiteral("\" в ...  ");
}

int copyLocal(SqliteDatabase &db, Catalogue from, Catalogue to)
{
    // Both checks run before the transaction starts, so the remote catalogue is refused before
    // anything is deleted.
    local(from);
    local(to);
    if (from == to)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Каталог нельзя скопировать в себя: %1").arg(caption(from)));
    // Emptied and filled in one transaction, never dropped: a failure keeps
    // the old target, and the tables keep their indexes.
    Transaction t(db);
    // Rates and resources are emptied before the copies so the target ends with exactly the
    // source's rows and no leftovers.
    db.exec(QStringLiteral("DELETE FROM ") + table(to));
    db.exec(QStringLiteral("DELETE FROM ") + resursTable(to));
    db.exec(copyStatement(db, table(from), table(to)));
    db.exec(copyStatement(db, resursTable(from), resursTable(to)));
    // Counted inside the transaction from the target after the copy, so the result is the number
    // of rates the target now holds. An empty result set reads as 0 through value().
    const int copied = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table(to))
                           .rows.value(0)
                           .value(0)
                           .toInt();
    t.commit();
    return copied;
}

QList<CatalogueRow> rowsForServer(SqliteDatabase &db, Catalogue from, const QString &priceColumn)
{
    // The price column is checked against the currency list before it is joined into the SELECT
    // text.
    if (currencyIndex(priceColumn) < 0)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимая валюта: %1").arg(priceColumn));
    QList<CatalogueRow> rows;
    db.queryEach(QStringLiteral("SELECT edras, nameras, edizm, ") + priceColumn
                     + QStringLiteral(" FROM ") + table(local(from))
                     + QStringLiteral(" ORDER BY id"),
                 {}, [&](const QStringList &c) {
                     // The lambda reads cells by position, so the order edras, nameras, edizm,
                     // price must match the SELECT list above.
                     CatalogueRow row;
                     row.edras = trimLow(c.at(0));
                     row.nameras = trimLow(c.at(1));
                     row.edizm = trimLow(c.at(2));
                     row.price = trimLow(c.at(3));
                     rows << row;
                 });
    return rows;
}

void replaceLocalByRows(SqliteDatabase &db, Catalogue to, const QString &priceColumn,
                        const QList<CatalogueRow> &rows)
{
    if (currencyIndex(priceColumn) < 0)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимая валюта: %1").arg(priceColumn));
    // local() runs here, before the transaction, so the remote catalogue is refused with nothing
    // deleted.
    const QString target = table(local(to));
    const QString insert = QStringLiteral("INSERT INTO ") + target
        + QStringLiteral(" (nameras, edizm, ") + priceColumn
        + QStringLiteral(", edras, rec) values (?,?,?,?,?)");
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM ") + target);
    db.exec(QStringLiteral("DELETE FROM ") + resursTable(to));
    // The target's resources become a copy of resurs_s, whose ras keys refer to rates by their
    // rec.
    db.exec(copyStatement(db, resursTable(Catalogue::Server), resursTable(to)));
    // rec runs 1, 2, 3 and so on in row order, so the third row gets rec "3", which is the key the
    // copied resources use for it.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CatalogueRow &row = rows.at(i);
        db.exec(insert,
                {trimLow(row.nameras), trimLow(row.edizm), trimLow(row.price), trimLow(row.edras),
                 QString::number(i + 1)});
    }
    t.commit();
}

QString recalculatedPrice(const QString &text, double factor)
{
    // Parsing uses the trimmed text, while the untrimmed text is what comes back for a non-number.
    const QString t = trimLow(text);
    if (t.isEmpty())
        return QString();
    bool isNumber = false;
    const double whole = bound(t, &isNumber);
    // A plain number: 100 with factor 1.5 gives "150". A value of 0 or less gives a null string,
    // and the row is left alone.
    if (isNumber)
        return whole > 0 ? formatFixed(whole * factor, 0) : QString();
    // Not a plain number, so only the first dash can split a range.
    const qsizetype dash = t.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return text;
    bool lowIsNumber = false, highIsNumber = false;
    const double low = bound(t.left(dash), &lowIsNumber);
    const double high = bound(t.mid(dash + 1), &highIsNumber);
    // Words with a hyphen are no range.
    if (!lowIsNumber && !highIsNumber)
        return text;
    // With factor 1.5, "100-200" gives "150-300". "0-200" drops the low bound and its dash and
    // gives "300". "0-0" builds nothing and gives null.
    QString result;
    if (low > 0)
        result += formatFixed(low * factor, 0);
    if (low > 0 && high > 0)
        result += QLatin1Char('-');
    if (high > 0)
        result += formatFixed(high * factor, 0);
    // An empty result becomes a null string, the same as the other leave-alone cases.
    return result.isEmpty() ? QString() : result;
}

int recalculate(SqliteDatabase &db, const QString &tableName, const QString &sourceColumn,
                const QString &destColumn, double factor)
{
    // Table and column names are checked before they are joined into SQL.
    if (!isAllowedIdentifier(tableName, {QStringLiteral("price1"), QStringLiteral("price2")}))
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимая таблица расценок: %1").arg(tableName));
    if (currencyIndex(sourceColumn) < 0 || currencyIndex(destColumn) < 0)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимая валюта: %1, %2").arg(sourceColumn, destColumn));
    // NaN, infinity, 0 and negative factors all throw.
    if (!std::isfinite(factor) || factor <= 0)
        throw Error(ErrorCode::Programming,
                    QStringLiteral("Недопустимый коэффициент: %1").arg(factor));

    // All rows are read before any update, so when source and destination are the same column,
    // each price is recalculated exactly once, from its old value.
    QList<std::pair<QString, QString>> changes; // id, new text
    db.queryEach(QStringLiteral("SELECT id, ") + sourceColumn + QStringLiteral(" FROM ") + tableName
                     + QStringLiteral(" ORDER BY id"),
                 {}, [&](const QStringList &row) {
                     const QString price = recalculatedPrice(row.at(1), factor);
                     if (!price.isEmpty())
                         changes.append({row.at(0), price});
                 });
    // Nothing to change means no transaction and a result of 0.
    if (changes.isEmpty())
        return 0;
    const QString update = QStringLiteral("UPDATE ") + tableName + QStringLiteral(" SET ")
        + destColumn + QStringLiteral("=? WHERE id=?");
    Transaction t(db);
    // Each value and id is bound, not joined, and the ids stay as the text the SELECT gave.
    for (const auto &[id, price] : std::as_const(changes))
        db.exec(update, {price, id});
    t.commit();
    return int(changes.size());
}

QString recalculateCaption(Catalogue catalogue)
{
    return QStringLiteral("Пересчитать \"") + caption(catalogue) + QLatin1Char('"');
}

QString recalculateQuestion(const QString &sourceName, const QString &destName)
{
    return QStringLiteral("Пересчитать ") + sourceName + QStringLiteral("  в  ") + destName
        + QLatin1Char('?');
}

} // namespace ruvo::CatalogueCopy
