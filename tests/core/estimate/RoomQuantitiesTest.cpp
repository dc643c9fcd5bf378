/*
 * Tests two EstimateGrid calls. putQuantity writes into colKolvoDoc of the current row.
 * addNamedHeading inserts a heading whose name is the given text in upper case, numbered by the
 * sections already in the grid.
 */
#include "core/TestSupport.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTestRows.h"

// What the room panel does to the grid: a measured quantity into the
// current row, and a heading named after a scheme.

using namespace ruvo;
using ruvo::test::namedRows;
using ruvo::test::namesOf;

namespace {

// Eight blanks: the indent that subsection rows carry before "§".
const QString k8(8, QLatin1Char(' '));

TEST(RoomQuantities, AQuantityIsWrittenOnlyIntoAnEmptyCell)
{
    // A filled quantity is kept, and the sum is quantity times price 100: 12,25 gives 1225, and a
    // kept 3 gives 300.
    const struct
    {
        const char *quantity; // before
        const char *put;
        const char *kept; // after
        const char *sum;
    } cases[] = {
        {"", "12,25", "12,25", "1225"},
        {"3", "12,25", "3", "300"},
        {"", "20", "20", "2000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        EstimateGrid grid;
        EstimateRow row = test::position(QStringLiteral("Укладка плитки"), QString());
        row.cell(colKolvoDoc) = QString::fromUtf8(c.quantity);
        row.cell(colPriceDoc) = QStringLiteral("100");
        grid.setRows({row});
        grid.selectCell(0, colNameRabDoc);
        const EstimateChange change = grid.putQuantity(QString::fromUtf8(c.put));
        // All three flags are set even when the old quantity is kept.
        EXPECT_TRUE(change.done && change.recalc && change.modified);
        EXPECT_EQ(grid.row(0).cell(colKolvoDoc), QString::fromUtf8(c.kept));
        EXPECT_EQ(grid.row(0).sum(), QString::fromUtf8(c.sum));
    }
    EstimateGrid empty;
    // A grid without rows has no current row, so nothing is done.
    EXPECT_FALSE(empty.putQuantity(QStringLiteral("1")).done);
}

TEST(RoomQuantities, HeadingKeepsTheSchemeName)
{
    EstimateGrid grid;
    grid.setRows(namedRows({QString()}));
    grid.selectCell(0, colNameRabDoc);
    // The selected empty row becomes the heading rather than gaining a neighbour.
    EXPECT_TRUE(grid.addNamedHeading(QStringLiteral("Кухня")).done);
    EXPECT_EQ(namesOf(grid), QStringList {"РАЗДЕЛ 1. КУХНЯ"});
    EXPECT_EQ(grid.sectionButton(), SectionButtonState::Subsection);
    grid.addNamedHeading(QStringLiteral("Кухня"));
    // With section 1 open, the same name gives an indented subsection 1.1.
    EXPECT_EQ(namesOf(grid), (QStringList {"РАЗДЕЛ 1. КУХНЯ", k8 + "§ 1.1. КУХНЯ"}));
    // A section and a subsection are open: nothing happens.
    EXPECT_FALSE(grid.addNamedHeading(QStringLiteral("Ванная")).done);
    EXPECT_EQ(grid.rowCount(), 2);

    // After a closed section the next one is numbered 2.
    EstimateGrid closed;
    closed.setRows(namedRows({"РАЗДЕЛ 1. КУХНЯ", "Итого по разделу 1"}));
    closed.selectCell(1, colNameRabDoc);
    closed.addNamedHeading(QStringLiteral("Все"));
    EXPECT_EQ(namesOf(closed),
              (QStringList {"РАЗДЕЛ 1. КУХНЯ", "Итого по разделу 1", "РАЗДЕЛ 2. ВСЕ"}));
}

} // namespace
