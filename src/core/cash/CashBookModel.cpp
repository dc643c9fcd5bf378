/*
 * Sits between the cash book window and CashBook and holds what the window shows: the filtered
 * entries, the receipt lines of one entry, the filter, the overall balance and the sales total.
 * m_available gates reading. A book that could not be opened or upgraded clears everything shown
 * and emits availabilityChanged. A trailing row with an empty id in m_entries (and likewise in
 * m_lines) is a draft not yet stored, and at most one is kept. Edits go through storeEdit, which
 * writes the full stored entry, because the shown row may lack the amounts that the category
 * filter cleared.
 */
#include "core/cash/CashBookModel.h"

#include "core/cash/CashBookFile.h"
#include "core/cash/MobileCashMerge.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/data/CashEncryption.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

CashBookModel::CashBookModel(Databases &databases, QObject *parent)
    : QObject(parent), m_databases(databases)
{ }

CashBookModel::~CashBookModel() = default;

// The CashBook is made once, on first use, and keeps the same connection object. db() is still
// called each time, so that a closed file is reopened before use.
CashBook &CashBookModel::book()
{
    // Reaching the connection opens the file again when something closed it
    // (a saved copy, a transfer to the server); the connection object stays.
    SqliteDatabase &db = m_databases.cashBook().db();
    if (!m_book)
        m_book = std::make_unique<CashBook>(db);
    return *m_book;
}

void CashBookModel::open()
{
    // A failed upgrade marks the book unavailable, which clears what is shown, and the error still
    // reaches the caller.
    try {
        book().upgrade();
    } catch (const Error &) {
        setAvailable(false);
        throw;
    }
    setAvailable(true);
}

void CashBookModel::setAvailable(bool on)
{
    const bool was = m_available;
    m_available = on;
    if (!on) {
        // Nothing of a book that cannot be read stays on show.
        m_entries.clear();
        m_lines.clear();
        m_filter = CashFilter {};
        m_balance = 0;
        m_sales = 0;
    }
    // availabilityChanged is emitted only when the state actually changes, not on every call.
    if (was != on)
        emit availabilityChanged(on);
}

QString CashBookModel::file() const
{
    return m_databases.cashBook().file();
}

QString CashBookModel::folder() const
{
    return QFileInfo(file()).absolutePath();
}

void CashBookModel::setFilter(const CashFilter &filter)
{
    m_filter = filter;
}

bool CashBookModel::hasParty() const
{
    return !m_filter.customer.isEmpty() && !m_filter.object.isEmpty();
}

QStringList CashBookModel::years()
{
    return book().years();
}

QStringList CashBookModel::customers()
{
    return book().customers();
}

QStringList CashBookModel::objects(const QString &customer)
{
    return book().objects(customer);
}

void CashBookModel::refresh()
{
    // While the book is unavailable, nothing is read and the shown rows stay cleared.
    if (!m_available)
        return;
    try {
        m_entries = book().entries(m_filter);
    } catch (const Error &) {
        // On failure the window is told to show no rows and zero sums before the error goes on.
        m_entries.clear();
        m_balance = 0;
        m_sales = 0;
        emit entriesChanged();
        throw;
    }
    recount();
}

void CashBookModel::recount()
{
    m_balance = 0;
    m_sales = 0;
    try {
        if (m_available) {
            m_balance = book().overallBalance(m_filter.customer, m_filter.object);
            // The balance ignores the period and category of the filter. The sales total is
            // computed only when some rows are shown, and stays 0 otherwise.
            if (!m_entries.isEmpty())
                m_sales = book().salesTotal(m_filter);
        }
    } catch (const Error &) {
        // The rows are shown even when a sum fails.
        emit entriesChanged();
        throw;
    }
    emit entriesChanged();
}

double CashBookModel::purchaseAmount(double percent) const
{
    // The materials amount comes from totals(), that is from the rows on show, not from the whole
    // book.
    return CashBook::purchaseAmount(percent, totals().amount(CashAmount::Material));
}

CashEntry &CashBookModel::rowAt(int row)
{
    // A bad row index is a programming error and throws, never a refusal shown to the user.
    if (row < 0 || row >= m_entries.size())
        throw Error(ErrorCode::Programming, QStringLiteral("No cash book row %1").arg(row));
    return m_entries[row];
}

