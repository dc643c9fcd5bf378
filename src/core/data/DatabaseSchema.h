#pragma once

#include <QStringList>

namespace ruvo {

// The table-creation statements of every local database, in the order each
// connection runs them on opening. The statement texts are part of the file
// format (older programs and the mobile peer read these files): do not
// reformat them, not even the double blanks.
namespace DatabaseSchema {

QStringList estimate(); // working copy estimate.db and every .sim file
QStringList catalogue(); // catalogue.db
QStringList parties(); // peoplebase.db
QStringList cashBook(); // cashbase.db
QStringList mobileCashBook(); // cashbasemobail.db
QStringList materialLists(); // listmat.db
QStringList roomSchemes(); // schema.db and .schm files

// Single statements other owners reuse.
QString estimateCustomerTable();
QString estimateObjectTable();
QString requisite(const QString &table, bool withNote, bool doubleBlank);
QString roomSchemeTable();

} // namespace DatabaseSchema
} // namespace ruvo
