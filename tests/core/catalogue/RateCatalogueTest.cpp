/*
 * Tests for the rate catalogue: reading a price table into rows, the work-kind tree and category
 * list, filters, currency and brigade columns, and batched reads through CatalogueCursor. They
 * also cover the editing helpers (renumbering, price normalisation, writing, clearing, finding,
 * deleting, linking materials), the filter history and the starter catalogue. Most tests build a
 * PriceDb and read it back through RateCatalogue::read, so row indices in the expectations follow
 * the fixture's insertion order: 0 is "0-1", 3 is "1-1-1", 7 is "10".
 */
#include "core/catalogue/RateCatalogue.h"
#include "core/TestSupport.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/FilterHistory.h"
#include "core/catalogue/MaterialLists.h"
#include "core/catalogue/StarterCatalogue.h"
#include "core/data/Databases.h"
#include "core/settings/IniFile.h"

#include <QSet>

using namespace ruvo;

namespace {

// A price database with a small catalogue: a sub-kind before the first kind,
// kind 1 with a sub-kind, kind 10 and rates whose numbers would fool a prefix.
struct PriceDb
{
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    // Created in the constructor body, after paths.ensureFolders() has run.
    std::unique_ptr<Databases> module;

    PriceDb()
    {
        paths.ensureFolders();
        module = std::make_unique<Databases>(paths);
        // Columns are number, name, unit, price and brigade price. The insert stores the price in
        // rub, "$" plus the price in dol, the fifth value in link, and 'm' in mat for every row.
        // So row "1-1-1" reads "90" in currency 0, "$90" in currency 1, and link "10".
        const char *rows[][5] = {
            {"0-1", "Прочее", "пв", "", ""},
            {"1", "Демонтаж", "", "", ""},
            {"1-1", "Полы", "пв", "999", ""},
            {"1-1-1", "Демонтаж линолеума", "м2", "90", "10"},
            {"1-2", "Демонтаж двери", "шт.", "500", "20"},
            {"2", "Стены", "", "", ""},
            {"2-1", "Штукатурка 100% гипсовая", "м2", "1 200.50-1 500", ""},
            {"10", "Уборка", "", "", ""},
            {"10-1", "Вывоз мусора", "т", "3000", ""},
        };
        SqliteDatabase &db = module->catalogue().db();
        // The nine inserts are committed together by one transaction.
        Transaction t(db);
        for (const auto &r : rows)
            db.exec(
                QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub, dol, link, mat) "
                               "VALUES (?, ?, ?, ?, ?, ?, 'm')"),
                {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                 QString::fromUtf8(r[3]), QStringLiteral("$") + QString::fromUtf8(r[3]),
                 QString::fromUtf8(r[4])});
        t.commit();
    }
    SqliteDatabase &db() { return module->catalogue().db(); }
    // Returns the numbers of the rows a default RateCatalogue reads under the given filter, in
    // read order.
    QStringList numbers(const QString &filter)
    {
        RateCatalogue cat;
        cat.filter = filter;
        QStringList n;
        for (const CatalogueRow &r : cat.read(db()).rows)
            n << r.edras;
        return n;
    }
};

TEST(RateCatalogue, TreeAndCategoryList)
{
    PriceDb p;
    RateCatalogue cat;
    const CatalogueRead read = cat.read(p.db());
    // The kind list starts with the "   Все" entry; each kind follows as "number name". The
    // sub-kind "0-1", which comes before any kind, hangs under "   Все". Kind 1 holds only "1-1",
    // because "1-2" has unit "шт." and is a rate. Kind 10 has no sub-kind, since "10-1" is a rate.
    ASSERT_TRUE(read.rebuilt);
    EXPECT_EQ(read.kinds, QStringList({"   Все", "1 Демонтаж", "2 Стены", "10 Уборка"}));
    ASSERT_EQ(read.tree.size(), 4);
    EXPECT_EQ(read.tree.at(0), (CatalogueTreeNode {"   Все", {"0-1 Прочее"}}));
    EXPECT_EQ(read.tree.at(1), (CatalogueTreeNode {"1 Демонтаж", {"1-1 Полы"}}));
    EXPECT_TRUE(read.tree.at(3).children.isEmpty());
    // Headings show no price, even when one is stored; kinds show no unit.
    EXPECT_EQ(read.rows.at(2).price, QString());
    EXPECT_EQ(read.rows.at(3).price, QStringLiteral("90"));
    EXPECT_EQ(read.rows.at(7).edizm, QString());
}

