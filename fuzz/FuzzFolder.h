#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace ruvo::fuzz {

// One temporary folder for the whole run; the readers under test take files.
inline const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

// Writes the input to `name` in the folder; a failure here is the harness's,
// so it aborts rather than passing as a refused input.
inline QString writeInput(const QString &name, const QByteArray &bytes)
{
    const QString path = folder().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()
        || !f.flush())
        std::abort();
    return path;
}

} // namespace ruvo::fuzz
