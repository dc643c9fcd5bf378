/*
 * Checks how ContactLinks turns typed contact text into tel:, mailto: and web URLs, and that text
 * it refuses comes back as an invalid QUrl.
 */
#include "core/app/ContactLinks.h"
#include "core/TestSupport.h"

using namespace ruvo;

namespace {

TEST(ContactLinks, PhoneTakesOnlyDigitsPlusMinusAndBlanks)
{
    // Each pair is the typed text and the expected URL, where empty means invalid: blanks are
    // dropped, and shell text, parentheses, blank-only input and non-ASCII digits are refused.
    const std::pair<const char *, const char *> cases[] = {
        {"+7 900 123-45-67", "tel:+7900123-45-67"},
        {"8-800-555", "tel:8-800-555"},
        {"123; rm -rf ~", ""},
        {"$(reboot)", ""},
        {"   ", ""},
        {"+7 (900) 1", ""},
        {"١٢٣", ""},
    };
    for (const auto &[typed, url] : cases) {
        const QUrl u = ContactLinks::phoneUrl(QString::fromUtf8(typed));
        EXPECT_EQ(u.isValid() ? u.toString() : QString(), QString::fromUtf8(url)) << typed;
    }
}

TEST(ContactLinks, MailAndWeb)
{
    const QUrl mail = ContactLinks::mailUrl(QStringLiteral("support@example.org"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@example.org"));
    EXPECT_TRUE(mail.query(QUrl::FullyDecoded).contains(QStringLiteral("Руво-Смета 7")));
    EXPECT_EQ(ContactLinks::webUrl(QStringLiteral("https://example.org")).host(),
              QStringLiteral("example.org"));
    // A file: scheme is refused.
    EXPECT_FALSE(ContactLinks::webUrl(QStringLiteral("file:///etc/passwd")).isValid());
}

} // namespace
