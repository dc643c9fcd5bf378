/*
 * Tests CashBook and the amount rules beside it, on a bare SQLite file built from
 * DatabaseSchema::cashBook(). Free tests check how amount texts become numbers in computeTotals
 * and what typedCashAmount keeps of typed text. Fixture tests store entries through CashBook, then
 * read them back through its queries or with raw SQL on the cash, checks, storage, customer and
 * Object tables. Receipt lines link to an entry only through its receipt key, held in the cash
 * table's cheki column; several tests follow that key through attach, store, delete and upgrade.
 */
#include "core/cash/CashBook.h"
#include "core/TestSupport.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"

using namespace ruvo;

namespace {

// A cash database with its real tables.
class CashBookFixture : public ::testing::Test
{
protected:
    // Every schema statement runs on a fresh file in the temp folder, so each test starts from an
    // empty book.
    void SetUp() override
    {
        m_db.open(m_dir.file(QStringLiteral("cashbase.db")));
        for (const QString &sql : DatabaseSchema::cashBook())
            m_db.exec(sql);
    }

    // Stores a one-amount entry and returns the copy store() filled in, which carries the new id
    // and the amount as stored. The defaults make Иванов's Дача the usual party.
    CashEntry add(const QString &date, CashAmount amount, const QString &value,
                  const QString &customer = QStringLiteral("Иванов"),
                  const QString &object = QStringLiteral("Дача"))
    {
        CashEntry e;
        e.date = date;
        e.amount(amount) = value;
        e.customer = customer;
        e.object = object;
        m_book.store(e);
        return e;
    }

    // The table name is concatenated because SQL parameters cannot stand for a table; only the
    // tests' literal names pass through here.
    QString count(const QString &table)
    {
        return m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + table);
    }

    test::TempFolder m_dir;
    SqliteDatabase m_db;
    CashBook m_book {m_db};
};

// Comma and dot both serve as decimal marks, and plain or no-break spaces group thousands. Empty
// text, blanks and words read as 0. Material is the only amount, so expenses equal it in each
// case.
TEST(CashTotals, AmountsReadAsNumbersWhateverTheirText)
{
    const struct
    {
        QString text;
        double value;
    } cases[] = {
        {QStringLiteral("1500,50"), 1500.5},
        {QStringLiteral("1500.50"), 1500.5}, // typed on the phone
        {QStringLiteral("1 500,50"), 1500.5},
        {QStringLiteral("1\u00A0500,50"), 1500.5},
        {QString(), 0},
        {QStringLiteral("  "), 0},
        {QStringLiteral("аванс"), 0},
    };
    for (const auto &c : cases) {
        CashEntry e;
        e.amount(CashAmount::Material) = c.text;
        const CashTotals t = computeTotals({e});
        EXPECT_DOUBLE_EQ(t.amount(CashAmount::Material), c.value) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(t.expenses(), c.value) << c.text.toStdString();
    }
}

// Each amount counts to the kopeck, and a text that is no number counts as 0
// however much it looks like money: the report prints it as it stands.
TEST(CashTotals, EveryAmountCountsToTheKopeck)
{
    // Each entry is counted twice, which shows that every amount is rounded to the kopeck first:
    // 922,525 becomes 922,53 per line and 1845,06 in all, not 1845,05. A currency letter or a dot
    // used for thousands makes the text no number, while 1e3 reads as 1000. Two incomes of 500
    // give the 1000 the remainder starts from.
    const struct
    {
        QString text;
        double value;
    } cases[] = {
        {QStringLiteral("5000р"), 0},    {QStringLiteral("1.000,50"), 0},
        {QStringLiteral("1e3"), 1000},   {QStringLiteral("922,525"), 922.53},
        {QStringLiteral("0,005"), 0.01},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CashEntry e;
        e.amount(CashAmount::Material) = c.text;
        e.amount(CashAmount::Income) = QStringLiteral("500");
        const CashTotals t = computeTotals({e, e});
        EXPECT_EQ(t.amount(CashAmount::Material), Money::round(2 * c.value));
        EXPECT_EQ(t.remainder(), Money::round(1000 - 2 * c.value));
    }
    // Three lines of 0,005 show 0,01 each, so they add up to 0,03.
    CashEntry e;
    e.amount(CashAmount::Other) = QStringLiteral("0,005");
    // Cell 5 is the Other total.
    EXPECT_EQ(computeTotals({e, e, e}).cells().at(5), QStringLiteral("0,03"));
}

