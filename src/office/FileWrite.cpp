/*
 * Writes files all or nothing. TemporaryBeside creates a hidden temporary file in the folder where
 * the target's symbolic links end, writes the data in checked chunks, then syncs and closes it,
 * gives it the old file's permission bits and renames it over the target. Each public writer
 * builds one, and a WriteFailure with the failed step and errno becomes a Russian Error or a cause
 * string. The destructor unlinks the temporary file unless the rename succeeded. A process-wide
 * injected fault, read under a mutex at each step, can make any step fail.
 */
#include "office/FileWrite.h"

#include "office/Error.h"
#include "office/ScratchFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ruvo {

namespace fs = std::filesystem;

namespace {

// Guards `injected`, which a test may change on one thread while writers on others read it.
std::mutex faultMutex;
std::optional<WriteFault> injected;

// The errno an injected fault gives `step`, or 0.
int faultAt(WriteStep step, qint64 *after = nullptr)
{
    const std::lock_guard<std::mutex> guard(faultMutex);
    if (!injected || injected->step != step)
        return 0;
    if (after)
        *after = injected->after;
    return injected->error;
}

const char *stepName(WriteStep step)
{
    switch (step) {
    case WriteStep::Create:
        return "create";
    case WriteStep::Write:
        return "write";
    case WriteStep::Sync:
        return "fsync";
    case WriteStep::Close:
        return "close";
    case WriteStep::Permissions:
        return "chmod";
    case WriteStep::Rename:
        return "rename";
    }
    return "?";
}

fs::path toPath(const QString &s)
{
    return fs::path(s.toStdU16String());
}

QString fromPath(const fs::path &p)
{
    return QString::fromStdU16String(p.u16string());
}

fs::perms newFileMode()
{
    // umask can only be read by setting it; nothing else in the program
    // creates files between the two calls on this thread's behalf.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Example: a umask of 022 gives 0644, the mode a plain open with 0666 would produce.
    return static_cast<fs::perms>(0666 & ~mask);
}

// A rename is only on the disk once its folder is; a folder that cannot be
// synced (some file systems) changes nothing about the rename itself.
void syncFolder(const QString &folder)
{
    // What a scratch folder holds is thrown away with it.
    if (ScratchFolder::holds(folder))
        return;
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

struct WriteFailure
{
    WriteStep step;
    int error;
};

// A temporary file beside the target, renamed over it when finished and
// removed when not.
class TemporaryBeside
{
public:
    explicit TemporaryBeside(const QString &target) : m_target(target)
    {
        // The temporary file goes beside the end of the link chain, so the final rename stays
        // within one folder and replaces the link's target rather than the link.
        const QFileInfo end(writeTargetOf(target));
        QByteArray name = QFile::encodeName(end.absolutePath() + QStringLiteral("/.")
                                            + end.fileName() + QStringLiteral(".XXXXXX.tmp"));
        int error = faultAt(WriteStep::Create);
        if (!error) {
            // The 4 keeps the ".tmp" suffix after the six replaced characters; mkostemps rewrites
            // the name buffer in place, and it is read back below.
            m_fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
            error = m_fd < 0 ? errno : 0;
        }
        if (error)
            throw WriteFailure {WriteStep::Create, error};
        m_path = QFile::decodeName(name);
    }

    // After a successful commit the path is cleared, so the renamed file is never unlinked here.
    ~TemporaryBeside()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.isEmpty() && ::unlink(QFile::encodeName(m_path).constData()) != 0)
            qWarning().noquote() << "cannot remove" << m_path << ":" << std::strerror(errno);
    }

    TemporaryBeside(const TemporaryBeside &) = delete;
    TemporaryBeside &operator=(const TemporaryBeside &) = delete;

    int descriptor() const { return m_fd; }
    QString path() const { return m_path; }

