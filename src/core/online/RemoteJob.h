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
// returned thread deletes itself once it has run; `done` is dropped when
// `context` is gone by then. Setting `stop` makes the connection refuse the
// statements not yet begun.
using RemoteWork = std::function<Outcome(RemoteConnection &connection)>;
QThread *startRemoteJob(const RemoteServerConfig &config, RemoteWork work, QObject *context,
                        std::function<void(const Outcome &)> done,
                        std::shared_ptr<std::atomic<bool>> stop = {});

// A thread doing remote work. Work given up on may still be inside the SQL
// driver when the program ends; the application's teardown waits a little
// for such threads so none runs while the driver and Qt are torn down.
void keepTrackOfRemoteThread(QThread *thread);

// How long one piece of remote work may take in all, connecting included:
// the client library's timeouts bound each read, not a server that answers
// a byte at a time.
inline constexpr int kRemoteJobBudgetMs = 120000;
// A whole catalogue written to the server.
inline constexpr int kRemoteFillBudgetMs = 600000;

// Runs remote work on a thread of its own and waits for it, the caller's
// event loop running, until its outcome arrives, `budgetMs` are spent or
// `cancelled` (asked every tenth of a second) says stop. Given up on, the
// work is told to stop, its outcome is dropped, and the call answers at once:
// cancelled, or failed with a message saying the server did not answer.
Outcome waitForRemoteWork(const RemoteServerConfig &config, RemoteWork work,
                          int budgetMs = kRemoteJobBudgetMs,
                          const std::function<bool()> &cancelled = {});

// The failure of work given up on after budgetMs.
Outcome remoteTimeOut(const RemoteServerConfig &config, int budgetMs);

// Whether the system says there is no network at all. Without a way to ask,
// the answer is no: the connection attempt then tells.
bool networkReportedOffline();

} // namespace ruvo
