#include "core/parties/CustomerName.h"

#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo::CustomerName {

QStringList candidates(const QString &text)
{
    const QString whole = storedName(trimLow(text));
    if (whole.isEmpty())
        return {};
    QStringList names {whole};
    const QString head = storedName(trimLow(upToFirstComma(text)));
    if (head != whole)
        names << head;
    return names;
}

QString resolve(SqliteDatabase &people, const QString &text)
{
    const QStringList names = candidates(text);
    for (const QString &name : names) {
        if (!people.query(QStringLiteral("SELECT fio FROM customer WHERE fio=?"), {name}).isEmpty())
            return name;
    }
    return names.isEmpty() ? QString() : names.last();
}

} // namespace ruvo::CustomerName
