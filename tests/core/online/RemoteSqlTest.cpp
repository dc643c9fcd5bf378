/*
 * Checks that remoteUserTable turns a user id into a backtick-quoted table name or refuses it with
 * a message, and that checkTinytext limits a text field by its UTF-8 byte length rather than its
 * letter count, naming the field when the text is too long.
 */
#include "core/online/RemoteSql.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(RemoteSql, UserTableNamesAreCheckedAndQuoted)
{
    struct Case
    {
        QString userId;
        QString table; // empty: refused
    };
    // Accepted ids are trimmed and have hyphens turned into underscores. Exactly 64 letters pass
    // but 65 are refused. Any space inside the id, semicolon, backtick, quote, backslash, dot,
    // non-Latin letter or empty id is refused.
    const Case cases[] = {
        {QStringLiteral("3f2a9c1e-77b0-4c1d-9e2f-0a1b2c3d4e5f"),
         QStringLiteral("`3f2a9c1e_77b0_4c1d_9e2f_0a1b2c3d4e5f`")},
        {QStringLiteral("  user_42 "), QStringLiteral("`user_42`")},
        {QString(64, QLatin1Char('a')),
         QLatin1Char('`') + QString(64, QLatin1Char('a')) + QLatin1Char('`')},
        {QString(65, QLatin1Char('a')), {}},
        {QString(), {}},
        {QStringLiteral("u; DROP TABLE x"), {}},
        {QStringLiteral("u`x"), {}},
        {QStringLiteral("u'x"), {}},
        {QStringLiteral("u\\x"), {}},
        {QStringLiteral("пользователь"), {}},
        {QStringLiteral("a.b"), {}},
    };
    for (const Case &c : cases) {
        const Expected<QString> table = remoteUserTable(c.userId);
        // A refusal must carry a non-empty message. The message is read only when the check
        // failed, because reading the outcome of a success is not what is tested.
        if (c.table.isEmpty()) {
            EXPECT_FALSE(table) << c.userId.toStdString();
            if (!table) {
                EXPECT_FALSE(table.outcome().message().isEmpty());
            }
        } else {
            ASSERT_TRUE(table) << c.userId.toStdString();
            EXPECT_EQ(*table, c.table);
        }
    }
}

TEST(RemoteSql, TinytextCountsBytesNotLetters)
{
    // 255 one-byte letters are the largest text that passes, and 256 fail.
    EXPECT_TRUE(checkTinytext(QString(255, QLatin1Char('a')), QStringLiteral("Name")).succeeded());
    EXPECT_FALSE(checkTinytext(QString(256, QLatin1Char('a')), QStringLiteral("Name")).succeeded());
    // 128 Cyrillic letters are 256 bytes: too long although shorter than 255 letters.
    EXPECT_TRUE(checkTinytext(QString(127, QChar(u'ж')), QStringLiteral("Name")).succeeded());
    // The failure message must include the field name passed in, even when that name is Cyrillic.
    const Outcome tooLong
        = checkTinytext(QString(128, QChar(u'ж')), QStringLiteral("Наименование"));
    EXPECT_TRUE(tooLong.isFailed());
    EXPECT_TRUE(tooLong.message().contains(QStringLiteral("Наименование")));
}

} // namespace
} // namespace ruvo
