#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace ruvo {

// The amount columns of the cash book, in grid order; the category filter
// numbers them from 2 ("Приход") to 7 ("Прочее").
enum class CashAmount { Income, MySalary, Material, Transport, WorkersPay, Other };
inline constexpr int kCashAmountCount = 6;

// The category filter: 1 "Все", then one amount column each.
enum class CashCategory { All = 1, Income, MySalary, Material, Transport, WorkersPay, Other };

// Column of table `cash` that holds an amount.
QString cashAmountColumn(CashAmount amount);
// Caption of an amount ("Приход" … "Прочее").
QString cashAmountCaption(CashAmount amount);
std::optional<CashAmount> amountOfCategory(CashCategory category);

// One row of table `cash`; customer and object in display form.
struct CashEntry
{
    QString id; // `_id`; empty until the entry is stored
    QString date; // dd.MM.yyyy
    std::array<QString, kCashAmountCount> amounts;
    QString note;
    QString customer;
    QString object;
    QString receiptKey; // `cheki`

    QString &amount(CashAmount a) { return amounts[size_t(a)]; }
    const QString &amount(CashAmount a) const { return amounts[size_t(a)]; }
};

// Which entries the window lists. A party name is in display form; an empty
// name does not restrict.
struct CashFilter
{
    QString customer;
    QString object;
    // The period filter: from "с" on, up to "по" when the two differ (equal
    // dates list everything from that date on, as the book always has).
    QDate from;
    QDate to;
    int month = 0; // 1..12, or 0 for any
    int year = 0; // or 0 for any
    CashCategory category = CashCategory::All;
};

// Sums of the rows shown, as the totals row has them.
struct CashTotals
{
    std::array<double, kCashAmountCount> amounts {};
    std::optional<qint64> periodDays; // between the first and the last row's dates

    double amount(CashAmount a) const { return amounts[size_t(a)]; }
    // "Расходы": own pay, materials, transport, workers' pay and other.
    double expenses() const;
    // "Остаток": income less expenses.
    double remainder() const;
    // "Доход": own pay.
    double profit() const { return amount(CashAmount::MySalary); }

    // The ten cells of the totals row: six amounts, "Расходы", "Остаток",
    // "Доход" as "%.2n", and the days (empty when a date is missing).
    QStringList cells() const;

    // Amounts so large (near 1e308) that a sum overflowed: no total is a number.
    bool tooLarge() const;
    static constexpr const char16_t *tooLargeText
        = u"Суммы в кассе слишком велики: итоги не вычисляются. Проверьте суммы записей.";
};

// Each amount counts to the kopeck; a text that is no number (a "5000р"
// from an older book) counts as 0 and is printed as it stands.
CashTotals computeTotals(const QList<CashEntry> &entries);

// The largest amount an entry may hold either way: far beyond any building
// job, yet the sum of a lifetime of entries stays an exact kopeck figure.
inline constexpr double kCashAmountLimit = 1e12;

// What an amount cell keeps of what the user typed: empty stays empty, an
// amount in any usual form ("1 250,50 руб", "1250.5") becomes its value to
// the kopeck ("1250,5"); nothing for any other text or an amount beyond
// kCashAmountLimit, which is refused.
std::optional<QString> typedCashAmount(const QString &typed);

} // namespace ruvo
