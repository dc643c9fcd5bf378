/*
 * Customers, objects and contractors typed into a document are added when their keys are not yet
 * registered. Customers and objects are written to both databases; a contractor is written to the
 * people database and gets a requisites row in the cash book. The pickers' lists and the owner
 * lookups read only the people database. Every lookup goes through PartyNames, so a name whose
 * quotes are written differently finds the same row.
 */
#include "core/parties/PartyRegistration.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/CustomerName.h"
#include "core/parties/PartyNames.h"

namespace ruvo::PartyRegistration {

PartyRegistrationResult registerParties(SqliteDatabase &people, SqliteDatabase &cash,
                                        const QString &customer, const QString &object,
                                        const QString &contractor)
{
    PartyRegistrationResult r;
    // An empty result from CustomerName::resolve skips both the customer and the object.
    const QString fio = CustomerName::resolve(people, customer);
    if (!fio.isEmpty()
        && PartyNames::firstNamed(people, QStringLiteral("customer"),
                                  {{QStringLiteral("fio"), fio}})
               .isEmpty()) {
        // The customer goes in with the resolved text unchanged, while objects and contractors are
        // written in stored form.
        const QString insert = QStringLiteral("INSERT INTO Customer (fio) values(") + quoted(fio)
            + QStringLiteral(");");
        people.exec(insert);
        // The cash book may be one from elsewhere that already lists it.
        if (PartyNames::firstNamed(cash, QStringLiteral("customer"), {{QStringLiteral("fio"), fio}})
                .isEmpty())
            cash.exec(insert);
        // Set even when only the people database needed the row.
        r.customerAdded = true;
    }

    // An object is registered only under a customer, and its lookup needs both the customer's name
    // and the object's key, so a namesake object of another customer does not count.
    const QString typedObject = trimLow(object);
    if (!fio.isEmpty() && !typedObject.isEmpty()
        && PartyNames::firstNamed(
               people, QStringLiteral("object"),
               {{QStringLiteral("fio"), fio}, {QStringLiteral("object"), typedObject}})
               .isEmpty()) {
        const QString insert = QStringLiteral("INSERT INTO Object (fio, object) values(")
            + quoted(fio) + QLatin1Char(',') + quoted(PartyNames::stored(typedObject))
            + QStringLiteral(");");
        people.exec(insert);
        // The cash mirror gets the same statement only when it lacks that customer-object pair.
        if (PartyNames::firstNamed(
                cash, QStringLiteral("object"),
                {{QStringLiteral("fio"), fio}, {QStringLiteral("object"), typedObject}})
                .isEmpty())
            cash.exec(insert);
        r.objectAdded = true;
    }

    // Only the text before the first comma names the contractor: for "ООО Ремонт, склад" only "ООО
    // Ремонт" is looked up and stored.
    const QString shot = trimLow(upToFirstComma(contractor));
    if (!shot.isEmpty()
        && PartyNames::firstNamed(people, QStringLiteral("contractor"),
                                  {{QStringLiteral("shotname"), shot}})
               .isEmpty()) {
        people.exec(QStringLiteral("INSERT INTO contractor (shotname) values(")
                    + quoted(PartyNames::stored(shot)) + QStringLiteral(");"));
        // The new row's id keys its requisites row in the cash book; contractorId stays empty when
        // no contractor was added.
        r.contractorId = QString::number(people.lastInsertId());
        // Unlike customers and objects, the cash book is not searched for an existing row before
        // this insert.
        cash.exec(QStringLiteral("INSERT INTO requisite (id) VALUES (") + quoted(r.contractorId)
                  + QStringLiteral(");"));
        r.contractorAdded = true;
    }
    return r;
}

QStringList customerNames(SqliteDatabase &people)
{
    return PartyNames::shownList(people, QStringLiteral("customer"), QStringLiteral("fio"));
}

QStringList objectNames(SqliteDatabase &people)
{
    return PartyNames::shownList(people, QStringLiteral("object"), QStringLiteral("object"));
}

QStringList contractorNames(SqliteDatabase &people)
{
    return PartyNames::shownList(people, QStringLiteral("contractor"), QStringLiteral("shotname"));
}

QString firstObjectOf(SqliteDatabase &people, const QString &customer)
{
    // An unresolved customer has an empty key, so rowsNamed returns no rows.
    const QueryResult r = PartyNames::firstNamed(
        people, QStringLiteral("object"),
        {{QStringLiteral("fio"), CustomerName::resolve(people, customer)}});
    return PartyNames::shown(r.value(0, QStringLiteral("object")));
}

QString customerOfObject(SqliteDatabase &people, const QString &object)
{
    // When several customers have an object of that name, the first in table order is taken.
    const QueryResult r = PartyNames::firstNamed(people, QStringLiteral("object"),
                                                 {{QStringLiteral("object"), trimLow(object)}});
    return PartyNames::shown(r.value(0, QStringLiteral("fio")));
}

QString ownerOfObject(SqliteDatabase &people, const QString &object, const QString &current)
{
    const QString fio = CustomerName::resolve(people, current);
    if (!fio.isEmpty()
        && !PartyNames::firstNamed(
                people, QStringLiteral("object"),
                {{QStringLiteral("fio"), fio}, {QStringLiteral("object"), trimLow(object)}})
                .isEmpty())
        return current;
    return customerOfObject(people, object);
}

} // namespace ruvo::PartyRegistration
