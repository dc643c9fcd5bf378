/*
 * Tests the room-scheme editor against a scratch SQLite file. Each fixture test builds RoomSchemes
 * on a LocalConnection to schema.db in a temporary folder and drives edits through its setters. It
 * then checks two things: the computed quantities, and the raw "shema" rows read back with
 * readSchemeRows. Files from older installations, including ones holding schemes of one name, are
 * made with the OldSchemeRows.h helpers and then loaded, so that renaming and renumbering are
 * checked on data the editor would not write. The plain TEST cases check parsing of stored texts,
 * row kinds and opening warnings without any database.
 */
#include "core/rooms/RoomSchemes.h"
#include "core/TestSupport.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/LocalConnection.h"
#include "core/rooms/OldSchemeRows.h"

#include <QFile>
#include <functional>

using namespace ruvo;

namespace {

using Q = SchemeQuantity;

// Fixture shared by the database tests; each test gets a fresh temporary folder, and so its own
// schema.db.
class RoomSchemesTest : public ::testing::Test
{
protected:
    // The connection is built with the room-scheme schema and only then pointed at a file, so it
    // needs no folder at construction.
    RoomSchemesTest()
        : connection(QStringLiteral("schema.db"), LockingMode::DriverDefault,
                     DatabaseSchema::roomSchemes())
    {
        // The file lies in the temporary folder; the folder listing in
        // OpeningAFileThatIsNoSchemeFileChangesNothing expects schema.db there.
        connection.setFile(dir.file(QStringLiteral("schema.db")));
    }

    // Every stored row as its list of cell texts, in readSchemeRows order, so whole tables can be
    // compared with one QList equality.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        for (const SchemeRow &r : readSchemeRows(connection.db()))
            out << r.cells();
        return out;
    }

    // Unwraps an Expected result. On failure it records the outcome's message as a nonfatal
    // failure and returns an empty SchemeResults, so the calling test goes on checking.
    SchemeResults results(RoomSchemes &s, int index)
    {
        const Expected<SchemeResults> r = s.results(index);
        EXPECT_TRUE(r.hasValue()) << r.outcome().message().toStdString();
        return r ? *r : SchemeResults();
    }

    // Declared before connection, so it is built first and destroyed last; the connection never
    // outlives its folder.
    test::TempFolder dir;
    LocalConnection connection;
};

// The room of the worked example: walls 4, 3, 4, 3, height 2,7 on wall 1
// only, a door 0,8 x 2 with slopes on wall 1, a window 1,5 x 1,4 with slopes
// and sill on wall 2.
void describeRoom(RoomSchemes &s, int i)
{
    // Wall 1 alone gets a height, because the others, left at 0, take wall 1's. Worked figures:
    // floor 4 x 3 = 12, perimeter 14, walls 14 x 2,7 = 37,8 less door 1,6 and window 2,1 = 34,1,
    // floor perimeter 14 - 0,8 = 13,2, slopes (0,8 + 2 + 2) + (1,5 + 1,4 + 1,4) = 9,1.
    const double lengths[] = {4, 3, 4, 3};
    for (int k = 1; k <= 4; ++k)
        ASSERT_TRUE(s.setWallLength(i, k, lengths[k - 1]).succeeded());
    s.setWallHeight(i, 1, 2.7);
    // No setDoor call is needed: a new scheme already has a counted door line on wall 1, as
    // FirstSchemeWritesItsTwentyOneRows shows.
    s.setOpeningSize(i, 1, OpeningKind::Door, 1, Dimension::Width, 0.8);
    s.setOpeningSize(i, 1, OpeningKind::Door, 1, Dimension::Height, 2);
    s.setLineSlopes(i, 1, OpeningKind::Door, 1, true);
    // The window must be switched on before its sizes are set.
    s.setWindow(i, 2, true); // sets its slopes and sill
    s.setOpeningSize(i, 2, OpeningKind::Window, 1, Dimension::Width, 1.5);
    s.setOpeningSize(i, 2, OpeningKind::Window, 1, Dimension::Height, 1.4);
}

// A balcony block on wall `wall`: door w x h, window 1,2 x 1,4, with the
// block's slopes and a sill.
void balconyBlock(RoomSchemes &s, int i, int wall, double w, double h)
{
    // setBalconyBlock switches on both door and window of the wall, as
    // CheckBoxesAndCountsKeepRowsAndFlags checks; only the sizes are set here.
    s.setBalconyBlock(i, wall, true);
    s.setOpeningSize(i, wall, OpeningKind::Door, 1, Dimension::Width, w);
    s.setOpeningSize(i, wall, OpeningKind::Door, 1, Dimension::Height, h);
    s.setOpeningSize(i, wall, OpeningKind::Window, 1, Dimension::Width, 1.2);
    s.setOpeningSize(i, wall, OpeningKind::Window, 1, Dimension::Height, 1.4);
}

