#pragma once

#include "core/data/DatabaseFileCheck.h"
#include "office/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// Where downloaded files go. Names and keys come from the server: each is cut
// to its last part and made a safe path component, and the result must lie
// in the folder it was built from.
namespace RemoteFileDownload {

// The file name a server-given name stands for (its last part, made safe);
// empty when nothing usable is left.
QString safeFileName(const QString &serverName);
// folder + "/" + S(address) + "/" + name, without the address level when it
// is empty. Nothing is created. Refused when the name is unusable or the path
// would leave the folder.
Expected<QString> proposedPath(const QString &folder, const QString &address,
                               const QString &serverName);
// The folder a picture download starts in: folder/address/Picture, or the
// folder itself without an address.
QString pictureFolder(const QString &folder, const QString &address);
// True when `path` lies in `folder` (after "." and ".." are resolved).
bool isInside(const QString &folder, const QString &path);

// Writes a file the user confirmed: missing folders are made now, the file
// all or nothing.
Outcome writeFile(const QString &path, const QByteArray &content);

// The people or cash database that arrived replaces `path` only when it is a
// whole database of its kind (checkDatabaseFile; a cash book may come
// encrypted with `cashPassword`): it is written to a temporary file beside
// the target and checked there; the file it replaces is kept as a dated
// backup (datedBackupPath), never over another file; then one rename.
// Otherwise the outcome says what is wrong and every file is as it was.
Outcome replaceDatabase(const QString &path, const QByteArray &content, DatabaseFileKind kind,
                        const QString &cashPassword = QString());

// path + "." + the time as yyyy-MM-dd_HHmmss + ".bak", with "-2", "-3", ...
// before ".bak" while that name is taken.
QString datedBackupPath(const QString &path, const QDateTime &time);

// A people database from an older installation gets the customer and object
// columns of this version.
void upgradePeopleDatabase(SqliteDatabase &people);

} // namespace RemoteFileDownload

} // namespace ruvo
