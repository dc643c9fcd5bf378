/*
 * Tests TypedNumber::cellText, which returns the text a cell keeps, or no value when the input is
 * refused. A plain number is kept as typed, except that a point becomes a comma. An expression
 * with + - * /, brackets, unary minus and an optional leading "=" is evaluated and written with a
 * comma; 1/3 gives 15 decimals. Malformed expressions, letters and division by zero are refused.
 */
#include "core/estimate/TypedNumber.h"
#include "core/TestSupport.h"

using namespace ruvo;

namespace {

// What a quantity or price cell keeps of what was typed into it.
TEST(TypedNumber, NumbersAndCalculationsAreTakenAnythingElseIsNot)
{
    const struct
    {
        const char *typed;
        const char *kept; // nullptr: refused
    } cases[] = {
        {"12", "12"},
        {"2.5", "2,5"},
        {"1 000,5", "1 000,5"}, // a number stays as typed
        {"", ""},
        {"  ", ""},
        {"2*9", "18"},
        {"=2*9", "18"},
        {"1,5+2.25", "3,75"},
        {"2+3*4", "14"},
        {"(2+3)*4", "20"},
        {"10/4", "2,5"},
        {"10-4-3", "3"},
        {"12/3/2", "2"},
        {"-(2+3)", "-5"},
        {"2*-3", "-6"},
        {"--4", "4"},
        {"= 3 * ( 1,2 + 0.8 )", "6"},
        {"1/3", "0,333333333333333"},
        {"абв", nullptr},
        {"2**9", nullptr},
        {"2*", nullptr},
        {"(2+3", nullptr},
        {"2+3)", nullptr},
        {"()", nullptr},
        {"1/0", nullptr},
        {"1/(2-2)", nullptr},
        {"2,5,1", nullptr},
        {"1.2.3+1", nullptr},
        {"2x9", nullptr},
        {"=", nullptr},
        {"==2", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> kept = TypedNumber::cellText(QString::fromUtf8(c.typed));
        ASSERT_EQ(kept.has_value(), c.kept != nullptr);
        if (c.kept) {
            EXPECT_EQ(*kept, QString::fromUtf8(c.kept));
        }
    }
}

TEST(TypedNumber, DeepBracketsAreRefusedNotOverflowed)
{
    // 100000 nested brackets must be refused without crashing, while 20 levels still evaluate to
    // 1.
    const QString deep = QString(100000, QLatin1Char('(')) + QStringLiteral("1")
        + QString(100000, QLatin1Char(')'));
    EXPECT_FALSE(TypedNumber::cellText(deep).has_value());
    const QString fair
        = QString(20, QLatin1Char('(')) + QStringLiteral("1") + QString(20, QLatin1Char(')'));
    EXPECT_EQ(TypedNumber::cellText(fair), QStringLiteral("1"));
}

} // namespace