// One add writes 21 rows: the counter row, the scheme's countL header, three rows (L, D1, W1) for
// each of 4 walls, and 7 correction rows.
TEST_F(RoomSchemesTest, FirstSchemeWritesItsTwentyOneRows)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    ASSERT_EQ(s.count(), 1);
    // The first scheme's default name.
    EXPECT_EQ(s.scheme(0).name, QStringLiteral("Схема 1"));
    QList<QStringList> expected {{"", "", "count", "", "1", "", "", "", ""},
                                 {"1", "Схема 1", "4", "countL", "", "", "", "", ""}};
    for (int k = 1; k <= 4; ++k) {
        const QString wall = QStringLiteral("Стена L%1").arg(k);
        expected << QStringList {"1", "Схема 1", wall, QStringLiteral("L%1").arg(k), "0", "0",
                                 "",  "",        ""}
                 << QStringList {"1", "Схема 1", wall, "D1", "0", "0", "", "", ""}
                 << QStringList {"1", "Схема 1", wall, "W1", "0", "0", "-1", "-1", ""};
    }
    for (const char *key : {"SPola", "SSten", "PmPotolok", "PmPola", "Otkos", "SOkon", "SGKL"})
        expected << QStringList {"1", "Схема 1", "correct", "+", "0", key, "", "", ""};
    // The W1 rows carry "-1" in their otkos and sill cells even though no window is switched on.
    EXPECT_EQ(rows(), expected);
    // A door line on wall 1 only.
    const RoomScheme &scheme = s.scheme(0);
    // A new scheme has four walls.
    ASSERT_EQ(scheme.walls.size(), 4);
    EXPECT_TRUE(scheme.walls.at(0).hasDoor());
    for (int k = 1; k < 4; ++k)
        EXPECT_FALSE(scheme.walls.at(k).hasDoor()) << k;
}

// Each case names its setup and the seven expected quantities. Judging by the figures, the order
// is FloorArea, WallArea, CeilingPerimeter, FloorPerimeter, Slopes, WindowArea, then a seventh
// that every case leaves at 0.
TEST_F(RoomSchemesTest, WorkedExamples)
{
    const struct
    {
        const char *what;
        std::function<void(RoomSchemes &)> describe;
        std::array<double, SchemeQuantityCount> expected; // in the order of SchemeQuantity
    } cases[] = {
        {"four walls with a door and a window",
         [](RoomSchemes &s) { describeRoom(s, 0); },
         {12, 34.1, 14, 13.2, 9.1, 2.1, 0}},
        {"floor correction 2 subtracted",
         [](RoomSchemes &s) {
             describeRoom(s, 0);
             // A correction row is stored with "+", so the amount is added until flipSign makes it
             // subtracted: 12 - 2 = 10.
             s.setCorrection(0, Q::FloorArea, 2);
             s.flipSign(0, Q::FloorArea);
         },
         {10, 34.1, 14, 13.2, 9.1, 2.1, 0}},
        {"floor correction 2 added back after a second flip",
         [](RoomSchemes &s) {
             describeRoom(s, 0);
             s.setCorrection(0, Q::FloorArea, 2);
             s.flipSign(0, Q::FloorArea);
             // A second flip restores the plus sign: 12 + 2 = 14.
             s.flipSign(0, Q::FloorArea);
         },
         {14, 34.1, 14, 13.2, 9.1, 2.1, 0}},
        {"corrections of the wall side with both signs",
         [](RoomSchemes &s) {
             describeRoom(s, 0);
             // Wall area 37,8 less door 1,6 and window 1,1, then less 4,1, gives 31.
             s.setCorrection(0, Q::WallArea, 4.1);
             s.flipSign(0, Q::WallArea);
             // Slopes 9,1 + 0,9 = 10, and floor perimeter 13,2 + 0,8 = 14.
             s.setCorrection(0, Q::Slopes, 0.9);
             s.setCorrection(0, Q::FloorPerimeter, 0.8);
             // Window area 2,1 - 1 = 1,1; this corrected figure is also the one the wall area
             // subtracts.
             s.setCorrection(0, Q::WindowArea, 1);
             s.flipSign(0, Q::WindowArea);
         },
         // The wall area takes the corrected window area: 37,8 - 1,1 - 1,6 - 4,1.
         {12, 31, 14, 14, 10, 1.1, 0}},
        {"a correction below zero is held at 0",
         [](RoomSchemes &s) {
             describeRoom(s, 0);
             // 12 - 20 = -8, which is held at 0.
             s.setCorrection(0, Q::FloorArea, 20);
             s.flipSign(0, Q::FloorArea);
         },
         {0, 34.1, 14, 13.2, 9.1, 2.1, 0}},
        {"a balcony block on one wall",
         [](RoomSchemes &s) {
             // The default door on wall 1 is removed first, so the only openings are the block's.
             s.setDoor(0, 1, false);
             s.setWallLength(0, 1, 3);
             s.setWallHeight(0, 1, 2.5);
             // Wall 3 x 2,5 = 7,5 less window 1,2 x 1,4 = 1,68 and door 0,7 x 2,1 = 1,47. Floor
             // perimeter 3 - 0,7 = 2,3. The floor area is 0, since walls 2 to 4 have no length.
             balconyBlock(s, 0, 1, 0.7, 2.1);
         },
         // 7,5 - 1,68 - 1,47; slopes 2,8 (door) + 3,3 (window).
         {0, 4.35, 3, 2.3, 6.1, 1.68, 0}},
        {"three walls have no floor area",
         [](RoomSchemes &s) {
             // A three-wall room has a perimeter of 6 and walls of 6 x 2,5 = 15, but no floor
             // area.
             s.setWallCount(0, 3);
             for (int k = 1; k <= 3; ++k)
                 s.setWallLength(0, k, 2);
             s.setWallHeight(0, 1, 2.5);
         },
         {0, 15, 6, 6, 0, 0, 0}},
        {"walls of height 0 take wall 1's height, others keep theirs",
         [](RoomSchemes &s) {
             for (int k = 1; k <= 4; ++k)
                 s.setWallLength(0, k, 2);
             s.setWallHeight(0, 1, 2.5);
             // Walls 1 to 3 take 2,5 and wall 4 keeps 3: 3 x 2 x 2,5 + 2 x 3 = 21.
             s.setWallHeight(0, 4, 3);
         },
         {4, 21, 8, 8, 0, 0, 0}},
        {"no height at all: openings leave the wall area at 0",
         [](RoomSchemes &s) {
             for (int k = 1; k <= 4; ++k)
                 s.setWallLength(0, k, 2);
             // With no height the wall area is 0 - 1,6, held at 0 before the correction of 1 is
             // added. The floor perimeter is 8 - 0,8 = 7,2.
             s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Width, 0.8);
             s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Height, 2);
             s.setCorrection(0, Q::WallArea, 1);
         },
         // Held at 0 before the correction is added.
         {4, 1, 8, 7.2, 0, 0, 0}},
        {"a wall with a zero length has no floor area",
         [](RoomSchemes &s) {
             // Wall 4 keeps length 0, so the perimeter is 11 and the floor area is 0; with no
             // height the wall area is 0 as well.
             s.setWallLength(0, 1, 4);
             s.setWallLength(0, 2, 3);
             s.setWallLength(0, 3, 4);
         },
         {0, 0, 11, 11, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is deleted and the connection closed, so that each case's RoomSchemes starts
        // from an empty store and its add makes scheme 0.
        QFile::remove(connection.file());
        connection.close();
        RoomSchemes s(connection);
        ASSERT_TRUE(s.add().succeeded());
        c.describe(s);
        const SchemeResults r = results(s, 0);
        // Each quantity is compared within 1e-9, since the figures come from sums of doubles.
        for (int q = 0; q < SchemeQuantityCount; ++q)
            EXPECT_NEAR(r.values[size_t(q)], c.expected[size_t(q)], 1e-9) << "quantity " << q;
    }
}

