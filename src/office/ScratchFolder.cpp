#include "office/ScratchFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace ruvo {

namespace {

const char *const ownerName = ".owner.lock";

// A folder without its lock is either being made this moment or was left by
// a run killed in that moment; only age tells them apart.
constexpr qint64 unlockedGraceSeconds = 600;

// The live scratch folders of this process, each with a closing slash.
QMutex liveMutex;
QStringList &live()
{
    static QStringList folders;
    return folders;
}

} // namespace

QString ScratchFolder::prefix()
{
    return QStringLiteral("ruvo-smeta-work-");
}

ScratchFolder::ScratchFolder()
    : m_dir(QDir(QDir::tempPath()).filePath(prefix() + QStringLiteral("XXXXXX")))
{
    if (!m_dir.isValid())
        return;
    m_owner = std::make_unique<QLockFile>(m_dir.filePath(QLatin1String(ownerName)));
    m_owner->setStaleLockTime(0); // only a dead owner makes it stale
    if (!m_owner->tryLock(0))
        qWarning().noquote() << "cannot lock" << m_dir.path();
    const QMutexLocker lock(&liveMutex);
    live().append(QDir::cleanPath(m_dir.path()) + u'/');
}

ScratchFolder::~ScratchFolder()
{
    if (m_dir.isValid()) {
        const QMutexLocker lock(&liveMutex);
        live().removeOne(QDir::cleanPath(m_dir.path()) + u'/');
    }
    m_owner.reset();
}

bool ScratchFolder::holds(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QMutexLocker lock(&liveMutex);
    for (const QString &folder : std::as_const(live())) {
        if (clean.startsWith(folder) || clean + u'/' == folder)
            return true;
    }
    return false;
}

bool ScratchFolder::isValid() const
{
    return m_dir.isValid();
}

QString ScratchFolder::errorString() const
{
    return m_dir.errorString();
}

QString ScratchFolder::path() const
{
    return m_dir.path();
}

QString ScratchFolder::filePath(const QString &name) const
{
    return m_dir.filePath(name);
}

int ScratchFolder::removeAbandoned(const QString &root)
{
    const QDir base(root.isEmpty() ? QDir::tempPath() : root);
    int removed = 0;
    const QFileInfoList candidates = base.entryInfoList(
        {prefix() + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &dir : candidates) {
        if (dir.isSymLink() || !dir.isWritable())
            continue;
        const QString lockPath = QDir(dir.absoluteFilePath()).filePath(QLatin1String(ownerName));
        bool abandoned = false;
        if (QFileInfo::exists(lockPath)) {
            QLockFile owner(lockPath);
            owner.setStaleLockTime(0);
            // Taken only when the process named in it is gone.
            abandoned = owner.tryLock(0);
            if (abandoned)
                owner.unlock();
        } else {
            abandoned
                = dir.lastModified().secsTo(QDateTime::currentDateTime()) > unlockedGraceSeconds;
        }
        if (!abandoned)
            continue;
        if (QDir(dir.absoluteFilePath()).removeRecursively())
            ++removed;
        else
            qWarning().noquote() << "cannot remove" << dir.absoluteFilePath();
    }
    return removed;
}

} // namespace ruvo
