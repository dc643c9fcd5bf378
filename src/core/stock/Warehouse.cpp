/*
 * Keeps the warehouse stock in the storage table: it reads and edits lines, imports and exports
 * them as spreadsheets, and issues material. Every edit normalises the number and money cells and
 * stores the recomputed sum along with them. replace() and importFile() overwrite the whole table
 * within one transaction. issue() attaches the cash and estimate database files to this connection
 * under fixed aliases. Then, in a single transaction, it adds the material to the estimate,
 * records the sale, and lowers or deletes the stock line.
 */
#include "core/stock/Warehouse.h"

#include "core/catalogue/MaterialLists.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/SpreadsheetTable.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QtGlobal>
#include <cmath>

namespace ruvo {

namespace {

// readLine() relies on this column order, so a change to one needs the same change to the other.
const QString kSelect = QStringLiteral(
    "SELECT id, data, namemat, edizm, kolvo, price, summa, minlimit, client FROM storage");

StockLine readLine(const QStringList &row)
{
    // row.value gives an empty string for a missing column instead of failing.
    return StockLine {row.value(0), row.value(1), row.value(2), row.value(3), row.value(4),
                      row.value(5), row.value(6), row.value(7), row.value(8)};
}

QString columnName(StockColumn column)
{
    // storeCell pastes this name into its SQL, so only these fixed column names ever reach the
    // statement.
    switch (column) {
    case StockColumn::Name:
        return QStringLiteral("namemat");
    case StockColumn::Unit:
        return QStringLiteral("edizm");
    case StockColumn::Quantity:
        return QStringLiteral("kolvo");
    case StockColumn::Price:
        return QStringLiteral("price");
    case StockColumn::Sum:
        return QStringLiteral("summa");
    case StockColumn::Limit:
        return QStringLiteral("minlimit");
    }
    // Reached only for a value outside the enum.
    return {};
}

// line is passed by reference so that the new row's id is written back. lastInsertId is read
// straight after the insert, before any other insert on the connection changes it.
void insertLine(SqliteDatabase &db, StockLine &line)
{
    db.exec(QStringLiteral("INSERT INTO storage (namemat,edizm,kolvo,price,summa,minlimit,data,"
                           "client) values(?,?,?,?,?,?,?,?)"),
            {line.name, line.unit, line.quantity, line.price, line.sum, line.limit, line.date,
             line.client});
    line.id = QString::number(db.lastInsertId());
}

bool samePrice(const QString &a, const QString &b)
{
    double x = 0;
    double y = 0;
    // Two texts that both parse are compared as numbers within kTolerance; otherwise their trimmed
    // texts must be equal.
    if (tryParseNumber(a, &x) && tryParseNumber(b, &y))
        return std::abs(x - y) < Stock::kTolerance;
    return a.trimmed() == b.trimmed();
}

// Detaches on every way out, so that a failed issue leaves the connection
// as it found it.
class Attached
{
public:
    // The alias is joined into the SQL because ATTACH takes it as an identifier; only the file
    // path is bound.
    Attached(SqliteDatabase &db, const QString &file, const QString &name) : m_db(db), m_name(name)
    {
        m_db.exec(QStringLiteral("ATTACH DATABASE ? AS ") + name, {file});
    }
    // In issue() the Transaction is declared after both Attached objects, so it ends before they
    // detach; SQLite refuses to detach while a transaction is open.
    ~Attached()
    {
        // An exception leaving a destructor during unwinding would end the program, so a failed
        // detach is only logged.
        try {
            m_db.exec(QStringLiteral("DETACH DATABASE ") + m_name);
        } catch (const Error &e) {
            // Only while another error unwinds: that one is the user's.
            qWarning("%s", qPrintable(e.message()));
        }
    }
    // Copying is forbidden so that each attach is detached exactly once.
    Attached(const Attached &) = delete;
    Attached &operator=(const Attached &) = delete;

private:
    SqliteDatabase &m_db;
    QString m_name;
};

} // namespace

Warehouse::Warehouse(SqliteDatabase &stock) : m_db(stock) { }

QList<StockLine> Warehouse::lines()
{
    QList<StockLine> out;
    // "WHERE 1" selects every row, in table order.
    m_db.queryEach(kSelect + QStringLiteral(" WHERE 1"), {},
                   [&out](const QStringList &row) { out << readLine(row); });
    return out;
}

std::optional<StockLine> Warehouse::line(const QString &id)
{
    std::optional<StockLine> out;
    // An empty id is a line not yet stored, so no query is made and nullopt is returned.
    if (id.isEmpty())
        return out;
    // When no row has that id, the callback never runs and out stays empty.
    m_db.queryEach(kSelect + QStringLiteral(" WHERE id=?"), {id},
                   [&out](const QStringList &row) { out = readLine(row); });
    return out;
}

std::optional<StockLine> Warehouse::matching(const QString &name, const QString &price)
{
    // Reads the whole table on each call; the first match in table order wins.
    for (const StockLine &l : lines())
        if (l.name == name && samePrice(l.price, price))
            return l;
    return std::nullopt;
}

Expected<StockLine> Warehouse::addTo(const StockLine &line, const QString &quantityText)
{
    // A refusal from positiveQuantity is passed up unchanged.
    const Expected<double> q = Stock::positiveQuantity(quantityText);
    if (!q)
        return q.outcome();
    StockLine l = line;
    // The typed amount is added to the stored quantity: a stored 2 plus a typed "1,5" gives 3,5,
    // and the sum follows it.
    l.quantity = formatGeneral(parseNumber(l.quantity) + *q);
    l.sum = Stock::shownSum(l.quantity, l.price, l.sum);
    // A line with no id is inserted and receives its id. Otherwise the editable cells are updated,
    // while the date and client stay as stored.
    if (l.id.isEmpty()) {
        insertLine(m_db, l);
        return l;
    }
    m_db.exec(QStringLiteral("UPDATE storage SET namemat=?,edizm=?,kolvo=?,price=?,summa=?,"
                             "minlimit=? WHERE id=?"),
              {l.name, l.unit, l.quantity, l.price, l.sum, l.limit, l.id});
    return l;
}

void Warehouse::receive(StockLine &line)
{
    // Cells are brought to stored form before the sum is derived, so a price typed "1 250,50 руб"
    // is stored as 1250,5 and multiplied by the quantity.
    line.quantity = Stock::numberCell(line.quantity);
    line.price = Stock::moneyCell(line.price);
    line.sum = Stock::shownSum(line.quantity, line.price, Stock::moneyCell(line.sum));
    insertLine(m_db, line);
}

// Name and Unit have no refusal; storeCell never asks for one for them.
static QString negativeRefusal(StockColumn column)
{
    switch (column) {
    case StockColumn::Quantity:
        return QStringLiteral("Количество не может быть отрицательным");
    case StockColumn::Price:
        return QStringLiteral("Цена не может быть отрицательной");
    case StockColumn::Sum:
        return QStringLiteral("Сумма не может быть отрицательной");
    case StockColumn::Limit:
        return QStringLiteral("Лимит не может быть отрицательным");
    case StockColumn::Name:
    case StockColumn::Unit:
        break;
    }
    return {};
}

Outcome Warehouse::storeCell(StockLine &line, StockColumn column)
{
    // Only the numeric columns are checked and normalised; a name or unit is stored as typed.
    if (column != StockColumn::Name && column != StockColumn::Unit) {
        // A stock below nothing would lower the stock's total.
        const QString typed = column == StockColumn::Quantity ? line.quantity
            : column == StockColumn::Price                    ? Stock::moneyCell(line.price)
            : column == StockColumn::Sum                      ? Stock::moneyCell(line.sum)
                                                              : line.limit;
        double value = 0;
        // Only a negative number is refused; a cell that does not parse at all passes and is
        // stored as text.
        if (tryParseNumber(Stock::numberCell(typed), &value) && value < 0)
            return Outcome::refused(negativeRefusal(column));
        // All four numeric cells are normalised, not only the edited one, so the values written
        // below match line.
        for (QString *cell : {&line.quantity, &line.limit})
            *cell = Stock::numberCell(*cell);
        for (QString *cell : {&line.price, &line.sum})
            *cell = Stock::moneyCell(*cell);
        // line is changed in place, so the caller sees the normalised cells and the recomputed
        // sum.
        line.sum = Stock::shownSum(line.quantity, line.price, line.sum);
    }
    // A new line is inserted whole, with every cell, not only the edited one.
    if (line.id.isEmpty()) {
        insertLine(m_db, line);
        return Outcome::ok();
    }
    // %1 is filled only from columnName, never from typed text.
    const QString sql = QStringLiteral("UPDATE storage SET %1=? WHERE id=?");
    const QString value = column == StockColumn::Name ? line.name
        : column == StockColumn::Unit                 ? line.unit
        : column == StockColumn::Quantity             ? line.quantity
        : column == StockColumn::Price                ? line.price
        : column == StockColumn::Sum                  ? line.sum
                                                      : line.limit;
    // The edited cell and the sum that follows from it are committed together.
    Transaction t(m_db);
    m_db.exec(sql.arg(columnName(column)), {value, line.id});
    // The sum shown is the sum stored: no line waits for its sum cell to be
    // edited to be right in the database.
    if (column == StockColumn::Quantity || column == StockColumn::Price)
        m_db.exec(sql.arg(QStringLiteral("summa")), {line.sum, line.id});
    t.commit();
    return Outcome::ok();
}

void Warehouse::remove(const QString &id)
{
    m_db.exec(QStringLiteral("DELETE FROM storage WHERE id=?"), {id});
}

// Clearing goes through replace() with an empty list, so all rows are deleted inside a
// transaction.
void Warehouse::clear()
{
    replace({});
}

QList<StockLine> Warehouse::parseSheet(const SpreadsheetTable &table)
{
    // The sheet's columns are name, unit, quantity, price, sum, limit, date and client, the order
    // workbook() writes, so an exported file imports back.
    QList<StockLine> out;
    // Row 1 is the header and indices are 1-based; only the first eight columns are read.
    for (int r = 2; r <= table.rowCount(); ++r) {
        QStringList c;
        for (int col = 1; col <= 8; ++col)
            c << table.text(r, col);
        // A row whose eight cells are all empty is skipped, so blank rows inside the sheet do not
        // become lines.
        if (c.join(QString()).isEmpty())
            continue;
        // Prices and sums typed with their currency are still numbers.
        out << StockLine {QString(),
                          c.at(6),
                          c.at(0),
                          c.at(1),
                          c.at(2),
                          Stock::moneyCell(c.at(3)),
                          Stock::moneyCell(c.at(4)),
                          c.at(5),
                          c.at(7)};
    }
    return out;
}

void Warehouse::replace(const QList<StockLine> &lines)
{
    // The delete and all the inserts are committed together.
    Transaction t(m_db);
    m_db.exec(QStringLiteral("DELETE FROM storage"));
    // l is a copy because insertLine writes the new id into it; every line gets a new id, and none
    // is returned.
    for (StockLine l : lines)
        insertLine(m_db, l);
    t.commit();
}

Expected<int> Warehouse::importFile(const QString &path)
{
    const Expected<SpreadsheetTable> table = SpreadsheetTable::read(path);
    // A read failure passes its outcome up.
    if (!table)
        return table.outcome();
    const QList<StockLine> read = parseSheet(*table);
    // A sheet with nothing below its header is taken for the wrong file.
    if (read.isEmpty())
        return Outcome::refused(QStringLiteral("В файле нет материалов"));
    // The stock is replaced, not merged: every existing line and its id are gone.
    replace(read);
    // The count of lines read, and therefore stored.
    return int(read.size());
}

QByteArray Warehouse::workbook(const QList<StockLine> &lines)
{
    office::Workbook book;
    // Cells are addressed 1-based, with row 1 for the headers.
    office::Worksheet &s = *book.sheet(0);
    const QStringList heads
        = {QStringLiteral("Наименование"), QStringLiteral("Ед.изм."), QStringLiteral("Кол-во"),
           QStringLiteral("Цена"),         QStringLiteral("Сумма"),   QStringLiteral("Лимит"),
           QStringLiteral("Дата"),         QStringLiteral("Заказчик")};
    for (int c = 0; c < heads.size(); ++c)
        s.setText(1, c + 1, heads.at(c));
    int row = 2;
    for (const StockLine &l : lines) {
        const QStringList cells
            = {l.name, l.unit, l.quantity, l.price, l.sum, l.limit, l.date, l.client};
        for (int c = 0; c < cells.size(); ++c) {
            // Numbers go in as numbers, as a spreadsheet takes a typed "20".
            double number = 0;
            // Columns 2 to 5 hold quantity, price, sum and limit; a cell there that is empty or
            // does not parse goes in as text.
            if (c >= 2 && c <= 5 && tryParseNumber(cells.at(c), &number))
                s.setNumber(row, c + 1, number);
            else
                s.setText(row, c + 1, cells.at(c));
        }
        ++row;
    }
    // Only the name column is widened.
    s.setColumnWidth(1, 45);
    return book.toXlsx();
}

// Refuses a quantity that is not positive, a line missing from stock, or more than the stock
// holds. The estimate gets the material, the cash database gets a sale, and the stock line is
// lowered or deleted.
Expected<IssueResult> Warehouse::issue(const QString &lineId, const QString &quantityText,
                                       const IssueParty &party, SqliteDatabase &cash,
                                       SqliteDatabase &estimate, bool customersMaterial)
{
    const Expected<double> asked = Stock::positiveQuantity(quantityText);
    if (!asked)
        return asked.outcome();
    const std::optional<StockLine> found = line(lineId);
    if (!found)
        return Outcome::refused(QStringLiteral("Материала нет на складе"));
    const StockLine &l = *found;
    const double q = *asked;
    const double stock = parseNumber(l.quantity);
    // Up to kTolerance over the stock is allowed, so 0,3 can be issued from a stored
    // 0,29999999999999999.
    if (q > stock + Stock::kTolerance)
        return Outcome::refused(QStringLiteral("Превышает имеющееся количество"));
    double remainder = stock - q;
    // A remainder near zero becomes exactly 0, so the line is deleted below rather than kept with
    // a tiny quantity.
    if (std::abs(remainder) < Stock::kTolerance)
        remainder = 0;
    const double stockPrice = Stock::priceValue(l.price);
    const QString quantity = formatGeneral(q);

    // The estimate's line takes the price as a list material does.
    const QString estimatePrice
        = customersMaterial ? QStringLiteral("0") : MaterialLists::normalisedPrice(l.price);
    const QString date = shortDate(party.date);

    IssueResult result;
    result.remainder = remainder;
    {
        // One transaction over the three files: SQLite commits attached
        // databases together, so no sale exists without its stock going down.
        Attached cashFile(m_db, cash.path(), QStringLiteral("issuecash"));
        // Both attaches come before the Transaction because SQLite does not attach a database
        // inside an open transaction.
        Attached estimateFile(m_db, estimate.path(), QStringLiteral("issueestimate"));
        Transaction t(m_db);
        // A second line of a material already listed at that price would
        // count it twice over in the reader's eye; the issue adds to it.
        const double price = parseNumber(estimatePrice);
        m_db.queryEach(QStringLiteral("SELECT _id, namemat, edizm, price, kolvo FROM "
                                      "issueestimate.materials ORDER BY _id"),
                       {}, [&](const QStringList &row) {
                           // Only the first row in _id order with the same trimmed name and unit
                           // and a price within kTolerance is joined; the joined flag skips the
                           // rows after it. An estimate row of 2 plus an issue of 1,5 gives 3,5.
                           if (result.joined || row.value(1).trimmed() != l.name.trimmed()
                               || row.value(2).trimmed() != l.unit.trimmed()
                               || std::abs(parseNumber(row.value(3)) - price) >= Stock::kTolerance)
                               return;
                           result.joined = true;
                           result.estimateMaterialId = row.value(0);
                           result.estimateQuantity = formatGeneral(parseNumber(row.value(4)) + q);
                       });
        if (result.joined) {
            // The joined line's sum is recomputed from its new quantity times the estimate price,
            // rounded and written with two decimals.
            m_db.exec(QStringLiteral("UPDATE issueestimate.materials SET kolvo=?,summa=? "
                                     "WHERE _id=?"),
                      {result.estimateQuantity,
                       formatFixed(Money::round(parseNumber(result.estimateQuantity) * price), 2),
                       result.estimateMaterialId});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO issueestimate.materials (namemat, edizm, "
                                     "kolvo, price, summa, note) values(?,?,?,?,?,?)"),
                      {l.name, l.unit, quantity, estimatePrice,
                       formatFixed(Money::round(q * price), 2),
                       customersMaterial ? QStringLiteral("z") : QString()});
            // Read before the sale insert below changes the last insert id.
            result.estimateMaterialId = QString::number(m_db.lastInsertId());
            result.estimateQuantity = quantity;
        }
        // The sale keeps the stock price and a sum of q × stock price. Month, year and
        // date_compare are left empty for an invalid date, and sales() filters on date_compare.
        m_db.exec(QStringLiteral("INSERT INTO issuecash.storage (namemat, edizm, kolvo, price, "
                                 "summa, customer, object, dataoffs, month, year, date_compare) "
                                 "values(?,?,?,?,?,?,?,?,?,?,?)"),
                  {l.name, l.unit, quantity, l.price, formatFixed(Money::round(q * stockPrice), 2),
                   storedName(party.customer), storedName(party.object), date,
                   party.date.isValid() ? QString::number(party.date.month()) : QString(),
                   party.date.isValid() ? QString::number(party.date.year()) : QString(),
                   party.date.isValid() ? dateKey(party.date) : QString()});
        // The remainder is exactly 0 only after the snap above, for instance when the whole stock
        // is issued.
        if (remainder == 0) {
            m_db.exec(QStringLiteral("DELETE FROM main.storage WHERE id=?"), {l.id});
        } else {
            // The prefix main. is needed because the attached cash database also has a storage
            // table. A stock of 5 at price 2, after 3 are issued, keeps 2 with a sum of 4 to two
            // decimals.
            m_db.exec(QStringLiteral("UPDATE main.storage SET kolvo=?,summa=? WHERE id=?"),
                      {formatGeneral(remainder),
                       formatFixed(Money::round(remainder * stockPrice), 2), l.id});
        }
        // One commit covers the estimate, the sale and the stock change together.
        t.commit();
    }
    return result;
}

} // namespace ruvo
