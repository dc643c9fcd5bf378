/*
 * Builds import jobs that load a price list into a rate catalogue or a materials list, and runs
 * them. Each factory captures its target and source path in a work function and pairs it with a
 * database file name and the sentence shown when nothing changed. run opens a separate
 * SqliteDatabase on that file each time and hands it and the progress object to the work. Copies
 * of a job share one ImportProgress through a shared_ptr, so one copy can run while another reads
 * progress or asks it to stop.
 */
#include "core/app/CatalogueImportJob.h"

#include "core/app/CatalogueStore.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

namespace ruvo {

// Each newly built job gets its own fresh progress object; copying the job afterwards shares that
// object rather than duplicating it.
CatalogueImportJob::CatalogueImportJob(const QString &databaseFile, const QString &unchanged,
                                       Work work)
    : m_databaseFile(databaseFile), m_unchanged(unchanged), m_work(std::move(work)),
      m_progress(std::make_shared<ImportProgress>())
{ }

CatalogueImportJob CatalogueImportJob::rates(const QString &databaseFile,
                                             const RateImportTarget &target, const QString &path)
{
    // The lambda captures `target` and `path` by value, so the job stays usable after the caller's
    // arguments are gone, for example when it runs later on another thread.
    return CatalogueImportJob(databaseFile, QStringLiteral("Каталог расценок не изменён"),
                              [target, path](SqliteDatabase &db, ImportProgress *progress) {
                                  return CatalogueImport::importRates(db, target, path, progress);
                              });
}

CatalogueImportJob CatalogueImportJob::materials(const QString &databaseFile,
                                                 const QString &listTable, const QString &path)
{
    return CatalogueImportJob(databaseFile, QStringLiteral("Список материалов не изменён"),
                              [listTable, path](SqliteDatabase &db, ImportProgress *progress) {
                                  return CatalogueImport::importMaterials(db, listTable, path,
                                                                          progress);
                              });
}

CatalogueImportJob CatalogueImportJob::rates(CatalogueStore &store, const RateImportTarget &target,
                                             const QString &path)
{
    // The store's own connection is opened before the file name is taken, so the tables exist when
    // run opens its separate connection; an open failure is thrown as Error from here, not
    // reported by run.
    LocalConnection &catalogue = store.databases().catalogue();
    catalogue.open();
    return rates(catalogue.file(), target, path);
}

CatalogueImportJob CatalogueImportJob::materials(CatalogueStore &store, const QString &listTable,
                                                 const QString &path)
{
    LocalConnection &lists = store.databases().materialLists();
    lists.open();
    return materials(lists.file(), listTable, path);
}

// A new connection is opened on every call, so each run works in its own transaction and does not
// share a connection with the window.
Expected<ImportSummary> CatalogueImportJob::run() const
{
    SqliteDatabase db;
    try {
        // The file exists with its tables: the window's connection made them.
        // Write faults are honoured so that a full disk is told as such.
        db.open(m_databaseFile, LockingMode::Normal, QString(), true, true);
    } catch (const Error &e) {
        // An open failure never reaches the work; the user is told the cause followed by the job's
        // "unchanged" sentence, with the error's details kept.
        return Outcome::failed(
            QStringLiteral("Импорт не выполнен: %1. %2.").arg(e.message(), m_unchanged),
            e.details());
    }
    try {
        // The work receives a raw pointer to the shared progress; the shared_ptr held by this job
        // keeps it alive for the whole call.
        return m_work(db, m_progress.get());
    } catch (const Error &e) {
        // The import's own words: what failed and that the target is whole.
        return Outcome::fromError(e);
    }
}

} // namespace ruvo
