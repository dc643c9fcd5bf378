/*
 * Tests for rate resources and how they feed the estimate's materials list. ResourcesTest creates
 * working folders and databases, inserts resource rows into the price database, and builds
 * estimate positions that point at a rate key and a resource table. It then runs ResourceRecount
 * for one edited rate and checks the materials table. Other tests cover adding and keying
 * resources, rounding piece units up to whole packs, and leaving the customer's materials out of
 * the materials total.
 */
#include "core/catalogue/Resources.h"
#include "core/TestSupport.h"
#include "core/catalogue/MaterialLists.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/MaterialLine.h"
#include "core/estimate/ResourceRecount.h"

#include <tuple>

using namespace ruvo;

namespace {

class ResourcesTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, dir, paths, module, so the folder exists and
    // is prepared before the databases open.
    ResourcesTest() : paths(prepared(dir.path())), module(paths) { }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }
    SqliteDatabase &price() { return module.catalogue().db(); }
    SqliteDatabase &smeta() { return module.estimate().db(); }

    // Inserts a resource of unit "кг" for the given rate key into the named resource table; the
    // norm may use either decimal mark.
    void resource(const char *table, const char *key, const char *name, const char *norm,
                  const char *cena = "100")
    {
        price().exec(QStringLiteral("INSERT INTO %1 (ras, name, edizm, norma, cena) "
                                    "values(?,?,'кг',?,?)")
                         .arg(QString::fromLatin1(table)),
                     {QString::fromUtf8(key), QString::fromUtf8(name), QString::fromUtf8(norm),
                      QString::fromUtf8(cena)});
    }
    // A position of a rate: quantity, key and resource table.
    static EstimateRow position(const char *quantity, const char *key,
                                const char *table = "resurs1")
    {
        EstimateRow row;
        row.cells[colNameRabDoc] = QStringLiteral("Работа");
        row.cells[colKolvoDoc] = QString::fromUtf8(quantity);
        row.cells[colPriceDoc] = QStringLiteral("100");
        row.cells[colidRasDoc] = QString::fromUtf8(key);
        row.cells[colNamePrice] = QString::fromUtf8(table);
        return row;
    }
    QList<QStringList> materials()
    {
        return smeta().query("SELECT namemat, kolvo FROM materials ORDER BY _id").rows;
    }
    // Loads the rows into the grid, then recounts only the one given key and resource table.
    void recount(const QList<EstimateRow> &rows, const char *key, const char *table = "resurs1")
    {
        grid.setRows(rows);
        ResourceRecount::recount(price(), smeta(), grid,
                                 {{QString::fromUtf8(key), QString::fromUtf8(table)}});
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
    EstimateGrid grid;
};

} // namespace

TEST_F(ResourcesTest, AMaterialSharedByTwoRatesSumsBoth)
{
    // Rate 1 needs 0,2 of the glue and rate 2 needs 0.15 of it, written with a dot.
    resource("resurs1", "1", "Клей плиточный", "0,2");
    resource("resurs1", "2", "Клей плиточный", "0.15");
    resource("resurs1", "2", "Затирка", "0,5");
    // Keyless and unquantified rows, and the other catalogue's key 1, count nothing.
    EstimateRow handMade = position("7", "");
    // Glue = 10 × 0,2 + 20 × 0,15 = 5. The keyless row, the row with no quantity and the resurs2
    // row all add nothing.
    recount({position("10", "1"), position("20", "2"), handMade, position("", "1"),
             position("3", "1", "resurs2")},
            "1");
    EXPECT_EQ(materials(), QList<QStringList>({{"Клей плиточный", "5"}}));

    // Only the edited rate's materials are recounted: "Затирка" of rate 2 waits.
    recount({position("10", "1"), position("40", "2")}, "1");
    EXPECT_EQ(materials(), QList<QStringList>({{"Клей плиточный", "8"}}));
    // Recounting rate 2 adds "Затирка" at 40 × 0,5 = 20.
    recount({position("10", "1"), position("40", "2")}, "2");
    EXPECT_EQ(materials(), QList<QStringList>({{"Клей плиточный", "8"}, {"Затирка", "20"}}));

    // The only position of rate 2 deleted: its materials stay, at what rate 1 needs.
    recount({position("10", "1")}, "2");
    EXPECT_EQ(materials(), QList<QStringList>({{"Клей плиточный", "2"}, {"Затирка", "0"}}));
}

TEST_F(ResourcesTest, AListedNameIsUpdatedNeverAddedAgain)
{
    resource("resurs1", "1", "Грунтовка", "0,1", "250");
    // Two rows already carry the same name.
    smeta().exec("INSERT INTO materials (namemat, kolvo, price) values('Грунтовка','1','250')");
    smeta().exec("INSERT INTO materials (namemat, kolvo, price) values('Грунтовка','2','250')");
    // Each recount updates the first such row by _id and adds no row. The last one gives 50 × 0,1
    // = 5 and sum 5 × 250 = 1250,00; the second row is left as it was.
    for (const char *quantity : {"30", "40", "50"})
        recount({position(quantity, "1")}, "1");
    EXPECT_EQ(smeta().query("SELECT kolvo, summa FROM materials ORDER BY _id").rows,
              QList<QStringList>({{"5", "1250,00"}, {"2", ""}}));
}

