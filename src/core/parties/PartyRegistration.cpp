#include "core/parties/PartyRegistration.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/CustomerName.h"

namespace ruvo::PartyRegistration {

QString registeredName(const QString &typed)
{
    return storedName(trimLow(upToFirstComma(typed)));
}

PartyRegistrationResult registerParties(SqliteDatabase &people, SqliteDatabase &cash,
                                        const QString &customer, const QString &object,
                                        const QString &contractor)
{
    PartyRegistrationResult r;
    const QString fio = CustomerName::resolve(people, customer);
    if (!fio.isEmpty()
        && people.query(QStringLiteral("SELECT fio FROM customer WHERE fio=") + quoted(fio))
               .isEmpty()) {
        const QString insert = QStringLiteral("INSERT INTO Customer (fio) values(") + quoted(fio)
            + QStringLiteral(");");
        people.exec(insert);
        cash.exec(insert);
        r.customerAdded = true;
    }

    const QString obj = storedName(trimLow(object));
    if (!fio.isEmpty() && !obj.isEmpty()
        && people
               .query(QStringLiteral("SELECT object FROM object WHERE fio=") + quoted(fio)
                      + QStringLiteral(" and object=") + quoted(obj))
               .isEmpty()) {
        const QString insert = QStringLiteral("INSERT INTO Object (fio, object) values(")
            + quoted(fio) + QLatin1Char(',') + quoted(obj) + QStringLiteral(");");
        people.exec(insert);
        cash.exec(insert);
        r.objectAdded = true;
    }

    const QString shot = registeredName(contractor);
    if (!shot.isEmpty()
        && people.query(QStringLiteral("SELECT * FROM contractor WHERE shotname=") + quoted(shot))
               .isEmpty()) {
        people.exec(QStringLiteral("INSERT INTO contractor (shotname) values(") + quoted(shot)
                    + QStringLiteral(");"));
        r.contractorId = QString::number(people.lastInsertId());
        cash.exec(QStringLiteral("INSERT INTO requisite (id) VALUES (") + quoted(r.contractorId)
                  + QStringLiteral(");"));
        r.contractorAdded = true;
    }
    return r;
}

namespace {

QStringList shownColumn(SqliteDatabase &people, const QString &sql)
{
    QStringList names;
    people.queryEach(sql, {}, [&names](const QStringList &row) {
        const QString name = shownName(row.value(0));
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    });
    return names;
}

} // namespace

QStringList customerNames(SqliteDatabase &people)
{
    return shownColumn(people, QStringLiteral("SELECT fio FROM customer WHERE 1"));
}

QStringList objectNames(SqliteDatabase &people)
{
    return shownColumn(people, QStringLiteral("SELECT object FROM object WHERE 1"));
}

QStringList contractorNames(SqliteDatabase &people)
{
    return shownColumn(people, QStringLiteral("SELECT shotname FROM contractor WHERE 1"));
}

QString firstObjectOf(SqliteDatabase &people, const QString &customer)
{
    return shownName(people.scalar(QStringLiteral("SELECT object FROM object WHERE fio=")
                                   + quoted(CustomerName::resolve(people, customer))));
}

QString customerOfObject(SqliteDatabase &people, const QString &object)
{
    return shownName(people.scalar(QStringLiteral("SELECT fio FROM object WHERE object=")
                                   + quoted(storedName(trimLow(object)))));
}

QString ownerOfObject(SqliteDatabase &people, const QString &object, const QString &current)
{
    const QString fio = CustomerName::resolve(people, current);
    if (!fio.isEmpty()
        && !people
                .query(QStringLiteral("SELECT object FROM object WHERE fio=") + quoted(fio)
                       + QStringLiteral(" and object=") + quoted(storedName(trimLow(object))))
                .isEmpty())
        return current;
    return customerOfObject(people, object);
}

} // namespace ruvo::PartyRegistration
