#pragma once

#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"

#include <QString>

namespace ruvo {

// One side of a contract as the registers know it, whatever register it
// came from.
struct ContractParty
{
    enum class Kind { Person, Entrepreneur, Organisation };

    QString name;
    QString address;
    QString phone;
    QString email;
    QString passport;
    QString certificate;
    QString inn;
    QString kpp;
    QString ogrn;
    QString bank;
    QString bik;
    QString account;
    QString corrAccount;
    QString boss;

    static ContractParty fromCustomer(const QString &name, const CustomerRecord &record);
    static ContractParty fromContractor(const ContractorRecord &record, const QString &email);

    // An entrepreneur by the name ("ИП …"); an organisation by a KPP, a head,
    // a legal form or quotes in the name; an entrepreneur by a registration
    // certificate or an OGRN; otherwise a private person.
    Kind kind() const;

    // The party as the preamble names it: `role` is "Заказчик" or
    // "Подрядчик".
    QString introduction(const QString &role) const;
    // The requisites that are filled, one "Label: value" a line.
    QString requisites() const;
    // The line to sign on, with the signer's name.
    QString signatureLine() const;
};

namespace PersonName {
// "Петров Пётр Петрович" in the genitive ("Петрова Петра Петровича");
// initials and words of an unknown form stay as they are.
QString genitive(const QString &fullName);
// True for a woman's name, told by the patronymic or else by the surname.
bool feminine(const QString &fullName);
} // namespace PersonName

// The city of an address: the word after "г." or "город" up to the next
// comma; empty when the address names none.
QString cityOfAddress(const QString &address);

} // namespace ruvo