// What an amount cell keeps of what was typed: money in the usual forms,
// nothing for any other text.
TEST(CashTotals, TypedAmountsAreMoneyOrRefused)
{
    // nullopt means the text is refused; an empty QString means the cell is cleared. Kept texts
    // drop grouping spaces and a руб or р suffix, use a comma and round to the kopeck. A dollar
    // sign, dotted thousands, words, NaN, infinity and values out of range such as 1e308 or −1e13
    // are refused, while twelve nines are still kept.
    const struct
    {
        const char16_t *typed;
        std::optional<QString> kept;
    } cases[] = {
        {u"1 250,50", QStringLiteral("1250,5")},
        {u"1250.5", QStringLiteral("1250,5")},
        {u"1 250,50 руб", QStringLiteral("1250,5")},
        {u"1250,5р", QStringLiteral("1250,5")},
        {u"922,525", QStringLiteral("922,53")},
        {u"1e3", QStringLiteral("1000")},
        {u"", QString()},
        {u"  ", QString()},
        {u"5000$", std::nullopt},
        {u"1.000,50", std::nullopt},
        {u"аванс", std::nullopt},
        {u"1e308", std::nullopt},
        {u"-1e13", std::nullopt},
        {u"NaN", std::nullopt},
        {u"inf", std::nullopt},
        {u"999999999999", QStringLiteral("999999999999")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        EXPECT_EQ(typedCashAmount(QString::fromUtf16(c.typed)), c.kept);
    }
}

TEST(CashTotals, ExpensesRemainderProfitAndDays)
{
    // Expenses add the five spending amounts, 1000 + 2000,5 + 300 + 4000 + 199,5 = 7500, leaving
    // 10000 − 7500 = 2500. Profit reads 1000 here, the same as the MySalary amount. The ten cells
    // are money with no-break thousands and two decimals. Index 0 is income, 6 expenses, 7
    // remainder, 8 profit, and 9 the 30 days from 01.03 to 31.03.
    CashEntry income;
    income.date = QStringLiteral("01.03.2024");
    income.amount(CashAmount::Income) = QStringLiteral("10000");
    CashEntry spent;
    spent.date = QStringLiteral("31.03.2024");
    spent.amount(CashAmount::MySalary) = QStringLiteral("1000");
    spent.amount(CashAmount::Material) = QStringLiteral("2000,5");
    spent.amount(CashAmount::Transport) = QStringLiteral("300");
    spent.amount(CashAmount::WorkersPay) = QStringLiteral("4000");
    spent.amount(CashAmount::Other) = QStringLiteral("199.5");
    const CashTotals t = computeTotals({income, spent});
    EXPECT_DOUBLE_EQ(t.expenses(), 7500);
    EXPECT_DOUBLE_EQ(t.remainder(), 2500);
    EXPECT_DOUBLE_EQ(t.profit(), 1000);
    const QStringList cells = t.cells();
    ASSERT_EQ(cells.size(), 10);
    EXPECT_EQ(cells.at(0), QStringLiteral("10\u00A0000,00"));
    EXPECT_EQ(cells.at(6), QStringLiteral("7\u00A0500,00"));
    EXPECT_EQ(cells.at(7), QStringLiteral("2\u00A0500,00"));
    EXPECT_EQ(cells.at(8), QStringLiteral("1\u00A0000,00"));
    EXPECT_EQ(cells.at(9), QStringLiteral("30"));

    // An entry without a date leaves the day count blank. An empty list shows nine zero amounts
    // and a blank day count.
    spent.date.clear();
    EXPECT_EQ(computeTotals({income, spent}).cells().at(9), QString());
    EXPECT_EQ(computeTotals({}).cells(),
              (QStringList {QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                            QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                            QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                            QString()}));
}

// Entries inserted out of order and across two years come back sorted by date. A double quote in a
// customer is written as a backtick in the stored column and comes back as a quote. The object
// filter alone finds both Дача entries.
TEST_F(CashBookFixture, EntriesAreListedInDateOrderWithTheirParty)
{
    add(QStringLiteral("15.02.2024"), CashAmount::Income, QStringLiteral("1"));
    add(QStringLiteral("01.01.2023"), CashAmount::Income, QStringLiteral("2"));
    add(QStringLiteral("03.02.2024"), CashAmount::Income, QStringLiteral("3"),
        QStringLiteral("ООО \"Ромашка\""), QStringLiteral("Склад"));
    CashFilter f;
    QStringList dates;
    for (const CashEntry &e : m_book.entries(f))
        dates << e.date;
    EXPECT_EQ(dates,
              (QStringList {QStringLiteral("01.01.2023"), QStringLiteral("03.02.2024"),
                            QStringLiteral("15.02.2024")}));

    f.customer = QStringLiteral("ООО \"Ромашка\"");
    const QList<CashEntry> one = m_book.entries(f);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().customer, QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(
        m_db.scalar(QStringLiteral("SELECT customer FROM cash WHERE _id=?"), {one.first().id}),
        QStringLiteral("ООО `Ромашка`"));

    CashFilter byObject;
    byObject.object = QStringLiteral("Дача");
    EXPECT_EQ(m_book.entries(byObject).size(), 2);
}

TEST_F(CashBookFixture, EachCustomerAndObjectIsListedOnce)
{
    // What older versions and books from elsewhere left in the mirror.
    m_db.exec(
        QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов'), ('ООО `Дом`'), ('Иванов'), "
                       "('ООО \"Дом\"'), ('Петров')"));
    m_db.exec(QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'Иванов'), "
                             "('Баня', 'Иванов'), ('Дача', 'Иванов')"));
    // Repeats, and the backtick form of a quoted name, collapse to one name each, and the backtick
    // shows as a quote. Objects are those of the given customer, each listed once, with Дача
    // before Баня as first inserted.
    EXPECT_EQ(m_book.customers(), (QStringList {"Иванов", "ООО \"Дом\"", "Петров"}));
    EXPECT_EQ(m_book.objects(QStringLiteral("Иванов")), (QStringList {"Дача", "Баня"}));
}