TEST_F(ResourcesTest, ResourcePricesAndKeysOfHandMadeRates)
{
    MaterialListRow glue {QStringLiteral("7"), QStringLiteral("1-1-1"), QStringLiteral("Клей "),
                          QStringLiteral("меш."), QStringLiteral("1 250.50 руб")};
    // The material name is trimmed, and "1 250.50 руб" becomes "1250,50".
    const ResourceRow added = Resources::addFromMaterial(price(), "resurs1", "3", glue).row;
    EXPECT_EQ(added.price, "1250,50");
    EXPECT_EQ(added.name, "Клей");
    EXPECT_EQ(Resources::read(price(), "resurs1", "3"), QList<ResourceRow>({added}));

    // Two rates typed in by hand get keys of their own, above every rate's
    // and every resource's key, so neither shows the other's resources.
    price().exec("INSERT INTO price1 (nameras, rec) values('Старая', '5')");
    price().exec("INSERT INTO price1 (nameras, rec) values('Своя 1', '')");
    price().exec("INSERT INTO price1 (nameras) values('Своя 2')");
    resource("resurs1", "9", "Осталось от удалённой", "1");
    // A new key is one above the largest rate or resource key, which here is resource key 9. Row 2
    // gets 10 and row 3 gets 11. Asking again returns the stored key, and row 1 keeps its 5.
    const QString first = Resources::ensureRateKey(price(), "price1", "2");
    const QString second = Resources::ensureRateKey(price(), "price1", "3");
    EXPECT_EQ(first, "10");
    EXPECT_EQ(second, "11");
    EXPECT_EQ(Resources::ensureRateKey(price(), "price1", "2"), "10");
    EXPECT_EQ(Resources::ensureRateKey(price(), "price1", "1"), "5");
    Resources::addEmpty(price(), "resurs1", first);
    EXPECT_EQ(Resources::read(price(), "resurs1", first).size(), 1);
    EXPECT_TRUE(Resources::read(price(), "resurs1", second).isEmpty());
    // An empty key reads no resources.
    EXPECT_TRUE(Resources::read(price(), "resurs1", "").isEmpty());

    // Passing a rate table where a resource table is expected, or the reverse, throws Error.
    EXPECT_THROW(Resources::read(price(), "price1", "1"), Error);
    EXPECT_THROW(Resources::ensureRateKey(price(), "resurs1", "1"), Error);
}

// The estimate adds up every resource row of a name, so a rate keeps one row
// per material; the quantity follows the one norm.
TEST_F(ResourcesTest, ARateHoldsEachMaterialOnce)
{
    const MaterialListRow primer {QStringLiteral("4"), QStringLiteral("1-4"),
                                  QStringLiteral("Грунтовка"), QStringLiteral("ведро"),
                                  QStringLiteral("900")};
    const MaterialListRow glue {QStringLiteral("7"), QStringLiteral("1-7"), QStringLiteral("Клей"),
                                QStringLiteral("меш."), QStringLiteral("450")};
    const Resources::AddedResource first
        = Resources::addFromMaterial(price(), "resurs1", "1", primer);
    EXPECT_FALSE(first.existed);
    ResourceRow normed = first.row;
    normed.norm = QStringLiteral("0,1");
    Resources::update(price(), "resurs1", normed);
    // Adding the same material to the same rate returns the existing row, with the norm set above,
    // and marks it as existed.
    const Resources::AddedResource again
        = Resources::addFromMaterial(price(), "resurs1", "1", primer);
    EXPECT_TRUE(again.existed);
    EXPECT_EQ(again.row, normed);
    // Another rate takes it in a row of its own.
    EXPECT_FALSE(Resources::addFromMaterial(price(), "resurs1", "2", primer).existed);

    // An empty row of the rate takes the next material; an empty row of
    // another rate, or a named one, is left alone.
    const QString empty = Resources::addEmpty(price(), "resurs1", "1");
    const QString otherEmpty = Resources::addEmpty(price(), "resurs1", "2");
    // The rate's own empty row takes the material and keeps its id.
    const Resources::AddedResource filled
        = Resources::addFromMaterial(price(), "resurs1", "1", glue, empty);
    EXPECT_EQ(filled.row.id, empty);
    // Naming another rate's row as the target does not overwrite it; a new row is made.
    EXPECT_FALSE(Resources::addFromMaterial(price(), "resurs1", "2", glue, normed.id).row.id
                 == normed.id);
    EXPECT_EQ(Resources::read(price(), "resurs1", "1").size(), 2);
    EXPECT_EQ(
        price().scalar("SELECT count(*) FROM resurs1 WHERE id=? AND name IS NULL", {otherEmpty}),
        "1");

    // Primer = 10 × 0,1 = 1. The glue row has no norm, so it lists 0.
    recount({position("10", "1")}, "1");
    EXPECT_EQ(materials(), QList<QStringList>({{"Грунтовка", "1"}, {"Клей", "0"}}));
}

