#pragma once

#include "office/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// A customer as the registry window edits it: the people database's row
// and the requisites the cash database keeps for it.
struct CustomerRecord
{
    QString id; // "_id" in the people database; empty for a customer not saved yet
    QString name; // shown form
    QString address; // free text, may span lines
    QString email;
    QString phone;
    QString fax;
    QString ogrn; // column "okpo"
    QString region;
    QString area;
    QString city;
    QString street;
    QString house;
    QString apartment; // column "numroom"
    QString legalLine; // column "note"
    // Requisites ("RequisiteZak" of the cash database).
    QString certificate;
    QString passport;
    QString inn;
    QString kpp;
    QString boss;
    QString chiefAccountant;
    QString account;
    QString bank;
    QString bik;
    QString corrAccount;

    bool operator==(const CustomerRecord &) const = default;
};

struct CustomerObject
{
    QString name; // shown form
    QString note;
};

// Which parts of the address and of the legal data take part in the
// composed texts (the window's tick boxes).
struct AddressParts
{
    bool region = false;
    bool area = false;
    bool city = false;
    bool street = false;
    bool house = false;
    bool apartment = false;
};

struct LegalParts
{
    bool inn = false;
    bool ogrn = false;
    bool bank = false;
    bool account = false;
    bool corrAccount = false;
    bool bik = false;
    bool kpp = false;
    bool certificate = false;
    bool passport = false;
};

// What goes with a customer when it is deleted: the confirmation names it.
struct CustomerDependants
{
    int objects = 0;
    int cashEntries = 0;
};

// The customers and their objects. The people database is the master list;
// every change is mirrored into the cash database, which alone keeps the
// customers' requisites. Names are stored with double quotes as backquotes.
// Methods throw Error on a database failure.
class CustomerRegistry
{
public:
    CustomerRegistry(SqliteDatabase &people, SqliteDatabase &cash);

    // Older people and cash databases lack the address-part columns; adds
    // the missing ones to both. Safe to run on every opening.
    void upgradeTables();

    // Shown names in table order.
    QStringList customerNames();
    // The customer of that name with its requisites; a record with an empty
    // id when there is none.
    CustomerRecord load(const QString &name);
    // The customer a typed customer text names (CustomerName::resolve).
    CustomerRecord loadForText(const QString &text);
    QList<CustomerObject> objectsOf(const QString &customer);

    // Adds `record` as a new customer when its name is not taken, or
    // updates the customer `record.id` when the name is its own. A name
    // that belongs to another customer is refused: saving must never merge
    // two customers. `selectedName` is the name the customer had when it
    // was loaded (objects and cash entries are re-pointed from it).
    // On success `record.id` holds the saved customer's id.
    Outcome save(CustomerRecord &record, const QString &selectedName);

    CustomerDependants dependantsOf(const QString &customer);
    // Deletes the customer, its objects, its cash entries and its
    // requisites from both databases. Warehouse rows and document numbers stay.
    void remove(const QString &customer);

    // False when the name is empty or blank, or the customer already has
    // an object of that name.
    bool addObject(const QString &customer, const QString &object);
    // Only that customer's object goes, never a namesake of another customer.
    void removeObject(const QString &customer, const QString &object);
    // Re-points the customer's cash entries too. Refused for a blank name
    // and for a name another object of the customer has: two equal objects
    // could no longer be told apart, and deleting one would delete both.
    Outcome renameObject(const QString &customer, const QString &from, const QString &to);
    QString objectNote(const QString &customer, const QString &object);
    void setObjectNote(const QString &customer, const QString &object, const QString &note);

    // "Тульская обл., г.Тула, ул. Садовая, д.5, кв.12" from the ticked parts.
    static QString composeAddress(const CustomerRecord &record, const AddressParts &parts);
    // The legal data line: the ticked requisites, then the free-text address.
    static QString composeLegalLine(const CustomerRecord &record, const LegalParts &parts);

private:
    void writeRequisites(const CustomerRecord &record, bool withCopies);

    SqliteDatabase &m_people;
    SqliteDatabase &m_cash;
};

} // namespace ruvo