// Reading a batch at a time gives the rows one read gives, in its order,
// and the headings alone the tree and category list it builds: whatever the
// tab, currency or filter, with gaps in the row keys and units that only
// look like a sub-kind's.
TEST(RateCatalogue, BatchesAndHeadingsAgreeWithOneRead)
{
    PriceDb p;
    // Rows of kind 3 whose units only resemble "пв": different case, surrounding whitespace, an
    // inner space, or extra letters.
    const char *extra[][3] = {
        {"3", "Плитка", "м2"},   {"3-1", "Пол", "ПВ"},     {"3-1-1", "Укладка", " пВ\t"},
        {"3-2", "Стены", "п в"}, {"3-3", "Фартук", "пвх"}, {"3-4", "Подвид", "Пв"},
    };
    for (const auto &r : extra)
        p.db().exec(QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub, koef, link) "
                                   "VALUES (?, ?, ?, '10', '1,1', '9')"),
                    {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    // A row with NULL number and name. Then two rows are deleted, which leaves gaps in the row
    // keys.
    p.db().exec(QStringLiteral("INSERT INTO price1 (edras, nameras) VALUES (NULL, NULL)"));
    p.db().exec(QStringLiteral("DELETE FROM price1 WHERE edras IN ('1-1-1', '2')"));
    // price2 gets the same rows in reverse id order, with the rouble price copied into dol. The
    // Price2 states therefore have prices in currency 1.
    p.db().exec(QStringLiteral("INSERT INTO price2 (edras, nameras, edizm, dol) "
                               "SELECT edras, nameras, edizm, rub FROM price1 ORDER BY id DESC"));

    struct State
    {
        RateCatalogue::Tab tab;
        bool brigade;
        int currency;
        QString filter;
    };
    const State states[] = {
        {RateCatalogue::Tab::MyPrice, false, 0, CatalogueFilter::all()},
        {RateCatalogue::Tab::MyPrice, false, 1, CatalogueFilter::kind(3)},
        {RateCatalogue::Tab::MyPrice, false, 0, CatalogueFilter::word(QStringLiteral("о"))},
        {RateCatalogue::Tab::MyPrice, false, 0,
         CatalogueFilter::word(QStringLiteral("нет такого"))},
        {RateCatalogue::Tab::Price2, false, 1, CatalogueFilter::all()},
        {RateCatalogue::Tab::Price2, true, 0, CatalogueFilter::all()},
    };
    for (const State &s : states) {
        SCOPED_TRACE(s.filter.toStdString()
                     + (s.tab == RateCatalogue::Tab::Price2 ? " price2" : ""));
        RateCatalogue cat;
        cat.tab = s.tab;
        cat.brigadeMode = s.brigade;
        cat.currency = s.currency;
        cat.filter = s.filter;
        const CatalogueRead whole = cat.read(p.db());
        // With no filter at least twelve rows must come back, so the comparison below cannot pass
        // on an empty read.
        ASSERT_GE(whole.rows.size(), s.filter == CatalogueFilter::all() ? 12 : 0);
        // Batch sizes include one row, more than the whole table, and -1. The 100-round cap ends
        // the loop if the cursor never reaches its end. The batches joined together must equal the
        // single read.
        for (const int batch : {1, 2, 5, 1000, -1}) {
            CatalogueCursor cursor(cat);
            QList<CatalogueRow> rows;
            for (int round = 0; !cursor.atEnd() && round < 100; ++round)
                rows += cursor.next(p.db(), batch);
            EXPECT_TRUE(cursor.atEnd());
            // Once at its end, the cursor yields nothing more.
            EXPECT_TRUE(cursor.next(p.db(), batch).isEmpty());
            EXPECT_EQ(rows, whole.rows) << "batches of " << batch;
        }
        // readHeadings builds the same kinds and tree as a full read but returns no rows.
        const CatalogueRead headings = cat.readHeadings(p.db());
        EXPECT_TRUE(headings.rows.isEmpty());
        EXPECT_EQ(headings.kinds, whole.kinds);
        EXPECT_EQ(headings.tree, whole.tree);
    }
}

