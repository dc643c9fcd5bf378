#pragma once

#include "core/catalogue/CatalogueImport.h"

#include <QString>
#include <functional>
#include <memory>

namespace ruvo {

class CatalogueStore;
class SqliteDatabase;

// A price list going into the catalogue or a materials list row by row, the
// way a window runs it off its own thread: the work holds a connection of its
// own to the database file, so the window's connection never joins the open
// transaction and keeps reading the rows as they were until the commit.
// Copies share one state: one copy runs, another shows progress or cancels.
class CatalogueImportJob
{
public:
    // Rates into `target` of the store's catalogue; the store's connection
    // is opened first, so that the file has its tables. Throws Error.
    static CatalogueImportJob rates(CatalogueStore &store, const RateImportTarget &target,
                                    const QString &path);
    // A materials list ("list1".."list3") of the store's materials file.
    static CatalogueImportJob materials(CatalogueStore &store, const QString &listTable,
                                        const QString &path);
    // Rates into `target` of the rate catalogue file `databaseFile`.
    static CatalogueImportJob rates(const QString &databaseFile, const RateImportTarget &target,
                                    const QString &path);
    // A materials list ("list1".."list3") of the materials file `databaseFile`.
    static CatalogueImportJob materials(const QString &databaseFile, const QString &listTable,
                                        const QString &path);

    // Runs on the calling thread. A refusal, a cancel or a failure (the
    // database's too, as a failed outcome) leaves the target as it was.
    Expected<ImportSummary> run() const;

    // Rows of the file passed so far, and the stop asked for; from any thread.
    ImportProgress &progress() const { return *m_progress; }

private:
    using Work = std::function<Expected<ImportSummary>(SqliteDatabase &, ImportProgress *)>;
    CatalogueImportJob(const QString &databaseFile, const QString &unchanged, Work work);

    QString m_databaseFile;
    QString m_unchanged; // what the user is told stays as it was
    Work m_work;
    std::shared_ptr<ImportProgress> m_progress;
};

} // namespace ruvo
