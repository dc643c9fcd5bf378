#pragma once

#include "core/common/DocumentKind.h"

#include <QString>

namespace ruvo {

class SqliteDatabase;

// The numbers issued per customer and object, table "NumDoc" of the people
// database: the next document for the same pair is offered the next number.
namespace DocumentNumbers {

// The form "NumDoc" keeps names in: every blank removed.
QString compactName(const QString &name);

// The last number issued for the customer, object and kind: the highest of
// "Smeta" for estimates, of "Act" for acts; KS-2 acts are not numbered here
// (0). Rows of the other kind (an empty value in this column) are passed
// over. 0 when the customer or object is empty or nothing was issued.
int lastDocumentNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                       DocumentKind kind);

// The number a new document of the customer, object and kind is offered:
// the last one + 1 (always 1 for a KS-2 act); 0, nothing to offer, while
// the customer or the object is empty.
int nextDocumentNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                       DocumentKind kind);

// Records `number` after a successful save when customer, object and number
// are set, the number is a whole number and it is above the last one
// issued. Returns true when a row was written.
bool recordNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                  DocumentKind kind, const QString &number);

} // namespace DocumentNumbers
} // namespace ruvo