TEST(RateCatalogue, FiltersSelectTheRightRows)
{
    PriceDb p;
    // kind(1) gives the rows under kind 1 without the kind row itself, and kind(10) does not pick
    // up "1-…". numberPrefix trims the leading space, and " 1-" does not match "10-1". "_" matches
    // nothing, so it is not a one-character wildcard. The quoted statement matches nothing.
    const std::pair<QString, QStringList> cases[] = {
        {CatalogueFilter::kind(1), {"1-1", "1-1-1", "1-2"}},
        {CatalogueFilter::kind(10), {"10-1"}},
        {CatalogueFilter::below(QStringLiteral("1-1")), {"1-1-1"}},
        {CatalogueFilter::numberPrefix(QStringLiteral(" 1-")), {"1-1", "1-1-1", "1-2"}},
        {CatalogueFilter::word(QStringLiteral("Демонтаж")), {"1", "1-1-1", "1-2"}},
        {CatalogueFilter::word(QStringLiteral("100%")), {"2-1"}},
        {CatalogueFilter::word(QStringLiteral("0%")), {"2-1"}},
        {CatalogueFilter::word(QStringLiteral("_")), {}},
        {CatalogueFilter::word(QStringLiteral("'; DROP TABLE price1; --")), {}},
    };
    for (const auto &[filter, expected] : cases)
        EXPECT_EQ(p.numbers(filter), expected) << filter.toStdString();
    // All nine rows are still there, so the quoted text in the last case never ran as SQL.
    EXPECT_EQ(p.numbers(CatalogueFilter::all()).size(), 9);
}

TEST(RateCatalogue, WordFilterIgnoresLetterCaseAndReadsYoAsYe)
{
    PriceDb p;
    // Every name is stored as number "2-9" with unit "шт.", so each one reads as a rate.
    for (const char *name :
         {"Шпатлёвка стен", "Шпатлевка потолка", "Ёмкость для раствора", "Емкость под воду",
          "Шпатель", "ДЕМОНТАЖ плинтуса", "Демонтаж двери", "Покраска OSB-плиты"}) {
        p.db().exec(
            QStringLiteral("INSERT INTO price1 (edras, nameras, edizm) VALUES (?, ?, 'шт.')"),
            {QStringLiteral("2-9"), QString::fromUtf8(name)});
    }
    auto names = [&](const char *word) {
        RateCatalogue cat;
        cat.filter = CatalogueFilter::word(QString::fromUtf8(word));
        QStringList n;
        for (const CatalogueRow &r : cat.read(p.db()).rows)
            n << r.nameras;
        return n;
    };
    const QStringList putty {"Шпатлёвка стен", "Шпатлевка потолка"};
    const QStringList tanks {"Ёмкость для раствора", "Емкость под воду"};
    // Matching is a case-insensitive substring of the name, with "ё" and "е" equal both ways. It
    // works for Cyrillic and Latin letters and also in the middle of a word ("мкость"). A whole
    // phrase must appear as typed, and "шпатлевки" finds nothing.
    const std::pair<const char *, QStringList> cases[] = {
        {"Шпатлевка", putty},
        {"Шпатлёвка", putty},
        {"Емкость", tanks},
        {"Ёмкость", tanks},
        {"мкость", tanks},
        {"ёмкость", tanks},
        {"ЕМКОСТЬ", tanks},
        {"шпатлевка", putty},
        {"ШПАТЛЁВКА СТЕН", {"Шпатлёвка стен"}},
        {"демонтаж плинтуса", {"ДЕМОНТАЖ плинтуса"}},
        {"osb", {"Покраска OSB-плиты"}},
        {"шпатлевки", {}},
    };
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(names(word), expected) << word;
}

TEST(RateCatalogue, EmptyResultKeepsOnlyAll)
{
    PriceDb p;
    RateCatalogue cat;
    cat.filter = CatalogueFilter::word(QStringLiteral("нет такого"));
    // With rebuild off, an empty result still reports rebuilt and keeps only the "all" entry.
    cat.rebuild = false;
    const CatalogueRead read = cat.read(p.db());
    EXPECT_TRUE(read.rebuilt);
    EXPECT_EQ(read.kinds, QStringList {RateCatalogue::kAll});
}