    void write(const char *data, qint64 size)
    {
        qint64 limit = -1;
        const int fault = faultAt(WriteStep::Write, &limit);
        qint64 done = 0;
        while (done < size) {
            // At most 1 MiB per call; a short write is normal and the loop continues from where it
            // stopped.
            qint64 chunk = std::min<qint64>(size - done, 1 << 20);
            if (fault) {
                // With a fault, `after` counts bytes across all calls on this file: for after
                // 1500000 and one 3 MB write, the chunks are 1048576, then 451424, then 0, which
                // throws.
                chunk = std::min(chunk, std::max<qint64>(0, limit - m_written));
                if (chunk == 0)
                    throw WriteFailure {WriteStep::Write, fault};
            }
            const ssize_t n = ::write(m_fd, data + done, size_t(chunk));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw WriteFailure {WriteStep::Write, errno};
            }
            done += n;
            m_written += n;
        }
    }

    void commit()
    {
        int error = faultAt(WriteStep::Sync);
        // A file in a scratch folder is thrown away with it, so its data is not forced to the
        // disk.
        if (!error && !ScratchFolder::holds(m_target) && ::fsync(m_fd) != 0)
            error = errno;
        if (error)
            throw WriteFailure {WriteStep::Sync, error};
        // Some file systems (network ones) only report a failed write here.
        error = faultAt(WriteStep::Close);
        const int closed = ::close(m_fd);
        // Marked closed before the result is checked, so the destructor never closes the
        // descriptor a second time, even when close failed.
        m_fd = -1;
        if (!error && closed != 0)
            error = errno;
        if (error)
            throw WriteFailure {WriteStep::Close, error};
        WriteStep step = WriteStep::Rename;
        if (!replace(m_path, m_target, &step, &error))
            throw WriteFailure {step, error};
        // Cleared only after the rename, so any earlier throw leaves the destructor to unlink the
        // temporary file.
        m_path.clear();
    }

    // The rename with the old file's permission bits; false with the failed
    // step and its errno.
    static bool replace(const QString &source, const QString &target, WriteStep *step, int *error,
                        bool sync = true)
    {
        const QString end = writeTargetOf(target);
        const fs::path to = toPath(end);
        const fs::path from = toPath(source);
        std::error_code ec;
        // Read at the end of the link chain; an error or a missing file falls back to the mode of
        // a new file.
        const fs::file_status old = fs::status(to, ec);
        const fs::perms mode
            = !ec && fs::exists(old) ? old.permissions() & fs::perms::mask : newFileMode();
        *step = WriteStep::Permissions;
        *error = faultAt(*step);
        if (!*error) {
            // Set before the rename, so the target never appears with the temporary file's 0600.
            fs::permissions(from, mode, fs::perm_options::replace, ec);
            *error = ec.value();
        }
        if (*error)
            return false;
        *step = WriteStep::Rename;
        *error = faultAt(*step);
        if (!*error) {
            fs::rename(from, to, ec);
            *error = ec.value();
        }
        if (*error)
            return false;
        if (sync)
            syncFolder(QFileInfo(end).absolutePath());
        return true;
    }

private:
    QString m_target;
    QString m_path;
    int m_fd = -1;
    qint64 m_written = 0;
};

Error writeError(const QString &target, const WriteFailure &f)
{
    // The user message names the file with native separators; the details keep the system step
    // name and the errno text.
    return Error(ErrorCode::File,
                 QStringLiteral("Не удалось записать файл «%1»: %2")
                     .arg(QDir::toNativeSeparators(target), fileErrorCause(f.error)),
                 QStringLiteral("%1: %2").arg(QLatin1String(stepName(f.step)),
                                              QString::fromLocal8Bit(std::strerror(f.error))));
}

} // namespace

QString writeTargetOf(const QString &path)
{
    fs::path p = toPath(path);
    // A loop of links is left to the rename to report.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A missing path also ends the walk, so a target that does not exist yet returns itself.
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec)
            break;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            break;
        // A relative link resolves against its own folder: /a/b/doc.docx -> ../c/doc.docx gives
        // /a/b/../c/doc.docx, cleaned to /a/c/doc.docx.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return QDir::cleanPath(fromPath(p));
}

