#pragma once

#include "core/data/RemoteConnection.h"
#include "office/Outcome.h"

#include <QPointer>
#include <QThread>
#include <functional>

namespace ruvo {

// Work on the maker's MySQL server off the caller's thread. A Qt SQL
// connection serves only the thread that made it, so the work gets one of its
// own, opened there from `config` and gone when the work is done.
//
// `done` runs on `context`'s thread with the work's outcome; a server that
// cannot be reached or a failed statement comes as a failed outcome. The
// returned thread deletes itself once `done` has run.
using RemoteWork = std::function<Outcome(RemoteConnection &connection)>;
QThread *startRemoteJob(const RemoteServerConfig &config, RemoteWork work, QObject *context,
                        std::function<void(const Outcome &)> done);

// Whether the system says there is no network at all. Without a way to ask,
// the answer is no: the connection attempt then tells.
bool networkReportedOffline();

} // namespace ruvo
