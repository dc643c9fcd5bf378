#include "ui/catalogue/ImportRunner.h"

#include "core/app/CatalogueImportJob.h"
#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueImport.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/common/SpreadsheetTable.h"
#include "core/common/WorkPaths.h"
#include "core/online/RemoteCatalogue.h"
#include "core/output/CompanionJob.h"
#include "ui/common/Prompts.h"
#include "ui/online/RemoteWait.h"
#include "ui/output/CompanionHandover.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::ImportRunner {

namespace {

void warnUncomputed(QWidget *parent, const ImportSummary &summary)
{
    const QString warning = CatalogueImport::uncomputedWarning(summary);
    if (!warning.isEmpty())
        Prompts::instance().warn(parent, warning);
}

QString chooseFile(QWidget *parent, CatalogueStore &store, const QString &caption)
{
    return Prompts::instance().openFileName(parent, caption, store.paths().sp(),
                                            SpreadsheetTable::fileFilter());
}

// Runs `work` on a thread of its own while the window keeps painting; the
// window-modal progress holds the user's input back, shows how far the work
// got and its «Отмена» stops it. The work holds no connection of the
// window's.
template<typename Value>
Expected<Value> runWithProgress(QWidget *parent, const QString &path, ImportProgress &progress,
                                std::function<Expected<Value>()> work)
{
    auto result = std::make_shared<std::optional<Expected<Value>>>();
    const QString fileName = QFileInfo(path).fileName();

    QProgressDialog dialog(QStringLiteral("Чтение файла «%1»…").arg(fileName),
                           QStringLiteral("Отмена"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("ImportProgress"));
    dialog.setWindowTitle(QStringLiteral("Импорт"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(300);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, &progress] {
        progress.cancelled = true;
        dialog.setLabelText(QStringLiteral("Остановка…"));
    });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, &progress, fileName] {
        if (progress.cancelled)
            return;
        const int total = progress.total, done = progress.done;
        if (total > 0) {
            // The file was read whole first: its rows are known.
            if (dialog.maximum() != total) {
                dialog.setLabelText(QStringLiteral("Разбор строк…"));
                dialog.setMaximum(total);
            }
            dialog.setValue(std::min(done, total - 1));
        } else if (done > 0) {
            // Rows go in as they are read: their number is known at the end only.
            dialog.setLabelText(
                QStringLiteral("Импорт файла «%1»: прочитано строк: %2").arg(fileName).arg(done));
        }
    });

