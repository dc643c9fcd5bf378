#pragma once

#include "core/cash/CashBook.h"
#include "core/common/AmountInWords.h"
#include "office/Outcome.h"

#include <QDate>
#include <QList>
#include <QString>

namespace ruvo::office {
class Workbook;
}

namespace ruvo {

class LocalConnection;

// What the report "Движение средств" shows: the rows and totals of the cash
// book window as they are, with the parties and filters they were chosen by.
struct CashReportData
{
    QList<CashEntry> entries;
    CashTotals totals;
    double balance = 0; // the overall balance; its rows appear only when not 0
    QString customer;
    QString object;
    QString contractor;
    QString workName;
    QDate from; // "с"
    QDate to; // "по"
    QString monthText; // the month selector's text; "Месяц" when none is chosen
    QString yearText; // the year selector's text
    int month = 0; // the chosen month, or 0
    bool withReceipts = false; // "Включить в отчёт расшифровку чеков"
    // The receipts tab's currency; its sign follows the amounts.
    AmountInWords::Currency currency = AmountInWords::Ruble;
    // The receipt lines of the shown entries, in row order.
    QList<ReceiptLine> receipts;

    bool balanceShown() const;
};

namespace CashReport {

inline constexpr int kFirstEntryRow = 12;

// "Шаблон Движение.xlsx"
QString templateName();
void buildTemplate(office::Workbook &book);
QByteArray templateXlsx();
// Writes the template into Sh when it is missing there (a file the user
// edited stays); returns the failure, empty when it is there.
QString writeTemplateIfMissing(const QString &shFolder);

// The currency's name as the receipts tab lists it ("Рубль РФ" …) and its
// sign in the report ("р." …).
QString currencyName(AmountInWords::Currency currency);
QString currencySign(AmountInWords::Currency currency);
// The currency of a name; the rouble for any other text.
AmountInWords::Currency currencyFromName(const QString &name);

// The rows, totals, overall balance and receipt lines `filter` shows, as
// the window shows them; the caller adds what the window's other fields say.
CashReportData gather(CashBook &book, const CashFilter &filter);

// Checks the rows: "Пустая затея" without rows, or when the first one lacks
// a date, a customer or an object.
Outcome check(const CashReportData &data);

// "Движение средств " + customer + "  " + object + " от " + "по" + ".xlsx"
// in `folder`; customer and object pass the safe path component.
QString reportPath(const QString &folder, const CashReportData &data);

// The period line of A8.
QString periodLine(const CashReportData &data);

// Fills the template's first sheet.
void fill(office::Workbook &book, const CashReportData &data);

// The report file from the template in Sh (written when missing).
Outcome write(const QString &shFolder, const CashReportData &data, const QString &target);

// The report data for the companion application, in the working estimate
// database: tables `cash`, `Account` and, with receipts, `Cheki`.
void writeCompanionData(LocalConnection &estimate, const CashReportData &data);

} // namespace CashReport
} // namespace ruvo
