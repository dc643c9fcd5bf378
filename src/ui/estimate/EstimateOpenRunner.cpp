/*
 * Opens an estimate file by preparing it on a worker thread while the GUI thread runs a local
 * event loop, then hands the prepared file to the session. Without a working copy path the session
 * opens the file directly on the calling thread, with no dialog. Progress and the cancel flag pass
 * between the threads through a shared ReadProgress, and the result comes back through a shared
 * optional that the thread fills. The first loop waits up to the dialog's minimum duration with
 * user input held back; only if the read is still running does the dialog appear, with a timer
 * polling the progress.
 */
#include "ui/estimate/EstimateOpenRunner.h"

#include "core/app/EstimateSession.h"
#include "core/estimate/EstimateFile.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <limits>
#include <memory>
#include <optional>

namespace ruvo::EstimateOpenRunner {

Outcome open(QWidget *parent, EstimateSession &session, const QString &path,
             const DocumentParams &base)
{
    const QString working = session.workingCopyPath();
    if (working.isEmpty())
        return session.open(path, base);
    // Both are shared so that the thread's lambda and the dialog's lambdas each hold their own
    // reference.
    auto progress = std::make_shared<EstimateFile::ReadProgress>();
    auto result = std::make_shared<std::optional<Expected<EstimateFile::PreparedFile>>>();

    QProgressDialog dialog(QStringLiteral("Открытие файла «%1»…").arg(QFileInfo(path).fileName()),
                           QStringLiteral("Отмена"), 0, 0, parent);
    dialog.setObjectName(QLatin1String(progressName));
    dialog.setWindowTitle(QStringLiteral("Открыть"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(300);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, progress] {
        progress->cancelled = true;
        dialog.setLabelText(QStringLiteral("Остановка…"));
    });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, progress] {
        const qint64 total = progress->total;
        // A total above the int range, or none yet, leaves the bar in its busy state; done is held
        // at most at total − 1.
        if (total > 0 && total <= std::numeric_limits<int>::max() && !progress->cancelled) {
            if (dialog.maximum() != int(total))
                dialog.setMaximum(int(total));
            dialog.setValue(int(std::min<qint64>(progress->done, total - 1)));
        }
    });

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([working, path, progress, result] {
        result->emplace(
            EstimateFile::prepare(working, path, EstimateFile::RowReading::Read, progress.get()));
    }));
    // finished is emitted from the worker thread; the queued connection runs quit in the GUI
    // thread's loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    // A short read goes by as a blocking one would: what the user does
    // meanwhile waits for the document. A longer one shows the dialog, which
    // holds the window until it is done or cancelled.
    QTimer shortRead;
    shortRead.setSingleShot(true);
    QObject::connect(&shortRead, &QTimer::timeout, &loop, &QEventLoop::quit);
    shortRead.start(dialog.minimumDuration());
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    shortRead.stop();
    if (!worker->isFinished()) {
        dialog.show();
        poll.start();
        loop.exec();
        poll.stop();
    }
    // The thread has ended before the result is read and before the QThread object is destroyed.
    worker->wait();
    // A cancel the dialog recorded is copied into the flag even when the canceled slot has not set
    // it.
    if (dialog.wasCanceled())
        progress->cancelled = true;

    // A cancel that came after the rows were read still keeps the previous
    // document: the copy goes with the result.
    if (progress->cancelled)
        return Outcome::cancelled();
    // An empty optional means the thread ended without prepare giving a value.
    if (!result->has_value())
        return Outcome::failed(QStringLiteral("Файл %1 не прочитан.").arg(path));
    Expected<EstimateFile::PreparedFile> &prepared = **result;
    if (!prepared)
        return prepared.outcome();
    return session.openPrepared(std::move(prepared.value()), base);
}

} // namespace ruvo::EstimateOpenRunner
