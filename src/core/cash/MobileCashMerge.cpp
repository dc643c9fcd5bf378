/*
 * Merges the phone's exchange database into the desktop people and cash databases. mergeMobileCash
 * adds the columns older books lack, reads five phone tables whole into Rows, closes and hashes
 * the exchange file, and then drops malformed rows through PhoneRowCheck. When that hash is not
 * yet recorded, it merges parties into the people database, then parties, entries, receipt lines
 * and warehouse rows into the cash database together with the hash. Matching is by content keys:
 * Matches hands out desktop ids per key, and Target writes phone rows by mapping column names
 * case-insensitively.
 */
#include "core/cash/MobileCashMerge.h"

#include "core/cash/CashBook.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/Databases.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <cmath>

namespace ruvo {

namespace {

// Holds one row per merged exchange file, with its SHA-256 and the time of the merge;
// mergeMobileCash creates it on demand.
const QString kMergedTable = QStringLiteral("MobileMerged");

// One table read whole, its cells found by column name whatever the case
// (the phone and older books do not spell every column alike).
struct Rows
{
    // Column names in the order the query returned them; each row of `rows` holds its values at
    // the same indexes.
    QStringList columns;
    QList<QStringList> rows;

    // A linear search that returns the first column equal to `name` regardless of case, so "Date"
    // is found by "date"; -1 when there is none.
    int column(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // Gives an empty string for a missing column, or for a row shorter than `columns`; `row` must
    // be a valid row index.
    QString cell(qsizetype row, const QString &name) const
    {
        const int c = column(name);
        return c < 0 ? QString() : rows.at(row).value(c);
    }
};

// SQLite itself ignores the case of table names; the two sides spell some
// of them differently ("Customer", "customer").
bool hasTable(SqliteDatabase &db, const QString &table)
{
    // The scalar is null when no table matches. The name is bound as a parameter rather than
    // spliced into the SQL.
    return !db.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? "
                                     "COLLATE NOCASE"),
                      {table})
                .isNull();
}

Rows readAll(SqliteDatabase &db, const QString &table)
{
    // A missing table reads as empty Rows. Loops over it do nothing, and every column() lookup on
    // it returns -1.
    if (!hasTable(db, table))
        return {};
    QueryResult r = db.query(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    return {r.columns, r.rows};
}

// Quotes an SQL identifier: embedded quotes are doubled, so `a"b` becomes `"a""b"`.
QString identifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Names compare in stored form, blanks at the ends ignored.
QString nameKey(const QString &text)
{
    // Trims before applying storedName, so " Иванов " and "Иванов" give the same key.
    return storedName(text.trimmed());
}

// Amounts compare by value: the phone writes "100.00" where the desktop has
// "100"; text that is no number compares as itself.
QString amountKey(const QString &text)
{
    // Text that parses is re-rendered with formatGeneral, so equal values get the same key.
    // Unparsable text is only trimmed, so " x" and "x" still match.
    double value = 0;
    if (tryParseNumber(text, &value))
        return formatGeneral(value);
    return text.trimmed();
}

// The phone's rows pass the rules a typed entry passes before any of them is
// written: an amount that is no money or beyond the bound, or a date that is
// no date, would break every total and filter of the book. Refused rows are
// dropped and named in `refused`; the rest go on.
class PhoneRowCheck
{
public:
    // Keeps a reference to the caller's list, which must outlive the check.
    explicit PhoneRowCheck(QStringList &refused) : m_refused(refused) { }

    // Entries: a real date, and each amount empty or money, kept to the
    // kopeck as a typed one is.
    void entries(Rows &rows)
    {
        // An entry with no date column at all is refused, with an empty value shown. An amount
        // column the phone lacks is skipped.
        keep(rows, QStringLiteral("cash"), QStringLiteral("_id"),
             [&rows](QStringList &row, QStringList &faults) {
                 const int date = rows.column(QStringLiteral("date"));
                 if (date < 0 || !parseShortDate(row.value(date).trimmed()).isValid())
                     faults << QStringLiteral("дата «%1»")
                                   .arg(shown(date < 0 ? QString() : row.value(date)));
                 for (int a = 0; a < kCashAmountCount; ++a) {
                     const int c = rows.column(cashAmountColumn(CashAmount(a)));
                     if (c < 0)
                         continue;
                     // An amount that typedCashAmount accepts replaces the cell in the row copy,
                     // so keep() stores and later writes the normalized text.
                     const std::optional<QString> kept = typedCashAmount(row.value(c));
                     if (kept)
                         row[c] = *kept;
                     else
                         faults << QStringLiteral("%1 «%2»").arg(
                             cashAmountCaption(CashAmount(a)).toLower(), shown(row.value(c)));
                 }
             });
    }

    // Receipt and warehouse lines: dates that are dates, quantities and
    // prices that are bounded numbers (a quantity may have more places than
    // kopecks, so it stays as the phone wrote it).
    void lines(Rows &rows, const QString &table, const QString &key, const QStringList &dates,
               const QStringList &quantities, const QStringList &money)
    {
        // Unlike entries, a missing column or an empty cell passes here; only text that is present
        // and unreadable is refused.
        keep(rows, table, key, [&](QStringList &row, QStringList &faults) {
            for (const QString &name : dates) {
                const int c = rows.column(name);
                if (c >= 0 && !row.value(c).trimmed().isEmpty()
                    && !parseShortDate(row.value(c).trimmed()).isValid())
                    faults << QStringLiteral("дата «%1»").arg(shown(row.value(c)));
            }
            // Money is read with Money::parse and quantities with tryParseNumber, which must also
            // give a finite value. Both are bounded by kCashAmountLimit in absolute value. Neither
            // kind is rewritten in the row.
            for (const QString &name : quantities + money) {
                const int c = rows.column(name);
                if (c < 0 || row.value(c).trimmed().isEmpty())
                    continue;
                double v = 0;
                // A name listed both as quantity and as money is checked as money.
                const bool isMoney = money.contains(name);
                const std::optional<double> amount
                    = isMoney ? Money::parse(row.value(c)) : std::nullopt;
                const bool number = isMoney
                    ? amount.has_value()
                    : tryParseNumber(row.value(c).trimmed(), &v) && std::isfinite(v);
                if (amount)
                    v = *amount;
                // For example, a price of "abc", or one above kCashAmountLimit, adds the fault
                // "price «abc»".
                if (!number || std::abs(v) > kCashAmountLimit)
                    faults << QStringLiteral("%1 «%2»").arg(name, shown(row.value(c)));
            }
        });
    }

private:
    // Only the first 40 characters go into a message, so a long unreadable value stays short.
    static QString shown(const QString &value) { return value.left(40); }

    // Runs `check` on a copy of each row and keeps the passing rows, including any rewrites, in
    // their order. A failing row adds a line such as "cash, _id 7: дата «abc»".
    template<typename Check>
    void keep(Rows &rows, const QString &table, const QString &key, Check check)
    {
        QList<QStringList> kept;
        for (qsizetype i = 0; i < rows.rows.size(); ++i) {
            QStringList row = rows.rows.at(i);
            QStringList faults;
            check(row, faults);
            if (faults.isEmpty()) {
                kept << row;
                continue;
            }
            m_refused << QStringLiteral("%1, %2 %3: %4")
                             .arg(table, key, rows.cell(i, key), faults.join(QStringLiteral(", ")));
        }
        // Only the row list is replaced; `columns` stays as read, so the later column lookups
        // still hold.
        rows.rows = kept;
    }

    QStringList &m_refused;
};

// Joins key parts with U+001F, so ("ab","c") and ("a","bc") give different keys as long as no part
// contains that character.
QString joined(const QStringList &parts)
{
    return parts.join(QChar(0x1f));
}

// A target table written from rows of the same table of the phone: the
// phone's columns that the target has (whatever their case) except the key.
class Target
{
public:
    // Builds `m_columns` parallel to `source.columns`. Each phone column gets the last target
    // column that matches it regardless of case, and the key column is blanked so phone ids never
    // overwrite desktop ids. For example, the phone's "FIO" maps to "fio", and "_id" maps to "".
    Target(SqliteDatabase &db, const QString &table, const QString &key, const Rows &source)
        : m_db(db), m_table(table), m_own(db.columnNames(table))
    {
        for (const QString &column : source.columns) {
            QString match;
            for (const QString &t : m_own) {
                if (t.compare(column, Qt::CaseInsensitive) == 0)
                    match = t;
            }
            if (match.compare(key, Qt::CaseInsensitive) == 0)
                match.clear();
            m_columns << match;
        }
    }

    // The phone's non-empty values, and `fixed` (target column, lower case, to
    // value) whatever they are: a desktop value is not wiped by a phone that
    // never filled it.
    void update(const QString &keyColumn, const QString &id, const QStringList &row,
                const QHash<QString, QString> &fixed = {})
    {
        // When no column has a value, no statement runs. The id is appended last, to match the
        // final ? of the WHERE clause.
        QStringList sets;
        QVariantList params;
        collect(row, fixed, false, sets, params);
        if (sets.isEmpty())
            return;
        for (QString &s : sets)
            s += QStringLiteral("=?");
        params << id;
        m_db.exec(
            QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                .arg(identifier(m_table), sets.join(QStringLiteral(", ")), identifier(keyColumn)),
            params);
    }

    // Passes all=true, so blank phone values are written too. A row with no mapped columns is
    // inserted with defaults. Returns lastInsertId as text, which mergeParties keeps as the new
    // row's id.
    QString insert(const QStringList &row, const QHash<QString, QString> &fixed = {})
    {
        QStringList columns;
        QVariantList params;
        collect(row, fixed, true, columns, params);
        if (columns.isEmpty()) {
            m_db.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(identifier(m_table)));
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(identifier(m_table), columns.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", "))),
                      params);
        }
        return QString::number(m_db.lastInsertId());
    }

