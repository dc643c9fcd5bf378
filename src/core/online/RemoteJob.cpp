#include "core/online/RemoteJob.h"

#include "office/Error.h"

#include <QNetworkInformation>
#include <memory>

namespace ruvo {

QThread *startRemoteJob(const RemoteServerConfig &config, RemoteWork work, QObject *context,
                        std::function<void(const Outcome &)> done)
{
    auto result = std::make_shared<Outcome>();
    QThread *thread = QThread::create([config, work = std::move(work), result] {
        RemoteConnection connection(QStringLiteral("FDConnectionServer"));
        connection.setConfig(config);
        try {
            connection.open();
            *result = work(connection);
        } catch (const Error &e) {
            *result = Outcome::fromError(e);
        }
    });
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)] { done(*result); });
    // Connected second: `done` has run by the time the thread goes.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

bool networkReportedOffline()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->supports(QNetworkInformation::Feature::Reachability)
        && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

} // namespace ruvo