TEST_F(CashBookFixture, FiltersByPeriodMonthAndYear)
{
    // Incomes 1 to 4 mark the entries of 05.01.2023, 10.01.2024, 20.02.2024 and 01.03.2024. A
    // period includes both ends, but equal from and to dates act as a start with no end. A month
    // alone matches that month of every year, and a year alone takes all three 2024 entries.
    add(QStringLiteral("05.01.2023"), CashAmount::Income, QStringLiteral("1"));
    add(QStringLiteral("10.01.2024"), CashAmount::Income, QStringLiteral("2"));
    add(QStringLiteral("20.02.2024"), CashAmount::Income, QStringLiteral("3"));
    add(QStringLiteral("01.03.2024"), CashAmount::Income, QStringLiteral("4"));
    const struct
    {
        const char *name;
        QDate from, to;
        int month, year;
        QStringList incomes;
    } cases[] = {
        {"period",
         QDate(2024, 1, 10),
         QDate(2024, 2, 20),
         0,
         0,
         {QStringLiteral("2"), QStringLiteral("3")}},
        {"equal dates list everything from then on",
         QDate(2024, 1, 10),
         QDate(2024, 1, 10),
         0,
         0,
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {"month of every year", {}, {}, 1, 0, {QStringLiteral("1"), QStringLiteral("2")}},
        {"month and year", {}, {}, 1, 2024, {QStringLiteral("2")}},
        {"year", {}, {}, 0, 2024, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
    };
    for (const auto &c : cases) {
        CashFilter f;
        f.customer = QStringLiteral("Иванов");
        f.from = c.from;
        f.to = c.to;
        f.month = c.month;
        f.year = c.year;
        QStringList incomes;
        for (const CashEntry &e : m_book.entries(f))
            incomes << e.amount(CashAmount::Income);
        EXPECT_EQ(incomes, c.incomes) << c.name;
    }
}

TEST_F(CashBookFixture, CategoryDecidesOnTheNumberNotTheText)
{
    // As text "900" > "1000" and "1.5" > "0" would hold, " 200" and "0,00" would not.
    CashEntry mixed = add(QStringLiteral("01.02.2024"), CashAmount::Income, QStringLiteral("900"));
    mixed.amount(CashAmount::Material) = QStringLiteral("50");
    m_book.store(mixed);
    add(QStringLiteral("02.02.2024"), CashAmount::Income, QStringLiteral(" 200"));
    add(QStringLiteral("03.02.2024"), CashAmount::Income, QStringLiteral("0,00"));
    add(QStringLiteral("04.02.2024"), CashAmount::Income, QStringLiteral("-5"));
    add(QStringLiteral("05.02.2024"), CashAmount::Material, QStringLiteral("1.5"));

    // Income rows need an income above zero read as a number: 900 and " 200" qualify, while "0,00"
    // and "-5" do not. Each row keeps only the category's amount, so the 50 of material is
    // blanked, expenses total 0 and income 1100. Under Material, 50 and 1.5 give 51,5.
    CashFilter f;
    f.category = CashCategory::Income;
    const QList<CashEntry> income = m_book.entries(f);
    ASSERT_EQ(income.size(), 2);
    EXPECT_EQ(income.at(1).amount(CashAmount::Income), QStringLiteral(" 200"));
    // Only the category's amount is shown, so "Расходы" reads 0.
    EXPECT_TRUE(income.at(0).amount(CashAmount::Material).isEmpty());
    EXPECT_DOUBLE_EQ(computeTotals(income).expenses(), 0);
    EXPECT_DOUBLE_EQ(computeTotals(income).amount(CashAmount::Income), 1100);

    f.category = CashCategory::Material;
    EXPECT_DOUBLE_EQ(computeTotals(m_book.entries(f)).amount(CashAmount::Material), 51.5);
}

TEST_F(CashBookFixture, OverallBalanceIgnoresTheFilters)
{
    // Иванов's income less spending gives 1000 − 1500 = −500, whether or not the object is given.
    // An empty customer and object take every entry, and Петров's 99 brings the balance to −401.
    add(QStringLiteral("01.01.2024"), CashAmount::Income, QStringLiteral("1000"));
    add(QStringLiteral("01.02.2024"), CashAmount::WorkersPay, QStringLiteral("1500"));
    add(QStringLiteral("01.02.2024"), CashAmount::Income, QStringLiteral("99"),
        QStringLiteral("Петров"));
    EXPECT_DOUBLE_EQ(m_book.overallBalance(QStringLiteral("Иванов"), QString()), -500);
    EXPECT_DOUBLE_EQ(m_book.overallBalance(QStringLiteral("Иванов"), QStringLiteral("Дача")), -500);
    EXPECT_DOUBLE_EQ(m_book.overallBalance(QString(), QString()), -401);
}

TEST_F(CashBookFixture, SalesTotalIsOfTheChosenPartyOnly)
{
    // Sales come from the storage table. A row with quantity and price counts their product,
    // otherwise its summa, so Иванов's rows give 2 × 10,5 + 7 + 1 × 100 = 128 and Петров's 5000 is
    // left out. Month 2 keeps 21 + 7 = 28, and a start of 01.03.2024 keeps only the 100.
    const char *const issues[][7] = {
        // customer, object, kolvo, price, summa, month, date_compare
        {"Иванов", "Дача", "2", "10,5", "", "2", "20240205"},
        {"Иванов", "Дача", "", "", "7", "2", "20240206"},
        {"Иванов", "Дача", "1", "100", "", "3", "20240301"},
        {"Петров", "Дом", "5", "1000", "", "2", "20240205"},
    };
    for (const auto &r : issues) {
        QVariantList params;
        for (const char *v : r)
            params << QString::fromUtf8(v);
        m_db.exec(QStringLiteral("INSERT INTO storage (customer, object, kolvo, price, summa, "
                                 "month, date_compare) VALUES (?,?,?,?,?,?,?)"),
                  params);
    }
    CashFilter f;
    f.customer = QStringLiteral("Иванов");
    EXPECT_DOUBLE_EQ(m_book.salesTotal(f), 128);
    f.month = 2;
    EXPECT_DOUBLE_EQ(m_book.salesTotal(f), 28);
    f.month = 0;
    f.from = QDate(2024, 3, 1);
    EXPECT_DOUBLE_EQ(m_book.salesTotal(f), 100);
}

TEST_F(CashBookFixture, StoringKeepsMonthYearAndDateKeyWithTheDate)
{
    // store() rewrites the typed 12.5 as 12,5 in the entry itself and gives it an id. Storing it
    // again after a date change therefore updates the same row. Month, year and the yyyyMMdd date
    // key follow the new date, and the table still holds one entry.
    CashEntry e = add(QStringLiteral("07.03.2024"), CashAmount::Transport, QStringLiteral("12.5"));
    EXPECT_EQ(e.amount(CashAmount::Transport), QStringLiteral("12,5"));
    e.date = QStringLiteral("09.11.2025");
    m_book.store(e);
    const QueryResult r = m_db.query(
        QStringLiteral("SELECT month, year, date_compare, transport FROM cash WHERE _id=?"),
        {e.id});
    EXPECT_EQ(r.rows.value(0),
              (QStringList {QStringLiteral("11"), QStringLiteral("2025"),
                            QStringLiteral("20251109"), QStringLiteral("12,5")}));
    EXPECT_EQ(count(QStringLiteral("cash")), QStringLiteral("1"));
}

TEST_F(CashBookFixture, PurchaseIsAnOwnPayEntry)
{
    // A purchase is stored as a MySalary entry of the given percent of the sum, 5 % of 10000 =
    // 500, with a note naming the percent.
    const CashEntry e = m_book.addPurchase(QStringLiteral("Иванов"), QStringLiteral("Дача"),
                                           QDate(2024, 5, 6), 5, 10000);
    EXPECT_EQ(e.amount(CashAmount::MySalary), QStringLiteral("500"));
    EXPECT_EQ(e.note, QStringLiteral("Закупка материалов 5%"));
    EXPECT_FALSE(e.id.isEmpty());
}

// 5 % of 18 450,50 is 922,525: the entry holds the kopecks it shows.
TEST_F(CashBookFixture, PurchaseIsStoredToTheKopeck)
{
    // purchaseAmount itself returns exactly the rounded double 922.53. The stored entry reads back
    // the same text as the returned one.
    EXPECT_EQ(CashBook::purchaseAmount(5, 18450.5), 922.53);
    const CashEntry e = m_book.addPurchase(QStringLiteral("Иванов"), QStringLiteral("Дача"),
                                           QDate(2024, 5, 6), 5, 18450.5);
    EXPECT_EQ(e.amount(CashAmount::MySalary), QStringLiteral("922,53"));
    EXPECT_EQ(m_book.entry(e.id)->amount(CashAmount::MySalary), QStringLiteral("922,53"));
}

TEST_F(CashBookFixture, DeletingAnEntryWithoutReceiptsKeepsEveryReceiptLine)
{
    // A line whose key is empty belongs to no entry: an unkeyed delete must
    // not take it, nor the lines of other entries.
    m_db.exec(QStringLiteral("INSERT INTO checks (name, val) VALUES ('сирота', '')"));
    // The keyed entry gets a key from attachReceipts and one line under it. The line's fields run
    // id, date, name, unit, quantity, price, sum and key, with id and sum left empty.
    CashEntry keyed = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("10"));
    m_book.attachReceipts(keyed, QDateTime(QDate(2024, 2, 1), QTime(10, 0)));
    ReceiptLine line {QString(),
                      keyed.date,
                      QStringLiteral("Цемент"),
                      QStringLiteral("мешок"),
                      QStringLiteral("2"),
                      QStringLiteral("5"),
                      QString(),
                      keyed.receiptKey};
    ASSERT_TRUE(m_book.storeLine(line));
    const CashEntry plain
        = add(QStringLiteral("02.02.2024"), CashAmount::Income, QStringLiteral("1"));

    // Deleting the unkeyed entry leaves both lines, the orphan and the keyed one. Deleting the
    // keyed entry takes only its own line, so the orphan remains alone.
    m_book.remove(plain);
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("cash")), QStringLiteral("1"));

    m_book.remove(keyed);
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("cash")), QStringLiteral("0"));
}

