#pragma once

#include "core/online/RemoteCatalogue.h"
#include "core/online/RemoteJob.h"

#include <memory>

namespace ruvo {

// Remote work on the user's rate catalogue, to be run by startRemoteJob,
// waitForRemoteWork or a window's wait. The results land in the shared
// values given, which outlive work given up on.

// The rows that `filter` selects, with the headings rebuilt when `rebuild`.
RemoteWork readRemoteRates(const QString &userId, const RemoteFilter &filter, bool rebuild,
                           std::shared_ptr<CatalogueRead> into);
// Every row in table order.
RemoteWork readAllRemoteRates(const QString &userId, std::shared_ptr<QList<CatalogueRow>> into);
// The table made when missing; `empty` says whether it holds no rates.
RemoteWork checkRemoteRates(const QString &userId, std::shared_ptr<bool> empty);
// The user's table dropped.
RemoteWork dropRemoteRates(const QString &userId);

} // namespace ruvo