    QEventLoop loop;
    std::unique_ptr<QThread> worker(
        QThread::create([work = std::move(work), result] { result->emplace(work()); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    poll.start();
    loop.exec();
    worker->wait();
    poll.stop();
    if (!result->has_value())
        return Outcome::failed(QStringLiteral("Файл не прочитан."));
    // A stop pressed after the work was done is too late: what it gives holds.
    return std::move(**result);
}

// The file read and parsed whole, for the server's catalogue.
Expected<ParsedRates> readRatesWithProgress(QWidget *parent, const QString &path)
{
    auto progress = std::make_shared<ImportProgress>();
    Expected<ParsedRates> parsed
        = runWithProgress<ParsedRates>(parent, path, *progress, [path, progress] {
              return CatalogueImport::readRates(path, progress.get());
          });
    // Nothing is written yet: a stop pressed at the end still stops.
    if (progress->cancelled)
        return Outcome::cancelled();
    return parsed;
}

// The file into the catalogue or a list row by row, through the job's own
// connection.
Expected<ImportSummary> importWithProgress(QWidget *parent, const QString &path,
                                           const CatalogueImportJob &job)
{
    return runWithProgress<ImportSummary>(parent, path, job.progress(),
                                          [job] { return job.run(); });
}

} // namespace

Result importRates(QWidget *parent, CatalogueStore &store, const RateCatalogue &catalogue,
                   bool companionMode)
{
    const RateImportTarget target = RateImportTarget::of(catalogue);
    bool withResources = false;
    try {
        withResources = store.hasResources(target.resursTable);
    } catch (const Error &e) {
        // The question then leaves the resources out; the import itself will say
        // what is wrong with the database.
        qWarning().noquote() << "resources not counted:" << e.message() << e.details();
    }
    if (!confirmRemoval(parent, CatalogueImport::question(target.caption, withResources)))
        return Result::Unchanged;
    const QString path
        = chooseFile(parent, store, QStringLiteral("Импорт расценок из файлов Excel"));
    if (path.isEmpty())
        return Result::Unchanged;

    if (companionMode) {
        // The companion reads the file and writes the catalogue itself.
        handToCompanion(parent, store.databases(),
                        {path, target.table, QString::fromLatin1(CompanionJob::kImportPrice), path,
                         target.priceColumn});
        return Result::HandedOver;
    }

    std::optional<CatalogueImportJob> job;
    if (!runShown(parent, [&] { job = CatalogueImportJob::rates(store, target, path); }))
        return Result::Unchanged;
    const Expected<ImportSummary> summary = importWithProgress(parent, path, *job);
    if (!summary) {
        showOutcome(parent, summary.outcome());
        return Result::Unchanged;
    }
    warnUncomputed(parent, *summary);
    Prompts::instance().inform(parent, CatalogueImport::doneMessage(*summary));
    return Result::Imported;
}

Result importMaterials(QWidget *parent, CatalogueStore &store, const QString &listTable,
                       bool companionMode, int currency)
{
    const QString path = chooseFile(parent, store, QStringLiteral("Импорт из файлов Excel"));
    if (path.isEmpty())
        return Result::Unchanged;

    if (companionMode) {
        // The list stays as it is until the companion has read the file.
        handToCompanion(parent, store.databases(),
                        {path, listTable, QString::fromLatin1(CompanionJob::kImportMat), path,
                         currencyColumn(currency)});
        return Result::HandedOver;
    }

    std::optional<CatalogueImportJob> job;
    if (!runShown(parent, [&] { job = CatalogueImportJob::materials(store, listTable, path); }))
        return Result::Unchanged;
    const Expected<ImportSummary> summary = importWithProgress(parent, path, *job);
    if (!summary) {
        showOutcome(parent, summary.outcome());
        return Result::Unchanged;
    }
    warnUncomputed(parent, *summary);
    Prompts::instance().inform(parent, CatalogueImport::doneMessage());
    return Result::Imported;
}

Result importRemoteRates(QWidget *parent, CatalogueStore &store, const RemoteServerConfig &server,
                         const QString &userId)
{
    const QString caption = QStringLiteral("Расценки на сервере Руво");
    const QString resurs = QStringLiteral("resurs_s");
    bool withResources = false;
    try {
        withResources = store.hasResources(resurs);
    } catch (const Error &e) {
        qWarning().noquote() << "resources not counted:" << e.message() << e.details();
    }
    if (!confirmRemoval(parent, CatalogueImport::question(caption, withResources)))
        return Result::Unchanged;
    const QString path
        = chooseFile(parent, store, QStringLiteral("Импорт расценок из файлов Excel"));
    if (path.isEmpty())
        return Result::Unchanged;
    const Expected<ParsedRates> parsed = readRatesWithProgress(parent, path);
    if (!parsed) {
        showOutcome(parent, parsed.outcome());
        return Result::Unchanged;
    }
    const QList<CatalogueRow> rows = remoteRowsOf(*parsed);
    const Expected<int> written = replaceRemoteCatalogue(
        parent, QStringLiteral("Запись расценок на сервер…"), server, userId, rows);
    if (!written) {
        showOutcome(parent, written.outcome());
        return Result::Unchanged;
    }
    // The file's resources are not kept on the server; the old ones referred
    // to rates that are gone.
    if (!runShown(parent, [&] { store.clearServerResources(); }))
        return Result::Unchanged;
    warnUncomputed(parent, parsed->summary);
    Prompts::instance().inform(parent, CatalogueImport::doneMessage());
    return Result::Imported;
}

} // namespace ruvo::ImportRunner
