#pragma once

#include "core/estimate/DocumentParams.h"
#include "core/estimate/EstimateFile.h"
#include "core/parties/Ks2Parties.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ruvo {

// A party of the act as the registers know it.
struct Ks2PartyDetails
{
    bool found = false;
    QString legal; // the legal data line
    QString address;
    QString phone;
    QString fax;

    bool operator==(const Ks2PartyDetails &) const = default;
};

// The data of the KS-2 act that the estimate itself lacks, as its window
// holds them and the table "ks2" of the estimate file keeps them.
struct Ks2ActData
{
    // What the construction line states.
    enum class WorkType { Construction, Ground };

    QString customer;
    QString customerAddress;
    QString customerPhone;
    QString customerFax;
    QString contractor;
    QString contractorAddress;
    QString contractorPhone;
    QString contractorFax;
    WorkType workType = WorkType::Construction;
    QString workName; // the construction's name, or the ground text
    QString workAddress; // the construction's address
    QString object;
    QString contractNumber;
    QDate contractDate;
    QString estimateValue; // "Сметная стоимость по договору"
    bool organisations = true; // the receiving party; false: private owners
    QString handedBy;
    QString handedByPosition;
    QString acceptedBy;
    QString acceptedByPosition;
    QString apartment;
    QDate periodFrom;
    QDate periodTo;
    QString amountInWords;

    // Looked up for the sheet by the customer's and the contractor's name;
    // never stored.
    Ks2PartyDetails customerDetails;
    Ks2PartyDetails contractorDetails;

    // "Наименование стройки", "Основание".
    static const QStringList &workTypeItems();
    static QString workTypeText(WorkType type);
    // The item's text as the file keeps it; a position ("0", "1") that some
    // files hold reads as well.
    static WorkType workTypeFrom(const QString &stored);

    // The rows of table "ks2", one for each key in the file's order.
    NameValueList toRows() const;
    static Ks2ActData fromRows(const NameValueList &rows);

    bool operator==(const Ks2ActData &) const = default;
    // Equal but for the estimate value and the amount in words, which follow
    // the totals rather than the act.
    bool sameActAs(const Ks2ActData &other) const;
};

// What the document says of the act when the act's window opens over it.
struct Ks2ActOpening
{
    QString customer; // the main window's customer text
    QString contractor; // the main window's contractor text
    QString object; // the document's object
    QDate documentDate;
    QString estimateValue; // the grand total text
    // For the ground text of a "Основание" line.
    DocumentNumber number {};
    QString invoiceNumber = QStringLiteral("1");
    QDate invoiceDate {}; // the document date when not valid
};

// The act as its window shows it over the document. What the act holds
// stays: a customer the registers do not know (a colleague's file, a
// renamed customer) or a card with empty contacts takes nothing away, the
// registers fill only what the act leaves empty. The parties are the
// document's; contacts the act holds for another party give way to the
// register's. Without registers nothing is looked up. Throws Error when a
// register cannot be read.
Ks2ActData ks2ActForDocument(const Ks2ActData &stored, const Ks2ActOpening &document,
                             Ks2Parties *registers);

// The act a document's export fills when no window shows it: the file's
// rows as the act's window refills them over the document, a file without
// them starting with `newActWorkType`, and a "Основание" line that is not a
// ground text yet made one. Throws Error when a register cannot be read.
Ks2ActData ks2ActOfDocument(const NameValueList &rows, const Ks2ActOpening &document,
                            Ks2ActData::WorkType newActWorkType, Ks2Parties *registers);

// The act's customer becomes `customer` as the registers know it: contacts
// the act holds for that same customer stay, the card filling only the
// empty ones; those of another customer give way to the card's, or go when
// the customer is unknown. The contract, the construction and the persons
// are the act's and stay.
void takeKs2Customer(Ks2ActData &act, const Ks2Customer &customer);
// The same for the contractor; `same` says whether the act's contractor is
// that one (under its short or its full name).
void takeKs2Contractor(Ks2ActData &act, const Ks2Contractor &contractor, bool same);

// The ground text of a "Основание" line: "Смета № ", the prefix and "-",
// the number, ", договор № " the contract, ", счёт № " the invoice and
// " от " its date in the long form.
QString ks2GroundText(const DocumentNumber &number, const QString &contractNumber,
                      const QString &invoiceNumber, const QDate &invoiceDate);
// Whether the name is already a ground text that must not be replaced.
bool isKs2GroundText(const QString &name);

} // namespace ruvo
