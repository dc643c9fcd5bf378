#pragma once

#include "core/cash/CashBook.h"
#include "core/cash/CashReport.h"
#include "core/settings/OutputCheck.h"
#include "office/Outcome.h"

#include <QObject>
#include <functional>
#include <memory>

namespace ruvo {

class Databases;

// The cash book as its window shows it: the live book file, the filter that
// chooses the entries, the entries shown with their totals and balance, and
// the receipt lines of one entry. Every change goes to the book at once; a
// failure of the book throws Error and leaves the shown rows as they were.
//
// The model alone holds the book: a file closed behind it (a saved copy, a
// transfer to the server) is opened again on the next use, so no caller can
// keep a closed one.
class CashBookModel : public QObject
{
    Q_OBJECT

public:
    enum class LineField { Name, Unit, Quantity, Price };

    explicit CashBookModel(Databases &databases, QObject *parent = nullptr);
    ~CashBookModel() override;

    // Opens the book and brings an older one up to date. When the file
    // cannot be read the book is unavailable, nothing of it stays shown, and
    // the failure is thrown.
    void open();
    // False while the book file cannot be read: only another book can be
    // opened then.
    bool available() const { return m_available; }
    // The live file and its folder.
    QString file() const;
    QString folder() const;

    // What is shown; refresh() reads it.
    const CashFilter &filter() const { return m_filter; }
    void setFilter(const CashFilter &filter);
    // Customer and object both chosen: entries may be added.
    bool hasParty() const;

    // The book's years, customers and objects for the pickers.
    QStringList years();
    QStringList customers();
    QStringList objects(const QString &customer);

    // Reads the entries the filter chooses, then recount(). On failure
    // nothing is shown.
    void refresh();
    // The overall balance and the sales income of what is shown.
    void recount();
    const QList<CashEntry> &entries() const { return m_entries; }
    // The sums of the shown rows.
    CashTotals totals() const { return computeTotals(m_entries); }
    double balance() const { return m_balance; }
    double salesTotal() const { return m_sales; }
    // "Закупка материалов": `percent` of the shown materials.
    double purchaseAmount(double percent) const;

    // A row not stored yet at the end, dated `date`, of the chosen party
    // (reused while it is still unstored); its index.
    int addDraft(const QDate &date);
    // A typed cell of a row: refused (and nothing changes) for a date or
    // amount that is none. The stored entry keeps the amounts the filter
    // hides. After an amount the balance is counted again.
    Outcome editDate(int row, const QString &text);
    Outcome editAmount(int row, CashAmount amount, const QString &text);
    void editNote(int row, const QString &text);
    // Deletes the row's entry and its receipt lines; a row not stored yet
    // just goes.
    void removeEntry(int row);
    // "Добавить в отчёт закупку": the purchase entry at the end; its index.
    int addPurchase(const QDate &date, double percent);

    // The receipt lines of one row.
    const QList<ReceiptLine> &lines() const { return m_lines; }
    double linesTotal() const { return CashBook::linesTotal(m_lines); }
    // Reads the lines of the row (none for -1). On failure none are shown.
    void readLines(int row);
    // Stores the row when it is not yet and gives it a receipt key; refused
    // while it has no date.
    Outcome attachReceipts(int row);
    // Deletes every line of the row and its key.
    void removeReceipts(int row);
    // A line not stored yet at the end, of the row's key and date; its
    // index, or -1 when the row has no key.
    int addDraftLine(int row);
    // A typed cell of a line; stored once the line is complete.
    void editLine(int line, LineField field, const QString &text);
    // Deletes the line; the row loses its key with its last stored line.
    void removeLine(int line, int row);

    // "Удалить все записи в книге": the entries only.
    void clearEntries();
    // "Сохранить кассовую книгу": an encrypted copy at `target`.
    Outcome saveCopy(const QString &target);
    // The proposed name of today's copy, in the book's folder.
    QString copyProposal() const;
    OutputCheck outputCheck() const;
    // The file opens with neither form of this installation's key.
    bool needsItsOwnKey(const QString &path) const;
    // "Открыть кассу и сделать её основной", the setting stored with it; the
    // book is available again once it succeeds.
    Outcome openAsMain(const QString &path, const QString &fileKey);
    // "Ключ резервных копий".
    QString backupKey() const;

    // The phone's cash book merged into the book and the parties.
    Outcome mergeMobile();
    // The exchange file given up after a failed download.
    void closeMobileBook();

    // The report of the shown rows (without an unstored one) with their
    // totals, balance and party; the receipt lines when asked for.
    CashReportData reportData(bool withReceipts);
    // Where reports and their template go.
    QString templateFolder() const;
    QString workFolder() const;
    // The report for the companion application, in the working estimate.
    void writeCompanionData(const CashReportData &data);

signals:
    // The shown entries, totals or balance changed.
    void entriesChanged();
    void availabilityChanged(bool available);

private:
    CashBook &book();
    void setAvailable(bool on);
    CashEntry &rowAt(int row);
    // Stores the row with `apply` made to the whole stored entry; the shown
    // row takes date, note and the amount `shownAmount` (when given).
    void storeEdit(int row, const std::function<void(CashEntry &)> &apply,
                   std::optional<CashAmount> shownAmount);

    Databases &m_databases;
    std::unique_ptr<CashBook> m_book;
    bool m_available = true;
    CashFilter m_filter;
    QList<CashEntry> m_entries;
    QList<ReceiptLine> m_lines;
    double m_balance = 0;
    double m_sales = 0;
};

} // namespace ruvo
