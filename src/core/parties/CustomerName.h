#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// The one rule for which customer a typed customer text names. The text
// may carry an address or the legal data after a comma; a customer may
// also have been saved with a comma in its very name. The registers, the
// document folders and the invoice all go by it.
namespace CustomerName {

// The stored names the text may stand for, in the order they are tried:
// the whole text, then the part before its first comma; each trimmed.
// Empty for a blank text.
QStringList candidates(const QString &text);

// The stored name of the customer the text names: the name the people
// database holds for the first candidate it has (found by PartyNames' key),
// else the part before the first comma, which is
// the name a new customer is registered under. Throws Error.
QString resolve(SqliteDatabase &people, const QString &text);

} // namespace CustomerName
} // namespace ruvo
