#include "core/app/CatalogueStore.h"
#include "core/TestSupport.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"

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
