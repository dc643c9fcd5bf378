#pragma once

#include "core/cash/CashEntry.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

namespace ruvo {

class SqliteDatabase;

// One itemised receipt line (table `checks`).
struct ReceiptLine
{
    QString id;
    QString date;
    QString name;
    QString unit; // `edizm`
    QString quantity; // `kolvo`
    QString price;
    QString sum;
    QString key; // `val`, the receipt key of its entry

    // Name, unit, quantity and price filled: the line may be stored.
    bool isComplete() const;
};

// The entries and receipts of one cash database. The window and the command
// line both read and write the book through this class; failures of the
// database throw Error and leave the rows as they were.
class CashBook
{
public:
    explicit CashBook(SqliteDatabase &db);

    // Books from before receipts lack the `cheki` column.
    void upgrade();

    // The entries `filter` selects, in date-key order. With a category only
    // the entries whose amount of that category is above zero (read as a
    // number, whatever the text) are listed, and only that amount is kept.
    QList<CashEntry> entries(const CashFilter &filter);
    // The stored entry with every amount, whatever the filter shows of it.
    std::optional<CashEntry> entry(const QString &id);
    // Income less expenses of every entry of the party, whatever the
    // category, period and month.
    double overallBalance(const QString &customer, const QString &object);
    // "В том числе доход от продажи материалов": the warehouse issues of the
    // party and period, each quantity times price (its stored sum when one
    // is missing). Computed here from the book's own filter, never taken from
    // the sales window, whose total may cover every customer.
    double salesTotal(const CashFilter &filter);
    // Distinct years of the book in table order.
    QStringList years();
    // Customers of the book's mirror (display form) and the objects of one.
    QStringList customers();
    QStringList objects(const QString &customer);

    // Stores a new entry (its id is set) or updates every field of a stored
    // one; "." in amounts becomes ",", and month, year and date key follow
    // the date.
    void store(CashEntry &entry);
    // Deletes the entry and its receipt lines together. An entry without a
    // receipt key has no lines: other entries' lines are never touched.
    void remove(const CashEntry &entry);
    // "Закупка материалов": an own-pay entry of `percent` of `materials`.
    CashEntry addPurchase(const QString &customer, const QString &object, const QDate &date,
                          double percent, double materials);
    // The purchase amount: `percent` of `materials`, to the kopeck.
    static double purchaseAmount(double percent, double materials);

    // The entry's receipt key, made and stored when it has none yet.
    QString attachReceipts(CashEntry &entry, const QDateTime &now = QDateTime::currentDateTime());
    QList<ReceiptLine> receiptLines(const QString &key);
    double receiptsTotal(const QString &key);
    // "Сумма материалов" of the lines: each line's sum to the kopeck.
    static double linesTotal(const QList<ReceiptLine> &lines);
    // Sets the sum from quantity and price and, when complete, stores it.
    // Returns false when the line is not complete yet.
    bool storeLine(ReceiptLine &line);
    // Deletes one line; when the entry has none left its key is cleared.
    void removeLine(const ReceiptLine &line, CashEntry &entry);
    // Deletes every line of the entry and clears its key.
    void removeReceipts(CashEntry &entry);

    // A key no entry or line of this book uses: day, month, year, hour,
    // minute, second and millisecond, zero-padded, one millisecond further
    // while taken.
    QString newReceiptKey(const QDateTime &now);

    static QString receiptKeyText(const QDateTime &at);

private:
    SqliteDatabase &m_db;
};

} // namespace ruvo
