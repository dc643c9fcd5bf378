#pragma once

#include "core/online/RemoteJob.h"

#include <QList>

class QWidget;

namespace ruvo {

struct CatalogueRow;

// Runs remote work on its own thread and waits for it while the window
// keeps painting: a window-modal note "label" holds the user's input back
// until the answer is in, so nothing starts twice. Its "Отмена" gives the
// work up at once (a cancelled outcome), as does the end of `budgetMs`
// (a failed one). Returns the work's outcome.
Outcome runRemoteWork(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                      RemoteWork work, int budgetMs = kRemoteJobBudgetMs);

// The user's remote rate catalogue replaced by rows, waited for as above;
// the number of rates the server holds afterwards.
Expected<int> replaceRemoteCatalogue(QWidget *parent, const QString &label,
                                     const RemoteServerConfig &config, const QString &userId,
                                     const QList<CatalogueRow> &rows);

} // namespace ruvo
