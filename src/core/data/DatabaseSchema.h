#pragma once

#include <QStringList>

namespace ruvo {

// The table-creation statements of every local database, in the order each
// connection runs them on opening. The statement texts are part of the file
// format (older programs and the mobile peer read these files): do not
// reformat them, not even the double blanks.
namespace DatabaseSchema {

QStringList smeta(); // working copy smeta.db and every .sim file
QStringList price(); // price.db
QStringList people(); // peoplebase.db
QStringList cash(); // cashbase.db
QStringList cashMobail(); // cashbasemobail.db
QStringList mat(); // listmat.db
QStringList shema(); // schema.db and .schm files

// Single statements other owners reuse.
QString smetaCustomer();
QString smetaObject();
QString requisite(const QString &table, bool withNote, bool doubleBlank);
QString shemaTable();

} // namespace DatabaseSchema
} // namespace ruvo
