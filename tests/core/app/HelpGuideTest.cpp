/*
 * Checks HelpGuide against a small HTML fixture and against the guide shipped with the program. A
 * guide is split into topics at second-level headings, and each topic keeps its anchor, title,
 * plain text and HTML. matching() returns, in document order, the anchors of topics whose title
 * and text hold every query word, ignoring case and reading ё as е. The later tests tie window
 * names to topics, require that ordinary words find their topic, and check the pictures the
 * built-in guide refers to.
 */
#include "core/app/HelpGuide.h"
#include "core/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>

using namespace ruvo;

namespace {

// Two topics, a heading of the third level inside the first, markup and an
// entity that the search must read as text.
const QString kFixture
    = QStringLiteral("<html><body><h1 id=\"top\">Руководство</h1><p>Вступление про склад</p>"
                     "<h2 id=\"a\">Первый раздел</h2><p>Ёлка и <b>ПРОДАЖА</b></p>"
                     "<h3 id=\"a1\">Подробно</h3><p>Клей &amp; грунт</p>"
                     "<h2 id=\"b\">Второй</h2><p>ёж и ель</p></body></html>");

} // namespace

TEST(HelpGuide, TopicsRunFromOneSecondLevelHeadingToTheNext)
{
    // The h1 and its paragraph come before the first h2, so they belong to no topic and only the
    // two h2 sections count.
    const HelpGuide guide(kFixture);
    ASSERT_EQ(guide.topics().size(), 2);
    const HelpGuide::Topic &a = guide.topics().at(0);
    EXPECT_EQ(a.anchor, QStringLiteral("a"));
    EXPECT_EQ(a.title, QStringLiteral("Первый раздел"));
    // The &amp; entity must reach the plain text decoded, and the h3 section's text sits inside
    // topic a.
    EXPECT_TRUE(a.text.contains(QStringLiteral("Клей & грунт"))) << a.text.toStdString();
    EXPECT_FALSE(a.text.contains(QStringLiteral("ёж"))) << "the next topic is not part of it";
    // The last topic ends with its own content, so the document's closing tags are not carried
    // into its HTML.
    EXPECT_FALSE(guide.topics().at(1).html.contains(QStringLiteral("</body>")));
    EXPECT_EQ(guide.topic(QStringLiteral("b"))->title, QStringLiteral("Второй"));
    EXPECT_EQ(guide.topic(QStringLiteral("a1")), nullptr) << "a third-level heading is no topic";
}

TEST(HelpGuide, SearchKeepsTopicsHoldingEveryWordInAnyCaseAndWithYoAsYe)
{
    const HelpGuide guide(kFixture);
    const struct
    {
        const char *query;
        QStringList found;
    } cases[] = {
        {"", {"a", "b"}},
        {"елка", {"a"}},
        {"продажа", {"a"}},
        {"ЕЛЬ", {"b"}},
        {"  ЁЖ  ", {"b"}},
        {"первый ёлка", {"a"}}, // a word of the title and one of the body
        {"подробно грунт", {"a"}}, // the topic's third-level parts belong to it
        {"ёлка ель", {}}, // each word in another topic
        {"клей &", {"a"}},
        {"склад", {}}, // the text before the first topic
        {"h2", {}}, // markup is no text
        {"amp", {}},
    };
    // Results are compared as ordered anchor lists, so the empty query must return a and then b,
    // in the order of the document.
    for (const auto &c : cases)
        EXPECT_EQ(guide.matching(QString::fromUtf8(c.query)), c.found) << c.query;
}

TEST(HelpGuide, EveryWindowNameLeadsToATopicOfTheBuiltInGuide)
{
    // windowTopics() pairs window names with anchors; each anchor must resolve through topic() in
    // the built-in guide.
    const HelpGuide guide = HelpGuide::builtIn();
    for (const auto &[window, topic] : HelpGuide::windowTopics())
        EXPECT_NE(guide.topic(topic), nullptr)
            << window.toStdString() << " -> " << topic.toStdString();
    // The innermost name with a topic wins; names without one are passed by.
    EXPECT_EQ(
        HelpGuide::topicForWidgets({QStringLiteral("StringGridBrig"), QStringLiteral("TabItem2"),
                                    QStringLiteral("TabControl1"), QStringLiteral("Form1")}),
        QStringLiteral("brigade"));
    EXPECT_EQ(
        HelpGuide::topicForWidgets({QStringLiteral("GridKassa"), QStringLiteral("TKassaBook")}),
        QStringLiteral("cash"));
    // A chain with no known name yields an empty string, not some default topic.
    EXPECT_EQ(HelpGuide::topicForWidgets({QStringLiteral("qt_scrollarea_viewport")}), QString());
}

TEST(HelpGuide, BuiltInGuideFindsItsTopicsByWordsOfTheirBody)
{
    const HelpGuide guide = HelpGuide::builtIn();
    const struct
    {
        const char *query;
        const char *topic;
    } cases[] = {
        {"ЛИМИТ", "stock"},
        {"android", "cash"},
        {"развёртка", "rooms"},
        {"РАЗВЕРТКА", "rooms"},
        {"откосов", "rooms"},
        {"подрядчик реквизиты", "contractors"},
        {"примечание цена", "import"},
        {"КС-2 отчётный", "ks2"},
        {"[сумма прописью]", "contract"},
        {"бик", "invoice"},
        {"обновление", "online"},
        {"ресурсы норму", "materials"},
        {"доход бригады", "brigade"},
        {"заметку объекта", "customers"},
    };
    // Each query must find its topic without matching every topic, which also catches a search
    // that keeps everything.
    for (const auto &c : cases) {
        const QStringList found = guide.matching(QString::fromUtf8(c.query));
        EXPECT_TRUE(found.contains(QString::fromUtf8(c.topic)))
            << c.query << ": " << found.join(u' ').toStdString();
        EXPECT_LT(found.size(), guide.topics().size()) << c.query << " picks nothing out";
    }
}

TEST(HelpGuide, EveryPictureOfTheGuideIsShippedSmallAndReadable)
{
    const HelpGuide guide = HelpGuide::builtIn();
    const QStringList images = guide.images();
    ASSERT_FALSE(images.isEmpty());
    for (const QString &src : images) {
        // Image sources are relative to HelpGuide::folder(); a null QImage means the file is
        // missing or cannot be decoded.
        const QString path = HelpGuide::folder() + u'/' + src;
        const QImage image(path);
        EXPECT_FALSE(image.isNull()) << src.toStdString();
        // The cap is 150 * 1024 = 153600 bytes per picture file.
        EXPECT_LE(QFileInfo(path).size(), 150 * 1024) << src.toStdString();
    }
    // Each topic beyond the estimate's own shows its window.
    for (const char *anchor : {"materials", "import", "brigade", "rooms", "ks2", "invoice",
                               "contract", "customers", "contractors", "cash", "stock", "online"}) {
        // Each listed topic must exist and embed at least one <img tag in its HTML.
        const HelpGuide::Topic *t = guide.topic(QString::fromLatin1(anchor));
        ASSERT_NE(t, nullptr) << anchor;
        EXPECT_TRUE(t->html.contains(QStringLiteral("<img "))) << anchor;
    }
}
