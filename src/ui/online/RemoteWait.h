#pragma once

#include "core/online/RemoteJob.h"

#include <QList>

class QWidget;

namespace ruvo {

struct CatalogueRow;

// Runs remote work on its own thread and waits for it while the window
// keeps painting: a window-modal note "label" holds the user's input back
// until the answer is in, so nothing starts twice. Returns the work's outcome.
Outcome runRemoteWork(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                      RemoteWork work);

// The user's remote rate catalogue replaced by rows, waited for as above.
Outcome replaceRemoteCatalogue(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                               const QString &userId, const QList<CatalogueRow> &rows);

} // namespace ruvo
