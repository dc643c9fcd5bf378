#pragma once

#include <QHash>
#include <QString>

namespace ruvo {

// The name of a database file layer that passes everything to the engine's
// own one, except that writes and syncs meet the fault injected with
// injectWriteFault() as a broken disk would, and that it remembers why a
// write or sync failed: some statements (sqlcipher_export) report any
// failure inside them only as a text. Registered on the first call.
const char *writeFaultVfsName();

// The errno of the last write or sync through that layer on this thread that
// failed (ENOSPC for a full disk), or 0; taking it clears it.
int takeWriteFailure();

// While one lives, every connection opened goes through the layer above and
// the syncs of all of them are counted: how a test sees that a step waited
// for no disk. Connections opened before it keep their own layer.
class SqliteSyncCount
{
public:
    SqliteSyncCount();
    ~SqliteSyncCount();
    SqliteSyncCount(const SqliteSyncCount &) = delete;
    SqliteSyncCount &operator=(const SqliteSyncCount &) = delete;

    // Syncs of database and journal files since it was made.
    int syncs() const;
    // Syncs of the database file `path` itself since it was made: one for
    // each commit that wrote it.
    int commitsTo(const QString &path) const;

private:
    int m_start;
    QHash<QString, int> m_startOf;
};

} // namespace ruvo
