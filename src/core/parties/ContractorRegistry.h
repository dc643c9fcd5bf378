#pragma once

#include "core/parties/CustomerRegistry.h"

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// A contractor: its row of the people database and its requisites row of
// the cash database, linked by the contractor's id.
struct ContractorRecord
{
    QString id; // empty: not saved yet
    QString shortName; // "shotname": the name the estimate shows
    QString longName; // for contracts and invoices
    QString phone;
    QString certificate;
    QString passport;
    QString address; // "adres"
    QString inn;
    QString kpp;
    QString boss;
    QString chiefAccountant;
    QString account;
    QString bank;
    QString bik;
    QString corrAccount;
    QString fax;
    QString ogrn; // "okpo"
    QString legalLine; // "note"

    // The name a deletion asks about: short, else long, else "Без имени".
    QString displayName() const;
    bool operator==(const ContractorRecord &) const = default;
};

// The contractors, stepped through by id. Ids left by deletions are
// skipped: stepping goes to the next contractor that exists, so an empty
// gap is never shown and never saved over another contractor.
// Methods throw Error on a database failure.
class ContractorRegistry
{
public:
    ContractorRegistry(SqliteDatabase &people, SqliteDatabase &cash);

    // Existing ids, ascending.
    QList<int> ids();
    // The highest id (MAX(id)); 0 with no contractors.
    int maxId();
    // The contractor with its requisites; an empty id when there is none.
    ContractorRecord load(int id);
    // The neighbours of `id` among existing contractors; 0 when there is none.
    int nextId(int id);
    int previousId(int id);

    // Updates the contractor `record.id`, or inserts it when it has no id
    // or its row is gone; creates the requisites row when missing. The
    // requisites are trimmed of blanks and line breaks at both ends, the
    // names and phone are kept as typed, the names in PartyNames' stored
    // form. `record.id` holds the saved id.
    void save(ContractorRecord &record);
    // A new contractor with an empty name and requisites row; its id.
    int add();
    // Deletes the contractor and its requisites; false when there was none.
    bool remove(int id);
    // Deletes every contractor and requisites row and starts again with one
    // empty contractor of id 1. Customers and everything else stay.
    void removeAll();

    // The shown names for the pickers, in table order.
    QStringList shortNames();
    // The contractor a name stands for, by its short name, else by its full
    // name, found by PartyNames' rule; 0 when none.
    int findId(const QString &name);

    // The ticked requisites, then the address, ", " and the phone (the
    // trailing ", " goes when the phone is empty).
    static QString composeLegalLine(const ContractorRecord &record, const LegalParts &parts);

private:
    void ensureRequisiteRow(const QString &id);

    SqliteDatabase &m_people;
    SqliteDatabase &m_cash;
};

} // namespace ruvo
