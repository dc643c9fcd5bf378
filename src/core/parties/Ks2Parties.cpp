/*
 * Reads and writes the parties of a KS-2 act: the customer with its object and construction site,
 * and the contractor. Customers and objects are written alike to both the people and the cash
 * databases. Contractors live in the people database, while their address and fax sit in the cash
 * database's requisite table under the contractor's id. saveEditedCustomer and
 * saveEditedContractor save only while their edit flag is set, and forgetEdits clears both flags.
 */
#include "core/parties/Ks2Parties.h"

#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/PartyNames.h"

namespace ruvo {

Ks2Parties::Ks2Parties(SqliteDatabase &people, SqliteDatabase &cash, Access access)
    : m_people(people), m_cash(cash), m_access(access)
{ }

namespace {

// Table and column names as the people and cash databases spell them.
const QString kCustomer = QStringLiteral("customer");
const QString kObject = QStringLiteral("object");
const QString kContractor = QStringLiteral("contractor");
const QString kFio = QStringLiteral("fio");
const QString kShortName = QStringLiteral("shotname");
const QString kLongName = QStringLiteral("longname");

} // namespace

Ks2Customer Ks2Parties::customer(const QString &name)
{
    Ks2Customer c;
    // The name is returned as passed even when no customer row matches; found then stays false.
    c.name = name;
    const QueryResult q = PartyNames::firstNamed(m_people, kCustomer, {{kFio, name}});
    if (q.isEmpty())
        return c;
    c.found = true;
    c.address = q.value(0, QStringLiteral("address"));
    c.phone = q.value(0, QStringLiteral("phone"));
    c.fax = q.value(0, QStringLiteral("fax"));
    c.position = q.value(0, QStringLiteral("function"));
    c.apartment = q.value(0, QStringLiteral("numroom"));
    // The customer's first object row, in shown form.
    c.firstObject = PartyNames::shown(
        PartyNames::firstNamed(m_people, kObject, {{kFio, name}}).value(0, kObject));
    return c;
}

Ks2Site Ks2Parties::site(const QString &customer, const QString &object)
{
    Ks2Site s;
    const QueryResult q
        = PartyNames::firstNamed(m_people, kObject, {{kFio, customer}, {kObject, object}});
    if (q.isEmpty())
        return s;
    s.found = true;
    s.name = q.value(0, QStringLiteral("namebuild"));
    s.address = q.value(0, QStringLiteral("addressbuild"));
    return s;
}

QString Ks2Parties::ownerOf(const QString &object, const QString &current)
{
    // The current customer stays when it owns an object of that name; otherwise the owner of the
    // first object row with that name is taken.
    if (!current.isEmpty()
        && !PartyNames::firstNamed(m_people, kObject, {{kFio, current}, {kObject, object}})
                .isEmpty())
        return current;
    return PartyNames::shown(
        PartyNames::firstNamed(m_people, kObject, {{kObject, object}}).value(0, kFio));
}

QueryResult Ks2Parties::contractorRow(const QString &name)
{
    // The short name is tried first, then the long name.
    QueryResult q = PartyNames::firstNamed(m_people, kContractor, {{kShortName, name}});
    if (q.isEmpty())
        q = PartyNames::firstNamed(m_people, kContractor, {{kLongName, name}});
    return q;
}

Ks2Contractor Ks2Parties::contractor(const QString &name)
{
    Ks2Contractor c;
    c.shownName = name;
    const QueryResult q = contractorRow(name);
    if (q.isEmpty())
        return c;
    c.found = true;
    c.id = q.value(0, QStringLiteral("id"));
    const QString longName = q.value(0, kLongName);
    // The long name is shown when the row has one; otherwise the name as typed stays.
    if (!longName.isEmpty())
        c.shownName = PartyNames::shown(longName);
    c.phone = q.value(0, QStringLiteral("phone"));
    // A reader may stand without the cash book and its requisites.
    if (m_access == Access::ReadOnly && !m_cash.tableExists(QStringLiteral("requisite")))
        return c;
    // Requisites are keyed by the contractor id from the people database.
    const QueryResult r
        = m_cash.query(QStringLiteral("SELECT * FROM requisite WHERE id=?"), {c.id});
    if (r.isEmpty())
        return c;
    c.address = r.value(0, QStringLiteral("adres"));
    c.fax = r.value(0, QStringLiteral("fax"));
    return c;
}

bool Ks2Parties::sameContractor(const QString &a, const QString &b)
{
    if (PartyNames::same(a, b))
        return true;
    const QString id = contractorRow(a).value(0, QStringLiteral("id"));
    // Two different names count as the same contractor when both resolve to one row with a
    // non-empty id, e.g. a contractor's short name and its long name.
    return !id.isEmpty() && id == contractorRow(b).value(0, QStringLiteral("id"));
}

QString Ks2Parties::otherContractorName(const QString &name)
{
    // A short name gives the first non-empty long name among the rows that have it. Failing that,
    // a long name gives its row's short name; otherwise the name comes back unchanged.
    const QueryResult byShort = PartyNames::rowsNamed(m_people, kContractor, {{kShortName, name}});
    for (qsizetype i = 0; i < byShort.size(); ++i) {
        const QString longName = byShort.value(i, kLongName);
        if (!longName.isEmpty())
            return PartyNames::shown(longName);
    }
    const QString shortName
        = PartyNames::firstNamed(m_people, kContractor, {{kLongName, name}}).value(0, kShortName);
    return shortName.isEmpty() ? name : PartyNames::shown(shortName);
}

// Runs once on each database with the same edit.
void Ks2Parties::saveCustomerIn(SqliteDatabase &db, const Ks2CustomerEdit &e)
{
    // A name the register knows is written as the register has it.
    const QString fio = PartyNames::storedAs(db, kCustomer, kFio, e.customer);
    if (PartyNames::firstNamed(db, kCustomer, {{kFio, e.customer}}).isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO customer (fio, phone, address, fax, function, numroom, "
                               "Object) values(?,?,?,?,?,?,?)"),
                {fio, e.phone, e.address, e.fax, e.position, e.apartment,
                 PartyNames::stored(e.object)});
    } else {
        db.exec(QStringLiteral("UPDATE customer SET address=?,phone=?,fax=?,function=?,numroom=?,"
                               "Object=? WHERE fio=?"),
                {e.address, e.phone, e.fax, e.position, e.apartment, PartyNames::stored(e.object),
                 fio});
    }
    // Only this customer's object of that name: the others are not this act's.
    const QueryResult known
        = PartyNames::firstNamed(db, kObject, {{kFio, e.customer}, {kObject, e.object}});
    // A new object gets the site name and address only for a construction act; an existing object
    // has its site updated only then and is otherwise left as it is.
    if (known.isEmpty() && e.construction)
        db.exec(QStringLiteral("INSERT INTO Object (object, fio, namebuild, addressbuild) "
                               "values(?,?,?,?)"),
                {PartyNames::stored(e.object), fio, e.siteName, e.siteAddress});
    else if (known.isEmpty())
        db.exec(QStringLiteral("INSERT INTO Object (object, fio) values(?,?)"),
                {PartyNames::stored(e.object), fio});
    else if (e.construction)
        db.exec(QStringLiteral("UPDATE Object SET namebuild=?,addressbuild=? WHERE _id=?"),
                {e.siteName, e.siteAddress, known.value(0, QStringLiteral("_id"))});
}

