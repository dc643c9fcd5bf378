/*
 * Checks copying and recalculating the two local rate catalogues, and reading and writing the rate
 * note file. PriceDb builds a working folder whose catalogue database holds three rows in price1
 * with two resources in resurs1, and four rows in price2 with one resource in resurs2. Because the
 * seeds differ, every copy or recalculation can be told apart by its rows. The tests call
 * CatalogueCopy's helpers for price arithmetic, captions and target lists, then its database
 * operations against that fixture. RateNote is tested in a temporary folder, including one run
 * under an injected write failure.
 */
#include "core/catalogue/CatalogueCopy.h"
#include "FileFaults.h"
#include "core/TestSupport.h"
#include "core/catalogue/RateNote.h"
#include "core/data/Databases.h"

#include <cerrno>

using namespace ruvo;
using CatalogueCopy::Catalogue;

namespace {

// Both local catalogues with rates and resources of their own.
struct PriceDb
{
    // The members are built in declaration order: the folder exists before paths names it, and
    // paths before the databases open under it.
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    std::unique_ptr<Databases> module;

    PriceDb()
    {
        // The folders are created before Databases opens its files inside them.
        paths.ensureFolders();
        module = std::make_unique<Databases>(paths);
        // The seed rows are written in one transaction that is committed at the end of the
        // constructor.
        Transaction t(db());
        // price1 gets three rows: a heading with no price, a single price and a price range. The
        // last two are tied to resource records a1 and a2, and every row gets the same unit,
        // currency, link, mat and koef.
        for (const auto &[edras, name, rub, rec] : {std::tuple {"1", "Стены", "", ""},
                                                    {"1-1", "Штукатурка", "1 200", "a1"},
                                                    {"1-2", "Шпаклёвка", "350-400", "a2"}})
            db().exec(QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub, dol, rec, "
                                     "link, mat, koef) VALUES (?, ?, 'м2', ?, '$', ?, '700', "
                                     "'m', '0,7')"),
                      {QString::fromUtf8(edras), QString::fromUtf8(name), QString::fromUtf8(rub),
                       QString::fromUtf8(rec)});
        // Both resources belong to record a1; the copy test deletes Вода to make the source
        // smaller than the target.
        db().exec(QStringLiteral("INSERT INTO resurs1 (name, edizm, cena, ras, norma) VALUES "
                                 "('Гипс', 'кг', '12', 'a1', '9'), ('Вода', 'л', '0', 'a1', '5')"));
        // The four price2 rows differ only by name, so the recalculation test can pick out each
        // one by nameras.
        for (const char *name : {"Старая 1", "Старая 2", "Старая 3", "Старая 4"})
            db().exec(QStringLiteral("INSERT INTO price2 (edras, nameras, rub, rec) VALUES "
                                     "('9-1', ?, '5', 'old')"),
                      {QString::fromUtf8(name)});
        db().exec(
            QStringLiteral("INSERT INTO resurs2 (name, ras) VALUES ('Старый ресурс', 'old')"));
        t.commit();
    }
    SqliteDatabase &db() { return module->catalogue().db(); }
    QList<QStringList> rows(const QString &sql) { return db().query(sql).rows; }
    // Returns the nine columns a copy must carry, in id order, so two tables compare row by row.
    QList<QStringList> rates(const QString &table)
    {
        return rows(QStringLiteral("SELECT edras, nameras, edizm, rub, dol, rec, link, mat, koef "
                                   "FROM ")
                    + table + QStringLiteral(" ORDER BY id"));
    }
    QList<QStringList> resources(const QString &table)
    {
        return rows(QStringLiteral("SELECT name, edizm, cena, ras, norma FROM ") + table
                    + QStringLiteral(" ORDER BY id"));
    }
};

} // namespace

TEST(CatalogueCopy, RecalculatedPrices)
{
    // Each case gives an input price, a factor and the expected text, or nullptr when the result
    // must be a null QString.
    const struct
    {
        const char *text;
        double factor;
        const char *expected; // nullptr: the row is left alone
    } cases[] = {
        {"100-150", 1.5, "150-225"},
        {"100-abc", 1.5, "150"}, // the unreadable bound goes, with the "-"
        {"abc-100", 1.5, "150"},
        {"1000", 0.02, "20"},
        {"1234", 0.02, "25"}, // 24.68
        {"1 200", 1.1, "1320"},
        {"1 200.50-1 500", 2, "2401-3000"},
        {"12.5", 2, "25"},
        {"12,5", 2, "25"},
        {" 80 ", 1, "80"},
        {"2.5", 1, "3"}, // halves away from zero
        {"0.5", 1, "1"},
        {"1.15", 10, "12"}, // 11.4999... in binary, 11.5 as written
        {"0", 2, nullptr},
        {"-5", 2, nullptr},
        {"0-0", 2, nullptr},
        {"", 2, nullptr},
        {"   ", 2, nullptr},
        {"договорная", 2, "договорная"},
        {"по-договору", 2, "по-договору"},
    };
    // Worked examples: 1234 × 0.02 = 24.68 rounds to 25. In "1 200.50-1 500" the spaces go and
    // each bound is doubled, 1200.5 → 2401 and 1500 → 3000. Zero, negative, empty and blank prices
    // give a null result, while text with no number comes back unchanged.
    for (const auto &c : cases) {
        const QString got = CatalogueCopy::recalculatedPrice(QString::fromUtf8(c.text), c.factor);
        // Null and empty are told apart here: the nullptr cases must give isNull, not merely an
        // empty string.
        if (c.expected)
            EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.text;
        else
            EXPECT_TRUE(got.isNull()) << c.text << " gave " << got.toStdString();
    }
}

