/*
 * Runs remote database work on short-lived threads, each with its own RemoteConnection, and hands
 * the outcome back to a context object's thread through the finished signal. Each started thread
 * is entered in a mutex-guarded list and removed when it finishes, and a Qt post routine waits on
 * that list at application teardown. waitForRemoteWork wraps startRemoteJob in a local event loop,
 * with a timer that polls for the deadline and for cancellation. networkReportedOffline asks
 * QNetworkInformation about reachability.
 */
#include "core/online/RemoteJob.h"

#include "office/Error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkInformation>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ruvo {

namespace {

// Guards g_remoteThreads, which is written by the starting threads and by finishing worker
// threads.
std::mutex g_remoteThreadsMutex;
std::vector<QThread *> g_remoteThreads;

void waitForRemoteThreadsAtExit()
{
    std::vector<QThread *> running;
    {
        const std::lock_guard lock(g_remoteThreadsMutex);
        // The list is copied under the lock and waited on outside it, because waiting while
        // holding the lock would block the finished handlers that erase entries.
        running = g_remoteThreads;
    }
    // No event loop runs here, so none of them is deleted meanwhile.
    const QDeadlineTimer deadline(3000);
    for (QThread *thread : running)
        thread->wait(deadline);
}

} // namespace

void keepTrackOfRemoteThread(QThread *thread)
{
    static std::once_flag once;
    // The post routine is registered once, on the first tracked thread, and runs when the
    // application object is destroyed.
    std::call_once(once, [] { qAddPostRoutine(waitForRemoteThreadsAtExit); });
    {
        const std::lock_guard lock(g_remoteThreadsMutex);
        g_remoteThreads.push_back(thread);
    }
    // A direct connection erases the entry on the finishing thread at once, before the queued
    // deleteLater frees the thread.
    QObject::connect(
        thread, &QThread::finished, thread,
        [thread] {
            const std::lock_guard lock(g_remoteThreadsMutex);
            std::erase(g_remoteThreads, thread);
        },
        Qt::DirectConnection);
}

QThread *startRemoteJob(const RemoteServerConfig &config, RemoteWork work, QObject *context,
                        std::function<void(const Outcome &)> done,
                        std::shared_ptr<std::atomic<bool>> stop)
{
    // The result is shared because the worker writes it and the finished handler reads it after
    // the thread has ended.
    auto result = std::make_shared<Outcome>();
    QThread *thread = QThread::create([config, work = std::move(work), result, stop] {
        // The connection is created inside the thread function, so the Qt SQL connection belongs
        // to the worker thread.
        RemoteConnection connection(QStringLiteral("FDConnectionServer"));
        connection.setConfig(config);
        connection.setStopFlag(stop);
        // A failure of open() or of the work, when thrown as Error, becomes the outcome.
        try {
            connection.open();
            *result = work(connection);
        } catch (const Error &e) {
            *result = Outcome::fromError(e);
        }
    });
    // finished is delivered on context's thread. If context is destroyed first, Qt drops the
    // connection and done is not called.
    QObject::connect(thread, &QThread::finished, context,
                     [result, done = std::move(done)] { done(*result); });
    // Connected second: `done` has run by the time the thread goes.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    keepTrackOfRemoteThread(thread);
    thread->start();
    return thread;
}

Outcome remoteTimeOut(const RemoteServerConfig &config, int budgetMs)
{
    // Seconds are rounded up: 120000 ms gives 120 and 1500 ms gives 2.
    return Outcome::failed(QStringLiteral("Сервер %1 не ответил за %2 с, работа с ним прервана")
                               .arg(config.host)
                               .arg((budgetMs + 999) / 1000));
}

Outcome waitForRemoteWork(const RemoteServerConfig &config, RemoteWork work, int budgetMs,
                          const std::function<bool()> &cancelled)
{
    std::optional<Outcome> answer;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QEventLoop loop;
    QObject context;
    // done captures the loop and answer by reference. It can run only while this frame exists,
    // because context, its receiver, is destroyed with the frame.
    startRemoteJob(
        config, std::move(work), &context,
        [&](const Outcome &o) {
            answer = o;
            loop.quit();
        },
        stop);
    const QDeadlineTimer deadline(budgetMs);
    QTimer watch;
    watch.setInterval(100);
    // Cancellation is tested before the deadline, so a cancel on the same tick reports cancelled.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled())
            answer = Outcome::cancelled();
        else if (deadline.hasExpired())
            answer = remoteTimeOut(config, budgetMs);
        else
            return;
        loop.quit();
    });
    watch.start();
    if (!answer)
        loop.exec();
    // A job given up on ends on its own thread; `context` goes with this
    // frame, so its outcome reaches no one.
    stop->store(true);
    return *answer;
}

bool networkReportedOffline()
{
    // When no backend can be loaded, the function reports that the network is not offline.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    const QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->supports(QNetworkInformation::Feature::Reachability)
        && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

} // namespace ruvo