bool Ks2Parties::saveCustomer(const Ks2CustomerEdit &edit)
{
    if (trimLow(edit.customer).isEmpty() || trimLow(edit.object).isEmpty())
        return false;
    // Each database is written inside its own transaction, and nothing is committed until the
    // writes to both have run.
    Transaction people(m_people);
    Transaction cash(m_cash);
    saveCustomerIn(m_people, edit);
    saveCustomerIn(m_cash, edit);
    cash.commit();
    people.commit();
    return true;
}

void Ks2Parties::saveContractor(const Ks2ContractorEdit &e)
{
    if (PartyNames::key(e.name).isEmpty())
        return;
    Transaction people(m_people);
    Transaction cash(m_cash);
    // A contractor found by either name keeps its names as they were entered.
    QString id = contractorRow(e.name).value(0, QStringLiteral("id"));
    // A known contractor only gets its phone updated, whether it was found by its short or its
    // long name.
    if (!id.isEmpty()) {
        m_people.exec(QStringLiteral("UPDATE contractor SET phone=? WHERE id=?"), {e.phone, id});
    } else {
        m_people.exec(QStringLiteral("INSERT INTO Contractor (shotname,phone) VALUES (?,?)"),
                      {PartyNames::stored(e.name), e.phone});
        // A new contractor is stored under its short name; its new id then keys the requisite row
        // in the cash database.
        id = QString::number(m_people.lastInsertId());
    }
    // The cash requisite row for this id is inserted when it is missing and updated otherwise.
    if (m_cash.query(QStringLiteral("SELECT ik FROM requisite WHERE id=?"), {id}).isEmpty())
        m_cash.exec(QStringLiteral("INSERT INTO requisite (id, adres, fax) VALUES (?,?,?)"),
                    {id, e.address, e.fax});
    else
        m_cash.exec(QStringLiteral("UPDATE requisite SET adres=?,fax=? WHERE id=?"),
                    {e.address, e.fax, id});
    cash.commit();
    people.commit();
}

void Ks2Parties::forgetEdits()
{
    m_customerEdited = false;
    m_contractorEdited = false;
}

void Ks2Parties::saveEditedCustomer(const Ks2CustomerEdit &edit)
{
    // The flag is cleared only after a real save; a blank customer or object leaves it set.
    if (m_customerEdited && saveCustomer(edit))
        m_customerEdited = false;
}

void Ks2Parties::saveEditedContractor(const Ks2ContractorEdit &edit)
{
    if (!m_contractorEdited)
        return;
    // Unlike the customer flag, this one is cleared even when a blank name made saveContractor
    // write nothing.
    saveContractor(edit);
    m_contractorEdited = false;
}

} // namespace ruvo
