/*
 * Runs the user's file-table jobs on a worker thread and hands each answer back on the owner's
 * thread, within a time budget. A lane is a thread, its worker, and an answers object that lives
 * on the owner's thread. post queues the job to the worker, which opens its connection and store
 * on demand, runs the job, and queues the result to the answers object, where the entry in
 * m_waiting is cleared. A 200 ms timer checks the oldest waiting job against its budget. When a
 * job runs over, or on cancel, abandon leaves the old lane to finish alone, starts a new one, and
 * answers every waiting job at once.
 */
#include "core/online/RemoteFileService.h"

#include "core/online/RemoteJob.h"
#include "office/Error.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace ruvo {

// Lives on the service's thread; owns the connection made there.
class RemoteFileService::Worker : public QObject
{
public:
    Worker(const RemoteServerConfig &server, const QString &userId)
        : m_server(server), m_userId(userId)
    { }

    // The store over an open connection, or why there is none.
    Expected<RemoteFileStore *> store()
    {
        try {
            // The connection is made once per worker; open() is called before every job.
            if (!m_connection) {
                m_connection
                    = std::make_unique<RemoteConnection>(QStringLiteral("FDConnectionServerFile"));
                m_connection->setConfig(m_server);
            }
            m_connection->open();
        } catch (const Error &e) {
            // Only the message is kept, and no store is made on a failed open.
            return Outcome::failed(e.message());
        }
        // The store is built after the first successful open, on this connection's name, and is
        // kept until close().
        if (!m_store)
            m_store = std::make_unique<RemoteFileStore>(m_connection->connectionName(),
                                                        m_server.database, m_userId);
        return m_store.get();
    }

    void close()
    {
        // The store goes before the connection it was built on.
        m_store.reset();
        m_connection.reset();
    }

private:
    RemoteServerConfig m_server;
    QString m_userId;
    std::unique_ptr<RemoteConnection> m_connection;
    std::unique_ptr<RemoteFileStore> m_store;
};

namespace {

template<typename T>
T failedAs(const Outcome &o)
{
    // T is Outcome itself or a type constructible from an Outcome, such as Expected.
    if constexpr (std::is_same_v<T, Outcome>)
        return o;
    else
        return T(o);
}

// A file's content on a slow line: 16 KiB a second at least.
qint64 transferMs(qint64 bytes)
{
    // Bytes divided by 16 gives milliseconds at 16 bytes per millisecond: 16 MiB = 16777216 bytes
    // gives 1048576 ms, about 17.5 minutes.
    return bytes / 16;
}

// Reads cannot know the size before they arrive, so they budget for this many bytes.
constexpr qint64 kMediumBlobBytes = 16 * 1024 * 1024;

} // namespace

struct RemoteFileService::Lane
{
    QThread *thread = nullptr;
    Worker *worker = nullptr;
    // Answers come through it; it outlives the thread, so a worker always
    // has somewhere to send them.
    QObject *answers = nullptr;
};

RemoteFileService::RemoteFileService(const RemoteServerConfig &server, const QString &userId,
                                     QObject *parent, int budgetMs)
    : QObject(parent), m_server(server), m_userId(userId), m_budgetMs(budgetMs)
{
    m_watch = new QTimer(this);
    // Checked every 200 ms, so a job is given up on at most about that long after its budget runs
    // out.
    m_watch->setInterval(200);
    connect(m_watch, &QTimer::timeout, this, &RemoteFileService::checkBudget);
    startLane();
}

void RemoteFileService::startLane()
{
    m_lane = std::make_unique<Lane>();
    // The thread has no parent; the destructor or detachLane deletes it.
    m_lane->thread = new QThread;
    m_lane->thread->setObjectName(QStringLiteral("remote-files"));
    m_lane->worker = new Worker(m_server, m_userId);
    m_lane->worker->moveToThread(m_lane->thread);
    // Created on the owner's thread, so lambdas queued to it run there.
    m_lane->answers = new QObject;
    keepTrackOfRemoteThread(m_lane->thread);
    m_lane->thread->start();
}

RemoteFileService::~RemoteFileService()
{
    // A waiting job would block the call below behind it, so the lane is left to end on its own
    // instead.
    if (!m_waiting.empty()) {
        // A job still runs: the window does not wait for it.
        detachLane();
        return;
    }
    // The connection goes on the thread that made it. Waited for: a queued
    // deletion is dropped when the thread's loop quits first.
    Worker *worker = m_lane->worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_lane->thread->quit();
    m_lane->thread->wait();
    delete m_lane->thread;
    delete m_lane->answers;
}

void RemoteFileService::detachLane()
{
    // Only the Lane struct dies with this pointer; its thread, worker and answers are released by
    // the lambdas below.
    std::unique_ptr<Lane> old = std::move(m_lane);
    QThread *thread = old->thread;
    QObject *answers = old->answers;
    Worker *worker = old->worker;
    // Runs once the stuck job is over, on its thread.
    QMetaObject::invokeMethod(
        worker,
        [worker, thread] {
            worker->close();
            delete worker;
            thread->quit();
        },
        Qt::QueuedConnection);
    // With answers as the context, this runs on the owner's thread; answers that are still queued
    // for dropped ids find no entry and are discarded.
    connect(thread, &QThread::finished, answers, [thread, answers] {
        thread->deleteLater();
        answers->deleteLater();
    });
}