private:
    // The first phone column that maps to a target column wins, because `done` skips later ones. A
    // `fixed` entry replaces the phone value. In update mode (all=false), a blank value is left
    // out.
    void collect(const QStringList &row, const QHash<QString, QString> &fixed, bool all,
                 QStringList &columns, QVariantList &params) const
    {
        QSet<QString> done;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QString &column = m_columns.at(i);
            const QString lower = column.toLower();
            if (column.isEmpty() || done.contains(lower))
                continue;
            done.insert(lower);
            QString value = row.value(i);
            if (fixed.contains(lower))
                value = fixed.value(lower);
            else if (!all && value.trimmed().isEmpty())
                continue;
            columns << identifier(column);
            params << (value.isNull() ? QVariant(QString()) : QVariant(value));
        }
        // A fixed value the phone has no column for still reaches the target.
        for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
            if (done.contains(it.key()))
                continue;
            for (const QString &t : m_own) {
                if (t.toLower() == it.key()) {
                    columns << identifier(t);
                    params << it.value();
                }
            }
        }
    }

    SqliteDatabase &m_db;
    QString m_table;
    QStringList m_own;
    QStringList m_columns; // per column of the phone's rows: the target's name, or empty
};

// Rows of the desktop by match key; each desktop row answers one phone row.
class Matches
{
public:
    // Ids queue per key in the order they were added, and take() removes the first one. Two
    // identical desktop rows thus answer two identical phone rows, and a third such phone row gets
    // an empty id and is inserted.
    void add(const QString &key, const QString &id) { m_free[key] << id; }
    QString take(const QString &key)
    {
        auto it = m_free.find(key);
        if (it == m_free.end() || it->isEmpty())
            return {};
        return it->takeFirst();
    }

private:
    QHash<QString, QStringList> m_free;
};