TEST(CatalogueCopy, RecalculationWritesTheDestinationColumn)
{
    PriceDb p;
    // Each price2 row gets its own price and a known dol value, so it shows whether the
    // destination column was overwritten.
    p.db().exec(QStringLiteral("UPDATE price2 SET rub='1234', dol='old' WHERE nameras='Старая 1'"));
    p.db().exec(QStringLiteral("UPDATE price2 SET rub='0', dol='kept' WHERE nameras='Старая 2'"));
    p.db().exec(QStringLiteral("UPDATE price2 SET rub='', dol='kept' WHERE nameras='Старая 3'"));
    p.db().exec(QStringLiteral("UPDATE price2 SET rub='звоните', dol='' WHERE nameras='Старая 4'"));

    // Two rows are written: 1234 × 0.02 gives 25, and the text звоните is copied as it stands. The
    // rows priced 0 and '' keep their old dol.
    EXPECT_EQ(CatalogueCopy::recalculate(p.db(), QStringLiteral("price2"), QStringLiteral("rub"),
                                         QStringLiteral("dol"), 0.02),
              2);
    EXPECT_EQ(
        p.rows(QStringLiteral("SELECT rub, dol FROM price2 ORDER BY id")),
        (QList<QStringList> {{"1234", "25"}, {"0", "kept"}, {"", "kept"}, {"звоните", "звоните"}}));
    // The other catalogue is not touched.
    EXPECT_EQ(p.rows(QStringLiteral("SELECT dol FROM price1 WHERE rec='a1'")),
              (QList<QStringList> {{"$"}}));

    // In place.
    EXPECT_EQ(CatalogueCopy::recalculate(p.db(), QStringLiteral("price1"), QStringLiteral("rub"),
                                         QStringLiteral("rub"), 1.1),
              2);
    // With the same column as source and destination, the heading's empty price stays empty. 1 200
    // × 1.1 = 1320, and each bound of 350-400 becomes 385-440, so two rows are counted.
    EXPECT_EQ(p.rows(QStringLiteral("SELECT rub FROM price1 ORDER BY id")),
              (QList<QStringList> {{""}, {"1320"}, {"385-440"}}));

    // Names that come from elsewhere never reach a statement.
    for (const auto &[table, from, to] : {std::tuple {"resurs1", "rub", "dol"},
                                          {"price1", "rub; DROP", "dol"},
                                          {"price1", "rub", "name"}})
        EXPECT_THROW(CatalogueCopy::recalculate(p.db(), QString::fromUtf8(table),
                                                QString::fromUtf8(from), QString::fromUtf8(to), 2),
                     Error);
}

TEST(CatalogueCopy, CopyReplacesTheTargetAndItsResourcesEntirely)
{
    PriceDb p;
    const QList<QStringList> rates = p.rates(QStringLiteral("price1"));
    const QList<QStringList> resources = p.resources(QStringLiteral("resurs1"));

    // copyLocal must make price2 and resurs2 equal to price1 and resurs1 while leaving the source
    // as it was.
    CatalogueCopy::copyLocal(p.db(), Catalogue::MyPrices, Catalogue::Prices2);

    EXPECT_EQ(p.rates(QStringLiteral("price2")), rates);
    EXPECT_EQ(p.resources(QStringLiteral("resurs2")), resources);
    EXPECT_EQ(p.rates(QStringLiteral("price1")), rates);
    // The tables keep their indexes.
    EXPECT_EQ(p.db().scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                           "AND name IN ('resurs2_ras', 'price2_rec')")),
              QStringLiteral("2"));

    // And back, over a catalogue that now has more rows than the source.
    p.db().exec(QStringLiteral("DELETE FROM price2 WHERE rec='a2'"));
    // After these deletes, price2 holds the first two rates and resurs2 only Гипс. Copying back
    // must shrink price1 from three rows to two and resurs1 from two resources to one.
    p.db().exec(QStringLiteral("DELETE FROM resurs2 WHERE name='Вода'"));
    CatalogueCopy::copyLocal(p.db(), Catalogue::Prices2, Catalogue::MyPrices);
    EXPECT_EQ(p.rates(QStringLiteral("price1")), rates.mid(0, 2));
    EXPECT_EQ(p.resources(QStringLiteral("resurs1")), resources.mid(0, 1));
}