int CashBookModel::addDraft(const QDate &date)
{
    // An unsaved draft at the end is reused and only re-dated, so repeated adds never pile up
    // empty rows.
    if (m_entries.isEmpty() || !m_entries.last().id.isEmpty())
        m_entries.append(CashEntry {});
    CashEntry &e = m_entries.last();
    e.date = shortDate(date);
    e.customer = m_filter.customer;
    e.object = m_filter.object;
    return int(m_entries.size()) - 1;
}

void CashBookModel::storeEdit(int row, const std::function<void(CashEntry &)> &apply,
                              std::optional<CashAmount> shownAmount)
{
    // A row shown under a category filter has its other amounts cleared. Storing it as shown would
    // erase them, so the edit is applied to the stored entry instead. Only id, date, note and the
    // edited amount are copied back, so the row keeps showing just its category.
    CashEntry shown = rowAt(row);
    // A filtered row shows one amount: the others are taken from the book.
    CashEntry full = shown;
    if (!shown.id.isEmpty()) {
        if (const auto stored = book().entry(shown.id))
            full = *stored;
    }
    apply(full);
    book().store(full);
    shown.id = full.id;
    shown.date = full.date;
    shown.note = full.note;
    if (shownAmount)
        shown.amount(*shownAmount) = full.amount(*shownAmount);
    m_entries[row] = shown;
}

Outcome CashBookModel::editDate(int row, const QString &text)
{
    // Called first so that a bad row throws before the text is checked.
    rowAt(row);
    if (!parseShortDate(text).isValid())
        return Outcome::refused(QStringLiteral("«%1» — неверная дата").arg(text));
    storeEdit(
        row, [&](CashEntry &e) { e.date = text; }, std::nullopt);
    return Outcome::ok();
}

Outcome CashBookModel::editAmount(int row, CashAmount amount, const QString &text)
{
    rowAt(row);
    const std::optional<QString> typed = typedCashAmount(text);
    if (!typed)
        return Outcome::refused(Money::refusal(text));
    storeEdit(
        row, [&](CashEntry &e) { e.amount(amount) = *typed; }, amount);
    // The balance follows the changed amount at once. The sales total does not depend on amounts
    // and is left as it is.
    m_balance = book().overallBalance(m_filter.customer, m_filter.object);
    emit entriesChanged();
    return Outcome::ok();
}

void CashBookModel::editNote(int row, const QString &text)
{
    storeEdit(
        row, [&](CashEntry &e) { e.note = text; }, std::nullopt);
}

void CashBookModel::removeEntry(int row)
{
    // The row is removed from the book first. If that throws, it stays on show.
    const CashEntry e = rowAt(row);
    // On failure the row stays: it is still in the book.
    if (!e.id.isEmpty())
        book().remove(e);
    m_entries.removeAt(row);
    emit entriesChanged();
}

int CashBookModel::addPurchase(const QDate &date, double percent)
{
    const CashEntry e = book().addPurchase(m_filter.customer, m_filter.object, date, percent,
                                           totals().amount(CashAmount::Material));
    // The new entry takes the place of a trailing draft instead of being added after it.
    if (!m_entries.isEmpty() && m_entries.last().id.isEmpty())
        m_entries.removeLast();
    m_entries.append(e);
    emit entriesChanged();
    return int(m_entries.size()) - 1;
}

void CashBookModel::readLines(int row)
{
    m_lines.clear();
    // An index out of range leaves the lines empty instead of throwing.
    if (row >= 0 && row < m_entries.size())
        m_lines = book().receiptLines(m_entries.at(row).receiptKey);
}

Outcome CashBookModel::attachReceipts(int row)
{
    CashEntry &e = rowAt(row);
    if (e.date.isEmpty())
        return Outcome::refused(QStringLiteral("Не указана дата записи"));
    // A draft is stored first, because attachReceipts needs an id to write the key into its row.
    if (e.id.isEmpty())
        book().store(e);
    book().attachReceipts(e);
    return Outcome::ok();
}

void CashBookModel::removeReceipts(int row)
{
    book().removeReceipts(rowAt(row));
    m_lines.clear();
}