// Customers by name, then objects by name and customer, into one database.
void mergeParties(SqliteDatabase &target, const QString &customerTable, const QString &objectTable,
                  const Rows &customers, const Rows &objects)
{
    // Desktop customers are indexed by the normalized fio; the first id wins for a name that
    // appears twice.
    const Rows own = readAll(target, customerTable);
    QHash<QString, QString> byName;
    for (qsizetype i = 0; i < own.rows.size(); ++i) {
        const QString key = nameKey(own.cell(i, QStringLiteral("fio")));
        if (!byName.contains(key))
            byName.insert(key, own.cell(i, QStringLiteral("_id")));
    }
    Target customerTarget(target, customerTable, QStringLiteral("_id"), customers);
    for (qsizetype i = 0; i < customers.rows.size(); ++i) {
        const QString name = nameKey(customers.cell(i, QStringLiteral("fio")));
        // A phone customer without a name is skipped entirely.
        if (name.isEmpty())
            continue;
        // The stored fio is the normalized name, so later merges find it under the same key.
        const QHash<QString, QString> fixed {{QStringLiteral("fio"), name}};
        const QString id = byName.value(name);
        // A newly inserted customer goes into byName, so a repeat of that name later in the phone
        // list updates the row just inserted.
        if (!id.isEmpty())
            customerTarget.update(QStringLiteral("_id"), id, customers.rows.at(i), fixed);
        else
            byName.insert(name, customerTarget.insert(customers.rows.at(i), fixed));
    }

    const Rows ownObjects = readAll(target, objectTable);
    QHash<QString, QString> byObject;
    // The key pairs the object name with its customer's fio, so the same object name under two
    // customers stays two rows.
    const auto objectKey = [](const Rows &rows, qsizetype i) {
        return joined({nameKey(rows.cell(i, QStringLiteral("object"))),
                       nameKey(rows.cell(i, QStringLiteral("fio")))});
    };
    for (qsizetype i = 0; i < ownObjects.rows.size(); ++i) {
        const QString key = objectKey(ownObjects, i);
        if (!byObject.contains(key))
            byObject.insert(key, ownObjects.cell(i, QStringLiteral("_id")));
    }
    Target objectTarget(target, objectTable, QStringLiteral("_id"), objects);
    for (qsizetype i = 0; i < objects.rows.size(); ++i) {
        const QString name = nameKey(objects.cell(i, QStringLiteral("object")));
        if (name.isEmpty())
            continue;
        const QHash<QString, QString> fixed {
            {QStringLiteral("object"), name},
            {QStringLiteral("fio"), nameKey(objects.cell(i, QStringLiteral("fio")))}};
        const QString key = objectKey(objects, i);
        const QString id = byObject.value(key);
        if (!id.isEmpty())
            objectTarget.update(QStringLiteral("_id"), id, objects.rows.at(i), fixed);
        else
            byObject.insert(key, objectTarget.insert(objects.rows.at(i), fixed));
    }
}

