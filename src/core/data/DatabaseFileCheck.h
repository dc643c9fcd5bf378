#pragma once

#include "office/Outcome.h"

#include <QString>

namespace ruvo {

// The program's databases that arrive whole from outside (the file storage,
// the phone) and take the place of a local one.
enum class DatabaseFileKind {
    Parties, // peoplebase.db: customers, objects, contractors, document numbers
    CashBook, // cashbase.db, and the phone's cashbasemobail.db
};

// Whether `path` is a whole database of `kind`: it opens (a cash book plain,
// or encrypted with `password`), its size is the whole number of pages its
// header gives, it passes PRAGMA integrity_check, and it holds the tables and
// columns of that database, save the columns older versions lack (they are
// added on use). The answer tells whether the file is encrypted; a refusal
// says in Russian what is wrong with it, naming it `shownName` (the file's
// own name when empty). Only reads the file.
Expected<bool> checkDatabaseFile(const QString &path, DatabaseFileKind kind,
                                 const QString &password = QString(),
                                 const QString &shownName = QString());

} // namespace ruvo
