#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// What "OK" of the parameters window registered.
struct PartyRegistrationResult
{
    bool customerAdded = false;
    bool objectAdded = false;
    bool contractorAdded = false;
    QString contractorId; // the new contractor's "id"

    bool anyAdded() const { return customerAdded || objectAdded || contractorAdded; }
};

// Registration of the names typed into a document: the people database is
// the master list, the cash book database mirrors customers and objects and
// holds the contractor's requisites.
namespace PartyRegistration {

// Registers the customer, the object (with a customer) and the contractor
// that are not known yet, under the text up to the first comma, trimmed.
// Names are found by PartyNames' key, so pressing OK twice, or typing a
// known name with its quotes written otherwise, registers nothing new.
// Throws Error.
PartyRegistrationResult registerParties(SqliteDatabase &people, SqliteDatabase &cash,
                                        const QString &customer, const QString &object,
                                        const QString &contractor);

// The pickers' lists, in shown form, each shown text once.
QStringList customerNames(SqliteDatabase &people);
QStringList objectNames(SqliteDatabase &people);
QStringList contractorNames(SqliteDatabase &people);
// The customer's first object, shown form; empty when it has none.
QString firstObjectOf(SqliteDatabase &people, const QString &customer);
// The customer of an object, shown form; empty when the object is unknown.
QString customerOfObject(SqliteDatabase &people, const QString &object);
// The customer an object picked from the list of all objects belongs to:
// `current` when it has an object of that name (namesakes of other
// customers do not take the document away from it), else the first owner.
QString ownerOfObject(SqliteDatabase &people, const QString &object, const QString &current);

} // namespace PartyRegistration
} // namespace ruvo
