#pragma once

#include "core/data/SqliteDatabase.h"

#include <QList>
#include <QString>
#include <array>
#include <utility>

namespace ruvo::RequisiteColumns {

template<typename Record>
struct Column
{
    const char *name;
    QString Record::*member;
};

// The requisites customers ("RequisiteZak") and contractors ("Requisite")
// keep in the cash database under the same column names, in the order they
// are written.
template<typename Record>
const std::array<Column<Record>, 10> &shared()
{
    static const std::array<Column<Record>, 10> list {{
        {"certificate", &Record::certificate},
        {"pasport", &Record::passport},
        {"inn", &Record::inn},
        {"kpp", &Record::kpp},
        {"boss", &Record::boss},
        {"glavbuh", &Record::chiefAccountant},
        {"account", &Record::account},
        {"bank", &Record::bank},
        {"bik", &Record::bik},
        {"koraccount", &Record::corrAccount},
    }};
    return list;
}

// The shared columns with the record's values; with `copies` also the
// address, fax and OGRN, which the people database holds as well.
template<typename Record>
QList<std::pair<const char *, QString>> values(const Record &r, bool copies)
{
    QList<std::pair<const char *, QString>> v;
    for (const Column<Record> &c : shared<Record>())
        v.append({c.name, r.*c.member});
    if (copies) {
        v.insert(2, {"adres", r.address});
        v.append({"fax", r.fax});
        v.append({"okpo", r.ogrn});
    }
    return v;
}

// The shared columns read from the first row of `q`.
template<typename Record>
void read(const QueryResult &q, Record &r)
{
    for (const Column<Record> &c : shared<Record>())
        r.*c.member = q.value(0, QString::fromLatin1(c.name));
}

} // namespace ruvo::RequisiteColumns
