#pragma once

#include <QList>
#include <QString>

namespace ruvo {

// A catalogue rate whose materials must be recounted (SearchAndWriteResurse).
struct RateResourceKey
{
    QString rateKey; // "idRas"
    QString resourceTable; // "NamePrice"

    bool operator==(const RateResourceKey &) const = default;
};

// What a grid operation did, so that the window knows what to follow up with.
// Row-level changes reach the model through EstimateGridObserver as they happen.
struct EstimateChange
{
    bool done = false; // the operation acted at all
    bool recalc = false; // totals must be recomputed (computeTotals)
    bool modified = false; // the document is now modified (EnableSave)
    QList<RateResourceKey> resources; // materials to recount, in this order
    QString message; // for the user (a journal entry that could not be undone)
    bool refused = false; // a typed value was not taken; `message` says why
};

} // namespace ruvo