TEST(RateCatalogue, CurrencyAndTablesAndBrigadeView)
{
    PriceDb p;
    RateCatalogue cat;
    // Currency 1 reads the dol column.
    cat.currency = 1;
    EXPECT_EQ(cat.read(p.db()).rows.at(3).price, QStringLiteral("$90"));
    cat.currency = 4; // tenge: empty for every row
    EXPECT_EQ(cat.read(p.db()).rows.at(3).price, QString());
    cat.tab = RateCatalogue::Tab::Price2;
    EXPECT_EQ(cat.table(), QStringLiteral("price2"));
    EXPECT_EQ(cat.resursTable(), QStringLiteral("resurs2"));
    // The Price2 tab reads price2, which this fixture leaves empty.
    EXPECT_TRUE(cat.read(p.db()).rows.isEmpty());
    // Brigade mode on the Price2 tab reads price1 and shows each rate's brigade price in link.
    cat.brigadeMode = true;
    EXPECT_EQ(cat.table(), QStringLiteral("price1"));
    EXPECT_TRUE(cat.brigadeView());
    cat.currency = 0;
    EXPECT_EQ(cat.read(p.db()).rows.at(3).link, QStringLiteral("10"));
    cat.tab = RateCatalogue::Tab::MyPrice;
    EXPECT_EQ(cat.read(p.db()).rows.at(3).link, QString()); // not shown there
}

TEST(CatalogueRow, KindsAreToldByTheHyphen)
{
    // A number with no hyphen is a work kind whatever its unit. One hyphen with unit "пв" is a
    // sub-kind, in any case and with surrounding spaces. Any other unit, or a second hyphen, makes
    // a rate.
    const std::tuple<const char *, const char *, CatalogueRowKind> cases[] = {
        {"3", "", CatalogueRowKind::WorkKind},     {"100", "м2", CatalogueRowKind::WorkKind},
        {"3-2", "ПВ ", CatalogueRowKind::SubKind}, {"3-2", "пв", CatalogueRowKind::SubKind},
        {"3-2-7", "м2", CatalogueRowKind::Rate},   {"100-1", "шт.", CatalogueRowKind::Rate},
    };
    for (const auto &[number, unit, kind] : cases)
        EXPECT_EQ(catalogueRowKind(QString::fromUtf8(number), QString::fromUtf8(unit)), kind)
            << number;
}

// Builds a row numbered "?", so the numbers renumbering assigns stand out.
CatalogueRow row(const char *name, const char *unit = "", const char *price = "")
{
    CatalogueRow r;
    r.edras = QStringLiteral("?");
    r.nameras = QString::fromUtf8(name);
    r.edizm = QString::fromUtf8(unit);
    r.price = QString::fromUtf8(price);
    return r;
}

TEST(CatalogueEditing, RenumberingGivesConsecutiveNumbers)
{
    // Trace of the result: "Ранняя" comes before any kind and becomes "0-1". "Вид A" becomes kind
    // 1, its sub-kinds become 1-1 and 1-2, and their rates 1-1-1, 1-1-2 and 1-2-1. The empty row
    // keeps "?". "Вид B" becomes 2, and "Р4", directly under it, becomes 2-1.
    QList<CatalogueRow> rows = {row("Ранняя", "шт.", "5"),
                                row("Вид A"),
                                row("Подвид", "пв"),
                                row("Р1", "м2", "1"),
                                row("Р2", "м2", "2"),
                                row("Подвид 2", "ПВ"),
                                row("Р3", "м2", "3"),
                                row(""),
                                row("Вид B"),
                                row("Р4", "т", "4")};
    CatalogueEditing::renumberRates(rows);
    QStringList numbers;
    for (const CatalogueRow &r : rows)
        numbers << r.edras;
    EXPECT_EQ(numbers,
              QStringList({"0-1", "1", "1-1", "1-1-1", "1-1-2", "1-2", "1-2-1", "?", "2", "2-1"}));
}

