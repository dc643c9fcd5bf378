#pragma once

#include "core/estimate/EstimateFile.h"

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
};

// The ground text of a "Основание" line: "Смета № ", the prefix and "-",
// the number, ", договор № " the contract, ", счёт № " the invoice and
// " от " its date in the long form.
QString ks2GroundText(const QString &prefix, const QString &number,
                      const QString &contractNumber, const QString &invoiceNumber,
                      const QDate &invoiceDate);
// Whether the name is already a ground text that must not be replaced.
bool isKs2GroundText(const QString &name);

} // namespace ruvo
