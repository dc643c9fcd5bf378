/*
 * Runs remote work behind a cancellable progress dialog. Built on that, it replaces a user's
 * remote catalogue and checks that the server kept every row sent.
 */
#include "ui/online/RemoteWait.h"

#include "core/catalogue/CatalogueRow.h"
#include "core/online/RemoteCatalogue.h"

#include <QProgressDialog>
#include <memory>

namespace ruvo {

Outcome runRemoteWork(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                      RemoteWork work, int budgetMs)
{
    // A 0..0 range makes the dialog a busy indicator that appears only after 400 ms. Auto close
    // and auto reset are off, so wasCanceled stays readable until reset is called.
    QProgressDialog note(label, QStringLiteral("Отмена"), 0, 0, parent);
    note.setObjectName(QStringLiteral("RemoteWait"));
    note.setWindowTitle(QStringLiteral("Сервер Руво"));
    note.setWindowModality(Qt::WindowModal);
    note.setMinimumDuration(400);
    note.setAutoClose(false);
    note.setAutoReset(false);
    // waitForRemoteWork is given a predicate that reads whether Отмена was pressed.
    const Outcome answer = waitForRemoteWork(config, std::move(work), budgetMs,
                                             [&note] { return note.wasCanceled(); });
    note.reset();
    return answer;
}

Expected<int> replaceRemoteCatalogue(QWidget *parent, const QString &label,
                                     const RemoteServerConfig &config, const QString &userId,
                                     const QList<CatalogueRow> &rows)
{
    // The work lambda is moved into runRemoteWork, so the count it writes is shared through a
    // shared_ptr held by both sides.
    auto stored = std::make_shared<int>(0);
    const Outcome done = runRemoteWork(
        parent, label, config,
        [rows, userId, stored](RemoteConnection &connection) {
            Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
            if (!remote)
                return remote.outcome();
            const Outcome written = remote->replaceAll(rows, remote->limits());
            if (written.succeeded())
                *stored = remote->count();
            return written;
        },
        kRemoteFillBudgetMs);
    if (!done.succeeded())
        return done;
    // The server's count after the write must equal the rows sent. Sending 120 rows and finding
    // 118 fails with both numbers in the message.
    if (*stored != rows.size())
        return Outcome::failed(QStringLiteral("На сервере %1 расценок из %2 отправленных")
                                   .arg(*stored)
                                   .arg(rows.size()));
    return *stored;
}

} // namespace ruvo
