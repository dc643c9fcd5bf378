/*
 * Decides which stored customer a typed text stands for. candidates builds, in order, the whole
 * text and then the part before its first comma, each passed through trimLow and storedName.
 * resolve looks each candidate up in the people database's customer table and returns the first
 * name it finds, in the form the table holds it.
 */
#include "core/parties/CustomerName.h"

#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/PartyNames.h"

namespace ruvo::CustomerName {

QStringList candidates(const QString &text)
{
    const QString whole = storedName(trimLow(text));
    if (whole.isEmpty())
        return {};
    QStringList names {whole};
    const QString head = storedName(trimLow(upToFirstComma(text)));
    // With no comma the head equals the whole text and is not listed twice. "Name, street 5" gives
    // the whole text, then "Name".
    if (head != whole)
        names << head;
    return names;
}

QString resolve(SqliteDatabase &people, const QString &text)
{
    const QStringList names = candidates(text);
    for (const QString &name : names) {
        // The name as the register holds it, whatever quotes the text has.
        const QueryResult found = PartyNames::firstNamed(people, QStringLiteral("customer"),
                                                         {{QStringLiteral("fio"), name}});
        if (!found.isEmpty())
            return found.value(0, QStringLiteral("fio"));
    }
    // When nothing matches, the last candidate is returned: the part before the comma, or the
    // whole text when it has none. A blank text gives an empty string.
    return names.isEmpty() ? QString() : names.last();
}

} // namespace ruvo::CustomerName
