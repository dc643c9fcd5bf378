#include "core/common/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace ruvo {

namespace fs = std::filesystem;

namespace {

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
    return static_cast<fs::perms>(0666 & ~mask);
}

} // namespace

QString writeTargetOf(const QString &path)
{
    fs::path p = toPath(path);
    // A loop of links is left to the rename to report.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec)
            break;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return QDir::cleanPath(fromPath(p));
}

bool replaceKeepingMode(const QString &source, const QString &target, QString *error)
{
    const fs::path to = toPath(writeTargetOf(target));
    const fs::path from = toPath(source);
    std::error_code ec;
    const fs::file_status old = fs::status(to, ec);
    const fs::perms mode = !ec && fs::exists(old)
        ? old.permissions() & fs::perms::mask
        : newFileMode();
    fs::permissions(from, mode, fs::perm_options::replace, ec);
    if (ec) {
        if (error)
            *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    fs::rename(from, to, ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

} // namespace ruvo
