/*
 * Loads, extends and saves a plain list of work names, one name per line. Reading accepts the
 * legacy encoding and CRLF line ends, and saving writes UTF-8 with LF after every name.
 */
#include "core/estimate/DocumentNameWorks.h"

#include "core/common/TextUtil.h"
#include "office/FileWrite.h"

#include <QFile>

namespace ruvo::DocumentNameWorks {

QStringList load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // An older installation wrote the list in CP1251.
    const QString all = decodeLegacyText(f.readAll());
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty lines are dropped rather than becoming names, but duplicate names in the file are
        // kept.
        if (!line.isEmpty())
            names << line;
    }
    return names;
}

bool add(QStringList &list, const QString &name)
{
    if (name.isEmpty() || list.contains(name))
        return false;
    list << name;
    return true;
}

bool save(const QString &path, const QStringList &list, QString *error)
{
    QByteArray data;
    // Each name ends with a newline, including the last, so a list saved and loaded again comes
    // back the same.
    for (const QString &name : list)
        data += name.toUtf8() + '\n';
    QString cause;
    if (tryWriteFileAtomically(path, data, &cause))
        return true;
    if (error)
        *error = QStringLiteral("Не удалось записать список наименований работ в %1: %2")
                     .arg(path, cause);
    return false;
}

} // namespace ruvo::DocumentNameWorks