// Two balcony blocks with doors of different heights: each window pairs with
// the door of its own wall, not with the last balcony door of the room.
TEST_F(RoomSchemesTest, BalconyWindowPairsWithTheDoorOfItsWall)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    s.setDoor(0, 1, false);
    // Both walls are given a block, and the door on wall 1 is removed first. The slope figures for
    // each wall are those the test's own comments give.
    balconyBlock(s, 0, 1, 0.7, 2.1); // door 2,8, window 3,3
    balconyBlock(s, 0, 2, 0.8,
                 2.0); // door 0,8 + 4 - 2 = 2,8, window 2,4 + 2,8 - 1,2 + 2 - 2,8 = 3,2
    // The expected total is the sum of the four figures, one door and one window for each wall.
    EXPECT_NEAR(results(s, 0)[Q::Slopes], 2.8 + 3.3 + 2.8 + 3.2, 1e-9);
}

// Two decimals are rounded from the double result: 1,05 x 1,7 = 1,785 shows
// 1,79 (single precision gives 1,7849998 and so 1,78).
TEST_F(RoomSchemesTest, ResultsAreRoundedFromDoubles)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    const double lengths[] = {1.05, 1.7, 1.05, 1.7};
    for (int k = 1; k <= 4; ++k)
        s.setWallLength(0, k, lengths[k - 1]);
    // 1,05 x 1,7 = 1,785 must show "1,79", with a decimal comma.
    EXPECT_EQ(SchemeText::number(results(s, 0)[Q::FloorArea]), QStringLiteral("1,79"));
    // Sizes are stored as the boxes show them.
    s.setWallHeight(0, 1, 2.5);
    // 2,456 is stored as "2,46" and 2,5 as "2,50": two decimals with a comma, as the boxes show.
    s.setWallHeight(0, 2, 2.456);
    QStringList heights;
    for (const SchemeRow &r : readSchemeRows(connection.db())) {
        // Only the wall rows of walls 1 and 2 carry the heights that were set.
        if (r.type == QLatin1String("L1") || r.type == QLatin1String("L2"))
            heights << r.height;
    }
    EXPECT_EQ(heights, (QStringList {"2,50", "2,46"}));
}

TEST_F(RoomSchemesTest, DeletingTheFirstOfThreeRenumbersTheRest)
{
    RoomSchemes s(connection);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.add().succeeded());
    EXPECT_EQ(s.names(), (QStringList {"Схема 1", "Схема 2", "Схема 3"}));
    // Removing index 0 shifts the later schemes down; they keep their names.
    ASSERT_TRUE(s.remove(0).succeeded());
    EXPECT_EQ(s.names(), (QStringList {"Схема 2", "Схема 3"}));
    QMap<QString, QSet<QString>> numbers;
    for (const SchemeRow &r : readSchemeRows(connection.db())) {
        // The counter row, with stena "count", holds the number of schemes in its width cell;
        // after the removal that is 2.
        if (r.stena == QLatin1String("count"))
            EXPECT_EQ(r.width, QStringLiteral("2"));
        else
            numbers[r.name].insert(r.number);
    }
    EXPECT_EQ(numbers.keys(), (QStringList {"Схема 2", "Схема 3"}));
    // The rows are renumbered by position: "Схема 2" now has number "1" and "Схема 3" has "2".
    EXPECT_EQ(numbers.value(QStringLiteral("Схема 2")), QSet<QString> {"1"});
    EXPECT_EQ(numbers.value(QStringLiteral("Схема 3")), QSet<QString> {"2"});
    // Loading finds them by their new positions.
    RoomSchemes reloaded(connection);
    // A fresh instance reads the renumbered rows and finds the same names in the same order.
    ASSERT_TRUE(reloaded.load().succeeded());
    EXPECT_EQ(reloaded.names(), s.names());
    // The next one takes the first free name from the counter on.
    ASSERT_TRUE(s.add().succeeded());
    // The count is now 2, so the search starts at "Схема 3"; that name is taken, so the new scheme
    // is "Схема 4".
    EXPECT_EQ(s.names().last(), QStringLiteral("Схема 4"));
}

