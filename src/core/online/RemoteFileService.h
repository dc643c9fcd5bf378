#pragma once

#include "core/data/RemoteConnection.h"
#include "core/online/RemoteFileStore.h"

#include <QObject>
#include <QThread>
#include <functional>

namespace ruvo {

// The user's file table, worked on a thread of its own so that the window
// never waits on the server. The thread makes its own connection (a Qt SQL
// connection belongs to the thread that opened it) on the first job and keeps
// it until close(). Jobs run one after another; each answer arrives on the
// thread that owns the service, through its event loop, and never after the
// service is gone.
class RemoteFileService : public QObject
{
    Q_OBJECT

public:
    RemoteFileService(const RemoteServerConfig &server, const QString &userId, QObject *parent = nullptr);
    ~RemoteFileService() override;

    void prepare(std::function<void(Outcome)> done);
    void list(RemoteFileKind kind, const QString &filterKey,
              std::function<void(Expected<QList<RemoteFileEntry>>)> done);
    void read(const QString &name, const QString &data, std::function<void(Expected<RemoteFileRecord>)> done);
    // That very row, when the entry knows its key.
    void read(const RemoteFileEntry &entry, std::function<void(Expected<RemoteFileRecord>)> done);
    void upload(const RemoteFileUpload &file, std::function<void(Outcome)> done);
    void remove(const QString &name, const QString &data, std::function<void(Outcome)> done);
    void remove(const RemoteFileEntry &entry, std::function<void(Outcome)> done);
    void removeAll(std::function<void(Outcome)> done);
    // Closes the thread's connection; the next job opens it again.
    void close();

    // Jobs sent and not answered yet.
    int pending() const { return m_pending; }

signals:
    void busyChanged(bool busy);

private:
    class Worker;
    template <typename T>
    void post(std::function<T(RemoteFileStore &)> job, std::function<void(T)> done);

    QThread m_thread;
    Worker *m_worker = nullptr;
    int m_pending = 0;
};

} // namespace ruvo
