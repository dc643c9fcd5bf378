#pragma once

#include "core/data/SqliteDatabase.h"

#include <QString>
#include <QStringList>

namespace ruvo {

// The customer's side of the act as the registers keep it.
struct Ks2Customer
{
    bool found = false;
    QString name; // shown form
    QString address;
    QString phone;
    QString fax;
    QString position; // "function": the receiving person's position
    QString apartment; // "numroom"
    QString firstObject; // shown form; empty when the customer has none
};

// The construction of one object of one customer.
struct Ks2Site
{
    bool found = false;
    QString name; // "namebuild"
    QString address; // "addressbuild"
};

struct Ks2Contractor
{
    bool found = false;
    QString id;
    QString shownName; // the full name when there is one, else the short one
    QString phone;
    QString address; // "adres" of its requisites
    QString fax;
};

// What the act's window writes back into the registers for its customer.
struct Ks2CustomerEdit
{
    QString customer; // shown form
    QString object; // shown form
    QString address;
    QString phone;
    QString fax;
    QString position;
    QString apartment;
    // With a construction line the object row takes its name and address;
    // with a ground text it keeps the ones it had.
    bool construction = true;
    QString siteName;
    QString siteAddress;
};

struct Ks2ContractorEdit
{
    QString name; // short or full name, as the picker shows it
    QString phone;
    QString address;
    QString fax;
};

// The registers the act's window reads and writes: customers and objects in
// the people database with their mirror in the cash database, contractors in
// the people database with their requisites in the cash database. Names are
// stored and found by the rule of PartyNames. Methods throw Error on a
// database failure.
class Ks2Parties
{
public:
    // Read only: the databases may be opened for reading, and a `cash`
    // without the requisites table gives contractors without them.
    enum class Access { ReadWrite, ReadOnly };
    Ks2Parties(SqliteDatabase &people, SqliteDatabase &cash, Access access = Access::ReadWrite);

    Ks2Customer customer(const QString &name);
    // The construction of that customer's object; a namesake object of
    // another customer is not it.
    Ks2Site site(const QString &customer, const QString &object);
    // The customer an object picked in the list belongs to: `current` when it
    // has an object of that name, else the first customer that has one; empty
    // when nobody has.
    QString ownerOf(const QString &object, const QString &current);

    // Found by its short name, else by its full name. Reading writes
    // nothing: a contractor without requisites gets its row when saved.
    Ks2Contractor contractor(const QString &name);
    // Whether two names are one contractor: the same text, or the short and
    // the full name of one register row.
    bool sameContractor(const QString &a, const QString &b);
    // "Имя для сметы/имя для договора": a short name with a full name gives
    // the full name, a full name the short one; otherwise the name as it is.
    QString otherContractorName(const QString &name);

    // Writes the customer and its object into both databases: updates the
    // customer and that one object of it, adds either when missing. Nothing
    // is written without a customer and an object; returns whether it was.
    bool saveCustomer(const Ks2CustomerEdit &edit);
    // Updates the contractor found by short or full name with its phone and
    // requisites, or adds a contractor with a requisites row of its own key.
    void saveContractor(const Ks2ContractorEdit &edit);

    // The act's window writes back only what the user typed: a side is
    // marked when its fields are edited, and the saves below write it only
    // while it is marked, so showing and leaving the window change nothing.
    void markCustomerEdited() { m_customerEdited = true; }
    void markContractorEdited() { m_contractorEdited = true; }
    void forgetEdits();
    // The side stays marked when it could not be written (no object yet, or
    // a database failure), so that a later save writes it.
    void saveEditedCustomer(const Ks2CustomerEdit &edit);
    void saveEditedContractor(const Ks2ContractorEdit &edit);

private:
    // The contractor's row by its short name, else by its full name.
    QueryResult contractorRow(const QString &name);
    void saveCustomerIn(SqliteDatabase &db, const Ks2CustomerEdit &edit);

    SqliteDatabase &m_people;
    SqliteDatabase &m_cash;
    Access m_access;
    bool m_customerEdited = false;
    bool m_contractorEdited = false;
};

} // namespace ruvo
