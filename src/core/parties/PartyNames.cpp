/*
 * Party names are matched by a quote-insensitive key. key turns every quote mark into a plain
 * double quote, merges blanks, peels outer quote pairs and merges runs of quotes, and same,
 * rowsNamed and indexIn all compare through it. SQL cannot compare by this key, so rowsNamed reads
 * a whole table and filters its rows in code. firstNamed, storedForms and storedAs build on
 * rowsNamed, and shownList lists a column for a picker.
 */
#include "core/parties/PartyNames.h"

#include "core/common/TextUtil.h"

#include <QSet>

namespace ruvo::PartyNames {

namespace {

// Backquote, double quote and the guillemet and curly variants below; each becomes a plain double
// quote in a key, and any other character is kept as it is.
bool isQuoteMark(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'`':
    case 0x00AB: // «
    case 0x00BB: // »
    case 0x201C: // “
    case 0x201D: // ”
    case 0x201E: // „
    case 0x201F: // ‟
    case 0x2039: // ‹
    case 0x203A: // ›
        return true;
    default:
        return false;
    }
}

// Control characters below the space count as blanks, as do Unicode spaces such as the no-break
// space.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace();
}

} // namespace

// Delegates to TextUtil's storedName; keys do not depend on the choice, since backquotes and
// double quotes fold alike.
QString stored(const QString &typed)
{
    return storedName(typed);
}

QString shown(const QString &stored)
{
    return shownName(stored);
}

// First pass: a single space is added only before a kept non-blank character, so blanks at both
// ends vanish. Case is not folded, so names that differ only in case get different keys.
QString key(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    bool blank = false;
    for (const QChar c : name) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !folded.isEmpty())
            folded += QLatin1Char(' ');
        blank = false;
        folded += isQuoteMark(c) ? QChar(u'"') : c;
    }
    // «ООО «Ремонт»» is ООО «Ремонт» put in quotes once more.
    while (folded.size() >= 2 && folded.front() == u'"' && folded.back() == u'"')
        folded = folded.mid(1, folded.size() - 2).trimmed();
    // Second pass merges runs of quotes, so ООО ""Ремонт"" keys as ООО "Ремонт". Outer pairs are
    // peeled before this, so ""Ремонт"" loses both pairs and keys as Ремонт.
    QString k;
    k.reserve(folded.size());
    for (const QChar c : std::as_const(folded)) {
        if (c == u'"' && k.endsWith(u'"'))
            continue;
        k += c;
    }
    return k;
}

bool same(const QString &a, const QString &b)
{
    return key(a) == key(b);
}

QueryResult rowsNamed(SqliteDatabase &db, const QString &table, const Names &names)
{
    // Without the table the result has neither columns nor rows.
    QueryResult out;
    // Table names are compared without case, as the statements spell them
    // either way ("customer", "Customer").
    if (db.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                 "name=? COLLATE NOCASE"),
                  {table})
            .isNull())
        return out;
    // Every row is read and matched in code, since the key cannot be computed in SQL; the table
    // name goes into the statement text.
    const QueryResult all
        = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY rowid"));
    out.columns = all.columns;
    QList<QPair<qsizetype, QString>> wanted;
    for (const auto &[column, name] : names) {
        const QString k = key(name);
        qsizetype index = -1;
        // The last column whose name matches without case is used.
        for (qsizetype i = 0; i < all.columns.size(); ++i) {
            if (all.columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
                index = i;
        }
        // A name with an empty key (blank or quotes only) or a missing column gives no rows, with
        // the table's columns still set.
        if (k.isEmpty() || index < 0)
            return out;
        wanted.append({index, k});
    }
    // With an empty `names` list every row matches.
    for (const QStringList &row : all.rows) {
        bool match = true;
        for (const auto &[index, k] : std::as_const(wanted))
            match = match && key(row.value(index)) == k;
        if (match)
            out.rows.append(row);
    }
    return out;
}

QueryResult firstNamed(SqliteDatabase &db, const QString &table, const Names &names)
{
    QueryResult rows = rowsNamed(db, table, names);
    // Only the first row in table order is kept; the columns stay.
    if (rows.size() > 1)
        rows.rows = {rows.rows.first()};
    return rows;
}

QStringList storedForms(SqliteDatabase &db, const QString &table, const QString &column,
                        const QString &name)
{
    const QueryResult rows = rowsNamed(db, table, {{column, name}});
    QStringList forms;
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows.columns.size(); ++i) {
        if (rows.columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            index = i;
    }
    // Forms are compared as exact text, so a backquoted and a plain-quoted spelling of one name
    // are both listed.
    for (const QStringList &row : rows.rows) {
        if (!forms.contains(row.value(index)))
            forms << row.value(index);
    }
    return forms;
}

QString storedAs(SqliteDatabase &db, const QString &table, const QString &column,
                 const QString &name)
{
    const QStringList forms = storedForms(db, table, column, name);
    // With nothing registered the name's stored form is used; otherwise the first form in table
    // order, so new rows follow the spelling already there.
    return forms.isEmpty() ? stored(name) : forms.first();
}

qsizetype indexIn(const QStringList &names, const QString &name)
{
    const QString k = key(name);
    // A blank name never matches, not even an empty entry.
    if (k.isEmpty())
        return -1;
    // An exact text match wins over an earlier entry that has the same key.
    if (const qsizetype exact = names.indexOf(name); exact >= 0)
        return exact;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (key(names.at(i)) == k)
            return i;
    }
    return -1;
}

QStringList shownList(SqliteDatabase &db, const QString &table, const QString &column)
{
    // Each shown text once: the backquoted and the plain-quote rows of one
    // name look alike. Names written with other quotes stay apart, as each
    // customer's objects are listed by the text it has.
    QStringList names;
    QSet<QString> seen;
    db.queryEach(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(column, table), {},
                 [&](const QStringList &row) {
                     const QString name = shown(row.value(0));
                     // Duplicates are judged by shown text, not by key, and names whose key is
                     // empty are left out.
                     if (key(name).isEmpty() || seen.contains(name))
                         return;
                     seen.insert(name);
                     names << name;
                 });
    return names;
}

} // namespace ruvo::PartyNames
