#pragma once

#include <QString>

namespace ruvo {

// Where a write to `path` lands: the end of its chain of symbolic links (the
// end may not exist yet), or `path` itself. Writing there keeps the user's
// link a link.
QString writeTargetOf(const QString &path);

// Moves `source`, a finished temporary file in the folder of
// writeTargetOf(target), over that file in one rename. The new file gets the
// old one's permission bits, or for a new file those any newly created file
// gets (0666 less the umask), not the 0600 of a temporary file. False with the
// reason in `error` (when given); `source` is then left where it was.
bool replaceKeepingMode(const QString &source, const QString &target, QString *error = nullptr);

} // namespace ruvo
