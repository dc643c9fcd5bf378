#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace ruvo {

// Every file the program writes for the user goes through here, so that a
// full disk, a missing right or a killed run never leaves an empty or
// half-written file over the old one.

// Where a write to `path` lands: the end of its chain of symbolic links (the
// end may not exist yet), or `path` itself. Writing there keeps the user's
// link a link.
QString writeTargetOf(const QString &path);

// Moves `source`, a finished temporary file in the folder of
// writeTargetOf(target), over that file in one rename. The new file gets the
// old one's permission bits, or for a new file those any newly created file
// gets (0666 less the umask), not the 0600 of a temporary file. False with the
// reason in `error` (when given); `source` is then left where it was. The
// folder is synced after the rename unless `syncFolder` is false (a file that
// is made anew whenever it matters).
bool replaceKeepingMode(const QString &source, const QString &target, QString *error = nullptr,
                        bool syncFolder = true);

// Writes `data` to `path` all or nothing: a temporary file beside the file
// the path leads to, every write checked, synced to the disk, the old
// permission bits given, renamed over. On failure throws Error
// (ErrorCode::File) whose message names the file and the cause in Russian;
// the old file is as it was and no temporary file is left.
void writeFileAtomically(const QString &path, const QByteArray &data);

// The same without the exception, for writers that report a failure in their
// own words: false with the cause (as fileErrorCause gives it) in `cause`.
bool tryWriteFileAtomically(const QString &path, const QByteArray &data, QString *cause = nullptr);

// The same for a copy of the file `source`.
void copyFileAtomically(const QString &source, const QString &target);

// The same for a writer that writes through a file name of its own (a
// database engine): `produce` fills the empty temporary file it is given and
// throws Error when it cannot; the file is then synced, given the old
// permission bits and renamed over `path`. Whatever fails, the old file is as
// it was and the temporary file is removed.
void produceFileAtomically(const QString &path,
                           const std::function<void(const QString &temporary)> &produce);

// The cause of a failed file operation as the user reads it: "нет прав на
// запись", "на диске нет места", "папка не существует", or the system's text.
QString fileErrorCause(int errorNumber);

// Why a small file cannot be written into `folder` (the cause as above), or
// empty when it can. For messages about writes done by others (a lock file).
QString writeProblemIn(const QString &folder);

// The steps of a write, in their order.
enum class WriteStep { Create, Write, Sync, Close, Permissions, Rename };

// A failure every write of this process meets until it is cleared, as a
// broken disk would cause it: `step` fails with the errno value `error`; at
// WriteStep::Write the first `after` bytes still reach the file. For tests.
struct WriteFault
{
    WriteStep step = WriteStep::Write;
    int error = 0;
    qint64 after = 0;
};
void injectWriteFault(std::optional<WriteFault> fault);
// The fault injected now, for writers that do not write through here.
std::optional<WriteFault> injectedWriteFault();

} // namespace ruvo
