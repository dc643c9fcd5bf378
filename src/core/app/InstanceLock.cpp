#include "core/app/InstanceLock.h"

#include "core/data/WorkPaths.h"

#include <QDebug>
#include <QDir>

namespace ruvo {

InstanceLock::InstanceLock(const WorkPaths &paths) : m_folder(paths.root())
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
    return m_lock->tryLock(0);
}

QString InstanceLock::refusalText() const
{
    return QStringLiteral("Руво-Смета уже запущена с рабочей папкой %1.\n"
                          "Одновременно с одной папкой может работать только одна программа.")
        .arg(QDir::toNativeSeparators(m_folder));
}

} // namespace ruvo
