#pragma once

#include "core/common/AmountInWords.h"
#include "core/parties/ContractorRegistry.h"
#include "office/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ruvo::office {
class Workbook;
}

namespace ruvo {

class CustomerRegistry;
class LocalConnection;

struct InvoiceService
{
    QString name;
    double amount = 0;
};

// "Сумма + НДС" adds the VAT to the amount; "НДС в том числе" finds it inside.
enum class InvoiceVatMode { Added, Included };

// What the invoice window holds, as plain values.
struct InvoiceData
{
    QString number = QStringLiteral("1");
    QDate date;
    double amount = 0; // "Сумма": what is to be paid
    AmountInWords::Currency currency = AmountInWords::Ruble;
    QStringList wordList; // the currency's list in force; empty: the built-in one

    QString seller; // the picker's text
    bool sellerAddLegal = false;
    QString sellerLegal; // the contractor's legal data line
    QString buyer;
    bool buyerAddLegal = false;
    QString buyerLegal;
    QString buyerPhone;
    QString buyerEmail;

    std::array<InvoiceService, 3> services;

    bool vatOn = false;
    InvoiceVatMode vatMode = InvoiceVatMode::Included;
    double vatRate = 0;

    // The seller's requisites.
    QString inn;
    QString kpp;
    QString boss;
    QString chiefAccountant;
    QString account;
    QString bank;
    QString bik;
    QString corrAccount;
};

// The window's amounts: the base B (the amount before VAT) and "Сумма". The
// invoice keeps them to itself: no estimate recalculation reaches them.
class InvoiceAmounts
{
public:
    double amount() const { return m_amount; }
    double base() const { return m_base; }

    // "Сумма" as typed, or the sum of the services: the new base.
    void setAmount(double amount);
    void setServices(const std::array<InvoiceService, 3> &services);
    // "Записать сметную стоимость": nothing happens for a zero estimate.
    void takeEstimateTotal(double total);
    // A VAT control changed: "Сумма" follows the base; switched off it is
    // the base again, whatever was typed before VAT was switched on. The
    // VAT stays in force for the amounts set afterwards.
    void applyVat(bool on, InvoiceVatMode mode, double rate);

private:
    void recompute();

    double m_base = 0;
    double m_amount = 0;
    bool m_vatOn = false;
    InvoiceVatMode m_vatMode = InvoiceVatMode::Included;
    double m_vatRate = 0;
};

namespace Invoice {

// Every amount is rounded to the kopeck before the next step uses it, so
// that the printed lines add up.
// "Сумма + НДС": the VAT put on top of the base.
double vatOnTop(double base, double rate);
// The VAT of the amount to pay, computed afresh from the invoice's own
// amount (0 when VAT is off): the share the rate makes of it when included,
// the amount less its base when added.
double vatOf(const InvoiceData &data);
// Before VAT ("Итого" of "Сумма + НДС"); the amount itself otherwise.
double subtotalOf(const InvoiceData &data);
double servicesSum(const std::array<InvoiceService, 3> &services);
// Services that have a name or an amount, in order; the first one at least.
QList<InvoiceService> listedServices(const InvoiceData &data);

// "Счет на оплату № 7 от 5 Марта 2024г."
QString heading(const InvoiceData &data);
// "Января" ... "Декабря".
QString monthName(int month);
// "руб.", "$", "грн.", "Br", "тг." by currency.
QString currencySign(AmountInWords::Currency currency);
// The amount in kopecks spelled in the data's word list.
QString words(const InvoiceData &data);
QString vatLabel(const InvoiceData &data);
// The seller with its legal data when asked for; the buyer with its legal
// data and phone.
QString sellerLine(const InvoiceData &data);
QString buyerLine(const InvoiceData &data);

// "Счет на оплату №7 от 05.03.2024.xlsx" in `folder`; without a number the
// moment of `now` names it.
QString outputPath(const QString &folder, const InvoiceData &data, const QDateTime &now);

void fill(office::Workbook &book, const InvoiceData &data);
// Fills the template of `shFolder` into `target`, written through a
// temporary file: a failure leaves an earlier invoice there as it was.
Outcome write(const QString &shFolder, const InvoiceData &data, const QString &target);

// The rows of the hand-over table "Account", in order.
QList<QPair<QString, QString>> handOverRows(const InvoiceData &data);
// Recreates "Account" in the working database with those rows.
void writeHandOver(LocalConnection &estimate, const InvoiceData &data);

// The contractor a picker text names (the part before its first comma) by
// its short name, else its full name.
std::optional<ContractorRecord> findContractor(ContractorRegistry &registry, const QString &text);
// The seller's requisites and legal data from its registry record; a
// seller not found empties them.
void takeSeller(InvoiceData &data, const std::optional<ContractorRecord> &contractor);
// The buyer's legal data, phone and e-mail from the customer registry.
void takeBuyer(InvoiceData &data, CustomerRegistry &customers);

inline const char16_t *const clearQuestion = u"Очистить платёжную форму?";

} // namespace Invoice
} // namespace ruvo
