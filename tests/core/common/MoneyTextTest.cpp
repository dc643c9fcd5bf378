#include "core/common/MoneyText.h"
#include "core/TestSupport.h"
#include "office/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

using namespace ruvo;

namespace {

// Halves whose double lies a hair below or above the decimal still go away
// from zero; a value off a half by binary noise only is still that half.
TEST(Money, RoundsHalfKopecksAwayFromZero)
{
    const struct
    {
        double value;
        double expected;
    } cases[] = {
        {922.525, 922.53},
        {2.675, 2.68},
        {1.005, 1.01},
        {0.125, 0.13},
        {-0.005, -0.01},
        {-922.525, -922.53},
        {1000000.015, 1000000.02},
        {0.1 + 0.2, 0.3},
        {17749.499999999993, 17749.5},
        {17749.50000000003, 17749.5},
        {22230.244, 22230.24},
        {4001.4449, 4001.44},
        {0, 0},
        {123456789012.345, 123456789012.35},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Money::round(c.value), c.expected);
    }
    EXPECT_TRUE(std::isinf(Money::round(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(Money::round(std::nan(""))));
}

// The forms Russian users type, and what is no amount.
TEST(Money, ParsesTheFormsPeopleType)
{
    const struct
    {
        const char16_t *text;
        std::optional<double> value;
    } cases[] = {
        {u"1 250,50", 1250.5},
        {u"1250.5", 1250.5},
        {u"1 250,50 руб", 1250.5},
        {u"1 250,50 руб.", 1250.5},
        {u"1250,5р", 1250.5},
        {u"1250,5 Р.", 1250.5},
        {u"1\u00A0250,50", 1250.5},
        {u"1 250 ₽", 1250},
        {u"300 рублей", 300},
        {u"-15,5", -15.5},
        {u"1e3", 1000},
        {u"  42  ", 42},
        {u"1.000,50", std::nullopt},
        {u"5000 долл", std::nullopt},
        {u"abc", std::nullopt},
        {u"", std::nullopt},
        {u"руб", std::nullopt},
        {u"12,5,1", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"1e400", std::nullopt},
        {u"р1250", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Money::parse(text), c.value);
        EXPECT_EQ(Money::normalized(text).has_value(), c.value.has_value());
    }
    EXPECT_EQ(Money::normalized(QStringLiteral("1 250,50 руб")), QStringLiteral("1250,5"));
}

// JSON carries the kopeck figure in its shortest form; what is not a number
// is refused rather than written as null.
TEST(Money, JsonNumbersAreKopecks)
{
    const auto text = [](double v) {
        return QJsonDocument(QJsonObject {{QStringLiteral("total"), Money::json(v)}})
            .toJson(QJsonDocument::Compact);
    };
    EXPECT_EQ(text(17749.499999999993), QByteArray(R"({"total":17749.5})"));
    EXPECT_EQ(text(17749.50000000003), QByteArray(R"({"total":17749.5})"));
    EXPECT_EQ(text(922.525), QByteArray(R"({"total":922.53})"));
    EXPECT_EQ(text(1920), QByteArray(R"({"total":1920})"));
    EXPECT_THROW(Money::json(std::numeric_limits<double>::infinity()), Error);
    EXPECT_THROW(Money::json(std::nan("")), Error);
}

} // namespace
