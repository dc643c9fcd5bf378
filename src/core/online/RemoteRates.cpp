/*
 * Builds deferred RemoteWork closures over the user's rate catalogue on the server. Each closure
 * captures its arguments by value and opens the catalogue for the user on whatever connection it
 * is later run with. When opening fails, that outcome is returned unchanged. Otherwise the closure
 * calls prepare, reads, and writes the result through the captured shared pointer, so the caller
 * sees it only after the work has run.
 */
#include "core/online/RemoteRates.h"

namespace ruvo {

RemoteWork readRemoteRates(const QString &userId, const RemoteFilter &filter, bool rebuild,
                           std::shared_ptr<CatalogueRead> into)
{
    return [userId, filter, rebuild, into](RemoteConnection &connection) {
        Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
        if (!remote)
            return remote.outcome();
        // Every read calls prepare before reading; dropRemoteRates alone goes straight to drop.
        remote->prepare();
        *into = remote->read(filter, rebuild);
        return Outcome::ok();
    };
}

RemoteWork readAllRemoteRates(const QString &userId, std::shared_ptr<QList<CatalogueRow>> into)
{
    return [userId, into](RemoteConnection &connection) {
        Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
        if (!remote)
            return remote.outcome();
        remote->prepare();
        *into = remote->rows();
        return Outcome::ok();
    };
}

RemoteWork checkRemoteRates(const QString &userId, std::shared_ptr<bool> empty)
{
    return [userId, empty](RemoteConnection &connection) {
        Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
        if (!remote)
            return remote.outcome();
        remote->prepare();
        *empty = remote->isEmpty();
        return Outcome::ok();
    };
}

RemoteWork dropRemoteRates(const QString &userId)
{
    return [userId](RemoteConnection &connection) {
        Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
        if (!remote)
            return remote.outcome();
        remote->drop();
        return Outcome::ok();
    };
}

} // namespace ruvo
