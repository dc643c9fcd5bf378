/*
 * Resolves paths inside one work folder, which is made absolute and cleaned once when the object
 * is built, and creates its Sh, Sp and Sm subfolders on demand.
 */
#include "core/data/WorkPaths.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

WorkPaths::WorkPaths(const QString &workFolder)
    : m_root(QDir::cleanPath(QFileInfo(workFolder).absoluteFilePath()))
{ }

QString WorkPaths::file(const QString &tail) const
{
    return m_root + QLatin1Char('/') + tail;
}

QString WorkPaths::mobileCashBookBeside(const QString &cashbookFile)
{
    return QFileInfo(cashbookFile).absolutePath() + QStringLiteral("/cashbasemobail.db");
}

bool WorkPaths::ensureFolders() const
{
    bool ok = true;
    QDir dir(m_root);
    for (const char *name : {"Sh", "Sp", "Sm"}) {
        const QString n = QString::fromLatin1(name);
        // A folder that already exists counts as success, and a failed mkdir does not stop the
        // other folders from being tried.
        if (!dir.exists(n) && !dir.mkdir(n))
            ok = false;
    }
    return ok;
}

} // namespace ruvo
