#include "ui/online/RemoteWait.h"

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

} // namespace ruvo
