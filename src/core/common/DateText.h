#pragma once

#include <QDate>
#include <QString>

namespace ruvo {

// "dd.MM.yyyy"
QString shortDate(const QDate &date);
// Parses "dd.MM.yyyy" (also "d.M.yyyy"); an invalid QDate when it does not parse.
QDate parseShortDate(const QString &text);
// "yyyyMMdd", the key every period filter and sort of the ledgers compares.
QString dateKey(const QDate &date);
// "января" ... "декабря" for month 1..12; empty otherwise.
QString monthGenitive(int month);
// "января".."декабря" form of a whole date: "5 марта 2018".
QString longDateGenitive(const QDate &date);

} // namespace ruvo
