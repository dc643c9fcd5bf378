/*
 * Tests the material-list logic: hierarchical row numbering and its match with catalogue rate
 * numbering, writing and reading lists in a temporary workspace, moving rows and finding group
 * bounds, price normalisation, adding materials to an estimate, the one-time starter load, and the
 * "materials" command. The two helpers build bare rows and collect their numbers. The fixture
 * creates the work folders before Databases opens on them. Tests written with TEST use only
 * in-memory lists or run the command line in their own folder.
 */
#include "core/catalogue/MaterialLists.h"
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace ruvo;

namespace {

// Only name, unit and price are set, and the first two string fields stay empty. As the numbering
// test shows, a row with no unit numbers as a group, one with only a unit as a subgroup, and one
// with a unit and a price as a material.
MaterialListRow item(const char *name, const char *unit = "", const char *price = "")
{
    return {QString(), QString(), QString::fromUtf8(name), QString::fromUtf8(unit),
            QString::fromUtf8(price)};
}

// Collects each row's number in order, so a whole numbering can be checked in one assertion.
QStringList numbers(const QList<MaterialListRow> &rows)
{
    QStringList out;
    for (const MaterialListRow &r : rows)
        out << r.number;
    return out;
}

class MaterialListsTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so dir, paths and module must keep that order.
    // prepared() creates the folders before Databases is built on them.
    MaterialListsTest() : paths(prepared(dir.path())), module(paths) { }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }
    // The material-lists database and the estimate database of the same workspace.
    SqliteDatabase &lists() { return module.materialLists().db(); }
    SqliteDatabase &smeta() { return module.estimate().db(); }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

TEST(MaterialNumbering, ListsAndRatesAreNumberedAlike)
{
    QList<MaterialListRow> materials {item("Смеси"),
                                      item("Штукатурки", "пв"),
                                      item("Гипсовая", "шт.", "520"),
                                      item("Цементная", "шт.", "380"),
                                      item("Плитка"),
                                      item("Клей", "шт.", "420")};
    // "Смеси" has no unit and starts group 1. "Штукатурки" has only a unit and becomes 1-1. The
    // two priced rows become 1-1-1 and 1-1-2. "Плитка" opens group 2, and the priced row right
    // under it gets 2-1.
    MaterialLists::renumber(materials);
    EXPECT_EQ(numbers(materials), QStringList({"1", "1-1", "1-1-1", "1-1-2", "2", "2-1"}));

    // Each rate copies a row's name, unit and price, so renumberRates must write the same numbers
    // into edras.
    QList<CatalogueRow> rates;
    for (const MaterialListRow &m : std::as_const(materials)) {
        CatalogueRow rate;
        rate.nameras = m.name;
        rate.edizm = m.unit;
        rate.price = m.price;
        rates.append(rate);
    }
    CatalogueEditing::renumberRates(rates);
    for (qsizetype i = 0; i < rates.size(); ++i)
        EXPECT_EQ(rates.at(i).edras, materials.at(i).number);

    // A row inserted by hand is a material even while it is empty.
    QList<MaterialListRow> withInserted {item("Смеси"), item(""), item("Клей", "шт.", "1")};
    // Marked as inserted, the empty row numbers as material 1-1, which pushes the priced row to
    // 1-2.
    withInserted[1].inserted = true;
    MaterialLists::renumber(withInserted);
    EXPECT_EQ(numbers(withInserted), QStringList({"1", "1-1", "1-2"}));
}

