#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace ruvo {

class WorkPaths;

// One running program per working folder: a lock file in "Sp". A lock left
// by a program that died is taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const WorkPaths &paths);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool tryLock();
    // The Russian message for a refused start: another program holds the
    // folder, or the lock file cannot be made, and why.
    QString refusalText() const;
    // After a refused tryLock: the folder takes no files at all (a read-only
    // mount, no write permission), so no other program can be changing it
    // either. A command that only reads may go on without the lock.
    bool folderReadOnly() const;

private:
    QString m_folder;
    QString m_sp;
    QString m_file;
    QString m_cause; // why the lock file cannot be made; empty when held by another
#ifdef Q_OS_UNIX
    int m_fd = -1; // the held lock file
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};

} // namespace ruvo
