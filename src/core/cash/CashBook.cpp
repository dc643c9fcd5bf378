/*
 * Reads and writes the entries of table cash and their itemised receipt lines of table checks
 * through one shared SqliteDatabase. An entry and its lines are linked by a receipt key, held in
 * the cash column cheki and in the val column of every line of that receipt. Queries build their
 * WHERE text and bound values together (partyCondition, filterCondition), so the placeholders and
 * values always line up, and readEntry turns each result row into a CashEntry by column position.
 * Amounts, quantities and prices are stored as text with a comma decimal separator, and totals are
 * computed from that text in C++. Deleting an entry together with its lines, or a line together
 * with its entry's key, runs in one Transaction.
 */
#include "core/cash/CashBook.h"

#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo {

namespace {

// readEntry reads these columns by position: _id at 0, date at 1, the six amount columns at 2 to
// 7, note at 8, customer and object at 9 and 10, and cheki at 11. A column added here has to go at
// the end, or those indexes move.
const QString kSelect = QStringLiteral(
    "SELECT _id, date, incoming, my_salary, material, transport, salary_workers, other, "
    "note, customer, object, cheki FROM cash");

// The party part of a statement, with its values bound.
QString partyCondition(const QString &customer, const QString &object, QVariantList &params)
{
    // An empty customer or object puts no condition on that column, and with both empty the result
    // is an empty string. The values are appended to `params` in placeholder order, so the caller
    // must append its own values after this call, never before.
    QStringList parts;
    if (!customer.isEmpty()) {
        parts << QStringLiteral("customer=?");
        params << storedName(customer);
    }
    if (!object.isEmpty()) {
        parts << QStringLiteral("object=?");
        params << storedName(object);
    }
    return parts.join(QStringLiteral(" and "));
}

// The amount loop fills positions 2 to 2+kCashAmountCount-1, which must match the amount columns
// of kSelect. Customer and object go through shownName, the reverse of the storedName used in
// conditions and writes.
CashEntry readEntry(const QStringList &row)
{
    CashEntry e;
    e.id = row.value(0);
    e.date = row.value(1);
    for (int i = 0; i < kCashAmountCount; ++i)
        e.amounts[size_t(i)] = row.value(2 + i);
    e.note = row.value(8);
    e.customer = shownName(row.value(9));
    e.object = shownName(row.value(10));
    e.receiptKey = row.value(11);
    return e;
}

// Takes a copy because the argument is const. Every '.' becomes ',', so a typed "1.5" is stored as
// "1,5", the separator the stored amounts share.
QString amountText(const QString &text)
{
    QString t = text;
    return t.replace(u'.', u',');
}

} // namespace

// The sum and id are not required here: storeLine computes the sum itself, and an id comes only
// with the first insert.
bool ReceiptLine::isComplete() const
{
    return !name.isEmpty() && !unit.isEmpty() && !quantity.isEmpty() && !price.isEmpty();
}

CashBook::CashBook(SqliteDatabase &db) : m_db(db) { }

// Runs only when cheki is missing, so calling it on every open costs one column lookup. VACUUM
// follows the ALTER so that the file is rewritten once with the new column.
void CashBook::upgrade()
{
    if (m_db.columnNames(QStringLiteral("cash"))
            .contains(QStringLiteral("cheki"), Qt::CaseInsensitive))
        return;
    m_db.exec(QStringLiteral("ALTER TABLE cash ADD COLUMN cheki TEXT;"));
    m_db.exec(QStringLiteral("VACUUM;"));
}

namespace {

// The party, period, month and year parts of a statement.
QString filterCondition(const CashFilter &filter, QVariantList &params)
{
    // Conditions and values are appended pairwise, and the result is joined with "and". When `to`
    // equals `from`, only the lower bound date_compare>=from is applied. With nothing set the
    // result is "1", so "WHERE 1" selects every row.
    QStringList where;
    const QString party = partyCondition(filter.customer, filter.object, params);
    if (!party.isEmpty())
        where << party;
    if (filter.from.isValid()) {
        where << QStringLiteral("date_compare>=?");
        params << dateKey(filter.from);
    }
    if (filter.to.isValid() && filter.to != filter.from) {
        where << QStringLiteral("date_compare<=?");
        params << dateKey(filter.to);
    }
    if (filter.month > 0) {
        where << QStringLiteral("month=?");
        params << QString::number(filter.month);
    }
    if (filter.year > 0) {
        where << QStringLiteral("year=?");
        params << QString::number(filter.year);
    }
    return where.isEmpty() ? QStringLiteral("1") : where.join(QStringLiteral(" and "));
}

} // namespace

