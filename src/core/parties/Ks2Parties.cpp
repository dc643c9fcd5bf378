#include "core/parties/Ks2Parties.h"

#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo {

Ks2Parties::Ks2Parties(SqliteDatabase &people, SqliteDatabase &cash, Access access)
    : m_people(people), m_cash(cash), m_access(access)
{
}

Ks2Customer Ks2Parties::customer(const QString &name)
{
    Ks2Customer c;
    c.name = name;
    const QString stored = storedName(name);
    if (stored.isEmpty())
        return c;
    const QueryResult q
        = m_people.query(QStringLiteral("SELECT * FROM customer WHERE fio=?"), {stored});
    if (q.isEmpty())
        return c;
    c.found = true;
    c.address = q.value(0, QStringLiteral("address"));
    c.phone = q.value(0, QStringLiteral("phone"));
    c.fax = q.value(0, QStringLiteral("fax"));
    c.position = q.value(0, QStringLiteral("function"));
    c.apartment = q.value(0, QStringLiteral("numroom"));
    c.firstObject = shownName(
        m_people.scalar(QStringLiteral("SELECT object FROM object WHERE fio=? ORDER BY _id LIMIT 1"),
                        {stored}));
    return c;
}

Ks2Site Ks2Parties::site(const QString &customer, const QString &object)
{
    Ks2Site s;
    const QueryResult q
        = m_people.query(QStringLiteral("SELECT * FROM object WHERE fio=? AND object=?"),
                         {storedName(customer), storedName(object)});
    if (q.isEmpty())
        return s;
    s.found = true;
    s.name = q.value(0, QStringLiteral("namebuild"));
    s.address = q.value(0, QStringLiteral("addressbuild"));
    return s;
}

QString Ks2Parties::ownerOf(const QString &object, const QString &current)
{
    const QString stored = storedName(object);
    if (!current.isEmpty()
        && !m_people
                .query(QStringLiteral("SELECT _id FROM object WHERE fio=? AND object=?"),
                       {storedName(current), stored})
                .isEmpty())
        return current;
    return shownName(m_people.scalar(
        QStringLiteral("SELECT fio FROM object WHERE object=? ORDER BY _id LIMIT 1"), {stored}));
}

Ks2Contractor Ks2Parties::contractor(const QString &name)
{
    Ks2Contractor c;
    c.shownName = name;
    const QString stored = storedName(name);
    if (stored.isEmpty())
        return c;
    QueryResult q
        = m_people.query(QStringLiteral("SELECT * FROM contractor WHERE shotname=?"), {stored});
    if (q.isEmpty())
        q = m_people.query(QStringLiteral("SELECT * FROM contractor WHERE longname=?"), {stored});
    if (q.isEmpty())
        return c;
    c.found = true;
    c.id = q.value(0, QStringLiteral("id"));
    const QString longName = q.value(0, QStringLiteral("longname"));
    if (!longName.isEmpty())
        c.shownName = shownName(longName);
    c.phone = q.value(0, QStringLiteral("phone"));
    // A reader may stand without the cash book and its requisites.
    if (m_access == Access::ReadOnly && !m_cash.tableExists(QStringLiteral("requisite")))
        return c;
    QueryResult r = m_cash.query(QStringLiteral("SELECT * FROM requisite WHERE id=?"), {c.id});
    if (r.isEmpty()) {
        if (m_access == Access::ReadWrite)
            m_cash.exec(QStringLiteral("INSERT INTO requisite (id) VALUES (?)"), {c.id});
        return c;
    }
    c.address = r.value(0, QStringLiteral("adres"));
    c.fax = r.value(0, QStringLiteral("fax"));
    return c;
}

QString Ks2Parties::contractorId(const QString &name)
{
    const QString stored = storedName(name);
    if (trimLow(stored).isEmpty())
        return {};
    const QString id = m_people.scalar(
        QStringLiteral("SELECT id FROM contractor WHERE shotname=? ORDER BY id LIMIT 1"), {stored});
    if (!id.isEmpty())
        return id;
    return m_people.scalar(
        QStringLiteral("SELECT id FROM contractor WHERE longname=? ORDER BY id LIMIT 1"), {stored});
}

bool Ks2Parties::sameContractor(const QString &a, const QString &b)
{
    if (a.trimmed() == b.trimmed())
        return true;
    const QString id = contractorId(a);
    return !id.isEmpty() && id == contractorId(b);
}