TEST_F(MaterialListsTest, WritingKeepsOrderSkipsUnfilledRowsAndIsAllOrNothing)
{
    QList<MaterialListRow> rows {item("Смеси"), item("Гипсовая", "шт.", " 520 "),
                                 item(""),      item("Плитка"),
                                 item(""),      item("Клей", "шт.", "420")};
    // Only the second empty row is marked. The read-back drops the first empty row and keeps the
    // marked one, numbered 2-1 under "Плитка".
    rows[4].inserted = true;
    MaterialLists::write(lists(), QStringLiteral("list1"), rows);
    const QList<MaterialListRow> back = MaterialLists::read(lists(), QStringLiteral("list1"));
    QStringList names;
    for (const MaterialListRow &r : back)
        names << r.name;
    EXPECT_EQ(names, QStringList({"Смеси", "Гипсовая", "Плитка", "", "Клей"}));
    EXPECT_EQ(numbers(back), QStringList({"1", "1-1", "2", "2-1", "2-2"}));
    // " 520 " is stored trimmed.
    EXPECT_EQ(back.at(1).price, QStringLiteral("520"));
    // numpos runs 1 to 5 with no gap where the unfilled row was skipped.
    EXPECT_EQ(lists().query("SELECT numpos FROM list1 ORDER BY numpos").rows,
              QList<QStringList>({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}));

    // A write that fails half-way leaves the old list whole.
    lists().exec("CREATE TRIGGER refuse BEFORE INSERT ON list1 WHEN NEW.namemat = 'Брак' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The trigger aborts the second insert. The test requires the whole replacement to fail
    // together, because the earlier five rows still read back.
    EXPECT_THROW(MaterialLists::write(lists(), QStringLiteral("list1"),
                                      {item("Новая группа"), item("Брак", "шт.", "1")}),
                 Error);
    EXPECT_EQ(MaterialLists::read(lists(), QStringLiteral("list1")).size(), 5);
    // Reading a list table that does not exist throws; it does not return an empty list.
    EXPECT_THROW(MaterialLists::read(lists(), QStringLiteral("price1")), Error);
}

TEST(MaterialMove, MovesByValuesAndNeverLosesARow)
{
    QList<MaterialListRow> rows {item("Смеси"), item("Гипсовая", "шт.", "520"), item("Плитка"),
                                 item("Клей", "шт.", "420")};
    rows[1].id = QStringLiteral("7");
    rows[3].id.clear(); // typed in since the read: no id
    // The row is taken from index 3 and put at index 1. It comes back marked inserted.
    ASSERT_TRUE(MaterialLists::move(rows, 3, 1));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(1).name, QStringLiteral("Клей"));
    EXPECT_TRUE(rows.at(1).inserted);
    // The target is the position before removal, and 4 equals the size. Here [Смеси, Клей,
    // Гипсовая, Плитка] becomes [Смеси, Клей, Плитка, Гипсовая], which renumbers as 1, 1-1, 2,
    // 2-1.
    ASSERT_TRUE(MaterialLists::move(rows, 2, 4));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(3).name, QStringLiteral("Гипсовая"));
    MaterialLists::renumber(rows);
    EXPECT_EQ(numbers(rows), QStringList({"1", "1-1", "2", "2-1"}));

    const QList<MaterialListRow> before = rows;
    // Each rejected move returns false and changes nothing. The cases are a group row, a target
    // equal to the source, and an out-of-range source.
    EXPECT_FALSE(MaterialLists::move(rows, 0, 3)); // a group
    EXPECT_FALSE(MaterialLists::move(rows, 1, 1)); // onto itself
    EXPECT_FALSE(MaterialLists::move(rows, 9, 1));
    EXPECT_EQ(rows, before);
}

TEST(MaterialMove, APickedGroupEndsBeforeTheNextHeadingOfItsLevel)
{
    QList<MaterialListRow> rows {
        item("Смеси"),           item("Штукатурки", "пв"),  item("Гипс", "шт.", "1"),
        item("Шпаклёвки", "пв"), item("Финиш", "шт.", "2"), item("Плитка"),
        item("Клей", "шт.", "3")};
    MaterialLists::renumber(rows);
    // After renumbering, the indices run 0 "1", 1 "1-1", 2 "1-1-1", 3 "1-2", 4 "1-2-1", 5 "2", 6
    // "2-1". The end is the index of the next heading of the same or a higher level, for example
    // "1-2" gives 5. At the tail it is the row count, 7, which is also the result for an empty
    // number. A number that is absent or names a material gives -1.
    const std::pair<const char *, int> cases[] = {
        {"1", 5}, {"1-1", 3}, {"1-2", 5}, {"2", 7}, {"", 7}, {"3", -1}, {"1-1-1", -1},
    };
    for (const auto &[number, end] : cases)
        EXPECT_EQ(MaterialLists::groupEnd(rows, QString::fromUtf8(number)), end) << number;
}

