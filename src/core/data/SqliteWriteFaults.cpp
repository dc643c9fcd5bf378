#include "core/data/SqliteWriteFaults.h"

#include "office/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sqlcipher/sqlite3.h>

namespace ruvo {

namespace {

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs faultVfs;
// The errno of the last fault this layer gave on this thread, for
// xGetLastError; 0 when the last failure was the engine's own.
thread_local int lastFault = 0;
// The errno of the last failed write or sync, given or real.
thread_local int lastWriteFailure = 0;
std::atomic<int> syncCount {0};
std::mutex databaseSyncsMutex;
QHash<QString, int> databaseSyncs; // by the database file's path

struct FaultFile
{
    sqlite3_file base;
    sqlite3_file *real;
    sqlite3_int64 written;
    const char *database; // the path of a main database file, else null
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<FaultFile *>(f)->real;
}

int failedWith(int error, int code)
{
    lastFault = error;
    lastWriteFailure = error;
    return error == ENOSPC || error == EDQUOT ? SQLITE_FULL : code;
}

// A failure of the disk itself: the engine's file layer leaves the cause in
// errno, a full disk aside, which it only reports as SQLITE_FULL.
int remembered(int rc, int savedErrno)
{
    if ((rc & 0xFF) == SQLITE_FULL)
        lastWriteFailure = ENOSPC;
    else if ((rc & 0xFF) == SQLITE_IOERR)
        lastWriteFailure = savedErrno ? savedErrno : EIO;
    return rc;
}

int xClose(sqlite3_file *f)
{
    return real(f)->pMethods->xClose(real(f));
}

int xRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}

int xWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    auto *file = reinterpret_cast<FaultFile *>(f);
    const std::optional<WriteFault> fault = injectedWriteFault();
    if (fault && fault->step == WriteStep::Write && file->written + amount > fault->after)
        return failedWith(fault->error, SQLITE_IOERR_WRITE);
    errno = 0;
    const int rc = file->real->pMethods->xWrite(file->real, buf, amount, offset);
    if (rc == SQLITE_OK)
        file->written += amount;
    return remembered(rc, errno);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}

int xSync(sqlite3_file *f, int flags)
{
    const std::optional<WriteFault> fault = injectedWriteFault();
    if (fault && fault->step == WriteStep::Sync)
        return failedWith(fault->error, SQLITE_IOERR_FSYNC);
    ++syncCount;
    if (const char *database = reinterpret_cast<FaultFile *>(f)->database) {
        const std::lock_guard<std::mutex> guard(databaseSyncsMutex);
        ++databaseSyncs[QString::fromUtf8(database)];
    }
    errno = 0;
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    return remembered(rc, errno);
}

int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

int xLock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}

int xUnlock(sqlite3_file *f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}

int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}

int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1: no shared memory and no memory mapping, so every page goes
// through xWrite. The files written this way are never in WAL mode.
const sqlite3_io_methods faultMethods = {
    1,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<FaultFile *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->written = 0;
    // The engine keeps the name for as long as the file is open.
    file->database = (flags & SQLITE_OPEN_MAIN_DB) ? name : nullptr;
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // The engine calls xClose only when pMethods is set.
    file->base.pMethods = file->real->pMethods ? &faultMethods : nullptr;
    return rc;
}

int xGetLastError(sqlite3_vfs *, int size, char *text)
{
    if (lastFault) {
        const int error = lastFault;
        lastFault = 0;
        return error;
    }
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, size, text) : 0;
}

} // namespace

SqliteSyncCount::SqliteSyncCount()
{
    writeFaultVfsName();
    sqlite3_vfs_register(&faultVfs, 1);
    m_start = syncCount.load();
    const std::lock_guard<std::mutex> guard(databaseSyncsMutex);
    m_startOf = databaseSyncs;
}

SqliteSyncCount::~SqliteSyncCount()
{
    // The layer has no shared memory: connections of files in WAL mode need
    // the engine's own layer back as the default.
    sqlite3_vfs_register(realVfs, 1);
}

int SqliteSyncCount::syncs() const
{
    return syncCount.load() - m_start;
}

int SqliteSyncCount::commitsTo(const QString &path) const
{
    const std::lock_guard<std::mutex> guard(databaseSyncsMutex);
    return databaseSyncs.value(path) - m_startOf.value(path);
}

int takeWriteFailure()
{
    const int error = lastWriteFailure;
    lastWriteFailure = 0;
    return error;
}

const char *writeFaultVfsName()
{
    static std::once_flag once;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        faultVfs = *realVfs;
        faultVfs.szOsFile = int(sizeof(FaultFile)) + realVfs->szOsFile;
        faultVfs.zName = "ruvo-write-faults";
        faultVfs.pNext = nullptr;
        faultVfs.xOpen = xOpen;
        faultVfs.xGetLastError = xGetLastError;
        sqlite3_vfs_register(&faultVfs, 0);
    });
    return faultVfs.zName;
}

} // namespace ruvo