TEST_F(RoomSchemesTest, RenameRefusesANameAnotherSchemeBears)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    ASSERT_TRUE(s.add().succeeded());
    describeRoom(s, 0);
    // The name given is "кухня" but it is stored as "Кухня".
    ASSERT_TRUE(s.rename(0, QStringLiteral("кухня")).succeeded());
    EXPECT_EQ(s.scheme(0).name, QStringLiteral("Кухня"));
    const QList<QStringList> before = rows();

    // Names are compared without regard to case, so "КУХНЯ" clashes with scheme 0's "Кухня". The
    // refusal's message quotes the name as typed.
    const Outcome same = s.rename(1, QStringLiteral("КУХНЯ"));
    EXPECT_EQ(same.status(), Outcome::Status::Refused);
    EXPECT_EQ(same.message(), QStringLiteral("Схема с именем «КУХНЯ» уже есть."));
    // A name of spaces only cancels rather than refuses. Neither attempt changes any row.
    EXPECT_EQ(s.rename(1, QStringLiteral("   ")).status(), Outcome::Status::Cancelled);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(s.names(), (QStringList {"Кухня", "Схема 2"}));
    // The second scheme's figures are still its own.
    EXPECT_EQ(results(s, 1)[Q::WallArea], 0);
    EXPECT_NEAR(results(s, 0)[Q::WallArea], 34.1, 1e-9);
    // A scheme may change the case of its own name.
    EXPECT_TRUE(s.rename(0, QStringLiteral("КУХНЯ")).succeeded());
}

TEST_F(RoomSchemesTest, FiftyFirstSchemeIsRefused)
{
    RoomSchemes s(connection);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(s.add().succeeded());
    // The 51st add is refused with a message. The count stays 50, and so does the counter row.
    const Outcome o = s.add();
    EXPECT_EQ(o.status(), Outcome::Status::Refused);
    EXPECT_EQ(o.message(), QStringLiteral("Максимальное количество схем - 50"));
    EXPECT_EQ(s.count(), 50);
    EXPECT_EQ(connection.db().scalar(QStringLiteral("SELECT width FROM shema WHERE stena='count'")),
              QStringLiteral("50"));
}

TEST_F(RoomSchemesTest, WallCountAddsAndRemovesWallRows)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    // Wall 4 is given a length before it is dropped by the reductions that follow.
    s.setWallLength(0, 4, 3);
    ASSERT_TRUE(s.setWallCount(0, 6).succeeded());
    ASSERT_TRUE(s.setWallCount(0, 2).succeeded());
    // A count of 0 succeeds, but the scheme keeps 1 wall.
    EXPECT_TRUE(s.setWallCount(0, 0).succeeded()); // held at 1
    QStringList walls;
    QString header;
    for (const SchemeRow &r : readSchemeRows(connection.db())) {
        // The countL row holds the wall count in its stena cell.
        if (r.type == QLatin1String("countL"))
            header = r.stena;
        else if (r.stena.startsWith(u"Стена"))
            walls << r.stena + u' ' + r.type;
    }
    EXPECT_EQ(header, QStringLiteral("1"));
    // Only the three rows of wall 1 remain; the rows of walls 2 to 6 were deleted.
    EXPECT_EQ(walls, (QStringList {"Стена L1 L1", "Стена L1 D1", "Стена L1 W1"}));
    EXPECT_EQ(s.scheme(0).walls.size(), 1);
}

