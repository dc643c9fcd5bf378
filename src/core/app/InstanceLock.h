#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace ruvo {

class WorkPaths;

// One running program per working folder: a lock file in "Sp". A lock left
// by a program that died is taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const WorkPaths &paths);
    ~InstanceLock();

    bool tryLock();
    // The Russian message for a refused start.
    QString refusalText() const;

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace ruvo