TEST_F(CashBookFixture, FailedDeleteKeepsTheReceiptLines)
{
    CashEntry e = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("10"));
    m_book.attachReceipts(e);
    ReceiptLine line {QString(),
                      e.date,
                      QStringLiteral("Цемент"),
                      QStringLiteral("мешок"),
                      QStringLiteral("2"),
                      QStringLiteral("5"),
                      QString(),
                      e.receiptKey};
    ASSERT_TRUE(m_book.storeLine(line));
    // The trigger aborts any delete from cash, so remove() throws. The receipt line must still be
    // there, since its entry was never removed.
    m_db.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON cash BEGIN "
                             "SELECT RAISE(ABORT, 'locked'); END"));
    EXPECT_THROW(m_book.remove(e), Error);
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("1"));
}

TEST_F(CashBookFixture, ReceiptKeysCannotCollide)
{
    // Unpadded, 1:23:45 and 12:3:45 of the same day wrote the same key.
    const QDate day(2024, 2, 1);
    // Day and month need the same care as hours and minutes: 11.01 and 01.11 at one o'clock must
    // also give different keys.
    EXPECT_NE(CashBook::receiptKeyText(QDateTime(day, QTime(1, 23, 45))),
              CashBook::receiptKeyText(QDateTime(day, QTime(12, 3, 45))));
    EXPECT_NE(CashBook::receiptKeyText(QDateTime(QDate(2024, 1, 11), QTime(1, 0))),
              CashBook::receiptKeyText(QDateTime(QDate(2024, 11, 1), QTime(1, 0))));

    // Both entries ask for a key at the same instant, yet the second gets a different one.
    const QDateTime now(day, QTime(9, 30, 0, 5));
    CashEntry first = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("1"));
    CashEntry second = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("2"));
    m_book.attachReceipts(first, now);
    m_book.attachReceipts(second, now);
    EXPECT_NE(first.receiptKey, second.receiptKey);
    // A key still used by a receipt line is taken too.
    m_db.exec(QStringLiteral("INSERT INTO checks (name, val) VALUES ('x', ?)"),
              {CashBook::receiptKeyText(now.addMSecs(2))});
    // Now and now + 1 ms are on entries and a line holds now + 2 ms, so newReceiptKey settles on
    // now + 3 ms. A key counts as taken whether it sits on an entry or a line.
    const QString third = m_book.newReceiptKey(now);
    EXPECT_EQ(third, CashBook::receiptKeyText(now.addMSecs(3)));
}

