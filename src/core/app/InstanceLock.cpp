#include "core/app/InstanceLock.h"

#include "core/common/WorkPaths.h"
#include "office/FileWrite.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace ruvo {

namespace {

struct Holder
{
    qint64 pid = 0;
    QString program;
    QString host;
};

// The lock file names its holder in the lines every lock file of the
// program has always had: process, program, host, machine and boot.
Holder holderIn(const QString &file)
{
    Holder h;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    h.pid = lines.value(0).trimmed().toLongLong();
    h.program = QString::fromUtf8(lines.value(1));
    h.host = QString::fromUtf8(lines.value(2));
    return h;
}

#ifdef Q_OS_UNIX
// The name of the program a process runs, or empty once it is gone.
QString programOf(qint64 pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    QString name = QFileInfo(exe).fileName();
    if (name.endsWith(QLatin1String(" (deleted)")))
        name.chop(10);
    return name;
}

QByteArray contents()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QByteArray::number(pid) + '\n' + programOf(pid).toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
        + QSysInfo::bootUniqueId() + '\n';
}

// Left by a program of this machine that is no longer running.
bool isStale(const QString &file)
{
    const Holder h = holderIn(file);
    if (h.pid <= 0 || (!h.host.isEmpty() && h.host != QSysInfo::machineHostName()))
        return false;
    if (::kill(pid_t(h.pid), 0) == -1 && errno == ESRCH)
        return true;
    // The number now belongs to another program.
    const QString running = programOf(h.pid);
    return !running.isEmpty() && running != QFileInfo(h.program).fileName();
}

// Removed only when nobody holds it: a live holder keeps its file locked.
bool removeStale(const QByteArray &file)
{
    const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.constData()) == 0;
    ::close(fd);
    return removed;
}
#endif

} // namespace

InstanceLock::InstanceLock(const WorkPaths &paths)
    : m_folder(paths.root()), m_sp(paths.sp()), m_file(paths.lockFile())
{
    // Without the folder the lock cannot be taken, and tryLock says so.
    if (!QDir().mkpath(paths.sp()))
        qWarning().noquote() << "cannot create" << paths.sp();
#ifndef Q_OS_UNIX
    m_lock = std::make_unique<QLockFile>(m_file);
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale
#endif
}

InstanceLock::~InstanceLock()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        ::unlink(QFile::encodeName(m_file).constData());
        ::close(m_fd);
    }
#endif
}

bool InstanceLock::tryLock()
{
    m_cause.clear();
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        return true;
    const QByteArray file = QFile::encodeName(m_file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                if (attempt == 0 && isStale(m_file) && removeStale(file))
                    continue;
                return false; // held by another program
            }
            break;
        }
        // The file only names its holder and goes with it: nothing in it is
        // worth waiting for the disk.
        const QByteArray text = contents();
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::write(fd, text.constData(), size_t(text.size())) == text.size()) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
        ::unlink(file.constData());
        break;
    }
#else
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
#endif
    // The lock file says nothing of why it could not be made; a probe of the
    // folder does.
    m_cause = writeProblemIn(m_sp);
    if (m_cause.isEmpty())
        m_cause = QStringLiteral("причина неизвестна");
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
            .arg(QDir::toNativeSeparators(m_file), m_cause, QDir::toNativeSeparators(m_folder));
    // The lock file names its holder; a holder that has just let go names none.
    const Holder h = holderIn(m_file);
    QString holder;
    if (h.pid > 0)
        holder = h.program.isEmpty()
            ? QStringLiteral(" (процесс %1)").arg(h.pid)
            : QStringLiteral(" (программа «%1», процесс %2)").arg(h.program).arg(h.pid);
    return QStringLiteral("Руво-Смета уже запущена с рабочей папкой %1%2.\n"
                          "Одновременно с одной папкой может работать только одна программа.")
        .arg(QDir::toNativeSeparators(m_folder), holder);
}

} // namespace ruvo
