#pragma once

#include "core/data/RemoteConnection.h"
#include "core/online/RemoteFileStore.h"
#include "core/online/RemoteJob.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace ruvo {

// The user's file table, worked on a thread of its own so that the window
// never waits on the server. The thread makes its own connection (a Qt SQL
// connection belongs to the thread that opened it) on the first job and keeps
// it until close(). Jobs run one after another; each answer arrives on the
// thread that owns the service, through its event loop, and never after the
// service is gone.
//
// A job that is not answered within its budget (more for a file's content,
// as much as a slow line needs), and every job on cancel(),
// is given up on: it and the jobs behind it are answered at once (failed, or
// cancelled), and the thread stuck with them is left to end on its own while
// a new one takes the next jobs.
class RemoteFileService : public QObject
{
    Q_OBJECT

public:
    RemoteFileService(const RemoteServerConfig &server, const QString &userId,
                      QObject *parent = nullptr, int budgetMs = kRemoteJobBudgetMs);
    ~RemoteFileService() override;

    void prepare(std::function<void(Outcome)> done);
    void list(RemoteFileKind kind, const QString &filterKey,
              std::function<void(Expected<QList<RemoteFileEntry>>)> done);
    void read(const QString &name, const QString &data,
              std::function<void(Expected<RemoteFileRecord>)> done);
    // That very row, when the entry knows its key.
    void read(const RemoteFileEntry &entry, std::function<void(Expected<RemoteFileRecord>)> done);
    void upload(const RemoteFileUpload &file, std::function<void(Outcome)> done);
    void remove(const QString &name, const QString &data, std::function<void(Outcome)> done);
    void remove(const RemoteFileEntry &entry, std::function<void(Outcome)> done);
    void removeAll(std::function<void(Outcome)> done);
    // Closes the thread's connection; the next job opens it again.
    void close();
    // Gives up on every job sent and not answered: each is answered as
    // cancelled now.
    void cancel();

    // Jobs sent and not answered yet.
    int pending() const { return m_pending; }

signals:
    void busyChanged(bool busy);

private:
    class Worker;
    struct Lane;
    template<typename T>
    void post(std::function<T(RemoteFileStore &)> job, std::function<void(T)> done,
              qint64 extraMs = 0);
    void startLane();
    void detachLane();
    // Leaves the current thread to its jobs and answers them all with `why`.
    void abandon(const Outcome &why);
    void answered(quint64 id);
    void checkBudget();

    RemoteServerConfig m_server;
    QString m_userId;
    int m_budgetMs;
    std::unique_ptr<Lane> m_lane;
    // Jobs sent and not answered: how to answer each one instead, and since when.
    struct Waiting
    {
        std::function<void(const Outcome &)> giveUp;
        qint64 sentMs = 0;
        qint64 budgetMs = 0;
    };
    std::map<quint64, Waiting> m_waiting;
    quint64 m_nextId = 1;
    QElapsedTimer m_clock;
    qint64 m_lastAnswerMs = 0;
    int m_pending = 0;
    QTimer *m_watch = nullptr;
};

} // namespace ruvo
