#include "core/common/WordMatch.h"
#include "core/TestSupport.h"
#include "core/data/SqliteDatabase.h"

using namespace ruvo;

namespace {

struct Case
{
    const char *text;
    const char *word;
    bool found;
};

const Case kCases[] = {
    {"Демонтаж перегородок", "демонтаж", true},
    {"ДЕМОНТАЖ", "Демонтаж", true},
    {"Шпаклёвка стен", "шпаклевка", true},
    {"Шпаклевка стен", "ШПАКЛЁВКА", true},
    {"Ёлка", "елка", true},
    {"Покраска OSB", "osb", true},
    {"Ђурђевак", "ђурђ", true}, // Cyrillic beyond Russian folds too
    {"ÄRGER", "ärger", true},
    {"Грунтовка 100%", "0%", true},
    {"Грунтовка", "грунтовка ", false},
    {"Шпатель", "шпаклевка", false},
    {"Йогурт", "иогурт", false}, // "й" stays "й"
    {"", "а", false},
    {"что угодно", "", true},
};

TEST(WordMatch, FindsTheWordInAnyLetterCaseAndWithYoAsYe)
{
    for (const Case &c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        const QString word = QString::fromUtf8(c.word);
        EXPECT_EQ(WordMatch::contains(text, word), c.found) << c.text << " / " << c.word;
    }
}

// The query and the search windows must agree: the byte fold inside SQLite
// gives the bytes of the text fold.
TEST(WordMatch, FoldOfUtf8BytesIsTheFoldOfTheText)
{
    for (const Case &c : kCases) {
        for (const char *s : {c.text, c.word}) {
            std::string bytes;
            WordMatch::appendFoldedUtf8(s, bytes);
            EXPECT_EQ(QByteArray::fromStdString(bytes),
                      WordMatch::folded(QString::fromUtf8(s)).toUtf8())
                << s;
        }
    }
    // A broken sequence is kept byte for byte around the folded letters.
    std::string broken;
    WordMatch::appendFoldedUtf8(std::string_view("\xD0\x90\xD0 Z\xFF", 6), broken);
    EXPECT_EQ(broken, std::string("\xD0\xB0\xD0 z\xFF", 6));
}

TEST(WordMatch, EveryLocalConnectionMatchesInQueries)
{
    test::TempFolder dir;
    SqliteDatabase db;
    db.open(dir.file(QStringLiteral("w.db")));
    for (const Case &c : kCases) {
        const QString found = db.scalar(QStringLiteral("SELECT word_match(?, ?)"),
                                        {QString::fromUtf8(c.text), QString::fromUtf8(c.word)});
        EXPECT_EQ(found, c.found ? QStringLiteral("1") : QStringLiteral("0"))
            << c.text << " / " << c.word;
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT word_match(NULL, 'а')")), QStringLiteral("0"));
    // One statement over many rows keeps its word while the texts change.
    db.exec(QStringLiteral("CREATE TABLE t (name TEXT)"));
    for (const char *name : {"Демонтаж", "Монтаж", "ДЕМОНТАЖ окон", "Ёмкость"})
        db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QString::fromUtf8(name)});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE word_match(name, ?)"),
                        {QStringLiteral("демонтаж")}),
              QStringLiteral("2"));
}

} // namespace