TEST_F(CashBookFixture, ReceiptLinesSumAndTheLastOneClearsTheKey)
{
    CashEntry e = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("100"));
    // attachReceipts returns the key it wrote into the entry's cheki column.
    const QString key = m_book.attachReceipts(e);
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT cheki FROM cash WHERE _id=?"), {e.id}), key);

    ReceiptLine half {QString(),
                      e.date,
                      QStringLiteral("Гвозди"),
                      QString(),
                      QStringLiteral("3"),
                      QStringLiteral("2.5"),
                      QString(),
                      key};
    // A line without a unit is not stored, yet storeLine already works out its sum, 3 × 2,5 = 7,5.
    // Once stored with the other line's 2 × 10, the key's total is 27,5.
    EXPECT_FALSE(m_book.storeLine(half)); // no unit yet
    EXPECT_EQ(half.sum, QStringLiteral("7,5"));
    half.unit = QStringLiteral("кг");
    ASSERT_TRUE(m_book.storeLine(half));
    ReceiptLine other {QString(),
                       e.date,
                       QStringLiteral("Доска"),
                       QStringLiteral("шт"),
                       QStringLiteral("2"),
                       QStringLiteral("10"),
                       QString(),
                       key};
    ASSERT_TRUE(m_book.storeLine(other));
    EXPECT_DOUBLE_EQ(m_book.receiptsTotal(key), 27.5);

    // Removing one line keeps the key while another line still holds it. Removing the last one
    // clears the key in the passed entry and in its stored row.
    m_book.removeLine(half, e);
    EXPECT_EQ(e.receiptKey, key);
    m_book.removeLine(other, e);
    EXPECT_TRUE(e.receiptKey.isEmpty());
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT cheki FROM cash WHERE _id=?"), {e.id}), QString());
}

