/*
 * Keeps per-customer-and-object counters of estimate and act numbers in the NumDoc table of the
 * people database. Names are compared in compacted form, and the last number is the highest whole
 * number found in the column for the kind. recordNumber writes a new row only for a number above
 * that one.
 */
#include "core/parties/DocumentNumbers.h"

#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/PartyNames.h"

#include <algorithm>

namespace ruvo::DocumentNumbers {

namespace {

QString column(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Estimate:
        return QStringLiteral("Smeta");
    case DocumentKind::Act:
        return QStringLiteral("Act");
    case DocumentKind::Ks2Act:
        // KS-2 acts have no column; the empty column name makes every function below return 0 or
        // false for them.
        break;
    }
    return {};
}

bool wholeNumber(const QString &text, int *out)
{
    bool ok = false;
    // Surrounding blanks are accepted; on failure *out is left untouched.
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

} // namespace

QString compactName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

int lastDocumentNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                       DocumentKind kind)
{
    const QString client = compactName(customer);
    const QString obj = compactName(object);
    const QString col = column(kind);
    if (client.isEmpty() || obj.isEmpty() || col.isEmpty())
        return 0;
    // Documents name the customer and the object with their quotes written
    // either way: the numbers are theirs all the same.
    const QueryResult r
        = people.query(QStringLiteral("SELECT Client, Object, %1 FROM NumDoc").arg(col));
    // The highest, not the latest: a lower number saved again (an older
    // document, a number typed by hand) must not bring issued numbers back.
    int last = 0;
    // Every row of the table is read and filtered here, because the stored names may differ in
    // their quotes; rows whose column is empty or not a number are skipped.
    for (const QStringList &row : r.rows) {
        int n = 0;
        if (PartyNames::same(row.value(0), client) && PartyNames::same(row.value(1), obj)
            && wholeNumber(row.value(2), &n))
            last = std::max(last, n);
    }
    return last;
}

int nextDocumentNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                       DocumentKind kind)
{
    if (compactName(customer).isEmpty() || compactName(object).isEmpty())
        return 0;
    // E.g. issued numbers 3, 7 and 5 give 8; a KS-2 act always gets 1, as its last number stays 0.
    return lastDocumentNumber(people, customer, object, kind) + 1;
}

bool recordNumber(SqliteDatabase &people, const QString &customer, const QString &object,
                  DocumentKind kind, const QString &number)
{
    const QString client = compactName(customer);
    const QString obj = compactName(object);
    const QString col = column(kind);
    int n = 0;
    if (client.isEmpty() || obj.isEmpty() || col.isEmpty() || !wholeNumber(number, &n))
        return false;
    // With 7 issued, "7" or "5" is refused, and " 8 " is written as 8.
    if (n <= lastDocumentNumber(people, customer, object, kind))
        return false;
    // Only this kind's column is filled; the other one stays empty, which is why
    // lastDocumentNumber skips such rows.
    people.exec(QStringLiteral("INSERT INTO NumDoc (Client, Object, %1) values (").arg(col)
                + quoted(client) + QLatin1Char(',') + quoted(obj) + QLatin1Char(',')
                + quoted(QString::number(n)) + QStringLiteral(");"));
    return true;
}

} // namespace ruvo::DocumentNumbers
