#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace ruvo {

// A private folder in the system's temporary folder for a working copy or
// a copy of a user's file; removed with the object. A run that is killed
// cannot remove its own: the folder holds a lock naming its process, and the
// next start removes the folders whose process is gone (removeAbandoned).
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    bool isValid() const;
    QString errorString() const;
    QString path() const;
    QString filePath(const QString &name) const;

    // Removes the scratch folders in `root` whose owner died; returns how
    // many. A folder of a live run, of another user's run still going, or one
    // just being made is left alone.
    static int removeAbandoned(const QString &root = QString());

    // The name every scratch folder starts with.
    static QString prefix();

    // True when `path` lies in a scratch folder of this process that is
    // still there: what is written there is thrown away, so it needs no sync.
    static bool holds(const QString &path);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_owner; // goes before the folder does
};

} // namespace ruvo
