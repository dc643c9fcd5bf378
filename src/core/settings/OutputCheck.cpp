/*
 * Decides whether an output path would land on a file that must stay untouched. Paths are compared
 * as Place values: the resolved path plus, for an existing file, its device and inode from stat.
 * That lets symbolic links, ".." and hard links all match. The constructor and keep/keepCashBook
 * build the list of named files, and allowReplacing adds name patterns that free files of Sp.
 * problem checks the target against the named files, then every file directly in Sp, then every
 * file below Sh, and refusal words the first match.
 */
#include "core/settings/OutputCheck.h"

#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace ruvo {

namespace {

// The file a path leads to, links and dots followed; for a file not there
// yet, its name in its folder's real path.
QString resolvedPath(const QString &path)
{
    // The absolute path goes through writeTargetOf first; an existing result is canonicalised,
    // which follows links and removes dots.
    const QFileInfo end(writeTargetOf(QFileInfo(path).absoluteFilePath()));
    if (end.exists())
        return end.canonicalFilePath();
    // For a file not there yet only its folder is canonicalised; when the folder is missing too,
    // the path is merely cleaned.
    const QString folder = QFileInfo(end.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(end.absoluteFilePath())
                            : folder + QLatin1Char('/') + end.fileName();
}

struct Place
{
    QString path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

Place placeOf(const QString &path)
{
    Place p;
    p.path = resolvedPath(path);
    struct stat st
    {
    };
    // stat follows symbolic links, so a link and its target share device and inode. A failed stat
    // leaves exists false.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        p.exists = true;
        p.device = st.st_dev;
        p.inode = st.st_ino;
    }
    return p;
}

bool samePlace(const Place &a, const Place &b)
{
    // Device and inode are compared only when both exist, since two missing files both hold zeros
    // and would otherwise match.
    return a.path == b.path || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
}

} // namespace

bool writesOver(const QString &a, const QString &b)
{
    return samePlace(placeOf(a), placeOf(b));
}

OutputCheck outputCheckFor(Databases &databases)
{
    OutputCheck check(databases.paths());
    check.keepCashBook(databases.cashBook().file());
    return check;
}

OutputCheck::OutputCheck(const WorkPaths &paths) : m_sp(paths.sp()), m_sh(paths.sh())
{
    keep(paths.iniFile(), QStringLiteral("хранилище настроек рабочей папки"));
    for (const QString &copy : {paths.estimateDb(), paths.schemaDb()})
        keep(copy, QStringLiteral("рабочая копия документа"));
    keep(paths.actionsDb(), QStringLiteral("журнал отмены рабочей папки"));
    for (const QString &db :
         {paths.catalogueDb(), paths.partiesDb(), paths.cashDb(),
          WorkPaths::mobileCashBookBeside(paths.cashDb()), paths.materialListsDb()})
        keep(db, QStringLiteral("база данных рабочей папки"));
    keep(paths.lockFile(), QStringLiteral("файл блокировки рабочей папки"));
}

OutputCheck &OutputCheck::keep(const QString &file, const QString &what)
{
    // An empty path is never kept.
    if (!file.isEmpty())
        m_kept.append({file, what});
    return *this;
}

OutputCheck &OutputCheck::keepCashBook(const QString &file)
{
    // With no cash book chosen, nothing is added, not even the exchange file beside it.
    if (file.isEmpty())
        return *this;
    keep(file, QStringLiteral("кассовая книга"));
    return keep(WorkPaths::mobileCashBookBeside(file),
                QStringLiteral("файл обмена с мобильной кассой"));
}

OutputCheck &OutputCheck::allowReplacing(const QString &pattern)
{
    m_replaceable.append(pattern);
    return *this;
}

QString OutputCheck::problem(const QString &target) const
{
    // An empty target is reported as no problem.
    if (target.isEmpty())
        return {};
    const Place out = placeOf(target);
    // The files named first: their names say most about what would be lost.
    for (const Kept &k : m_kept) {
        if (samePlace(out, placeOf(k.file)))
            return refusal(target, k);
    }
    const auto replaceable = [this](const QString &name) {
        for (const QString &pattern : m_replaceable) {
            // The wildcard pattern is matched against the whole file name, so "cashbase_*.db"
            // matches "cashbase_2.db" but not "old_cashbase_2.db". Patterns apply only to the Sp
            // listing, not to kept files or Sh.
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
            if (re.match(name).hasMatch())
                return true;
        }
        return false;
    };
    // Sp is listed without subfolders but with hidden and system files; Sh below is walked with
    // all its subfolders.
    QDirIterator sp(m_sp, QDir::Files | QDir::Hidden | QDir::System);
    while (sp.hasNext()) {
        const QFileInfo f(sp.next());
        if (samePlace(out, placeOf(f.filePath())) && !replaceable(f.fileName()))
            return refusal(target,
                           {f.filePath(),
                            f.suffix() == u"db" ? QStringLiteral("база данных рабочей папки")
                                                : QStringLiteral("служебный файл рабочей папки")});
    }
    QDirIterator sh(m_sh, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (sh.hasNext()) {
        const QString file = sh.next();
        if (samePlace(out, placeOf(file)))
            return refusal(target, {file, QStringLiteral("шаблон из папки Sh")});
    }
    return {};
}

QString OutputCheck::refusal(const QString &target, const Kept &kept) const
{
    // Paths are only cleaned here, not resolved, so the plain description appears only when the
    // target names the kept file by the same path.
    const QString keptPath = QDir::cleanPath(QFileInfo(kept.file).absoluteFilePath());
    // The file itself needs no second mention; a link to it does.
    const QString what = QDir::cleanPath(QFileInfo(target).absoluteFilePath()) == keptPath
        ? kept.what
        : kept.what + QLatin1Char(' ') + QDir::toNativeSeparators(keptPath);
    // Both paths are shown with native separators.
    return QStringLiteral("Файл %1 — это %2: результат записался бы поверх него. "
                          "Укажите другой файл.")
        .arg(QDir::toNativeSeparators(target), what);
}

} // namespace ruvo
