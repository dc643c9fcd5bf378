#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QThread;

namespace ruvo::ui {

// Slow work of a window (the document converter, printing) on a thread of
// its own, one at a time, while the window keeps answering. While it runs
// the cursor says so, the commands that would start it again are disabled,
// and busyChanged() carries the command's name for the status bar.
class BackgroundTask : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker thread; it should return soon after `cancelled`
    // turns true. It must not touch widgets.
    using Work = std::function<void(const std::atomic_bool &cancelled)>;

    explicit BackgroundTask(QObject *parent = nullptr);
    // Cancels what still runs and waits for it.
    ~BackgroundTask() override;

    // Disabled while work runs; each gets back the state it had.
    void setCommands(const QList<QAction *> &commands) { m_commands = commands; }

    // Starts `work`; `done` runs on this object's thread once it is over.
    // False (nothing started) while other work runs.
    bool start(const QString &name, Work work, std::function<void()> done);
    bool isRunning() const { return m_thread != nullptr; }
    QString name() const { return m_name; }
    // Tells the work to stop and waits until it has; `done` is not called.
    void cancel();

signals:
    void busyChanged(bool busy, const QString &name);

private:
    void finished();
    void setBusy(bool busy);

    QList<QAction *> m_commands;
    QList<std::pair<QPointer<QAction>, bool>> m_commandStates;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::function<void()> m_done;
    QString m_name;
};

} // namespace ruvo::ui