QString Ks2Parties::otherContractorName(const QString &name)
{
    const QString stored = storedName(name);
    if (stored.isEmpty())
        return name;
    const QString longName = m_people.scalar(
        QStringLiteral("SELECT longname FROM contractor WHERE shotname=? AND longname<>''"),
        {stored});
    if (!longName.isEmpty())
        return shownName(longName);
    const QString shortName = m_people.scalar(
        QStringLiteral("SELECT shotname FROM contractor WHERE longname=?"), {stored});
    return shortName.isEmpty() ? name : shownName(shortName);
}

void Ks2Parties::saveCustomerIn(SqliteDatabase &db, const Ks2CustomerEdit &e)
{
    const QString fio = storedName(e.customer);
    const QString object = storedName(e.object);
    if (db.query(QStringLiteral("SELECT _id FROM customer WHERE fio=?"), {fio}).isEmpty()) {
        db.exec(QStringLiteral("INSERT INTO customer (fio, phone, address, fax, function, numroom, "
                               "Object) values(?,?,?,?,?,?,?)"),
                {fio, e.phone, e.address, e.fax, e.position, e.apartment, object});
    } else {
        db.exec(QStringLiteral("UPDATE customer SET address=?,phone=?,fax=?,function=?,numroom=?,"
                               "Object=? WHERE fio=?"),
                {e.address, e.phone, e.fax, e.position, e.apartment, object, fio});
    }
    // Only this customer's object of that name: the others are not this act's.
    const bool known
        = !db.query(QStringLiteral("SELECT _id FROM Object WHERE fio=? AND object=?"), {fio, object})
               .isEmpty();
    if (!known && e.construction)
        db.exec(QStringLiteral("INSERT INTO Object (object, fio, namebuild, addressbuild) "
                               "values(?,?,?,?)"),
                {object, fio, e.siteName, e.siteAddress});
    else if (!known)
        db.exec(QStringLiteral("INSERT INTO Object (object, fio) values(?,?)"), {object, fio});
    else if (e.construction)
        db.exec(QStringLiteral("UPDATE Object SET namebuild=?,addressbuild=? WHERE fio=? AND "
                               "object=?"),
                {e.siteName, e.siteAddress, fio, object});
}

void Ks2Parties::saveCustomer(const Ks2CustomerEdit &edit)
{
    if (trimLow(edit.customer).isEmpty() || trimLow(edit.object).isEmpty())
        return;
    Transaction people(m_people);
    Transaction cash(m_cash);
    saveCustomerIn(m_people, edit);
    saveCustomerIn(m_cash, edit);
    cash.commit();
    people.commit();
}

void Ks2Parties::saveContractor(const Ks2ContractorEdit &e)
{
    const QString stored = storedName(e.name);
    if (trimLow(stored).isEmpty())
        return;
    Transaction people(m_people);
    Transaction cash(m_cash);
    QString id = m_people.scalar(QStringLiteral("SELECT id FROM contractor WHERE shotname=?"),
                                 {stored});
    if (!id.isEmpty()) {
        m_people.exec(QStringLiteral("UPDATE contractor SET shotname=?,phone=? WHERE id=?"),
                      {stored, e.phone, id});
    } else {
        id = m_people.scalar(QStringLiteral("SELECT id FROM contractor WHERE longname=?"),
                             {stored});
        if (!id.isEmpty()) {
            m_people.exec(QStringLiteral("UPDATE contractor SET longname=?,phone=? WHERE id=?"),
                          {stored, e.phone, id});
        } else {
            m_people.exec(QStringLiteral("INSERT INTO Contractor (shotname,phone) VALUES (?,?)"),
                          {stored, e.phone});
            id = QString::number(m_people.lastInsertId());
        }
    }
    if (m_cash.query(QStringLiteral("SELECT ik FROM requisite WHERE id=?"), {id}).isEmpty())
        m_cash.exec(QStringLiteral("INSERT INTO requisite (id, adres, fax) VALUES (?,?,?)"),
                    {id, e.address, e.fax});
    else
        m_cash.exec(QStringLiteral("UPDATE requisite SET adres=?,fax=? WHERE id=?"),
                    {e.address, e.fax, id});
    cash.commit();
    people.commit();
}

} // namespace ruvo
