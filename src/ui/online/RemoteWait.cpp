#include "ui/online/RemoteWait.h"

#include "core/catalogue/CatalogueRow.h"
#include "core/online/RemoteCatalogue.h"

#include <QEventLoop>
#include <QObject>
#include <QProgressDialog>
#include <optional>

namespace ruvo {

Outcome runRemoteWork(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                      RemoteWork work)
{
    QProgressDialog note(label, QString(), 0, 0, parent);
    note.setObjectName(QStringLiteral("RemoteWait"));
    note.setWindowTitle(QStringLiteral("Сервер Руво"));
    note.setWindowModality(Qt::WindowModal);
    note.setCancelButton(nullptr);
    note.setMinimumDuration(400);
    note.setAutoClose(false);
    note.setAutoReset(false);

    std::optional<Outcome> answer;
    QEventLoop loop;
    QObject context;
    startRemoteJob(config, std::move(work), &context, [&](const Outcome &o) {
        answer = o;
        loop.quit();
    });
    // The server answers or times out (RemoteConnection's timeouts): the
    // wait always ends.
    if (!answer)
        loop.exec();
    note.reset();
    return *answer;
}

Outcome replaceRemoteCatalogue(QWidget *parent, const QString &label, const RemoteServerConfig &config,
                               const QString &userId, const QList<CatalogueRow> &rows)
{
    return runRemoteWork(parent, label, config, [rows, userId](RemoteConnection &connection) {
        Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
        if (!remote)
            return remote.outcome();
        return remote->replaceAll(rows, remote->limits());
    });
}

} // namespace ruvo