TEST(MaterialPrice, ListPricesBecomePositionPrices)
{
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {{"1 250.50 руб", "1250,50"}, {"380", "380"}, {" 12,5 ", "12,5"}, {"руб 100", ""},
                 {"1\u00a0200", "1200"},      {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(MaterialLists::normalisedPrice(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST_F(MaterialListsTest, MaterialsGoIntoTheEstimateOnceAndCustomersAtZero)
{
    // Estimates and KS-2 acts accept materials; plain acts do not.
    EXPECT_TRUE(MaterialLists::kindTakesMaterials(DocumentKind::Estimate));
    EXPECT_TRUE(MaterialLists::kindTakesMaterials(DocumentKind::Ks2Act));
    EXPECT_FALSE(MaterialLists::kindTakesMaterials(DocumentKind::Act));

    MaterialListRow glue = item("Клей плиточный", "шт.", "1 250.50 руб");
    glue.number = QStringLiteral("2-1-1");
    MaterialListRow tile = item("Плитка", "м2", "990");
    tile.number = QStringLiteral("2-1-2");
    MaterialListRow group = item("Плиточные материалы");
    group.number = QStringLiteral("2");
    QString id;
    // The first add returns Added and fills id. The same row again is AlreadyListed. Passing true
    // stores the row at price 0 with note "z". A group row is NotAMaterial and is not written. The
    // stored glue price is normalised to "1250,50".
    EXPECT_EQ(MaterialLists::addToEstimate(smeta(), glue, false, &id),
              MaterialLists::AddResult::Added);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(MaterialLists::addToEstimate(smeta(), glue, false),
              MaterialLists::AddResult::AlreadyListed);
    EXPECT_EQ(MaterialLists::addToEstimate(smeta(), tile, true), MaterialLists::AddResult::Added);
    EXPECT_EQ(MaterialLists::addToEstimate(smeta(), group, false),
              MaterialLists::AddResult::NotAMaterial);
    EXPECT_EQ(smeta().query("SELECT namemat, price, note FROM materials ORDER BY _id").rows,
              QList<QStringList>({{"Клей плиточный", "1250,50", ""}, {"Плитка", "0", "z"}}));
}

TEST_F(MaterialListsTest, StarterMaterialsFillTheFirstListOnce)
{
    // The starter rows are counted by kind. Every material row must carry a unit and a price that
    // normalisedPrice accepts.
    const QList<MaterialListRow> starter = MaterialLists::starterRows();
    int groups = 0, subgroups = 0, materials = 0;
    for (const MaterialListRow &r : starter) {
        switch (MaterialLists::kindOf(r)) {
        case MaterialRowKind::Group:
            ++groups;
            break;
        case MaterialRowKind::SubGroup:
            ++subgroups;
            break;
        case MaterialRowKind::Material:
            ++materials;
            EXPECT_FALSE(MaterialLists::normalisedPrice(r.price).isEmpty()) << r.name.toStdString();
            EXPECT_FALSE(r.unit.isEmpty()) << r.name.toStdString();
            break;
        }
    }
    EXPECT_GE(groups, 8);
    EXPECT_GT(subgroups, groups);
    EXPECT_GE(materials, 120);

    IniFile ini(paths.iniFile());
    // The first call loads every starter row into list1. After list1 is cleared, a second call
    // with the same IniFile loads nothing. So the empty list itself does not trigger a reload.
    EXPECT_EQ(MaterialLists::loadStarterOnce(lists(), ini), starter.size());
    // Numbered as written: the shipped numbers are the ones the program gives.
    EXPECT_EQ(numbers(MaterialLists::read(lists(), QStringLiteral("list1"))), numbers(starter));
    MaterialLists::clear(lists(), QStringLiteral("list1"));
    EXPECT_EQ(MaterialLists::loadStarterOnce(lists(), ini), 0);
    EXPECT_TRUE(MaterialLists::read(lists(), QStringLiteral("list1")).isEmpty());
}

TEST(MaterialsCommand, ListsAMaterialsListWithItsFilter)
{
    test::TempFolder dir;
    // init prepares the workspace. materials then prints one JSON object per line, and the first
    // is the group numbered 1.
    ASSERT_EQ(test::runCli({"--workdir", dir.path(), "init"}).code, 0);
    const test::CliRun all = test::runCli({"--workdir", dir.path(), "materials"});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const QStringList lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 120);
    const QJsonObject first = QJsonDocument::fromJson(lines.first().toUtf8()).object();
    EXPECT_EQ(first.value("kind").toString(), QStringLiteral("group"));
    EXPECT_EQ(first.value("number").toString(), QStringLiteral("1"));

    // "е" finds the names written with "ё", in any letter case.
    for (const char *word : {"Шпаклевка", "шпаклевка", "ШПАКЛЁВКА"}) {
        const test::CliRun filtered
            = test::runCli({"--workdir", dir.path(), "materials", "--filter", word});
        ASSERT_EQ(filtered.code, 0);
        EXPECT_EQ(filtered.out.count(QStringLiteral("Шпаклёвка")), 4)
            << word << filtered.out.toStdString();
    }

    // --list 4 is rejected with exit code 2. List 2 exists but is empty, so it succeeds with no
    // output.
    EXPECT_EQ(test::runCli({"--workdir", dir.path(), "materials", "--list", "4"}).code, 2);
    const test::CliRun empty = test::runCli({"--workdir", dir.path(), "materials", "--list", "2"});
    EXPECT_EQ(empty.code, 0);
    EXPECT_TRUE(empty.out.isEmpty());
}

} // namespace