void RemoteFileService::abandon(const Outcome &why)
{
    detachLane();
    std::map<quint64, Waiting> waiting;
    // The map is emptied before any callback runs, and a new lane is started first, so callbacks
    // that post again land on the new lane.
    waiting.swap(m_waiting);
    if (m_pending > 0) {
        m_pending = 0;
        m_watch->stop();
        emit busyChanged(false);
    }
    startLane();
    for (auto &[id, w] : waiting)
        w.giveUp(why);
}

void RemoteFileService::answered(quint64 id)
{
    m_waiting.erase(id);
    m_lastAnswerMs = m_clock.elapsed();
    if (--m_pending == 0) {
        m_watch->stop();
        emit busyChanged(false);
    }
}

void RemoteFileService::checkBudget()
{
    if (m_waiting.empty())
        return;
    // Jobs run one after another: the first one's time starts when the one
    // before it was answered.
    const Waiting &first = m_waiting.begin()->second;
    // A job queued behind another starts its time when that one was answered: sent at 0, previous
    // answered at 5000, so it is measured from 5000.
    const qint64 since = std::max(first.sentMs, m_lastAnswerMs);
    // Ids only grow and the map is ordered, so begin() is the oldest waiting job.
    if (m_clock.elapsed() - since > first.budgetMs)
        abandon(remoteTimeOut(m_server, int(first.budgetMs)));
}

void RemoteFileService::cancel()
{
    if (!m_waiting.empty())
        abandon(Outcome::cancelled());
}

template<typename T>
void RemoteFileService::post(std::function<T(RemoteFileStore &)> job, std::function<void(T)> done,
                             qint64 extraMs)
{
    if (!m_clock.isValid())
        m_clock.start();
    const quint64 id = m_nextId++;
    // If the job is given up on, done receives the outcome converted to T.
    m_waiting[id] = Waiting {[done](const Outcome &o) { done(failedAs<T>(o)); }, m_clock.elapsed(),
                             m_budgetMs + extraMs};
    if (m_pending++ == 0) {
        m_watch->start();
        emit busyChanged(true);
    }
    Worker *worker = m_lane->worker;
    QObject *answers = m_lane->answers;
    const QPointer<RemoteFileService> self(this);
    // The answer goes through the lane's `answers`, which outlives the
    // thread; it is dropped when the service is gone or gave the job up.
    QMetaObject::invokeMethod(
        worker,
        [self, id, worker, answers, job = std::move(job), done = std::move(done)]() mutable {
            // The result stays in a shared pointer and is moved out once, in the answering lambda.
            auto result = std::make_shared<std::optional<T>>();
            Expected<RemoteFileStore *> store = worker->store();
            if (store)
                result->emplace(job(*store.value()));
            else
                result->emplace(failedAs<T>(store.outcome()));
            QMetaObject::invokeMethod(
                answers,
                [self, id, result, done = std::move(done)] {
                    // Dropped when the service is gone or the id was abandoned, so done runs at
                    // most once per job.
                    if (!self || !self->m_waiting.count(id))
                        return;
                    // Counts are updated before done runs, so a callback that posts again sees the
                    // correct busy state.
                    self->answered(id);
                    done(std::move(**result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RemoteFileService::prepare(std::function<void(Outcome)> done)
{
    post<Outcome>([](RemoteFileStore &s) { return s.prepare(); }, std::move(done));
}

void RemoteFileService::list(RemoteFileKind kind, const QString &filterKey,
                             std::function<void(Expected<QList<RemoteFileEntry>>)> done)
{
    post<Expected<QList<RemoteFileEntry>>>(
        [kind, filterKey](RemoteFileStore &s) { return s.list(kind, filterKey); }, std::move(done));
}

void RemoteFileService::read(const QString &name, const QString &data,
                             std::function<void(Expected<RemoteFileRecord>)> done)
{
    post<Expected<RemoteFileRecord>>(
        [name, data](RemoteFileStore &s) { return s.read(name, data); }, std::move(done),
        transferMs(kMediumBlobBytes));
}

void RemoteFileService::read(const RemoteFileEntry &entry,
                             std::function<void(Expected<RemoteFileRecord>)> done)
{
    post<Expected<RemoteFileRecord>>(
        [entry](RemoteFileStore &s) { return s.read(entry.name, entry.data, entry.id); },
        std::move(done), transferMs(kMediumBlobBytes));
}

void RemoteFileService::upload(const RemoteFileUpload &file, std::function<void(Outcome)> done)
{
    // An upload adds its own transfer time: 1 MiB adds 65536 ms.
    post<Outcome>([file](RemoteFileStore &s) { return s.upload(file); }, std::move(done),
                  transferMs(file.content.size()));
}

void RemoteFileService::remove(const QString &name, const QString &data,
                               std::function<void(Outcome)> done)
{
    post<Outcome>([name, data](RemoteFileStore &s) { return s.remove(name, data); },
                  std::move(done));
}

void RemoteFileService::remove(const RemoteFileEntry &entry, std::function<void(Outcome)> done)
{
    post<Outcome>(
        [entry](RemoteFileStore &s) { return s.remove(entry.name, entry.data, entry.id); },
        std::move(done));
}

void RemoteFileService::removeAll(std::function<void(Outcome)> done)
{
    post<Outcome>([](RemoteFileStore &s) { return s.removeAll(); }, std::move(done));
}

void RemoteFileService::close()
{
    Worker *worker = m_lane->worker;
    // Queued behind any jobs already sent; it is not counted as a job and has no budget.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::QueuedConnection);
}

} // namespace ruvo
