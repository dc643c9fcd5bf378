#include "core/app/InstanceLock.h"

#include "core/common/WorkPaths.h"
#include "office/FileWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace ruvo {

InstanceLock::InstanceLock(const WorkPaths &paths) : m_folder(paths.root()), m_sp(paths.sp())
{
    // Without the folder the lock cannot be taken, and tryLock says so.
    if (!QDir().mkpath(paths.sp()))
        qWarning().noquote() << "cannot create" << paths.sp();
    m_lock = std::make_unique<QLockFile>(paths.lockFile());
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    m_cause.clear();
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The lock file says nothing of why it could not be made; a probe
        // of the folder does.
        m_cause = writeProblemIn(m_sp);
        if (m_cause.isEmpty())
            m_cause = QStringLiteral("причина неизвестна");
    }
    return false;
}

bool InstanceLock::folderReadOnly() const
{
    if (m_cause.isEmpty())
        return false; // held by another program
#ifdef Q_OS_UNIX
    // The file permissions do not tell a read-only mount, nor hold for root.
    const QByteArray sp = QFile::encodeName(m_sp);
    return ::access(sp.constData(), W_OK) != 0 && (errno == EROFS || errno == EACCES);
#else
    return !QFileInfo(m_sp).isWritable();
#endif
}

QString InstanceLock::refusalText() const
{
    if (!m_cause.isEmpty())
        return QStringLiteral("Не удалось создать файл блокировки %1: %2.\n"
                              "Без него нельзя работать с рабочей папкой %3.")
            .arg(QDir::toNativeSeparators(m_lock->fileName()), m_cause,
                 QDir::toNativeSeparators(m_folder));
    // The lock file names its holder; a holder that has just let go names none.
    qint64 pid = 0;
    QString host, program;
    QString holder;
    if (m_lock->getLockInfo(&pid, &host, &program) && pid > 0)
        holder = program.isEmpty()
            ? QStringLiteral(" (процесс %1)").arg(pid)
            : QStringLiteral(" (программа «%1», процесс %2)").arg(program).arg(pid);
    return QStringLiteral("Руво-Смета уже запущена с рабочей папкой %1%2.\n"
                          "Одновременно с одной папкой может работать только одна программа.")
        .arg(QDir::toNativeSeparators(m_folder), holder);
}

} // namespace ruvo
