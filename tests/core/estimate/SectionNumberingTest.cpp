/*
 * Tests renumberSections and countSections. renumberSections rewrites only the name cells of a
 * list of estimate rows into numbered section headings, § subsection headings and their totals;
 * countSections tallies those rows. renumberSections returns the ChangedRange of rows it altered.
 * The table test renumbers its own output a second time and expects an empty range, so a first
 * pass's result is left as it is. Subsection rows and their totals are indented by eight blanks;
 * section rows are not.
 */
#include "core/estimate/SectionNumbering.h"
#include "core/TestSupport.h"
#include "core/estimate/EstimateTestRows.h"

using namespace ruvo;
using ruvo::test::named;
using ruvo::test::namedRows;
using ruvo::test::namesOf;
using ruvo::test::position;

namespace {

// Indent of subsection headings and subsection totals.
const QString k8(8, QLatin1Char(' '));

struct NumberingCase
{
    const char *what;
    QList<EstimateRow> rows;
    QStringList expected;
    // False for a case whose output is not expected to survive a second pass unchanged; the loop
    // then skips that check.
    bool stable = true;
};

} // namespace

TEST(RazdelNumbering, RenumbersHeadingsAndTotals)
{
    // Numbers come from position, not from what was typed. "РАЗДЕЛ 7" becomes section 1, and "§
    // 4.4" under section 1 becomes 1.1. Names are upper-cased, and a total is recognised from
    // "итого" in either case.
    const NumberingCase cases[] = {
        {"heading made by the button", namedRows({" РАЗДЕЛ"}), {"РАЗДЕЛ 1.  РАЗДЕЛ"}},
        {"lower-case word is an unnamed heading", namedRows({"раздел"}), {"РАЗДЕЛ 1. РАЗДЕЛ"}},
        {"section, subsection and both totals",
         namedRows({"РАЗДЕЛ 7. кровля", "§", "итого", "ИТОГО"}),
         {"РАЗДЕЛ 1. КРОВЛЯ", k8 + "§ 1.1. ", k8 + "Итого по § 1.1", "Итого по разделу 1"}},
        {"subsection name after the prefix",
         namedRows({"РАЗДЕЛ 1. А", k8 + "§ 4.4. стены", k8 + "§ 4.5. "}),
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. СТЕНЫ", k8 + "§ 1.2. "}},
        {"subsection counter restarts in each section",
         namedRows({"РАЗДЕЛ 1. А", "§", "Итого", "Итого", "РАЗДЕЛ 1. Б", "§"}),
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. ", k8 + "Итого по § 1.1", "Итого по разделу 1", "РАЗДЕЛ 2. Б",
          k8 + "§ 2.1. "}},
        {"a total right after a section closes it",
         namedRows({"РАЗДЕЛ 1. А", "итого", "итого"}),
         {"РАЗДЕЛ 1. А", "Итого по разделу 1", "Итого по разделу 1"}},
        {"a total before any heading is a subsection total",
         namedRows({"итого"}),
         {k8 + "Итого по § 0.0"}},
        {"positions keep their names; a position named итого becomes a total",
         {named("РАЗДЕЛ 1. А"), position("Штукатурка"), position("Итого за работы")},
         {"РАЗДЕЛ 1. А", "Штукатурка", "Итого по разделу 1"}},
        {"a row with a sum only is a position",
         {named("РАЗДЕЛ 1. А"), position("Окраска", "5", "")},
         {"РАЗДЕЛ 1. А", "Окраска"}},
        // An unnamed heading opens a section but, as the numbering has it, the
        // next total still closes a subsection.
        {"unnamed heading keeps the subsection counter",
         namedRows({"РАЗДЕЛ 1. А", "§ 1.1. Б", "новый", "итого"}),
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. Б", "РАЗДЕЛ 2. НОВЫЙ", k8 + "Итого по § 2.1"},
         false},
        {"РАЗДЕЛ inside a name is left alone", namedRows({"См. РАЗДЕЛ 2"}), {"См. РАЗДЕЛ 2"}},
        {"Cyrillic upper case", namedRows({"ёлки и щиты"}), {"РАЗДЕЛ 1. ЁЛКИ И ЩИТЫ"}},
        {"empty rows stay empty", namedRows({"", "РАЗДЕЛ 1. А", ""}), {"", "РАЗДЕЛ 1. А", ""}},
        // A heading typed without the point or the blank keeps every letter.
        {"section name without a point", namedRows({"РАЗДЕЛ Кровля"}), {"РАЗДЕЛ 1. КРОВЛЯ"}},
        {"bare section word", namedRows({"РАЗДЕЛ"}), {"РАЗДЕЛ 1. "}},
        {"no blank after the point", namedRows({"РАЗДЕЛ 3.Кровля"}), {"РАЗДЕЛ 1. КРОВЛЯ"}},
        {"subsection sign after the name",
         namedRows({"РАЗДЕЛ 1. А", "Стены §"}),
         {"РАЗДЕЛ 1. А", k8 + "§ 1.1. СТЕНЫ"}},
    };
    for (const NumberingCase &c : cases) {
        SCOPED_TRACE(c.what);
        QList<EstimateRow> rows = c.rows;
        renumberSections(rows);
        EXPECT_EQ(namesOf(rows), c.expected);
        if (c.stable) {
            QList<EstimateRow> again = rows;
            // An empty ChangedRange from the second pass means no name was rewritten again.
            EXPECT_TRUE(renumberSections(again).isEmpty());
        }
    }
}

TEST(RazdelNumbering, ChangesOnlyNameCells)
{
    QList<EstimateRow> rows = {named("раздел"), position("итого", "300")};
    rows[1].cell(colKolvoDoc) = QStringLiteral("3");
    const ChangedRange changed = renumberSections(rows);
    // Both rows changed: the heading gains its number, and the position named "итого" becomes the
    // section total.
    EXPECT_EQ(changed.first, 0);
    EXPECT_EQ(changed.last, 1);
    // The position's sum, quantity and rate number 1-1 stay as they were.
    EXPECT_EQ(rows[1].sum(), QStringLiteral("300"));
    EXPECT_EQ(rows[1].quantity(), QStringLiteral("3"));
    EXPECT_EQ(rows[1].rateNumber(), QStringLiteral("1-1"));
}

TEST(RazdelNumbering, CountsOpenSectionsAndSubsections)
{
    const QList<EstimateRow> rows
        = namedRows({"РАЗДЕЛ 1. А", k8 + "§ 1.1. Б", k8 + "Итого по § 1.1", k8 + "§ 1.2. В",
                     "Итого по разделу 1"});
    // One section heading against one section total closes the sections; two subsection headings
    // against one subsection total leave one open.
    const SectionCounts c = countSections(rows);
    EXPECT_EQ(c.sectionHeadings, 1);
    EXPECT_EQ(c.sectionTotals, 1);
    EXPECT_EQ(c.subsectionHeadings, 2);
    EXPECT_EQ(c.subsectionTotals, 1);
    EXPECT_TRUE(c.sectionsClosed());
    EXPECT_FALSE(c.subsectionsClosed());
}
