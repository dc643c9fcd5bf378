/*
 * Loads, extends and saves a short list of texts kept one per line in UTF-8. Callers load(), then
 * add(), then save() when add() reports a change; add() caps the list at kMaxEntries by dropping
 * from the front, so the oldest entries go first.
 */
#include "core/catalogue/FilterHistory.h"

#include "office/FileWrite.h"

#include <QFile>

namespace ruvo::FilterHistory {

QStringList load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // No history yet is the usual case; an unreadable one starts empty.
        if (f.exists())
            qWarning("Filter history %s: %s", qPrintable(path), qPrintable(f.errorString()));
        return {};
    }
    QStringList entries;
    const QString text = QString::fromUtf8(f.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        // A trailing carriage return is cut so CRLF files give the same entries; empty lines, such
        // as the one after the final newline, are skipped.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            entries << line;
    }
    return entries;
}

bool add(QStringList &entries, const QString &text)
{
    if (entries.contains(text))
        return false;
    // A loop rather than one removal also trims a loaded list longer than kMaxEntries; five
    // entries plus a new one leaves five.
    while (entries.size() >= kMaxEntries)
        entries.removeFirst();
    entries << text;
    return true;
}

bool save(const QString &path, const QStringList &entries)
{
    QByteArray data;
    for (const QString &e : entries)
        data += e.toUtf8() + '\n';
    return tryWriteFileAtomically(path, data);
}

} // namespace ruvo::FilterHistory
