#pragma once

#include "core/online/RemoteJob.h"

class QWidget;

namespace ruvo {

// Runs remote work on its own thread and waits for it while the window
// keeps painting: a window-modal note "label" holds the user's input back
// until the answer is in, so nothing starts twice. Returns the work's outcome.
Outcome runRemoteWork(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                      RemoteWork work);

} // namespace ruvo