TEST_F(RoomSchemesTest, CheckBoxesAndCountsKeepRowsAndFlags)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    // Returns the first row of the given type on the given wall, or an empty SchemeRow when there
    // is none, so a deleted row reads as an empty type.
    const auto row = [this](const QString &type, int wall = 1) {
        for (const SchemeRow &r : readSchemeRows(connection.db())) {
            if (r.type == type && r.stena == SchemeText::wallName(wall))
                return r;
        }
        return SchemeRow();
    };
    // More doors make rows; fewer delete them, line 1 stays.
    s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Width, 0.9);
    ASSERT_TRUE(s.setOpeningCount(0, 1, OpeningKind::Door, 3).succeeded());
    EXPECT_EQ(row(QStringLiteral("D3")).width, QStringLiteral("0"));
    EXPECT_EQ(s.scheme(0).walls.at(0).doors.size(), 3);
    // Count 0 clears "Дверь": line 1's sizes and slopes are zeroed.
    s.setLineSlopes(0, 1, OpeningKind::Door, 1, true);
    ASSERT_TRUE(s.setOpeningCount(0, 1, OpeningKind::Door, 0).succeeded());
    EXPECT_TRUE(row(QStringLiteral("D2")).type.isEmpty());
    EXPECT_EQ(row(QStringLiteral("D1")).width, QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("D1")).otkos, QStringLiteral("0"));
    EXPECT_FALSE(s.scheme(0).walls.at(0).hasDoor());
    // A window count of 2 sets "Окно" with its slopes and sill; the new line
    // comes with both set too.
    ASSERT_TRUE(s.setOpeningCount(0, 2, OpeningKind::Window, 2).succeeded());
    EXPECT_TRUE(s.scheme(0).walls.at(1).hasSill());
    EXPECT_EQ(row(QStringLiteral("W2"), 2).otkos, QStringLiteral("-1"));
    EXPECT_EQ(row(QStringLiteral("W2"), 2).sill, QStringLiteral("-1"));
    // A balcony block sets door and window; clearing the window clears it.
    ASSERT_TRUE(s.setBalconyBlock(0, 3, true).succeeded());
    const SchemeWall &w3 = s.scheme(0).walls.at(2);
    EXPECT_TRUE(w3.hasDoor() && w3.hasWindow() && w3.hasBalconySlopes());
    EXPECT_EQ(row(QStringLiteral("D1"), 3).bblock, QStringLiteral("-1"));
    EXPECT_EQ(row(QStringLiteral("W1"), 3).bblock, QStringLiteral("-1"));
    ASSERT_TRUE(s.setWindow(0, 3, false).succeeded());
    EXPECT_FALSE(s.scheme(0).walls.at(2).hasBalconyBlock());
    EXPECT_EQ(row(QStringLiteral("D1"), 3).bblock, QStringLiteral("0"));
    EXPECT_EQ(row(QStringLiteral("D1"), 3).otkos, QStringLiteral("0"));
}

TEST_F(RoomSchemesTest, SchemeFileRoundTrip)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    ASSERT_TRUE(s.add().succeeded());
    describeRoom(s, 0);
    // The second scheme gets a block on wall 2, two door lines on wall 1, a subtracted
    // ceiling-perimeter correction of 1,5 and a new name, so that every kind of row is in the
    // saved file.
    balconyBlock(s, 1, 2, 0.7, 2.1);
    s.setOpeningSize(1, 1, OpeningKind::Door, 1, Dimension::Width, 0.9);
    s.setOpeningCount(1, 1, OpeningKind::Door, 2);
    s.setOpeningSize(1, 1, OpeningKind::Door, 2, Dimension::Width, 0.6);
    s.setCorrection(1, Q::CeilingPerimeter, 1.5);
    s.flipSign(1, Q::CeilingPerimeter);
    s.rename(1, QStringLiteral("Ванная"));
    const QString file = dir.file(QStringLiteral("Схема.schm"));
    // The file is written from the rows as they stand, and those rows are kept for the comparison.
    ASSERT_TRUE(s.saveTo(file).succeeded());
    const QList<QStringList> saved = rows();
    const SchemeResults first = results(s, 0), second = results(s, 1);

    // Another document's schemes are replaced by the file's.
    s.remove(1);
    s.remove(0);
    ASSERT_TRUE(s.add().succeeded());
    ASSERT_TRUE(s.openFrom(file).succeeded());
    // The opened file replaces the whole table, so the fresh "Схема 1" leaves no rows behind.
    EXPECT_EQ(rows(), saved);
    ASSERT_EQ(s.names(), (QStringList {"Схема 1", "Ванная"}));
    EXPECT_EQ(results(s, 0).values, first.values);
    EXPECT_EQ(results(s, 1).values, second.values);
    const RoomScheme &bath = s.scheme(1);
    EXPECT_EQ(bath.walls.at(0).doorCount, 2);
    EXPECT_DOUBLE_EQ(bath.walls.at(0).doors.at(1).width, 0.6);
    EXPECT_TRUE(bath.walls.at(1).hasBalconySlopes());
    EXPECT_TRUE(bath.walls.at(1).hasSill());
    EXPECT_TRUE(bath.corrections[size_t(Q::CeilingPerimeter)].minus);
    EXPECT_DOUBLE_EQ(bath.corrections[size_t(Q::CeilingPerimeter)].amount, 1.5);
}

TEST(SchemeSizes, StoredSizesAreReadAsTheBoxesHoldThem)
{
    const struct
    {
        QString stored;
        double size;
    } cases[] = {
        {"4", 4},     {"2,50", 2.5}, {"-3", 0},    {"500", 100}, {"100,01", 100},
        {"0,004", 0}, {"чушь", 0},   {"1e400", 0}, {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(SchemeText::size(c.stored), c.size) << c.stored.toStdString();
}

// A row's kind is read from its wall and type columns once, at the table's
// edge; a number not written plainly names no line.
TEST(SchemeRowTypes, TheStoredColumnsGiveTheKind)
{
    const struct
    {
        const char *stena, *type;
        SchemeRowKind kind;
        int line;
        bool minus;
    } cases[] = {
        {"4", "countL", SchemeRowKind::WallCount, -1, false},
        {"Стена L3", "L3", SchemeRowKind::Wall, 3, false},
        {"Стена L1", "D2", SchemeRowKind::Door, 2, false},
        {"Стена L1", "W12", SchemeRowKind::Window, 12, false},
        {"Стена L1", "L03", SchemeRowKind::Wall, -1, false},
        {"Стена L1", "D", SchemeRowKind::Door, -1, false},
        {"correct", "-", SchemeRowKind::Correction, -1, true},
        {"correct", "+", SchemeRowKind::Correction, -1, false},
        {"correct", "L1", SchemeRowKind::Correction, -1, false},
        {"Стена L1", "X1", SchemeRowKind::Other, -1, false},
        {"Стена L1", "", SchemeRowKind::Other, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stena) + " / " + c.type);
        SchemeRow row;
        row.stena = QString::fromUtf8(c.stena);
        row.type = QString::fromUtf8(c.type);
        // The kind is computed from stena and type alone; the other cells of the row are left
        // empty.
        const SchemeRowType t = row.rowType();
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.line, c.line);
        EXPECT_EQ(t.minus, c.minus);
    }
}