// The category test runs in C++ after the query: a row is skipped unless parseNumber reads its
// amount as above zero. A kept row has all its other amounts cleared, so these entries must not be
// stored back as they are.
QList<CashEntry> CashBook::entries(const CashFilter &filter)
{
    QVariantList params;
    const QString sql = kSelect + QStringLiteral(" WHERE ") + filterCondition(filter, params)
        + QStringLiteral(" ORDER BY date_compare");
    const auto category = amountOfCategory(filter.category);
    QList<CashEntry> out;
    m_db.queryEach(sql, params, [&](const QStringList &row) {
        CashEntry e = readEntry(row);
        if (category) {
            // Amounts are text: a typed "1.5" or " 200" is still an amount,
            // and "900" is not below "1000".
            if (!(parseNumber(e.amount(*category)) > 0))
                return;
            for (int i = 0; i < kCashAmountCount; ++i) {
                if (CashAmount(i) != *category)
                    e.amounts[size_t(i)].clear();
            }
        }
        out << e;
    });
    return out;
}

// An id with no row leaves the optional empty. If several rows matched, the last one read would
// win.
std::optional<CashEntry> CashBook::entry(const QString &id)
{
    std::optional<CashEntry> out;
    m_db.queryEach(kSelect + QStringLiteral(" WHERE _id=?"), {id},
                   [&out](const QStringList &row) { out = readEntry(row); });
    return out;
}

// The filter carries only the party, so the balance covers every category, date and month of that
// customer and object, whatever the window shows.
double CashBook::overallBalance(const QString &customer, const QString &object)
{
    CashFilter all;
    all.customer = customer;
    all.object = object;
    return computeTotals(entries(all)).remainder();
}

// Each row counts as kolvo times price, rounded, when both are filled, and otherwise as its stored
// summa. For example, kolvo "2" with price "10,5" adds 21. A price Money::parse cannot read counts
// as 0, and the running total is rounded again at the end.
double CashBook::salesTotal(const CashFilter &filter)
{
    QVariantList params;
    const QString sql = QStringLiteral("SELECT kolvo, price, summa FROM storage WHERE ")
        + filterCondition(filter, params);
    double total = 0;
    m_db.queryEach(sql, params, [&total](const QStringList &row) {
        if (!row.value(0).isEmpty() && !row.value(1).isEmpty())
            total
                += Money::round(parseNumber(row.value(0)) * Money::parse(row.value(1)).value_or(0));
        else
            total += Money::round(parseNumber(row.value(2)));
    });
    return Money::round(total);
}

// Empty years are skipped, and a year already listed is not added twice, so the first occurrence
// fixes the order.
QStringList CashBook::years()
{
    QStringList out;
    m_db.queryEach(QStringLiteral("SELECT year FROM cash WHERE 1"), {},
                   [&out](const QStringList &row) {
                       if (!row.value(0).isEmpty() && !out.contains(row.value(0)))
                           out << row.value(0);
                   });
    return out;
}

QStringList CashBook::customers()
{
    // A name the mirror holds twice (written by older versions, or by a
    // book brought from elsewhere) is listed once.
    QStringList out;
    // Duplicates are compared after shownName, so two stored forms that show the same are also
    // listed once.
    m_db.queryEach(QStringLiteral("SELECT fio FROM customer WHERE 1"), {},
                   [&out](const QStringList &row) {
                       const QString name = shownName(row.value(0));
                       if (!out.contains(name))
                           out << name;
                   });
    return out;
}

