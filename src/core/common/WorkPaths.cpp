/*
 * Resolves the working folder once to a clean absolute path and builds every fixed place by
 * appending a tail to it. The static helpers judge other paths by name alone.
 */
#include "core/common/WorkPaths.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

// A relative folder is taken against the current directory at the moment of construction.
WorkPaths::WorkPaths(const QString &workFolder)
    : m_root(QDir::cleanPath(QFileInfo(workFolder).absoluteFilePath()))
{ }

QString WorkPaths::file(const QString &tail) const
{
    return m_root + QLatin1Char('/') + tail;
}

bool WorkPaths::holdsSecrets(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the file name counts, compared case-insensitively; the folder it lies in is ignored.
    for (const char *secret : {"IniFile.db", "cashbase.db", "peoplebase.db", "cashbasemobail.db"}) {
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString WorkPaths::mobileCashBookBeside(const QString &cashbookFile)
{
    return QFileInfo(cashbookFile).absolutePath() + QStringLiteral("/cashbasemobail.db");
}

bool WorkPaths::ensureFolders() const
{
    bool ok = true;
    QDir dir(m_root);
    // A failure leaves ok false, but the remaining folders are still tried.
    for (const char *name : {"Sh", "Sp", "Sm"}) {
        const QString n = QString::fromLatin1(name);
        if (!dir.exists(n) && !dir.mkdir(n))
            ok = false;
    }
    return ok;
}

} // namespace ruvo