// Until a scheme is written there is nothing to load; a scheme file is
// proposed beside the database.
TEST_F(RoomSchemesTest, TheStoreIsThereOnceASchemeIsWritten)
{
    RoomSchemes s(connection);
    // A new RoomSchemes on an empty file has nothing stored; one add makes it stored.
    EXPECT_FALSE(s.isStored());
    // The proposed scheme file is "Схема.schm" in the database's folder.
    EXPECT_EQ(s.proposedFile(), dir.file(QStringLiteral("Схема.schm")));
    ASSERT_TRUE(s.add().succeeded());
    EXPECT_TRUE(s.isStored());
}

// A file from elsewhere with a wall of -3 m and one of 500 m: the boxes
// hold 0 and 100, and every figure is made of those.
TEST_F(RoomSchemesTest, SizesOutOfBoundsInAFileCountAsTheBoxesShowThem)
{
    const QString file = dir.file(QStringLiteral("чужая.schm"));
    // The file holds wall lengths -3 and 500, read as 0 and 100.
    test::writeOldSchemeFile(file, {{QStringLiteral("Зал"), {"-3", "500", "4", "3"}, "2,70"}});
    {
        SqliteDatabase db;
        db.open(file);
        // Door 1 of wall 3 gets width -0,8 and height 250, which are read as 0 and 100.
        db.exec(QStringLiteral("UPDATE shema SET width='-0,8', height='250' WHERE type='D1' "
                               "AND stena='Стена L3'"));
    }
    RoomSchemes s(connection);
    ASSERT_TRUE(s.openFrom(file).succeeded());
    const RoomScheme &hall = s.scheme(0);
    EXPECT_DOUBLE_EQ(hall.walls.at(0).length, 0);
    EXPECT_DOUBLE_EQ(hall.walls.at(1).length, 100);
    EXPECT_DOUBLE_EQ(hall.walls.at(2).doors.first().width, 0);
    EXPECT_DOUBLE_EQ(hall.walls.at(2).doors.first().height, 100);

    const SchemeResults r = results(s, 0);
    // Perimeter 0 + 100 + 4 + 3 = 107. The floor perimeter stays 107 because the door is now 0
    // wide.
    EXPECT_DOUBLE_EQ(r[Q::CeilingPerimeter], 107);
    EXPECT_DOUBLE_EQ(r[Q::FloorPerimeter], 107) << "a door of width 0 takes nothing off";
    EXPECT_DOUBLE_EQ(r[Q::FloorArea], 0) << "a wall of length 0 gives no floor area";
    // Walls 2 to 4 take wall 1's 2,7, so the wall area is 107 x 2,7.
    EXPECT_NEAR(r[Q::WallArea], 107 * 2.7, 1e-9);
    // The command line reads the same rows the same way.
    const QList<NamedSchemeResults> cli = calculateSchemes(readSchemeRows(connection.db()));
    ASSERT_EQ(cli.size(), 1);
    EXPECT_EQ(cli.first().results.values, r.values);
}

