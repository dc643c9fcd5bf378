/*
 * Runs one work function at a time on a thread made for each start, sharing an atomic cancel flag
 * with it. When the thread ends, a queued call on this object's thread deletes it, restores the
 * commands and runs `done`; cancel() instead raises the flag, cuts that connection, waits and
 * drops `done`.
 */
#include "ui/office/BackgroundTask.h"

#include <QAction>
#include <QApplication>
#include <QThread>

namespace ruvo::ui {

BackgroundTask::BackgroundTask(QObject *parent) : QObject(parent) { }

BackgroundTask::~BackgroundTask()
{
    cancel();
}

bool BackgroundTask::start(const QString &name, Work work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_name = name;
    m_done = std::move(done);
    // A new flag for each run, so the cancel of an earlier run does not stop the next one.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    m_thread
        = QThread::create([work = std::move(work), cancelled = m_cancelled] { work(*cancelled); });
    // Queued: finished() comes from the worker thread.
    connect(m_thread, &QThread::finished, this, &BackgroundTask::finished, Qt::QueuedConnection);
    setBusy(true);
    m_thread->start();
    return true;
}

void BackgroundTask::finished()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    setBusy(false);
    // Taken first: `done` may start the next work.
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
}

void BackgroundTask::cancel()
{
    if (!m_thread)
        return;
    m_cancelled->store(true);
    // With the connection cut and m_thread null, a finished() from the cancelled run returns at
    // once.
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_done = nullptr;
    setBusy(false);
}

void BackgroundTask::setBusy(bool busy)
{
    if (busy) {
        // The window still answers: the cursor with the arrow, not the
        // one that says it does not.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_commandStates.clear();
        for (QAction *a : std::as_const(m_commands)) {
            m_commandStates.append({a, a->isEnabled()});
            a->setEnabled(false);
        }
    } else {
        QApplication::restoreOverrideCursor();
        // The QPointer skips any action deleted while the work ran.
        for (const auto &[action, enabled] : std::as_const(m_commandStates))
            if (action)
                action->setEnabled(enabled);
        m_commandStates.clear();
    }
    emit busyChanged(busy, m_name);
}

} // namespace ruvo::ui
