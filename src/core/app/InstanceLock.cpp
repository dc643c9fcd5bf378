#include "core/app/InstanceLock.h"

#include "core/data/WorkPaths.h"
#include "office/FileWrite.h"

#include <QDebug>
#include <QDir>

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