TEST(SchemeWalls, OpeningsThatDoNotFitTheirWallAreNamed)
{
    const auto wall = [](double length, double height, double doorWidth, double doorHeight,
                         int doors, double windowWidth = 0, int windows = 0) {
        // Only the first door and window lines are filled; the counts decide whether they take
        // part.
        SchemeWall w;
        w.length = length;
        w.height = height;
        // The window height of 1,4 is never at issue here, since it stays below every wall height.
        w.doors.first() = {doorWidth, doorHeight};
        w.doorCount = doors;
        w.windows.first() = {windowWidth, 1.4};
        w.windowCount = windows;
        return w;
    };
    const struct
    {
        const char *what;
        SchemeWall wall;
        QStringList warnings;
    } cases[] = {
        {"a door wider than its wall",
         wall(0.5, 2.7, 0.8, 2, 1),
         {"Дверь Д1 шире стены: 0,80 м при длине стены 0,50 м"}},
        {"a door that fits", wall(4, 2.7, 0.8, 2, 1), {}},
        {"a wall not measured yet", wall(0, 0, 0.8, 2, 1), {}},
        {"a door line that is not counted", wall(0.5, 2.7, 0.8, 2, 0), {}},
        {"door and window together",
         wall(2, 2.7, 0.8, 2, 1, 1.5, 1),
         {"Двери и окна вместе шире стены: 2,30 м при длине стены 2 м"}},
        {"a door taller than wall 1's height",
         wall(3, 0, 0.8, 2.1, 1),
         {"Дверь Д1 выше стены: 2,10 м при высоте стены 2 м"}},
        {"a window wider than its wall",
         wall(1, 2.7, 0, 0, 0, 1.5, 1),
         {"Окно О1 шире стены: 1,50 м при длине стены 1 м"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(openingWarnings(c.wall, 2), c.warnings) << c.what;
}

TEST_F(RoomSchemesTest, OpeningAFileThatIsNoSchemeFileChangesNothing)
{
    const QString garbage = dir.file(QStringLiteral("garbage.schm"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first file is not a database at all.
        f.write("not a database at all");
    }
    const QString otherDb = dir.file(QStringLiteral("other.schm"));
    {
        SqliteDatabase db;
        db.open(otherDb);
        // The second is a database without a shema table.
        db.exec(QStringLiteral("CREATE TABLE people (name TEXT)"));
    }
    const QString noCounter = dir.file(QStringLiteral("nocounter.schm"));
    {
        SqliteDatabase db;
        db.open(noCounter);
        db.exec(DatabaseSchema::roomSchemeTable());
        // The third has the table but no counter row.
        db.exec(QStringLiteral("INSERT INTO shema (number, name, stena, type) VALUES ('1', 'X', "
                               "'Стена L1', 'L1')"));
    }
    const QString fewColumns = dir.file(QStringLiteral("columns.schm"));
    {
        SqliteDatabase db;
        db.open(fewColumns);
        // The fourth has a counter row but lacks most columns.
        db.exec(
            QStringLiteral("CREATE TABLE shema (number TEXT, name TEXT, stena TEXT, width TEXT)"));
        db.exec(QStringLiteral("INSERT INTO shema (stena, width) VALUES ('count', '1')"));
    }
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    describeRoom(s, 0);
    const QList<QStringList> before = rows();
    // Each bad file is refused with the same message, and both the stored rows and the names are
    // left as they were.
    for (const QString &file : {garbage, otherDb, noCounter, fewColumns}) {
        SCOPED_TRACE(file.toStdString());
        const Outcome o = s.openFrom(file);
        EXPECT_EQ(o.status(), Outcome::Status::Refused);
        EXPECT_TRUE(o.message().contains(QStringLiteral("не является файлом схем")))
            << o.message().toStdString();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(s.names(), QStringList {"Схема 1"});
    }
    // A path to a file that does not exist is refused as well.
    EXPECT_EQ(s.openFrom(dir.file(QStringLiteral("missing.schm"))).status(),
              Outcome::Status::Refused);
    EXPECT_EQ(rows(), before);
    // No copy is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {"columns.schm", "garbage.schm", "nocounter.schm", "other.schm",
                            "schema.db"}));
}

TEST_F(RoomSchemesTest, SavingOrOpeningTheSchemeDatabaseOntoItselfIsRefused)
{
    RoomSchemes s(connection);
    ASSERT_TRUE(s.add().succeeded());
    describeRoom(s, 0);
    const QList<QStringList> before = rows();
    const QString link = dir.file(QStringLiteral("link.schm"));
    // A link to the database file and a path with "/./" both name the same file as the connection.
    ASSERT_TRUE(QFile::link(connection.file(), link));
    const QString dotted = dir.path() + QStringLiteral("/./schema.db");
    // Saving onto that file, or opening from it, must be refused by every one of the three paths,
    // with the rows unchanged.
    for (const QString &path : {connection.file(), link, dotted}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(s.saveTo(path).status(), Outcome::Status::Refused);
        EXPECT_EQ(s.openFrom(path).status(), Outcome::Status::Refused);
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(s.names(), QStringList {"Схема 1"});
    }
}

// Files of older installations may hold schemes of one name. Loading gives a
// repeated name the first suffix no scheme bears, in any case, and writes it
// into the scheme's rows, so that the next loading finds the same names.
TEST_F(RoomSchemesTest, RepeatedNamesGetTheFirstFreeSuffix)
{
    const struct
    {
        QStringList stored;
        QStringList loaded;
    } cases[] = {
        {{"Кухня", "Кухня"}, {"Кухня", "Кухня (2)"}},
        {{"Кухня", "Кухня", "Кухня"}, {"Кухня", "Кухня (2)", "Кухня (3)"}},
        {{"Кухня", "Кухня", "Кухня (2)"}, {"Кухня", "Кухня (3)", "Кухня (2)"}},
        {{"Кухня", "кухня (2)", "Кухня"}, {"Кухня", "кухня (2)", "Кухня (3)"}},
        {{"Кухня", "Ванная", "Кухня", "Ванная"}, {"Кухня", "Ванная", "Кухня (2)", "Ванная (2)"}},
        // Rows of different names never mixed: they keep their names.
        {{"Кухня", "КУХНЯ"}, {"Кухня", "КУХНЯ"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.join(u'|').toStdString());
        // The connection is closed before its file is removed, and the next write starts a fresh
        // table.
        connection.close();
        QFile::remove(connection.file());
        // Scheme i is a square room of side i + 1 and height 1.
        QList<test::OldScheme> old;
        // Each scheme is a square of side i + 1 and height 1, so its wall area of 4 x (i + 1)
        // shows which stored scheme ended up at which index.
        for (int i = 0; i < c.stored.size(); ++i) {
            const QString side = QString::number(i + 1);
            old.append({c.stored.at(i), {side, side, side, side}, QStringLiteral("1")});
        }
        test::writeOldSchemes(connection.db(), old);

        RoomSchemes s(connection);
        ASSERT_TRUE(s.load().succeeded());
        EXPECT_EQ(s.names(), c.loaded);
        for (int i = 0; i < s.count(); ++i)
            EXPECT_DOUBLE_EQ(results(s, i)[Q::WallArea], 4.0 * (i + 1)) << i;
        const QList<SchemeRow> stored = readSchemeRows(connection.db());
        // Each numbered row now carries its scheme's loaded name, so the suffixes were written
        // back into the file. The counter row has no number and is skipped.
        for (const SchemeRow &r : stored) {
            if (!r.number.isEmpty()) {
                EXPECT_EQ(r.name, c.loaded.value(r.number.toInt() - 1)) << r.number.toStdString();
            }
        }
        // The command line reads a file as the editor does.
        const QList<NamedSchemeResults> printed = calculateSchemes(stored);
        ASSERT_EQ(printed.size(), c.loaded.size());
        for (int i = 0; i < printed.size(); ++i) {
            EXPECT_EQ(printed.at(i).name, c.loaded.at(i));
            EXPECT_DOUBLE_EQ(printed.at(i).results[Q::WallArea], 4.0 * (i + 1)) << i;
        }
        RoomSchemes again(connection);
        // A second load finds the names already distinct and gives the same list.
        ASSERT_TRUE(again.load().succeeded());
        EXPECT_EQ(again.names(), c.loaded);
    }
}

// Every edit of one of two schemes that were stored under one name reaches
// that scheme's rows only, and deleting it leaves the other whole.
TEST_F(RoomSchemesTest, EditsOfOneOfTwoSameNamedSchemesLeaveTheOtherAlone)
{
    test::writeOldSchemes(connection.db(), test::twoKitchens());
    RoomSchemes s(connection);
    ASSERT_TRUE(s.load().succeeded());
    ASSERT_EQ(s.names(), (QStringList {"Кухня", "Кухня (2)"}));
    EXPECT_NEAR(results(s, 0)[Q::WallArea], 37.8, 1e-9);
    EXPECT_NEAR(results(s, 1)[Q::WallArea], 20, 1e-9);
    const auto rowsAt = [this](const QString &number) {
        QList<QStringList> out;
        for (const QStringList &r : rows()) {
            if (r.first() == number)
                out << r;
        }
        return out;
    };
    const QList<QStringList> second = rowsAt(QStringLiteral("2"));
    // 20 rows per scheme: the header, 12 wall rows and 7 corrections.
    ASSERT_EQ(second.size(), 20);

    // One edit through each setter of scheme 0, in an order where each step succeeds. Among them
    // are wall-count changes that add and delete rows, and a rename.
    const std::function<Outcome(RoomSchemes &)> edits[] = {
        [](RoomSchemes &s) { return s.setWallLength(0, 1, 5); },
        [](RoomSchemes &s) { return s.setWallHeight(0, 2, 2); },
        [](RoomSchemes &s) {
            return s.setOpeningSize(0, 1, OpeningKind::Door, 1, Dimension::Width, 0.9);
        },
        [](RoomSchemes &s) { return s.setOpeningCount(0, 1, OpeningKind::Door, 2); },
        [](RoomSchemes &s) { return s.setOpeningCount(0, 1, OpeningKind::Door, 1); },
        [](RoomSchemes &s) { return s.setDoor(0, 2, true); },
        [](RoomSchemes &s) { return s.setWindow(0, 3, true); },
        [](RoomSchemes &s) { return s.setSill(0, 3, false); },
        [](RoomSchemes &s) { return s.setLineSlopes(0, 1, OpeningKind::Door, 1, true); },
        [](RoomSchemes &s) { return s.setLineSill(0, 3, 1, true); },
        [](RoomSchemes &s) { return s.setBalconyBlock(0, 4, true); },
        [](RoomSchemes &s) { return s.setBalconySlopes(0, 4, false); },
        [](RoomSchemes &s) { return s.setCorrection(0, Q::FloorArea, 1); },
        [](RoomSchemes &s) { return s.flipSign(0, Q::FloorArea); },
        [](RoomSchemes &s) { return s.setWallCount(0, 5); },
        [](RoomSchemes &s) { return s.setWallCount(0, 3); },
        [](RoomSchemes &s) { return s.rename(0, QStringLiteral("Столовая")); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        ASSERT_TRUE(edits[i](s).succeeded()) << i;
        // After every edit, the rows numbered "2" must equal their first reading.
        EXPECT_EQ(rowsAt(QStringLiteral("2")), second) << i;
    }
    EXPECT_NEAR(results(s, 1)[Q::WallArea], 20, 1e-9);
    // Scheme 0 is now "Столовая", so scheme 1 may not take that name in any case.
    EXPECT_EQ(s.rename(1, QStringLiteral("столовая")).status(), Outcome::Status::Refused);

    ASSERT_TRUE(s.remove(0).succeeded());
    EXPECT_EQ(s.names(), QStringList {"Кухня (2)"});
    // After the removal the second kitchen's rows only change their number, to "1".
    QList<QStringList> moved = second;
    for (QStringList &r : moved)
        r[0] = QStringLiteral("1");
    EXPECT_EQ(rowsAt(QStringLiteral("1")), moved);
    // The table holds those 20 rows plus the counter, which now says 1.
    EXPECT_EQ(rows().size(), moved.size() + 1); // and the counter
    EXPECT_EQ(connection.db().scalar(QStringLiteral("SELECT width FROM shema WHERE stena='count'")),
              QStringLiteral("1"));
    RoomSchemes reloaded(connection);
    // Reloading keeps the suffixed name that was written into the rows.
    ASSERT_TRUE(reloaded.load().succeeded());
    EXPECT_EQ(reloaded.names(), QStringList {"Кухня (2)"});
    EXPECT_NEAR(results(reloaded, 0)[Q::WallArea], 20, 1e-9);
}

} // namespace