TEST(CatalogueCopy, AFailedCopyLeavesTheOldTargetWhole)
{
    PriceDb p;
    const QList<QStringList> rates = p.rates(QStringLiteral("price2"));
    const QList<QStringList> resources = p.resources(QStringLiteral("resurs2"));
    // The resources are the last thing written.
    p.db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON resurs2 BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));

    // The trigger aborts the first insert into resurs2, after the rates are already written. The
    // throw must undo those price2 rows too, so both target tables keep their seeded rows and the
    // source keeps its three.
    EXPECT_THROW(CatalogueCopy::copyLocal(p.db(), Catalogue::MyPrices, Catalogue::Prices2), Error);

    EXPECT_EQ(p.rates(QStringLiteral("price2")), rates);
    EXPECT_EQ(p.resources(QStringLiteral("resurs2")), resources);
    EXPECT_EQ(p.rates(QStringLiteral("price1")).size(), 3);
}

TEST(CatalogueCopy, TheCopyWindowsTexts)
{
    // The caption keeps its two trailing spaces, and targetsOf lists the other two catalogues in
    // the order MyPrices, Prices2, Server.
    EXPECT_EQ(CatalogueCopy::copyGroupCaption(Catalogue::Prices2),
              QStringLiteral("Копировать \"Расценки 2\" в ...  "));
    EXPECT_EQ(CatalogueCopy::targetsOf(Catalogue::MyPrices),
              (QList<Catalogue> {Catalogue::Prices2, Catalogue::Server}));
    EXPECT_EQ(CatalogueCopy::targetsOf(Catalogue::Prices2),
              (QList<Catalogue> {Catalogue::MyPrices, Catalogue::Server}));
    EXPECT_EQ(CatalogueCopy::targetsOf(Catalogue::Server),
              (QList<Catalogue> {Catalogue::MyPrices, Catalogue::Prices2}));
    EXPECT_EQ(
        CatalogueCopy::recalculateQuestion(QStringLiteral("Рубль РФ"), QStringLiteral("Тенге")),
        QStringLiteral("Пересчитать Рубль РФ  в  Тенге?"));
}

TEST(RateNote, ReadsUtf8AndOldCp1251Files)
{
    test::TempFolder dir;
    const QStringList fallback = {QStringLiteral("из окна")};
    // With no note file at all, read returns the fallback lines.
    EXPECT_EQ(RateNote::read(dir.path(), fallback), fallback);

    const QStringList lines = {QStringLiteral("Цены без НДС."), QStringLiteral("Ёмкость 5-7 %")};
    const struct
    {
        const char *name;
        QByteArray data;
    } files[] = {
        {"utf-8",
         "\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b \xd0\xb1\xd0\xb5\xd0\xb7 "
         "\xd0\x9d\xd0\x94\xd0\xa1.\n\xd0\x81\xd0\xbc\xd0\xba\xd0\xbe\xd1\x81\xd1\x82"
         "\xd1\x8c 5-7 %\n"},
        {"cp1251 with CRLF",
         "\xd6\xe5\xed\xfb \xe1\xe5\xe7 \xcd\xc4\xd1.\r\n"
         "\xa8\xec\xea\xee\xf1\xf2\xfc 5-7 %\r\n"},
    };
    // Both byte strings, one with LF and one with CRLF line ends, must read back as the same two
    // lines, without carriage returns.
    for (const auto &f : files) {
        test::put(RateNote::filePath(dir.path()), f.data);
        EXPECT_EQ(RateNote::read(dir.path(), fallback), lines) << f.name;
    }
    // An emptied file means no note.
    test::put(RateNote::filePath(dir.path()), QByteArray());
    // An existing but empty file gives an empty list, not the fallback.
    EXPECT_EQ(RateNote::read(dir.path(), fallback), QStringList());
}

TEST(RateNote, WritesAllOrNothing)
{
    test::TempFolder dir;
    // The empty middle line checks that a blank line survives a write and a read.
    const QStringList lines = {QStringLiteral("Первая"), QString(), QStringLiteral("Третья")};
    RateNote::write(dir.path(), lines);
    EXPECT_EQ(RateNote::read(dir.path(), {}), lines);
    // Writing no lines leaves a file that reads as empty, so the fallback x is not returned.
    RateNote::write(dir.path(), {});
    EXPECT_EQ(RateNote::read(dir.path(), {QStringLiteral("x")}), QStringList());

    RateNote::write(dir.path(), lines);
    const QByteArray before = test::bytes(RateNote::filePath(dir.path()));
    {
        // The fault scope makes a write step fail with ENOSPC while it lives; the braces end it
        // before the file is checked.
        test::FaultScope fault({WriteStep::Write, ENOSPC, 3});
        EXPECT_THROW(RateNote::write(dir.path(), RateNote::defaultLines()), Error);
    }
    // The failed write must leave the old bytes, and no file other than prim.txt in the folder.
    EXPECT_EQ(test::bytes(RateNote::filePath(dir.path())), before);
    EXPECT_EQ(test::filesIn(dir.path()), QStringList {QStringLiteral("prim.txt")});
}