TEST(CatalogueEditing, PositionPriceNormalisation)
{
    // A price range keeps its first number, with spaces and no-break spaces dropped and a comma as
    // the decimal mark. Zero, empty, non-numeric and negative input all give an empty price.
    const std::pair<const char *, const char *> cases[] = {
        {"1 200.50-1 500", "1200,50"},
        {"350", "350"},
        {"12.5", "12,5"},
        {"0", ""},
        {"", ""},
        {"договорная", ""},
        {"-5", ""},
        {"1\u00A0000", "1000"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CatalogueEditing::positionPrice(QString::fromUtf8(in)), QString::fromUtf8(out))
            << in;
}

TEST(CatalogueEditing, BrigadeKoef)
{
    // Brigade price over price with a decimal comma: 700 / 1000 = 0,7, and 100 / 300 gives fifteen
    // decimals. A zero price or a price range gives an empty result.
    EXPECT_EQ(CatalogueEditing::brigadeKoef(QStringLiteral("1000"), QStringLiteral("700")),
              QStringLiteral("0,7"));
    EXPECT_EQ(CatalogueEditing::brigadeKoef(QStringLiteral("300"), QStringLiteral("100")),
              QStringLiteral("0,333333333333333"));
    EXPECT_EQ(CatalogueEditing::brigadeKoef(QStringLiteral("0"), QStringLiteral("100")), QString());
    EXPECT_EQ(CatalogueEditing::brigadeKoef(QStringLiteral("1000-1200"), QStringLiteral("700")),
              QString());
}

TEST(CatalogueEditing, WriteKeepsHiddenColumnsAndSkipsEmptyRows)
{
    PriceDb p;
    RateCatalogue cat;
    // Row 3 is "1-1-1". Its name gets a quote, "%" and "_" to check that they are stored and
    // searched literally.
    QList<CatalogueRow> rows = cat.read(p.db()).rows;
    rows[3].price = QStringLiteral("95");
    rows[3].nameras = QStringLiteral("Демонтаж линолеума 'с клеем' 50%_x");
    rows.insert(4, row("Новая расценка", "м2", "40"));
    // An all-empty row keeps "?" when renumbered and is not written, so price1 ends with ten rows:
    // nine plus the new rate.
    rows.insert(5, row("")); // phantom row: all empty
    CatalogueEditing::renumberRates(rows);
    CatalogueEditing::writeRates(p.db(), QStringLiteral("price1"), QStringLiteral("rub"), rows);

    const QueryResult r
        = p.db().query(QStringLiteral("SELECT edras, nameras, rub, dol, link, mat FROM price1"));
    ASSERT_EQ(r.size(), 10);
    // The edited rate keeps its dol, link and mat values. The inserted rate has them empty.
    EXPECT_EQ(r.rows.at(3),
              QStringList({"1-1-1", "Демонтаж линолеума 'с клеем' 50%_x", "95", "$90", "10", "m"}));
    EXPECT_EQ(r.rows.at(4), QStringList({"1-1-2", "Новая расценка", "40", "", "", ""}));
    // The rate read with its brigade price not shown keeps it.
    EXPECT_EQ(r.rows.at(5), QStringList({"1-1-3", "Демонтаж двери", "500", "$500", "20", "m"}));
    // On the brigade view the grid's brigade prices are written.
    cat.tab = RateCatalogue::Tab::Price2;
    cat.brigadeMode = true;
    rows = cat.read(p.db()).rows;
    // Row 5 of this read is again "Демонтаж двери"; the last argument true makes writeRates store
    // the grid's link values.
    rows[5].link = QStringLiteral("350");
    CatalogueEditing::writeRates(p.db(), QStringLiteral("price1"), QStringLiteral("rub"), rows,
                                 true);
    EXPECT_EQ(
        p.db().scalar(QStringLiteral("SELECT link FROM price1 WHERE nameras='Демонтаж двери'")),
        QStringLiteral("350"));
    // Found as typed.
    RateCatalogue again;
    again.filter = CatalogueFilter::word(QStringLiteral("'с клеем' 50%_"));
    EXPECT_EQ(again.read(p.db()).rows.size(), 1);
}

TEST(CatalogueEditing, FailedWriteLeavesTheOldCatalogue)
{
    PriceDb p;
    RateCatalogue cat;
    const QList<CatalogueRow> before = cat.read(p.db()).rows;
    // A trigger that fails half-way through the inserts.
    p.db().exec(
        QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON price1 WHEN NEW.nameras = 'Стены' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(CatalogueEditing::writeRates(p.db(), QStringLiteral("price1"),
                                              QStringLiteral("rub"), before),
                 Error);
    EXPECT_EQ(cat.read(p.db()).rows, before);
    // A table name carrying an extra statement makes writeRates throw Error.
    EXPECT_THROW(CatalogueEditing::writeRates(p.db(), QStringLiteral("price1; DROP TABLE x"),
                                              QStringLiteral("rub"), before),
                 Error);
}

TEST(CatalogueEditing, ClearAndFind)
{
    PriceDb p;
    p.db().exec(QStringLiteral("INSERT INTO resurs1 (name, ras) VALUES ('Клей', '10')"));
    EXPECT_TRUE(CatalogueEditing::hasResources(p.db(), QStringLiteral("resurs1")));
    // The question names the resources only when the flag is true.
    EXPECT_EQ(CatalogueEditing::clearQuestion(QStringLiteral("Мои расценки"), true),
              QStringLiteral("Удалить Мои расценки и ресурсы, привязанные к расценкам?"));
    EXPECT_EQ(CatalogueEditing::clearQuestion(QStringLiteral("Расценки 2"), false),
              QStringLiteral("Удалить Расценки 2?"));
    RateCatalogue cat;
    const QList<CatalogueRow> rows = cat.read(p.db()).rows;
    // findRow looks for the text in column 1 case-insensitively, starting from the given row. It
    // returns the row index, or -1 when no later row matches.
    EXPECT_EQ(CatalogueEditing::findRow(rows, 1, QStringLiteral("демонтаж"), 0), 1);
    EXPECT_EQ(CatalogueEditing::findRow(rows, 1, QStringLiteral("ДЕМОНТАЖ"), 2), 3);
    EXPECT_EQ(CatalogueEditing::findRow(rows, 1, QStringLiteral("демонтаж"), 5), -1);
    // Clearing empties both the rate table and its resource table.
    CatalogueEditing::clearCatalogue(p.db(), QStringLiteral("price1"), QStringLiteral("resurs1"));
    EXPECT_TRUE(cat.read(p.db()).rows.isEmpty());
    EXPECT_FALSE(CatalogueEditing::hasResources(p.db(), QStringLiteral("resurs1")));
}

TEST(CatalogueEditing, DeleteRemovesOnlyTheRateOfItsCatalogue)
{
    PriceDb p;
    const QString id
        = p.db().scalar(QStringLiteral("SELECT id FROM price1 WHERE nameras='Демонтаж линолеума'"));
    // The same id in the other catalogue must survive.
    p.db().exec(QStringLiteral("INSERT INTO price2 (id, edras, nameras) VALUES (?, '1', 'Вид')"),
                {id});
    CatalogueEditing::deleteRate(p.db(), QStringLiteral("price1"), id);
    EXPECT_EQ(p.numbers(CatalogueFilter::all()),
              QStringList({"0-1", "1", "1-1", "1-2", "2", "2-1", "10", "10-1"}));
    EXPECT_EQ(p.db().scalar(QStringLiteral("SELECT count(*) FROM price2")), QStringLiteral("1"));
    // A table name with a condition appended makes deleteRate throw Error.
    EXPECT_THROW(CatalogueEditing::deleteRate(p.db(), QStringLiteral("price1 WHERE 1; --"), id),
                 Error);
}

TEST(CatalogueEditing, LinkedMaterialsAreAddedOnce)
{
    PriceDb p;
    p.db().exec(QStringLiteral(
        "INSERT INTO resurs1 (name, edizm, cena, ras) VALUES ('Клей', 'кг', '50', '10')"));
    p.db().exec(QStringLiteral(
        "INSERT INTO resurs1 (name, edizm, cena, ras) VALUES ('Грунт ''Про''', 'л', '80', '10')"));
    SqliteDatabase &smeta = p.module->estimate().db();
    smeta.exec(QStringLiteral("INSERT INTO materials (namemat, price) VALUES ('Клей', '45')"));
    // Both resources carry rate key "10". "Клей" is already in the estimate and keeps its price of
    // 45, so only the other material is added and the count is 1. The doubled quotes in its name
    // store a single quote, which the next query must find.
    EXPECT_EQ(CatalogueEditing::addLinkedMaterials(p.db(), QStringLiteral("resurs1"),
                                                   QStringLiteral("10"), smeta),
              1);
    EXPECT_EQ(smeta.scalar(QStringLiteral("SELECT price FROM materials WHERE namemat='Клей'")),
              QStringLiteral("45"));
    EXPECT_EQ(
        smeta.scalar(QStringLiteral("SELECT edizm FROM materials WHERE namemat='Грунт ''Про'''")),
        QStringLiteral("л"));
    // A second call finds both names listed and adds none.
    EXPECT_EQ(CatalogueEditing::addLinkedMaterials(p.db(), QStringLiteral("resurs1"),
                                                   QStringLiteral("10"), smeta),
              0);
}

TEST(FilterHistory, FiveNewestLastWithoutDuplicates)
{
    test::TempFolder dir;
    const QString file = dir.file(QStringLiteral("filter works.txt"));
    // A missing file loads as an empty history.
    QStringList h = FilterHistory::load(file);
    EXPECT_TRUE(h.isEmpty());
    // The repeated "окно" is not added again and keeps its first place, so six adds leave five
    // entries.
    for (const char *w : {"окно", "дверь", "пол", "окно", "стена", "потолок"})
        FilterHistory::add(h, QString::fromUtf8(w));
    EXPECT_EQ(h, QStringList({"окно", "дверь", "пол", "стена", "потолок"}));
    // A sixth distinct entry drops the oldest one, "окно", and add reports true.
    EXPECT_TRUE(FilterHistory::add(h, QStringLiteral("плитка")));
    EXPECT_EQ(h, QStringList({"дверь", "пол", "стена", "потолок", "плитка"}));
    // An entry already present makes add return false.
    EXPECT_FALSE(FilterHistory::add(h, QStringLiteral("пол")));
    ASSERT_TRUE(FilterHistory::save(file, h));
    EXPECT_EQ(FilterHistory::load(file), h);
}

TEST(StarterCatalogue, LoadedOnceIntoAnEmptyCatalogueOnly)
{
    // The shipped rows must hold enough kinds and rates, and their numbers must already be what
    // renumberRates produces.
    const QList<CatalogueRow> rows = StarterCatalogue::rows();
    int kinds = 0, rates = 0;
    for (const CatalogueRow &r : rows) {
        kinds += catalogueRowKind(r) == CatalogueRowKind::WorkKind;
        rates += catalogueRowKind(r) == CatalogueRowKind::Rate;
    }
    EXPECT_GE(kinds, 8);
    EXPECT_GE(rates, 150);
    // The shipped numbers are the ones the renumbering rule gives.
    QList<CatalogueRow> renumbered = rows;
    CatalogueEditing::renumberRates(renumbered);
    EXPECT_EQ(renumbered, rows);

    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    {
        // The first IniFile goes out of scope before another is opened on the same file.
        IniFile ini(paths.iniFile());
        // loadOnce returns the number of rows it loaded into the empty catalogue.
        EXPECT_EQ(StarterCatalogue::loadOnce(m.catalogue().db(), ini), rows.size());
    }
    // The rates that use materials bring them: every shipped resource names
    // a shipped rate and a material of the starter list, and reaches its rate by key.
    QSet<QString> listed;
    for (const MaterialListRow &mat : MaterialLists::starterRows())
        listed.insert(mat.name);
    const QList<StarterCatalogue::StarterResource> shipped = StarterCatalogue::resources();
    EXPECT_GE(shipped.size(), 15);
    for (const StarterCatalogue::StarterResource &r : shipped) {
        EXPECT_TRUE(listed.contains(r.name)) << r.name.toStdString();
        // A shipped resource is linked by its rate's rec key, found here from the rate number, and
        // not by the number itself.
        const QString key = m.catalogue().db().scalar(
            QStringLiteral("SELECT rec FROM price1 WHERE edras=?"), {r.rateNumber});
        ASSERT_FALSE(key.isEmpty()) << r.rateNumber.toStdString();
        EXPECT_FALSE(m.catalogue()
                         .db()
                         .query(QStringLiteral("SELECT * FROM resurs1 WHERE ras=? AND name=?"),
                                {key, r.name})
                         .isEmpty())
            << r.name.toStdString();
    }
    // The user clears it: it does not come back.
    m.catalogue().db().exec(QStringLiteral("DELETE FROM price1"));
    IniFile ini(paths.iniFile());
    // A catalogue emptied after the first load is not refilled.
    EXPECT_EQ(StarterCatalogue::loadOnce(m.catalogue().db(), ini), 0);
    EXPECT_EQ(m.catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM price1")),
              QStringLiteral("0"));

    // A catalogue the user already has is never touched.
    test::TempFolder dir2;
    WorkPaths paths2(dir2.path());
    paths2.ensureFolders();
    Databases m2(paths2);
    m2.catalogue().db().exec(
        QStringLiteral("INSERT INTO price1 (edras, nameras) VALUES ('1', 'Моё')"));
    IniFile ini2(paths2.iniFile());
    // A fresh setup whose catalogue already has a row gets nothing loaded, and the row is kept.
    EXPECT_EQ(StarterCatalogue::loadOnce(m2.catalogue().db(), ini2), 0);
    EXPECT_EQ(m2.catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM price1")),
              QStringLiteral("1"));
}

} // namespace