bool replaceKeepingMode(const QString &source, const QString &target, QString *error,
                        bool syncFolder)
{
    WriteStep step = WriteStep::Rename;
    int errorNumber = 0;
    if (TemporaryBeside::replace(source, target, &step, &errorNumber, syncFolder))
        return true;
    if (error)
        *error = fileErrorCause(errorNumber);
    return false;
}

namespace {

void writeOrThrowFailure(const QString &path, const QByteArray &data)
{
    // The constructor throws before anything exists; after that, every throw unwinds through the
    // destructor, which removes the file.
    TemporaryBeside file(path);
    file.write(data.constData(), data.size());
    file.commit();
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    try {
        writeOrThrowFailure(path, data);
    } catch (const WriteFailure &f) {
        throw writeError(path, f);
    }
}

bool tryWriteFileAtomically(const QString &path, const QByteArray &data, QString *cause)
{
    try {
        writeOrThrowFailure(path, data);
    } catch (const WriteFailure &f) {
        qWarning().noquote() << "cannot write" << path << ":" << stepName(f.step)
                             << std::strerror(f.error);
        if (cause)
            *cause = fileErrorCause(f.error);
        return false;
    }
    return true;
}

void copyFileAtomically(const QString &source, const QString &target)
{
    QFile in(source);
    const auto unreadable = [&in, &source] {
        return Error(
            ErrorCode::File,
            QStringLiteral("Не удалось прочитать файл «%1»").arg(QDir::toNativeSeparators(source)),
            in.errorString());
    };
    // Opened before the temporary file exists, so an unreadable source leaves nothing behind.
    if (!in.open(QIODevice::ReadOnly))
        throw unreadable();
    try {
        TemporaryBeside file(target);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            // This Error is not a WriteFailure: it passes the catch below, and the destructor
            // still removes the partial copy.
            if (n < 0)
                throw unreadable();
            if (n == 0)
                break;
            file.write(buffer.constData(), n);
        }
        file.commit();
    } catch (const WriteFailure &f) {
        throw writeError(target, f);
    }
}

void produceFileAtomically(const QString &path,
                           const std::function<void(const QString &temporary)> &produce)
{
    try {
        TemporaryBeside file(path);
        // Whatever `produce` throws passes through unchanged and removes the temporary file on the
        // way; commit runs only after it returns.
        produce(file.path());
        file.commit();
    } catch (const WriteFailure &f) {
        throw writeError(path, f);
    }
}

QString fileErrorCause(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись");
    case EROFS:
        return QStringLiteral("нет прав на запись: диск доступен только для чтения");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске нет места");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папка не существует");
    case EISDIR:
        return QStringLiteral("на месте файла папка");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString writeProblemIn(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return fileErrorCause(ENOENT);
    try {
        // The probe is named like any temporary file, hidden and with a random part, so it cannot
        // collide with a user's file.
        TemporaryBeside probe(QDir(folder).filePath(QStringLiteral("probe")));
        probe.write("1", 1);
        // The probe is never renamed: the destructor removes it.
        int error = faultAt(WriteStep::Sync);
        if (!error && ::fsync(probe.descriptor()) != 0)
            error = errno;
        if (error)
            throw WriteFailure {WriteStep::Sync, error};
    } catch (const WriteFailure &f) {
        return fileErrorCause(f.error);
    }
    return {};
}

void injectWriteFault(std::optional<WriteFault> fault)
{
    const std::lock_guard<std::mutex> guard(faultMutex);
    injected = fault;
}

std::optional<WriteFault> injectedWriteFault()
{
    const std::lock_guard<std::mutex> guard(faultMutex);
    return injected;
}

} // namespace ruvo
