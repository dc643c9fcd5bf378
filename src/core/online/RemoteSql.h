#pragma once

#include "office/Outcome.h"

#include <QString>

class QSqlDatabase;

namespace ruvo {

// The per-user tables on the maker's MySQL server are named by the
// installation's user identifier, which comes from a settings file anyone can
// edit: it is never joined into a statement without this check.
//
// The identifier with "-" read as "_" (generated identifiers are UUIDs) must
// be 1 to 64 of [A-Za-z0-9_]; the result is the name in backticks, ready for a
// statement. Anything else is refused with a message.
Expected<QString> remoteUserTable(const QString &userId);

// MySQL's tinytext holds 255 bytes; Cyrillic takes two bytes a letter. A longer
// text is refused with a message naming the column, never cut.
inline constexpr int kTinytextBytes = 255;
Outcome checkTinytext(const QString &text, const QString &columnCaption);

// Refuses a table of the current database whose text columns are not in
// utf8mb4 (a server whose default is latin1 made it): Cyrillic text would be
// refused there, or stored as "?" without a word.
Outcome checkRemoteCharset(const QSqlDatabase &db, const QString &bareTable);

} // namespace ruvo