TEST(WholePacks, PieceUnitsAreBoughtWhole)
{
    // Piece units are recognised regardless of case and surrounding spaces.
    const std::pair<const char *, bool> units[] = {
        {"шт.", true},   {"Шт", true},    {"меш.", true},     {"ведро", true}, {"рулон", true},
        {"упак.", true}, {"уп.", true},   {" компл. ", true}, {"м2", false},   {"кг", false},
        {"л", false},    {"м.п.", false}, {"", false},        {"пв", false},
    };
    for (const auto &[unit, piece] : units)
        EXPECT_EQ(EstimateMaterials::isPieceUnit(QString::fromUtf8(unit)), piece) << unit;

    // With whole packs on, a piece unit is rounded up: 0.724 becomes 1 and 2.0001 becomes 3, while
    // 0 stays 0. Non-piece units, or whole packs off, keep the exact need.
    const std::tuple<double, const char *, bool, double> quantities[] = {
        {0.724, "ведро", true, 1}, {0.724, "ведро", false, 0.724}, {10 * 0.3, "шт.", true, 3},
        {2.0001, "меш.", true, 3}, {0.724, "м2", true, 0.724},     {0, "шт.", true, 0},
    };
    for (const auto &[need, unit, whole, listed] : quantities)
        EXPECT_DOUBLE_EQ(EstimateMaterials::listedQuantity(need, QString::fromUtf8(unit), whole),
                         listed)
            << need << unit << whole;
}

// 0,724 of a bucket is listed as one bucket and priced as one; the exact
// need stays beside it, and the setting brings it back.
TEST_F(ResourcesTest, PiecesAreListedWholeAndTheNeedIsKept)
{
    price().exec("INSERT INTO resurs1 (ras, name, edizm, norma, cena) values "
                 "('1','Грунтовка','ведро','0,0724','900'), ('1','Плитка','м2','1,05','1000'), "
                 "('1','Клей','меш.','0,3','450')");
    // For 10 units, primer = 10 × 0,0724 = 0,724 bucket, listed as 1 and priced 900,00. Tile = 10
    // × 1,05 = 10,5, priced 10500,00. Glue = 10 × 0,3 = 3 bags, priced 1350,00. reserve keeps the
    // exact need.
    recount({position("10", "1")}, "1");
    auto rows = [&] {
        return smeta()
            .query("SELECT namemat, kolvo, summa, reserve FROM materials ORDER BY _id")
            .rows;
    };
    EXPECT_EQ(rows(),
              QList<QStringList>({{"Грунтовка", "1", "900,00", "0,724"},
                                  {"Плитка", "10,5", "10500,00", "10,5"},
                                  {"Клей", "3", "1350,00", "3"}}));

    // A quantity typed over by hand is the user's; the others follow the setting.
    smeta().exec("UPDATE materials SET kolvo='5', summa='2250,00' WHERE namemat='Клей'");
    // Turning whole packs off lists primer at 0,724 and 0,724 × 900 = 651,60, and leaves the
    // hand-typed glue at 5. It returns true because a row changed. A repeat changes nothing and
    // returns false.
    EXPECT_TRUE(EstimateMaterials::applyWholePacks(smeta(), false));
    EXPECT_EQ(rows(),
              QList<QStringList>({{"Грунтовка", "0,724", "651,60", "0,724"},
                                  {"Плитка", "10,5", "10500,00", "10,5"},
                                  {"Клей", "5", "2250,00", "3"}}));
    EXPECT_FALSE(EstimateMaterials::applyWholePacks(smeta(), false));
    EXPECT_TRUE(EstimateMaterials::applyWholePacks(smeta(), true));
    EXPECT_EQ(rows().at(0), QStringList({"Грунтовка", "1", "900,00", "0,724"}));

    grid.setRows({position("10", "1")});
    // The last argument false makes the recount list the exact need.
    ResourceRecount::recount(price(), smeta(), grid, {{"1", "resurs1"}}, false);
    EXPECT_EQ(rows().at(0), QStringList({"Грунтовка", "0,724", "651,60", "0,724"}));
}

TEST_F(ResourcesTest, CustomersMaterialsAddNothingToTheMaterialsTotal)
{
    const MaterialListRow glue {QString(), QStringLiteral("1-1"), QStringLiteral("Клей"),
                                QStringLiteral("меш."), QStringLiteral("450")};
    const MaterialListRow tile {QString(), QStringLiteral("1-2"), QStringLiteral("Плитка"),
                                QStringLiteral("м2"), QStringLiteral("1 200")};
    MaterialLists::addToEstimate(smeta(), glue, false);
    // Glue is added with false and tile with true. With four of each, the total is 4 × 450 = 1800,
    // so the tile's 4 × 1200 is not counted.
    MaterialLists::addToEstimate(smeta(), tile, true);
    smeta().exec("UPDATE materials SET kolvo='4'");
    const MaterialsTotals totals = EstimateTotals::computeMaterialsTotals(
        MaterialLine::readAll(smeta()), CoefficientSet::readAll(smeta()));
    EXPECT_DOUBLE_EQ(totals.total, 1800.0);
}
