/*
 * Checks the small text helpers used across the program: trimming, letter case, the stored and
 * shown forms of names, SQL quoting and identifier checks, file name components and date forms.
 * Each test feeds fixed inputs and compares them with the exact expected string, so the cases also
 * state how each helper treats empty, odd or out-of-range input.
 */
#include "core/TestSupport.h"
#include "core/common/DateText.h"
#include "core/common/SafePath.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"

using namespace ruvo;

namespace {

TEST(TextUtil, TrimStripsOnlyUpToSpace)
{
    // U+00A0 lies above the space character, so the test expects trimLow to keep it on both sides,
    // while tab, CR, LF, spaces and the control character 0x01 around "abc" are all stripped.
    const QChar nb(0x00A0);
    EXPECT_EQ(trimLow(QStringLiteral("\t\r\n  abc \x01")), QStringLiteral("abc"));
    EXPECT_EQ(trimLow(QString(nb) + QStringLiteral("x") + nb),
              QString(nb) + QStringLiteral("x") + nb);
    // Input made only of spaces trims to an empty string, not to a single space.
    EXPECT_EQ(trimLow(QStringLiteral("   ")), QString());
    // trimLowRight strips only the trailing side, so the two leading spaces of "  a  " survive.
    EXPECT_EQ(trimLowRight(QStringLiteral("  a  ")), QStringLiteral("  a"));
}

TEST(TextUtil, CaseAndNames)
{
    // Case mapping covers Cyrillic, including ё to Ё, and leaves digits and punctuation as they
    // are.
    EXPECT_EQ(upperText(QStringLiteral("раздел 1. ёлка")), QStringLiteral("РАЗДЕЛ 1. ЁЛКА"));
    EXPECT_EQ(lowerText(QStringLiteral("ПОДРАЗДЕЛ")), QStringLiteral("подраздел"));
    // sentenceCase lowers every letter but the first, so an all-capitals title becomes an ordinary
    // sentence; an empty string stays empty.
    EXPECT_EQ(sentenceCase(QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ")),
              QStringLiteral("Локальный ресурсный сметный расчет"));
    EXPECT_EQ(sentenceCase(QString()), QString());
    // storedName turns double quotes into backticks and shownName turns them back, so a name
    // survives the round trip unchanged.
    EXPECT_EQ(storedName(QStringLiteral("ООО \"Ромашка\"")), QStringLiteral("ООО `Ромашка`"));
    EXPECT_EQ(shownName(QStringLiteral("ООО `Ромашка`")), QStringLiteral("ООО \"Ромашка\""));
    // upToFirstComma keeps the text before the first comma only ("Москва") and returns the whole
    // text when there is no comma.
    EXPECT_EQ(upToFirstComma(QStringLiteral("Москва, ул. Ленина, 5")), QStringLiteral("Москва"));
    EXPECT_EQ(upToFirstComma(QStringLiteral("без запятой")), QStringLiteral("без запятой"));
}

TEST(SqlText, QuotedAndIdentifiers)
{
    // quoted doubles each single quote and wraps the result in quotes, so "O'Brien" becomes
    // 'O''Brien' and the injection attempt stays one literal.
    EXPECT_EQ(quoted(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(quoted(QString()), QStringLiteral("''"));
    EXPECT_EQ(quoted(QStringLiteral("'; DROP TABLE x; --")),
              QStringLiteral("'''; DROP TABLE x; --'"));
    // By these cases an identifier must start with an ASCII letter or underscore and contain only
    // ASCII letters, digits and underscores; empty, Cyrillic, spaced and punctuated names are
    // refused.
    const std::pair<const char *, bool> ids[] = {
        {"resurs1", true}, {"_t", true}, {"1abc", false},    {"a b", false},
        {"a;b", false},    {"", false},  {"таблица", false}, {"price1--", false},
    };
    for (const auto &[id, ok] : ids)
        EXPECT_EQ(isSafeIdentifier(QString::fromUtf8(id)), ok) << id;
    // isAllowedIdentifier accepts a name only when it is in the given list.
    EXPECT_TRUE(isAllowedIdentifier(QStringLiteral("resurs2"),
                                    {QStringLiteral("resurs1"), QStringLiteral("resurs2")}));
    EXPECT_FALSE(isAllowedIdentifier(QStringLiteral("resurs3"), {QStringLiteral("resurs1")}));
}

TEST(SafePath, ComponentIsSafe)
{
    // Slashes, backslashes, quotes, the Windows-reserved characters and newlines each become a
    // backtick; names made only of dots or spaces become empty; a trailing dot and space are cut.
    const std::pair<const char *, const char *> cases[] = {
        {"кв. 5/2", "кв. 5`2"},
        {"ООО \"Ромашка\"", "ООО `Ромашка`"},
        {"a\\b|c*d?e:f<g>h", "a`b`c`d`e`f`g`h"},
        {"..", ""},
        {".", ""},
        {"   ", ""},
        {"Дом 5. ", "Дом 5"},
        {"строка\nвторая", "строка`вторая"},
        {"обычное имя", "обычное имя"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(safePathComponent(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // A 300-character name is cut to 120 characters.
    EXPECT_EQ(safePathComponent(QString(300, QLatin1Char('x'))).size(), 120);
}

TEST(DateText, Forms)
{
    const QDate d(2018, 3, 5);
    EXPECT_EQ(shortDate(d), QStringLiteral("05.03.2018"));
    EXPECT_EQ(dateKey(d), QStringLiteral("20180305"));
    EXPECT_EQ(parseShortDate(QStringLiteral("05.03.2018")), d);
    // parseShortDate accepts unpadded day and month, and rejects 31 February as an invalid date.
    EXPECT_EQ(parseShortDate(QStringLiteral("5.3.2018")), d);
    EXPECT_FALSE(parseShortDate(QStringLiteral("31.02.2018")).isValid());
    EXPECT_EQ(monthGenitive(3), QStringLiteral("марта"));
    EXPECT_EQ(monthGenitive(12), QStringLiteral("декабря"));
    // A month number outside 1 to 12 gives an empty string.
    EXPECT_EQ(monthGenitive(13), QString());
    EXPECT_EQ(longDateGenitive(d), QStringLiteral("5 марта 2018"));
}

} // namespace
