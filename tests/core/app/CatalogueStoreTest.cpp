#include "core/app/CatalogueStore.h"
#include "core/TestSupport.h"
#include "core/app/CatalogueImportJob.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

#include "FileFaults.h"
#include <QSet>
#include <atomic>
#include <optional>
#include <thread>

using namespace ruvo;

namespace {

// A started working folder: the starter rates with their resources.
struct Folder
{
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    CatalogueStore store {module};

    Folder() { Startup::run(module); }
    QString count(const QString &table)
    {
        return module.catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM ") + table);
    }
};

} // namespace

// Emptied, a catalogue takes its own resources with it and the other
// catalogue's stay; the store goes on working on the file it reopened.
TEST(CatalogueStore, ClearingACatalogueLeavesTheOtherAndStaysUsable)
{
    Folder f;
    f.module.catalogue().db().exec(
        QStringLiteral("INSERT INTO resurs2 (name, edizm, cena, ras, norma) VALUES "
                       "('Гипс', 'кг', '12', 'b1', '9')"));
    ASSERT_NE(f.count(QStringLiteral("price1")), QStringLiteral("0"));
    ASSERT_TRUE(f.store.hasResources(QStringLiteral("resurs1")));

    f.store.clearCatalogue(QStringLiteral("price1"), QStringLiteral("resurs1"));

    EXPECT_EQ(f.count(QStringLiteral("price1")), QStringLiteral("0"));
    EXPECT_FALSE(f.store.hasResources(QStringLiteral("resurs1")));
    EXPECT_TRUE(f.store.hasResources(QStringLiteral("resurs2")));
    RateCatalogue catalogue;
    CatalogueCursor cursor(catalogue);
    EXPECT_TRUE(f.store.nextRates(cursor, 10).isEmpty());
    CatalogueRow row;
    row.edras = QStringLiteral("1");
    row.nameras = QStringLiteral("Стены");
    row.edizm = QStringLiteral("м2");
    row.price = QStringLiteral("5");
    f.store.writeRates(QStringLiteral("price1"), catalogue.priceColumn(), {row}, false);
    EXPECT_EQ(f.count(QStringLiteral("price1")), QStringLiteral("1"));
}

// The server's catalogue keeps no resources: a remote import empties
// "resurs_s" and nothing else.
TEST(CatalogueStore, ServerResourcesGoAloneAfterARemoteImport)
{
    Folder f;
    f.module.catalogue().db().exec(
        QStringLiteral("INSERT INTO resurs_s (name, edizm, cena, ras, norma) VALUES "
                       "('Гипс', 'кг', '12', 'a1', '9')"));
    const QString local = f.count(QStringLiteral("resurs1"));
    ASSERT_NE(local, QStringLiteral("0"));

    f.store.clearServerResources();

    EXPECT_FALSE(f.store.hasResources(QStringLiteral("resurs_s")));
    EXPECT_EQ(f.count(QStringLiteral("resurs1")), local);
}

// A streamed import runs on a thread of its own through a connection of its
// own: the window's connection, read all the while, sees the catalogue as it
// was, never half the file, and the whole file once the job is done.
TEST(CatalogueStore, AnImportJobWritesThroughItsOwnConnection)
{
    Folder f;
    const QString before = f.count(QStringLiteral("price1"));
    QByteArray csv = "№;Наименование;Ед.;;;Цена\n";
    for (int i = 1; i <= 20000; ++i)
        csv += QByteArray::number(i) + ";Работа " + QByteArray::number(i) + ";м2;;;1\n";
    const QString file = f.dir.filePath(QStringLiteral("rates.csv"));
    test::put(file, csv);

    RateCatalogue catalogue;
    const CatalogueImportJob job
        = CatalogueImportJob::rates(f.store, RateImportTarget::of(catalogue), file);
    std::optional<Expected<ImportSummary>> result;
    std::atomic_bool finished {false};
    std::thread worker([&] {
        result.emplace(job.run());
        finished = true;
    });
    QSet<QString> seen;
    while (!finished)
        seen << f.count(QStringLiteral("price1"));
    worker.join();

    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(*result) << result->outcome().message().toStdString();
    EXPECT_EQ((*result)->rates, 20000);
    // The last reads may come after the commit.
    EXPECT_TRUE(seen.contains(before));
    seen.subtract({before, QStringLiteral("20000")});
    EXPECT_TRUE(seen.isEmpty()) << "counts read while the job ran: "
                                << QStringList(seen.values()).join(u' ').toStdString();
    EXPECT_EQ(f.count(QStringLiteral("price1")), QStringLiteral("20000"));
    EXPECT_EQ(f.count(QStringLiteral("resurs1")), QStringLiteral("0"));
}

// A job asked to stop, or one whose database cannot be opened, says so and
// leaves the catalogue and the list as they were; it never throws.
TEST(CatalogueStore, AnImportJobThatStopsOrFailsChangesNothing)
{
    Folder f;
    const QString file = f.dir.filePath(QStringLiteral("m.csv"));
    test::put(file, "Материал;Ед.;;Цена\nКлей;мешок;;420\n");
    const QString rates = f.count(QStringLiteral("price1"));
    const auto list = [&] {
        return f.module.materialLists().db().scalar(QStringLiteral("SELECT count(*) FROM list1"));
    };
    const QString listRows = list();

    const CatalogueImportJob stopped
        = CatalogueImportJob::materials(f.store, QStringLiteral("list1"), file);
    stopped.progress().cancelled = true;
    EXPECT_TRUE(stopped.run().outcome().isCancelled());

    // The catalogue file gone (its folder removed by another program).
    RateCatalogue catalogue;
    const CatalogueImportJob gone = CatalogueImportJob::rates(
        f.dir.filePath(QStringLiteral("gone/price.db")), RateImportTarget::of(catalogue), file);
    const Expected<ImportSummary> r = gone.run();
    EXPECT_EQ(r.outcome().status(), Outcome::Status::Failed);
    EXPECT_TRUE(r.outcome().message().startsWith(QStringLiteral("Импорт не выполнен: ")))
        << r.outcome().message().toStdString();
    EXPECT_TRUE(r.outcome().message().contains(QStringLiteral("Каталог расценок не изменён")))
        << r.outcome().message().toStdString();
    EXPECT_EQ(f.count(QStringLiteral("price1")), rates);
    EXPECT_EQ(list(), listRows);
}