QStringList CashBook::objects(const QString &customer)
{
    QStringList out;
    // The customer is matched in its stored form, and the objects are returned in shown form with
    // duplicates dropped.
    m_db.queryEach(QStringLiteral("SELECT object FROM object WHERE fio=?"), {storedName(customer)},
                   [&out](const QStringList &row) {
                       const QString name = shownName(row.value(0));
                       if (!out.contains(name))
                           out << name;
                   });
    return out;
}

// The caller's entry is changed as well: its amounts come back with commas, and a new entry gets
// its id. A date that parseShortDate cannot read stores month, year and date_compare as empty
// text.
void CashBook::store(CashEntry &entry)
{
    for (QString &a : entry.amounts)
        a = amountText(a);
    const QDate date = parseShortDate(entry.date);
    const QString month = date.isValid() ? QString::number(date.month()) : QString();
    const QString year = date.isValid() ? QString::number(date.year()) : QString();
    const QString key = date.isValid() ? dateKey(date) : QString();
    // The order of `params` is the column order of both statements: note, customer, object, date,
    // the six amounts, month, year, date_compare, cheki, and for UPDATE the id appended last for
    // WHERE.
    QVariantList params {entry.note, storedName(entry.customer), storedName(entry.object),
                         entry.date};
    for (const QString &a : entry.amounts)
        params << a;
    params << month << year << key << entry.receiptKey;
    if (entry.id.isEmpty()) {
        m_db.exec(QStringLiteral("INSERT INTO cash (note, customer, object, date, incoming, "
                                 "my_salary, material, transport, salary_workers, other, month, "
                                 "year, date_compare, cheki) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                  params);
        // With the id set, the next store of the same entry updates this row instead of inserting
        // it again.
        entry.id = QString::number(m_db.lastInsertId());
        return;
    }
    params << entry.id;
    m_db.exec(QStringLiteral("UPDATE cash SET note=?, customer=?, object=?, date=?, incoming=?, "
                             "my_salary=?, material=?, transport=?, salary_workers=?, other=?, "
                             "month=?, year=?, date_compare=?, cheki=? WHERE _id=?"),
              params);
}

void CashBook::remove(const CashEntry &entry)
{
    // If either delete fails, the transaction is not committed, so no lines are removed without
    // their entry.
    Transaction t(m_db);
    if (!entry.receiptKey.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM checks WHERE val=?"), {entry.receiptKey});
    m_db.exec(QStringLiteral("DELETE FROM cash WHERE _id=?"), {entry.id});
    t.commit();
}

// The amount goes into the MySalary column, and the percent is written into the note. For example,
// percent 10 of materials 12345.67 gives 1234.567, rounded by Money::round.
CashEntry CashBook::addPurchase(const QString &customer, const QString &object, const QDate &date,
                                double percent, double materials)
{
    CashEntry e;
    e.date = shortDate(date);
    e.customer = customer;
    e.object = object;
    e.amount(CashAmount::MySalary) = formatGeneral(purchaseAmount(percent, materials));
    e.note = QStringLiteral("Закупка материалов ") + formatGeneral(percent) + QStringLiteral("%");
    store(e);
    return e;
}

double CashBook::purchaseAmount(double percent, double materials)
{
    return Money::round(percent * materials / 100);
}

QString CashBook::receiptKeyText(const QDateTime &at)
{
    return at.toString(QStringLiteral("ddMMyyyyhhmmsszzz"));
}

// Each candidate key costs one query over both tables, so a key is free only if no entry and no
// line of any receipt uses it. While it is taken, the time moves on by one millisecond and the key
// is formatted again.
QString CashBook::newReceiptKey(const QDateTime &now)
{
    QDateTime at = now;
    for (;;) {
        const QString key = receiptKeyText(at);
        const QString used
            = m_db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM cash WHERE cheki=?) + "
                                         "(SELECT count(*) FROM checks WHERE val=?)"),
                          {key, key});
        if (used.toInt() == 0)
            return key;
        at = at.addMSecs(1);
    }
}

