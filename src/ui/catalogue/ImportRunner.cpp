#include "ui/catalogue/ImportRunner.h"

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

// Reads and parses the file on a thread of its own while the window keeps
// painting and the progress dialog can stop it.
template<typename Parsed>
Expected<Parsed> readWithProgress(QWidget *parent, const QString &path,
                                  Expected<Parsed> (*read)(const QString &, ImportProgress *))
{
    auto progress = std::make_shared<ImportProgress>();
    auto result = std::make_shared<std::optional<Expected<Parsed>>>();

    QProgressDialog dialog(QStringLiteral("Чтение файла «%1»…").arg(QFileInfo(path).fileName()),
                           QStringLiteral("Отмена"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("ImportProgress"));
    dialog.setWindowTitle(QStringLiteral("Импорт"));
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
        const int total = progress->total;
        if (total > 0 && !progress->cancelled) {
            if (dialog.maximum() != total) {
                dialog.setLabelText(QStringLiteral("Разбор строк…"));
                dialog.setMaximum(total);
            }
            dialog.setValue(std::min<int>(progress->done, total - 1));
        }
    });

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(
        [path, read, progress, result] { result->emplace(read(path, progress.get())); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    poll.start();
    loop.exec();
    worker->wait();
    poll.stop();
    if (!result->has_value())
        return Outcome::failed(QStringLiteral("Файл не прочитан."));
    if (progress->cancelled)
        return Outcome::cancelled();
    return std::move(**result);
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

    const Expected<ParsedRates> parsed
        = readWithProgress(parent, path, &CatalogueImport::readRates);
    if (!parsed) {
        showOutcome(parent, parsed.outcome());
        return Result::Unchanged;
    }
    ImportSummary summary;
    if (!runShown(parent, [&] { summary = store.importRates(target, *parsed); }))
        return Result::Unchanged;
    warnUncomputed(parent, parsed->summary);
    Prompts::instance().inform(parent, CatalogueImport::doneMessage(summary));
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

    const Expected<ParsedMaterials> parsed
        = readWithProgress(parent, path, &CatalogueImport::readMaterials);
    if (!parsed) {
        showOutcome(parent, parsed.outcome());
        return Result::Unchanged;
    }
    if (!runShown(parent, [&] { store.importMaterials(listTable, *parsed); }))
        return Result::Unchanged;
    warnUncomputed(parent, parsed->summary);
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
    const Expected<ParsedRates> parsed
        = readWithProgress(parent, path, &CatalogueImport::readRates);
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