TEST_F(CashBookFixture, RemovingReceiptsKeepsTheEntry)
{
    CashEntry e = add(QStringLiteral("01.02.2024"), CashAmount::Material, QStringLiteral("100"));
    const QString key = m_book.attachReceipts(e);
    ReceiptLine line {QString(),
                      e.date,
                      QStringLiteral("Гвозди"),
                      QStringLiteral("кг"),
                      QStringLiteral("1"),
                      QStringLiteral("1"),
                      QString(),
                      key};
    ASSERT_TRUE(m_book.storeLine(line));
    // removeReceipts deletes the lines of the entry's key and clears the key, but the entry stays
    // in cash.
    m_book.removeReceipts(e);
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("cash")), QStringLiteral("1"));
    EXPECT_TRUE(e.receiptKey.isEmpty());
}

TEST_F(CashBookFixture, OldBooksGetTheReceiptColumn)
{
    // The cash table is rebuilt in an older shape without cheki. upgrade() adds the column, and a
    // second call must leave the book usable, as storing an entry and listing its year show.
    m_db.exec(QStringLiteral("DROP TABLE cash"));
    m_db.exec(QStringLiteral("CREATE TABLE cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
                             "incoming TEXT, my_salary TEXT, material TEXT, transport TEXT, "
                             "salary_workers TEXT, other TEXT, note TEXT, customer TEXT, object "
                             "TEXT, month TEXT, year TEXT, date_compare TEXT)"));
    m_book.upgrade();
    EXPECT_TRUE(m_db.columnNames(QStringLiteral("cash")).contains(QStringLiteral("cheki")));
    m_book.upgrade();
    add(QStringLiteral("01.02.2024"), CashAmount::Income, QStringLiteral("1"));
    EXPECT_EQ(m_book.years(), QStringList {QStringLiteral("2024")});
}

} // namespace