// The date is compared as trimmed text, not parsed, and the receipt key is not part of the key, so
// an entry matches whatever key either side gave it.
QString entryKey(const Rows &rows, qsizetype i)
{
    QStringList parts {nameKey(rows.cell(i, QStringLiteral("customer"))),
                       nameKey(rows.cell(i, QStringLiteral("object"))),
                       rows.cell(i, QStringLiteral("date")).trimmed()};
    for (int a = 0; a < kCashAmountCount; ++a)
        parts << amountKey(rows.cell(i, cashAmountColumn(CashAmount(a))));
    return joined(parts);
}

// Entries, then receipt lines under the keys the entries got, then the
// warehouse rows; all in the cash database.
void mergeLedger(SqliteDatabase &cash, const Rows &entries, const Rows &lines, const Rows &storage)
{
    // Collects the receipt keys in use from both the entries' cheki and the lines' val. A claimed
    // key then never collides with an existing entry or line, even an orphaned line.
    const QString cheki = QStringLiteral("cheki");
    const Rows ownEntries = readAll(cash, QStringLiteral("cash"));
    Matches entryMatches;
    QHash<QString, QString> keyOf; // desktop entry id -> its receipt key
    QSet<QString> keysInUse;
    for (qsizetype i = 0; i < ownEntries.rows.size(); ++i) {
        const QString id = ownEntries.cell(i, QStringLiteral("_id"));
        const QString key = ownEntries.cell(i, cheki).trimmed();
        entryMatches.add(entryKey(ownEntries, i), id);
        keyOf.insert(id, key);
        if (!key.isEmpty())
            keysInUse.insert(key);
    }
    const Rows ownLines = readAll(cash, QStringLiteral("checks"));
    for (qsizetype i = 0; i < ownLines.rows.size(); ++i) {
        const QString key = ownLines.cell(i, QStringLiteral("val")).trimmed();
        if (!key.isEmpty())
            keysInUse.insert(key);
    }

    // The CashBook over the cash database is used here only for newReceiptKey.
    CashBook book(cash);
    // The phone's key where the desktop does not use it yet, else a fresh one.
    const auto claim = [&](const QString &phoneKey) {
        QString key = phoneKey;
        QDateTime at = QDateTime::currentDateTime();
        while (keysInUse.contains(key)) {
            key = book.newReceiptKey(at);
            at = at.addMSecs(1);
        }
        keysInUse.insert(key);
        return key;
    };

    // Several phone entries that share one phone key get one desktop key, because a repeated key
    // is looked up here instead of claimed again.
    QHash<QString, QString> receiptKeys; // phone key -> desktop key
    Target entryTarget(cash, QStringLiteral("cash"), QStringLiteral("_id"), entries);
    for (qsizetype i = 0; i < entries.rows.size(); ++i) {
        const QStringList &row = entries.rows.at(i);
        const QString phoneKey = entries.cell(i, cheki).trimmed();
        QHash<QString, QString> fixed {
            {QStringLiteral("customer"), nameKey(entries.cell(i, QStringLiteral("customer")))},
            {QStringLiteral("object"), nameKey(entries.cell(i, QStringLiteral("object")))}};
        // Sorting and the period filters read the date key: one the phone
        // left out follows the date.
        const QDate date = parseShortDate(entries.cell(i, QStringLiteral("date")).trimmed());
        if (date.isValid() && entries.cell(i, QStringLiteral("date_compare")).trimmed().isEmpty()) {
            fixed.insert(QStringLiteral("date_compare"), dateKey(date));
            fixed.insert(QStringLiteral("month"), QString::number(date.month()));
            fixed.insert(QStringLiteral("year"), QString::number(date.year()));
        }
        // A matched desktop entry keeps its own receipt key when it has one. Only when that key is
        // empty does the phone key get mapped or claimed.
        const QString id = entryMatches.take(entryKey(entries, i));
        QString key = id.isEmpty() ? QString() : keyOf.value(id);
        if (key.isEmpty() && !phoneKey.isEmpty())
            key = receiptKeys.contains(phoneKey) ? receiptKeys.value(phoneKey) : claim(phoneKey);
        if (!phoneKey.isEmpty())
            receiptKeys.insert(phoneKey, key);
        fixed.insert(cheki, key);
        // When both sides lack a key, cheki is dropped from `fixed`. The empty value is then
        // skipped like any blank one, and the desktop column is left untouched.
        if (!id.isEmpty()) {
            if (key.isEmpty())
                fixed.remove(cheki);
            entryTarget.update(QStringLiteral("_id"), id, row, fixed);
            keyOf.insert(id, key);
        } else {
            // An unmatched entry is inserted with cheki set even when it is empty, since insert
            // writes every mapped and fixed column.
            entryTarget.insert(row, fixed);
        }
    }

    // The desktop key, not the phone's, leads the key, so phone lines compare with the lines of
    // the entry they now belong to.
    const auto lineKey = [](const Rows &rows, qsizetype i, const QString &key) {
        return joined({key, rows.cell(i, QStringLiteral("date")).trimmed(),
                       rows.cell(i, QStringLiteral("name")).trimmed(),
                       rows.cell(i, QStringLiteral("edizm")).trimmed(),
                       amountKey(rows.cell(i, QStringLiteral("kolvo"))),
                       amountKey(rows.cell(i, QStringLiteral("price")))});
    };
    Matches lineMatches;
    // Desktop lines are keyed by their own val, which is already a desktop key.
    for (qsizetype i = 0; i < ownLines.rows.size(); ++i)
        lineMatches.add(lineKey(ownLines, i, ownLines.cell(i, QStringLiteral("val")).trimmed()),
                        ownLines.cell(i, QStringLiteral("id")));
    Target lineTarget(cash, QStringLiteral("checks"), QStringLiteral("id"), lines);
    for (qsizetype i = 0; i < lines.rows.size(); ++i) {
        const QString phoneKey = lines.cell(i, QStringLiteral("val")).trimmed();
        // A line whose entry the phone did not send keeps its key.
        const QString key = receiptKeys.value(phoneKey, phoneKey);
        const QHash<QString, QString> fixed {{QStringLiteral("val"), key}};
        const QString id = lineMatches.take(lineKey(lines, i, key));
        if (!id.isEmpty())
            lineTarget.update(QStringLiteral("id"), id, lines.rows.at(i), fixed);
        else
            lineTarget.insert(lines.rows.at(i), fixed);
    }

    // Warehouse rows keep their date in "data" and are not tied to receipt keys.
    const auto storageKey = [](const Rows &rows, qsizetype i) {
        return joined({nameKey(rows.cell(i, QStringLiteral("customer"))),
                       nameKey(rows.cell(i, QStringLiteral("object"))),
                       rows.cell(i, QStringLiteral("data")).trimmed(),
                       rows.cell(i, QStringLiteral("namemat")).trimmed(),
                       rows.cell(i, QStringLiteral("edizm")).trimmed(),
                       amountKey(rows.cell(i, QStringLiteral("kolvo"))),
                       amountKey(rows.cell(i, QStringLiteral("price")))});
    };
    const Rows ownStorage = readAll(cash, QStringLiteral("storage"));
    Matches storageMatches;
    for (qsizetype i = 0; i < ownStorage.rows.size(); ++i)
        storageMatches.add(storageKey(ownStorage, i), ownStorage.cell(i, QStringLiteral("id")));
    Target storageTarget(cash, QStringLiteral("storage"), QStringLiteral("id"), storage);
    for (qsizetype i = 0; i < storage.rows.size(); ++i) {
        const QHash<QString, QString> fixed {
            {QStringLiteral("customer"), nameKey(storage.cell(i, QStringLiteral("customer")))},
            {QStringLiteral("object"), nameKey(storage.cell(i, QStringLiteral("object")))}};
        // Same content key on both sides gives an update; otherwise the phone row is inserted and
        // desktop-only rows stay.
        const QString id = storageMatches.take(storageKey(storage, i));
        if (!id.isEmpty())
            storageTarget.update(QStringLiteral("id"), id, storage.rows.at(i), fixed);
        else
            storageTarget.insert(storage.rows.at(i), fixed);
    }
}

