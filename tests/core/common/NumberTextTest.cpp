/*
 * Tests the number text helpers, which write a decimal comma and round halves away from zero.
 * `formatFixed` writes a set number of decimals, `format2n` adds no-break-space grouping, and
 * `formatGeneral` gives the shortest form. `tryParseNumber` and `parseNumber` accept comma, point
 * and blanks, and `roundHalfAway` must agree with the formatting.
 */
#include "core/common/NumberText.h"
#include "core/TestSupport.h"

using namespace ruvo;

namespace {

struct FixedCase
{
    double value;
    int decimals;
    const char *expected;
};

// Includes doubles that lie a hair below a decimal half, such as 2.675 and 1.005, which must still
// round up. Also -0.004 to two places, which prints "0,00" with no minus sign.
TEST(NumberText, FixedRoundsHalvesAwayFromZero)
{
    const FixedCase cases[] = {
        {2.5, 0, "3"},
        {3.5, 0, "4"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.15 * 10, 0, "12"},
        {0.1 * 3, 2, "0,30"},
        {2.675, 2, "2,68"},
        {1.005, 2, "1,01"},
        {0.0, 2, "0,00"},
        {-0.004, 2, "0,00"},
        {999.995, 2, "1000,00"},
        {1234567.891, 2, "1234567,89"},
        {12, 0, "12"},
        {0.000001, 0, "0"},
        {1e15, 0, "1000000000000000"},
        // A hair off a half in binary: the 15 digits of the decimal decide.
        {2.4999999999999996, 0, "3"},
        {0.145, 2, "0,15"},
        {3062.5, 0, "3063"},
        {123456789.125, 2, "123456789,13"},
        {0.05, 2, "0,05"},
        {0.7 * 350, 0, "245"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromUtf8(c.expected))
            << c.value << " with " << c.decimals;
}

TEST(NumberText, GroupedUsesNoBreakSpace)
{
    // U+00A0, the no-break space, is the expected group separator.
    const QChar nb(0x00A0);
    EXPECT_EQ(format2n(1920), QStringLiteral("1") + nb + QStringLiteral("920,00"));
    EXPECT_EQ(format2n(-1234567.5),
              QStringLiteral("-1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,50"));
    // 999.999 first rounds to 1000,00 and is then grouped, so rounding happens before grouping.
    EXPECT_EQ(format2n(999.999), QStringLiteral("1") + nb + QStringLiteral("000,00"));
    EXPECT_EQ(format2n(12.3), QStringLiteral("12,30"));
    EXPECT_EQ(format2n(0), QStringLiteral("0,00"));
}

TEST(NumberText, GeneralFormIsShortest)
{
    // Up to 15 significant digits are kept: 1/3 gives fifteen threes. 0.00001 stays plain while
    // 0.000001 and 1e20 switch to an exponent with a capital E.
    const std::pair<double, const char *> cases[] = {
        {0.1 * 3, "0,3"},
        {2.5, "2,5"},
        {100, "100"},
        {-7.25, "-7,25"},
        {1.0 / 3, "0,333333333333333"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
        {0, "0"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(formatGeneral(value), QString::fromUtf8(expected)) << value;
}

TEST(NumberText, ParseAcceptsCommaPointAndBlanks)
{
    const std::tuple<const char *, bool, double> cases[] = {
        {"1 920,50", true, 1920.5},
        {"1920.50", true, 1920.5},
        {"1\u00A0920,5", true, 1920.5},
        {"-3,25", true, -3.25},
        {"", false, 0},
        {"abc", false, 0},
        {"1,2,3", false, 0},
        {"12р", false, 0},
        {"  7 ", true, 7},
        {"1e3", true, 1000},
        {"\u22125", true, -5},
        {"+5", true, 5},
        {"+-5", false, 0},
    };
    for (const auto &[text, ok, value] : cases) {
        // Starts at -1 so each failing case checks that `tryParseNumber` still writes 0 into `v`.
        // The `parseNumber` check that follows expects 0 on failure too.
        double v = -1;
        EXPECT_EQ(tryParseNumber(QString::fromUtf8(text), &v), ok) << text;
        EXPECT_DOUBLE_EQ(v, value) << text;
        EXPECT_DOUBLE_EQ(parseNumber(QString::fromUtf8(text)), value) << text;
    }
}

TEST(NumberText, RoundHalfAwayMatchesFormatting)
{
    EXPECT_DOUBLE_EQ(roundHalfAway(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(roundHalfAway(-1.125, 2), -1.13);
    EXPECT_DOUBLE_EQ(roundHalfAway(1.15 * 10, 0), 12.0);
    // `EXPECT_EQ` rather than `EXPECT_DOUBLE_EQ`: the result must equal the double literal 0.15
    // exactly.
    EXPECT_EQ(roundHalfAway(0.145, 2), 0.15);
    EXPECT_EQ(roundHalfAway(2.4999999999999996, 0), 3.0);
}

} // namespace