// An entry that already has a key keeps it. The entry must already be stored: the UPDATE matches
// by _id, and an entry without an id would match no row.
QString CashBook::attachReceipts(CashEntry &entry, const QDateTime &now)
{
    if (!entry.receiptKey.isEmpty())
        return entry.receiptKey;
    const QString key = newReceiptKey(now);
    m_db.exec(QStringLiteral("UPDATE cash SET cheki=? WHERE _id=?"), {key, entry.id});
    entry.receiptKey = key;
    return key;
}

QList<ReceiptLine> CashBook::receiptLines(const QString &key)
{
    QList<ReceiptLine> out;
    // An empty key returns no lines, so entries without receipts never pick up lines whose val is
    // empty.
    if (key.isEmpty())
        return out;
    m_db.queryEach(QStringLiteral("SELECT id, date, name, edizm, kolvo, price, sum, val FROM "
                                  "checks WHERE val=? ORDER BY id"),
                   {key}, [&out](const QStringList &row) {
                       out << ReceiptLine {row.value(0), row.value(1), row.value(2), row.value(3),
                                           row.value(4), row.value(5), row.value(6), row.value(7)};
                   });
    return out;
}

double CashBook::receiptsTotal(const QString &key)
{
    return linesTotal(receiptLines(key));
}

double CashBook::linesTotal(const QList<ReceiptLine> &lines)
{
    double total = 0;
    // Each line's sum and the running total are both rounded, so the result is a sum of kopeck
    // amounts.
    for (const ReceiptLine &l : lines)
        total = Money::round(total + Money::round(parseNumber(l.sum)));
    return total;
}

bool CashBook::storeLine(ReceiptLine &line)
{
    line.quantity = amountText(line.quantity);
    line.price = amountText(line.price);
    line.sum = amountText(line.sum);
    // The sum is recomputed whenever quantity and price are both present. Because isComplete
    // demands both, a stored line always carries the computed sum. For example, quantity "2,5" and
    // price "100" give sum "250".
    if (!line.quantity.isEmpty() && !line.price.isEmpty())
        line.sum
            = formatGeneral(Money::round(parseNumber(line.quantity) * parseNumber(line.price)));
    if (!line.isComplete())
        return false;
    const QVariantList params {line.name,  line.unit, line.date, line.quantity,
                               line.price, line.sum,  line.key};
    if (line.id.isEmpty()) {
        m_db.exec(QStringLiteral("INSERT INTO checks (name, edizm, date, kolvo, price, sum, "
                                 "val) values(?,?,?,?,?,?,?)"),
                  params);
        line.id = QString::number(m_db.lastInsertId());
    } else {
        m_db.exec(QStringLiteral("UPDATE checks SET name=?,edizm=?,date=?,kolvo=?,price=?,sum=?,"
                                 "val=? WHERE id=?"),
                  QVariantList(params) << line.id);
    }
    return true;
}

void CashBook::removeLine(const ReceiptLine &line, CashEntry &entry)
{
    Transaction t(m_db);
    m_db.exec(QStringLiteral("DELETE FROM checks WHERE id=?"), {line.id});
    // The remaining lines are counted inside the same transaction as the delete, so the key is
    // cleared in the cash row only when this was the last line.
    const bool last
        = m_db.scalar(QStringLiteral("SELECT count(*) FROM checks WHERE val=?"), {entry.receiptKey})
              .toInt()
        == 0;
    if (last)
        m_db.exec(QStringLiteral("UPDATE cash SET cheki='' WHERE _id=?"), {entry.id});
    t.commit();
    // The in-memory key is cleared only after the commit, so a failure leaves the entry matching
    // what is stored.
    if (last)
        entry.receiptKey.clear();
}

void CashBook::removeReceipts(CashEntry &entry)
{
    // The cheki column is cleared even when the entry has no key, and the in-memory key is dropped
    // only after the commit.
    Transaction t(m_db);
    if (!entry.receiptKey.isEmpty())
        m_db.exec(QStringLiteral("DELETE FROM checks WHERE val=?"), {entry.receiptKey});
    m_db.exec(QStringLiteral("UPDATE cash SET cheki='' WHERE _id=?"), {entry.id});
    t.commit();
    entry.receiptKey.clear();
}

} // namespace ruvo