int CashBookModel::addDraftLine(int row)
{
    // Returns -1 when the row is out of range or has no receipt key, because a line cannot be
    // stored without its entry's key.
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).receiptKey.isEmpty())
        return -1;
    const CashEntry &e = m_entries.at(row);
    if (m_lines.isEmpty() || !m_lines.last().id.isEmpty())
        m_lines.append(ReceiptLine {});
    ReceiptLine &l = m_lines.last();
    l.key = e.receiptKey;
    l.date = e.date;
    return int(m_lines.size()) - 1;
}

void CashBookModel::editLine(int line, LineField field, const QString &text)
{
    if (line < 0 || line >= m_lines.size())
        throw Error(ErrorCode::Programming, QStringLiteral("No receipt line %1").arg(line));
    ReceiptLine &l = m_lines[line];
    switch (field) {
    case LineField::Name:
        l.name = text;
        break;
    case LineField::Unit:
        l.unit = text;
        break;
    case LineField::Quantity:
        l.quantity = text;
        break;
    case LineField::Price:
        l.price = text;
        break;
    }
    // storeLine's result is not used: an incomplete line stays only in m_lines until its missing
    // fields are typed.
    book().storeLine(l);
}

void CashBookModel::removeLine(int line, int row)
{
    if (line < 0 || line >= m_lines.size())
        throw Error(ErrorCode::Programming, QStringLiteral("No receipt line %1").arg(line));
    CashEntry &e = rowAt(row);
    const ReceiptLine l = m_lines.at(line);
    // A line never stored is dropped from the list only. removeLine may clear the entry's key when
    // this was its last line.
    if (!l.id.isEmpty())
        book().removeLine(l, e);
    m_lines.removeAt(line);
}

void CashBookModel::clearEntries()
{
    CashBookFile::clearEntries(m_databases);
}

Outcome CashBookModel::saveCopy(const QString &target)
{
    return CashBookFile::saveCopy(m_databases, target);
}

QString CashBookModel::copyProposal() const
{
    return QDir(folder()).filePath(CashEncryption::datedCopyName(QDate::currentDate()));
}

OutputCheck CashBookModel::outputCheck() const
{
    return outputCheckFor(m_databases);
}

bool CashBookModel::needsItsOwnKey(const QString &path) const
{
    return CashBookFile::needsItsOwnKey(path, m_databases.cashEncryption().password());
}

Outcome CashBookModel::openAsMain(const QString &path, const QString &fileKey)
{
    IniFile ini(m_databases.paths().iniFile());
    const Outcome o = CashBookFile::openAsMain(m_databases, ini, path, fileKey);
    // On success the book is marked available, but the rows are not read again: that waits for the
    // next refresh.
    if (o.succeeded())
        setAvailable(true);
    return o;
}

QString CashBookModel::backupKey() const
{
    return m_databases.cashEncryption().password();
}

Outcome CashBookModel::mergeMobile()
{
    return mergeMobileCash(m_databases);
}

void CashBookModel::closeMobileBook()
{
    m_databases.mobileCashBook().close();
}

CashReportData CashBookModel::reportData(bool withReceipts)
{
    CashReportData d;
    d.entries = m_entries;
    // A row not yet stored is no entry of the book.
    if (!d.entries.isEmpty() && d.entries.last().id.isEmpty())
        d.entries.removeLast();
    d.totals = computeTotals(d.entries);
    d.balance = m_balance;
    d.customer = m_filter.customer;
    d.object = m_filter.object;
    d.withReceipts = withReceipts;
    // Receipt lines are read only when asked for and while the book is readable, one query for
    // each entry.
    if (withReceipts && m_available) {
        for (const CashEntry &e : d.entries)
            d.receipts += book().receiptLines(e.receiptKey);
    }
    return d;
}

QString CashBookModel::templateFolder() const
{
    return m_databases.paths().sh();
}

QString CashBookModel::workFolder() const
{
    return m_databases.paths().root();
}

void CashBookModel::writeCompanionData(const CashReportData &data)
{
    CashReport::writeCompanionData(m_databases.estimate(), data);
}

} // namespace ruvo
