#include "core/online/RemoteFileService.h"

#include "office/Error.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace ruvo {

// Lives on the service's thread; owns the connection made there.
class RemoteFileService::Worker : public QObject
{
public:
    Worker(const RemoteServerConfig &server, const QString &userId) : m_server(server), m_userId(userId) { }

    // The store over an open connection, or why there is none.
    Expected<RemoteFileStore *> store()
    {
        try {
            if (!m_connection) {
                m_connection = std::make_unique<RemoteConnection>(QStringLiteral("FDConnectionServerFile"));
                m_connection->setConfig(m_server);
            }
            m_connection->open();
        } catch (const Error &e) {
            return Outcome::failed(e.message());
        }
        if (!m_store)
            m_store = std::make_unique<RemoteFileStore>(m_connection->connectionName(), m_server.database, m_userId);
        return m_store.get();
    }

    void close()
    {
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

template <typename T>
T failedAs(const Outcome &o)
{
    if constexpr (std::is_same_v<T, Outcome>)
        return o;
    else
        return T(o);
}

} // namespace

RemoteFileService::RemoteFileService(const RemoteServerConfig &server, const QString &userId, QObject *parent)
    : QObject(parent), m_worker(new Worker(server, userId))
{
    m_thread.setObjectName(QStringLiteral("remote-files"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

RemoteFileService::~RemoteFileService()
{
    // The connection goes on the thread that made it. Waited for: a queued
    // deletion is dropped when the thread's loop quits first.
    Worker *worker = m_worker;
    const auto release = [worker] {
        worker->close();
        delete worker;
    };
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(worker, release, Qt::BlockingQueuedConnection);
    else
        release();
    m_thread.quit();
    m_thread.wait();
}

template <typename T>
void RemoteFileService::post(std::function<T(RemoteFileStore &)> job, std::function<void(T)> done)
{
    if (m_pending++ == 0)
        emit busyChanged(true);
    Worker *worker = m_worker;
    // The answer is queued to this object: it is dropped when the service is
    // gone, and the destructor waits for the thread before that.
    QMetaObject::invokeMethod(worker, [this, worker, job = std::move(job), done = std::move(done)]() mutable {
        auto result = std::make_shared<std::optional<T>>();
        Expected<RemoteFileStore *> store = worker->store();
        if (store)
            result->emplace(job(*store.value()));
        else
            result->emplace(failedAs<T>(store.outcome()));
        QMetaObject::invokeMethod(this, [this, result, done = std::move(done)] {
            if (--m_pending == 0)
                emit busyChanged(false);
            done(std::move(**result));
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void RemoteFileService::prepare(std::function<void(Outcome)> done)
{
    post<Outcome>([](RemoteFileStore &s) { return s.prepare(); }, std::move(done));
}

void RemoteFileService::list(RemoteFileKind kind, const QString &filterKey,
                             std::function<void(Expected<QList<RemoteFileEntry>>)> done)
{
    post<Expected<QList<RemoteFileEntry>>>([kind, filterKey](RemoteFileStore &s) { return s.list(kind, filterKey); },
                                           std::move(done));
}

void RemoteFileService::read(const QString &name, const QString &data,
                             std::function<void(Expected<RemoteFileRecord>)> done)
{
    post<Expected<RemoteFileRecord>>([name, data](RemoteFileStore &s) { return s.read(name, data); },
                                     std::move(done));
}

void RemoteFileService::read(const RemoteFileEntry &entry,
                             std::function<void(Expected<RemoteFileRecord>)> done)
{
    post<Expected<RemoteFileRecord>>(
        [entry](RemoteFileStore &s) { return s.read(entry.name, entry.data, entry.id); },
        std::move(done));
}

void RemoteFileService::upload(const RemoteFileUpload &file, std::function<void(Outcome)> done)
{
    post<Outcome>([file](RemoteFileStore &s) { return s.upload(file); }, std::move(done));
}

void RemoteFileService::remove(const QString &name, const QString &data, std::function<void(Outcome)> done)
{
    post<Outcome>([name, data](RemoteFileStore &s) { return s.remove(name, data); }, std::move(done));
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
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->close(); }, Qt::QueuedConnection);
}

} // namespace ruvo