// Adds each missing column of `columns` to `table`; true when any was added.
bool addMissing(SqliteDatabase &db, const QString &table, const QStringList &columns)
{
    // A missing table yields false, and nothing is created. Names present in any case count as
    // present, and new columns are added as TEXT.
    if (!hasTable(db, table))
        return false;
    const QStringList own = db.columnNames(table);
    bool added = false;
    for (const QString &c : columns) {
        if (own.contains(c, Qt::CaseInsensitive))
            continue;
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;").arg(table, c));
        added = true;
    }
    return added;
}

// A function-local static list shared by the people and cash upgrades.
const QStringList &addressColumns()
{
    static const QStringList list {QStringLiteral("Region"), QStringLiteral("City"),
                                   QStringLiteral("Area"), QStringLiteral("Street"),
                                   QStringLiteral("House")};
    return list;
}

} // namespace

void upgradePeopleForMobileMerge(SqliteDatabase &people)
{
    // VACUUM runs only when a column was actually added.
    if (addMissing(people, QStringLiteral("customer"), addressColumns()))
        people.exec(QStringLiteral("VACUUM;"));
}

void upgradeCashForMobileMerge(SqliteDatabase &cash)
{
    // `|=` does not short-circuit, so every addMissing call runs whatever the earlier ones
    // returned.
    bool added = addMissing(cash, QStringLiteral("customer"), addressColumns());
    added |= addMissing(cash, QStringLiteral("customer"),
                        {QStringLiteral("address"), QStringLiteral("fax"), QStringLiteral("okpo"),
                         QStringLiteral("function"), QStringLiteral("numroom")});
    // Table names are spelled as in the books; hasTable ignores case, so "object" would also be
    // found.
    added |= addMissing(cash, QStringLiteral("Object"),
                        {QStringLiteral("namebuild"), QStringLiteral("addressbuild")});
    added |= addMissing(cash, QStringLiteral("Requisite"),
                        {QStringLiteral("fax"), QStringLiteral("okpo")});
    added |= addMissing(cash, QStringLiteral("cash"), {QStringLiteral("cheki")});
    if (added)
        cash.exec(QStringLiteral("VACUUM;"));
}

