#pragma once

#include "office/Outcome.h"

#include <QString>

namespace ruvo {

class Databases;
class SqliteDatabase;

// CompareZakazAndObject: the phone's cash book ("cashbasemobail.db" beside the
// cash book file) merged into the cash and people databases.
//
// The two sides number their rows independently, so nothing is matched by key:
// customers by name, objects by name and customer, entries by customer,
// object, date and amounts, receipt lines by entry, date, item, unit, quantity
// and price, warehouse rows by customer, object, date, material, unit,
// quantity and price. A match is updated with the phone's non-empty values,
// anything else is added, and desktop-only rows stay. The phone's receipt keys
// are mapped to the desktop's (or to a fresh key where the desktop already
// uses one), so receipt lines stay with their entry.
//
// Each database is changed in one transaction: a failure leaves it as it was.
// The merged file's SHA-256 is recorded in the cash database in the same
// transaction, and a file merged before is not merged again. A missing
// exchange file is created empty and merges nothing.
Outcome mergeMobileCash(Databases &databases);

// The SHA-256 (hex) of the exchange file as the merge reads it, or empty.
QString mobileCashFingerprint(const QString &exchangeFile);

// Adds the customer, object and requisite columns older books lack, each only
// when it is missing.
void upgradePeopleForMobileMerge(SqliteDatabase &people);
void upgradeCashForMobileMerge(SqliteDatabase &cash);

} // namespace ruvo