// Hashes the whole file with SHA-256 and returns lower-case hex. A file that cannot be opened or
// read gives empty, which makes mergeMobileCash merge without recording anything.
QString mobileCashFingerprint(const QString &exchangeFile)
{
    QFile f(exchangeFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// The upgrades run before any transaction, so added columns stay even when the merge later fails.
Outcome mergeMobileCash(Databases &databases)
{
    try {
        SqliteDatabase &people = databases.parties().db();
        SqliteDatabase &cash = databases.cashBook().db();
        upgradePeopleForMobileMerge(people);
        upgradeCashForMobileMerge(cash);

        LocalConnection &exchange = databases.mobileCashBook();
        Rows customers;
        Rows objects;
        Rows entries;
        Rows lines;
        Rows storage;
        QString fingerprint;
        QStringList refused;
        // On an Error, the exchange file is closed before the exception is rethrown to the outer
        // handler, which turns it into the outcome.
        try {
            // Opening decrypts the file and creates what it lacks; the
            // fingerprint is taken of that settled form, so a file merged
            // once reads the same the next time.
            SqliteDatabase &mobile = exchange.db();
            customers = readAll(mobile, QStringLiteral("customer"));
            objects = readAll(mobile, QStringLiteral("Object"));
            entries = readAll(mobile, QStringLiteral("cash"));
            lines = readAll(mobile, QStringLiteral("checks"));
            storage = readAll(mobile, QStringLiteral("storage"));
            exchange.close();
            fingerprint = mobileCashFingerprint(exchange.file());
            // The checks run on the rows already read, so refused rows are gone before any
            // database is written.
            PhoneRowCheck check(refused);
            check.entries(entries);
            check.lines(lines, QStringLiteral("checks"), QStringLiteral("id"),
                        {QStringLiteral("date")}, {QStringLiteral("kolvo")},
                        {QStringLiteral("price"), QStringLiteral("sum")});
            check.lines(storage, QStringLiteral("storage"), QStringLiteral("id"),
                        {QStringLiteral("data"), QStringLiteral("dataoffs")},
                        {QStringLiteral("kolvo"), QStringLiteral("minlimit")},
                        {QStringLiteral("price"), QStringLiteral("summa")});
        } catch (const Error &) {
            exchange.close();
            throw;
        }

        // The record table is created outside the transactions, before the lookup needs it.
        cash.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (sha256 TEXT, merged TEXT)")
                      .arg(kMergedTable));
        // A recorded fingerprint skips the whole merge and returns ok, with no change and no
        // warning.
        if (fingerprint.isEmpty()
            || cash.scalar(
                       QStringLiteral("SELECT count(*) FROM %1 WHERE sha256=?").arg(kMergedTable),
                       {fingerprint})
                    .toInt()
                == 0) {
            {
                // The people database is committed before the cash transaction starts, so a later
                // failure in the cash merge leaves it merged.
                Transaction t(people);
                mergeParties(people, QStringLiteral("Customer"), QStringLiteral("Object"),
                             customers, objects);
                t.commit();
            }
            Transaction t(cash);
            // The same parties also go into the cash database's own tables, whose customer table
            // is spelled in lower case.
            mergeParties(cash, QStringLiteral("customer"), QStringLiteral("Object"), customers,
                         objects);
            mergeLedger(cash, entries, lines, storage);
            // The fingerprint is recorded inside the cash transaction, so it exists only if the
            // cash merge commits.
            if (!fingerprint.isEmpty())
                cash.exec(QStringLiteral("INSERT INTO %1 (sha256, merged) VALUES (?, ?)")
                              .arg(kMergedTable),
                          {fingerprint, QDateTime::currentDateTime().toString(Qt::ISODate)});
            t.commit();
            // Refused rows still count as a merge, so the result is a warning. With 13 refused,
            // the message names 10 and adds "и ещё 3", and the detail lists all 13.
            if (!refused.isEmpty()) {
                constexpr int kNamed = 10;
                QStringList named = refused.mid(0, kNamed);
                if (refused.size() > kNamed)
                    named << QStringLiteral("и ещё %1").arg(refused.size() - kNamed);
                return Outcome::warning(
                    QStringLiteral(
                        "Не приняты строки мобильной кассы: %1 (сумма или дата не читается "
                        "или слишком велика). Остальные строки перенесены.\n\n%2")
                        .arg(refused.size())
                        .arg(named.join(QLatin1Char('\n'))),
                    refused.join(QLatin1Char('\n')));
            }
        }
    } catch (const Error &e) {
        // Any Error, including one from the upgrades, becomes the returned outcome instead of
        // propagating.
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

} // namespace ruvo
