/*
 * Exercises mergeMobileCash, which folds a phone's cash book, the exchange file the fixture
 * writes, into the desktop cash and people databases. Rows are matched by content rather than by
 * key. Customers match by name, objects by name and owner, entries and warehouse rows by their
 * party, date and figures, and receipt lines follow their entry under the desktop's key. A merged
 * file is recorded in MobileMerged so it is not merged twice, each database is written whole or
 * not at all with people before cash, and phone rows that break the entry rules are refused and
 * named while the rest arrive.
 */
#include "core/cash/MobileCashMerge.h"
#include "core/cash/CashBook.h"
#include "core/cash/MobileCashFixture.h"

#include <QFileInfo>

using namespace ruvo;
using namespace ruvo::test;

namespace {

using MobileCashMerge = MobileCashFixture;

// Shared INSERT prefix for the cash table, to which tests append one VALUES tuple. The last
// column, cheki, holds the key that ties an entry to its lines in checks through their val column.
const QString kEntry = QStringLiteral(
    "INSERT INTO cash (_id, date, incoming, my_salary, material, transport, salary_workers, other, "
    "note, customer, object, month, year, date_compare, cheki) VALUES ");

// The desktop knows Иванов with his house; the phone numbers its own rows
// from 1 as well, and its customer 1 is somebody else.
TEST_F(MobileCashMerge, CustomersAndObjectsAreMatchedByNameNotByKey)
{
    // The desktop holds the same customer and object in both the cash book and the people
    // database, since the merge updates both.
    for (LocalConnection *c : {&m_module.cashBook(), &m_module.parties()})
        run(*c,
            {QStringLiteral("INSERT INTO customer (_id, fio, phone, email) VALUES (1, 'Иванов', "
                            "'111', 'iv@mail')"),
             QStringLiteral("INSERT INTO Object (_id, object, fio) VALUES (1, 'Дом', 'Иванов')")});
    // On the phone Иванов is _id 2 while _id 1 is Петров. Дом exists for both Иванов and Петров,
    // so an object must be matched by its name together with its owner.
    writePhoneBook({
        QStringLiteral("INSERT INTO customer (_id, fio, phone) VALUES (1, 'Петров', '222')"),
        QStringLiteral(
            "INSERT INTO customer (_id, fio, phone, email) VALUES (2, 'Иванов', '333', '')"),
        QStringLiteral("INSERT INTO Object (_id, object, fio) VALUES (1, 'Дача', 'Петров')"),
        QStringLiteral(
            "INSERT INTO Object (_id, object, fio, note) VALUES (2, 'Дом', 'Иванов', 'крыша')"),
        QStringLiteral("INSERT INTO Object (_id, object, fio) VALUES (3, 'Дом', 'Петров')"),
    });

    // The outcome's message and details are printed on failure to show which step stopped.
    const Outcome o = mergeMobileCash(m_module);
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString() << o.details().toStdString();

    // Иванов keeps desktop key 1 and takes the phone's number 333, while his e-mail stays because
    // the phone's is empty. Петров arrives as a new row. Иванов's Дом gains the note крыша, and
    // Петров's Дача and Дом are added.
    for (LocalConnection *c : {&m_module.cashBook(), &m_module.parties()}) {
        SCOPED_TRACE(c->name().toStdString());
        // The phone's number wins; the e-mail it never filled stays.
        EXPECT_EQ(
            column(*c, QStringLiteral("SELECT fio, phone, email FROM customer ORDER BY _id")),
            (QStringList {QStringLiteral("Иванов|333|iv@mail"), QStringLiteral("Петров|222|")}));
        EXPECT_EQ(column(*c, QStringLiteral("SELECT object, fio, note FROM Object ORDER BY _id")),
                  (QStringList {QStringLiteral("Дом|Иванов|крыша"), QStringLiteral("Дача|Петров|"),
                                QStringLiteral("Дом|Петров|")}));
    }
}

// Phone entry 7 matches desktop entry 1 on date and party, and its income 100.00 equals 100 as a
// number. So only its note changes, and the desktop's "100" stays as written. Phone key 2 has
// another date and is appended rather than written over desktop entry 2. Phone entry 3 differs
// only in amount, 200, and is appended too.
TEST_F(MobileCashMerge, EntriesAreUpdatedOnlyWhenPartyDateAndAmountsAgree)
{
    run(m_module.cashBook(),
        {
            kEntry
                + QStringLiteral("(1, '01.02.2024', '100', '', '', '', '', '', 'аванс', 'Иванов', "
                                 "'Дом', '2', '2024', '20240201', '')"),
            kEntry
                + QStringLiteral("(2, '05.02.2024', '', '', '50', '', '', '', 'только на "
                                 "компьютере', 'Иванов', 'Дом', '2', '2024', '20240205', '')"),
        });
    writePhoneBook({
        // The same entry, the amount written with a point, a note added.
        kEntry
            + QStringLiteral("(7, '01.02.2024', '100.00', '', '', '', '', '', 'аванс наличными', "
                             "'Иванов', 'Дом', '2', '2024', '20240201', '')"),
        // Key 2 on the phone is another entry: it must not replace entry 2.
        kEntry
            + QStringLiteral("(2, '03.02.2024', '', '', '', '30', '', '', 'такси', 'Иванов', "
                             "'Дом', '', '', '', '')"),
        // Same date and party, another amount: a second entry.
        kEntry
            + QStringLiteral("(3, '01.02.2024', '200', '', '', '', '', '', '', 'Иванов', 'Дом', "
                             "'2', '2024', '20240201', '')"),
    });

    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());

    // Appended rows follow the desktop's in key order. The phone row with empty month, year and
    // date_compare gets date_compare 20240203, built from its date 03.02.2024.
    EXPECT_EQ(
        column(m_module.cashBook(),
               QStringLiteral("SELECT date, incoming, material, transport, note, date_compare "
                              "FROM cash ORDER BY _id")),
        (QStringList {QStringLiteral("01.02.2024|100|||аванс наличными|20240201"),
                      QStringLiteral("05.02.2024||50||только на компьютере|20240205"),
                      QStringLiteral("03.02.2024|||30|такси|20240203"),
                      QStringLiteral("01.02.2024|200||||20240201")}));
}

// Receipt lines hang on their entry's key; the desktop's keys and the
// phone's come from two clocks and may meet.
TEST_F(MobileCashMerge, ReceiptLinesFollowTheirEntryUnderTheDesktopsKey)
{
    // Desktop entry D1 and the phone's entry P are the same payment. Сидоров's entry holds key K,
    // which the phone also uses for a different entry.
    run(m_module.cashBook(),
        {
            kEntry
                + QStringLiteral("(1, '01.02.2024', '', '', '500', '', '', '', '', 'Иванов', "
                                 "'Дом', '2', '2024', '20240201', 'D1')"),
            kEntry
                + QStringLiteral("(2, '09.02.2024', '', '', '70', '', '', '', '', 'Сидоров', "
                                 "'Гараж', '2', '2024', '20240209', 'K')"),
            QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) "
                           "VALUES (1, '01.02.2024', 'Цемент', 'мешок', '2', '250', '500', 'D1')"),
            QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) "
                           "VALUES (2, '09.02.2024', 'Гвозди', 'кг', '1', '70', '70', 'K')"),
        });
    writePhoneBook({
        // The entry the desktop has, under the phone's own key P.
        kEntry
            + QStringLiteral("(1, '01.02.2024', '', '', '500', '', '', '', '', 'Иванов', 'Дом', "
                             "'2', '2024', '20240201', 'P')"),
        QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) VALUES "
                       "(1, '01.02.2024', 'Цемент', 'мешок', '2', '250', '500', 'P')"),
        QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) VALUES "
                       "(2, '01.02.2024', 'Песок', 'мешок', '1', '0', '0', 'P')"),
        // A new entry whose key K the desktop already gave Сидоров's entry.
        kEntry
            + QStringLiteral("(2, '10.02.2024', '', '', '90', '', '', '', '', 'Иванов', 'Дом', "
                             "'2', '2024', '20240210', 'K')"),
        QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) VALUES "
                       "(3, '10.02.2024', 'Краска', 'л', '3', '30', '90', 'K')"),
    });

    // Lines follow their entries through the merge, whatever key the phone gave them.
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());

    LocalConnection &cash = m_module.cashBook();
    // P's lines land under D1: the Цемент line already there is not doubled, and Песок joins it.
    EXPECT_EQ(column(cash, QStringLiteral("SELECT name FROM checks WHERE val='D1' ORDER BY id")),
              (QStringList {QStringLiteral("Цемент"), QStringLiteral("Песок")}));
    EXPECT_EQ(column(cash, QStringLiteral("SELECT name FROM checks WHERE val='K' ORDER BY id")),
              QStringList {QStringLiteral("Гвозди")});
    // The new phone entry gets a fresh key other than K, and its Краска line moves with it.
    // Сидоров's K keeps only Гвозди, and both desktop entries keep their own keys.
    const QString fresh
        = cash.db().scalar(QStringLiteral("SELECT cheki FROM cash WHERE date='10.02.2024'"));
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, QStringLiteral("K"));
    EXPECT_EQ(column(cash, QStringLiteral("SELECT name FROM checks WHERE val='%1'").arg(fresh)),
              QStringList {QStringLiteral("Краска")});
    EXPECT_EQ(column(cash, QStringLiteral("SELECT cheki FROM cash ORDER BY _id")).mid(0, 2),
              (QStringList {QStringLiteral("D1"), QStringLiteral("K")}));
}

// Phone row 2 agrees with desktop row 1 in every field but the note, so only the note becomes
// выдано, whatever the ids. Phone row 1 differs in quantity, 3 against 2, and is added as a third
// row, leaving Клей untouched.
TEST_F(MobileCashMerge, WarehouseRowsAreUpdatedOnlyWhenTheyAgree)
{
    const QString row = QStringLiteral("INSERT INTO storage (id, data, namemat, edizm, kolvo, "
                                       "price, summa, note, customer, object) VALUES ");
    run(m_module.cashBook(),
        {row
             + QStringLiteral(
                 "(1, '01.02.2024', 'Цемент', 'мешок', '2', '250', '500', '', 'Иванов', 'Дом')"),
         row
             + QStringLiteral(
                 "(2, '02.02.2024', 'Клей', 'шт', '1', '90', '90', 'склад', 'Иванов', 'Дом')")});
    writePhoneBook(
        {row
             + QStringLiteral("(2, '01.02.2024', 'Цемент', 'мешок', '2', '250', '500', 'выдано', "
                              "'Иванов', 'Дом')"),
         row
             + QStringLiteral(
                 "(1, '01.02.2024', 'Цемент', 'мешок', '3', '250', '750', '', 'Иванов', 'Дом')")});

    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());

    EXPECT_EQ(column(m_module.cashBook(),
                     QStringLiteral("SELECT namemat, kolvo, note FROM storage ORDER BY id")),
              (QStringList {QStringLiteral("Цемент|2|выдано"), QStringLiteral("Клей|1|склад"),
                            QStringLiteral("Цемент|3|")}));
}

class MobileCashMergeTwice : public MobileCashFixture
{
protected:
    // Sets up a desktop entry with key K and an encrypted phone book. The book holds a new
    // customer and object, two alike entries for them (one keyed K), a receipt line under K and a
    // warehouse row.
    void SetUp() override
    {
        run(m_module.cashBook(),
            {kEntry
             + QStringLiteral("(1, '01.02.2024', '100', '', '', '', '', '', '', 'Иванов', 'Дом', "
                              "'2', '2024', '20240201', 'K')")});
        writePhoneBook(
            {
                QStringLiteral("INSERT INTO customer (_id, fio) VALUES (1, 'Петров')"),
                QStringLiteral(
                    "INSERT INTO Object (_id, object, fio) VALUES (1, 'Дача', 'Петров')"),
                kEntry
                    + QStringLiteral("(1, '03.02.2024', '', '', '40', '', '', '', '', 'Петров', "
                                     "'Дача', '2', '2024', '20240203', 'K')"),
                kEntry
                    + QStringLiteral("(2, '03.02.2024', '', '', '40', '', '', '', '', 'Петров', "
                                     "'Дача', '2', '2024', '20240203', '')"),
                QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) "
                               "VALUES (1, '03.02.2024', 'Краска', 'л', '1', '40', '40', 'K')"),
                QStringLiteral("INSERT INTO storage (id, data, namemat, kolvo, customer, object) "
                               "VALUES (1, '03.02.2024', 'Цемент', '1', 'Петров', 'Дача')"),
            },
            true);
    }
    QStringList both()
    {
        // Returns both databases, cash first. snapshot leaves out MobileMerged, so these
        // comparisons ignore the record of merged files.
        return snapshot(m_module.cashBook().db()) + snapshot(m_module.parties().db());
    }
};

// Merging the same file again must give exactly the state after one merge, whether the record of
// merged files stops the second run or content matching does.
TEST_F(MobileCashMergeTwice, GivesWhatOnceGives)
{
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    const QStringList once = both();
    // Both phone entries arrive beside the desktop's one, three rows in all, although they differ
    // only in the receipt key.
    ASSERT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT count(*) FROM cash")),
              QStringList {QStringLiteral("3")});

    // The same file again is recognised and left alone.
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    EXPECT_EQ(both(), once);

    // And were it merged again regardless, nothing would double.
    run(m_module.cashBook(), {QStringLiteral("DELETE FROM MobileMerged")});
    // With the record deleted the file is merged for real, and content matching finds every row
    // already present.
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    EXPECT_EQ(both(), once);
}

// An entry the user deleted after the merge does not come back from the same
// file when the book is opened again.
TEST_F(MobileCashMergeTwice, AFileMergedOnceIsNotMergedAgain)
{
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    // Deletes Петров's entries after the first merge. The second merge must leave the deletion in
    // place, because the file is already recorded.
    run(m_module.cashBook(), {QStringLiteral("DELETE FROM cash WHERE customer='Петров'")});
    const QStringList after = both();

    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());

    EXPECT_EQ(both(), after);
}

// A rewritten exchange file with one new entry counts as a new file, and the count rises by one, 3
// + 1 = 4.
TEST_F(MobileCashMergeTwice, ANewFileFromThePhoneIsMergedAgain)
{
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    writePhoneBook({kEntry
                    + QStringLiteral("(1, '04.02.2024', '5', '', '', '', '', '', '', 'Петров', "
                                     "'Дача', '2', '2024', '20240204', '')")},
                   true);
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT count(*) FROM cash")),
              QStringList {QStringLiteral("4")});
}

// A step that fails half-way (here a trigger stands for a full disk) leaves
// the database it was writing as it was, and nothing is recorded as merged.
TEST_F(MobileCashMergeTwice, AFailureHalfWayChangesNothingInThatDatabase)
{
    // A trigger that aborts every insert into Object makes the chosen database fail mid-merge, and
    // each case drops it afterwards. In the cash case the people merge goes through before cash
    // fails.
    struct Case
    {
        const char *name;
        bool inPeople;
    };
    // People first: once its merge has committed, its objects are no longer inserted.
    for (const Case &c : {Case {"people", true}, Case {"cash", false}}) {
        SCOPED_TRACE(c.name);
        LocalConnection &failing = c.inPeople ? m_module.parties() : m_module.cashBook();
        run(failing,
            {QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON Object BEGIN SELECT RAISE(ABORT, "
                            "'disk full'); END")});
        const QStringList before = snapshot(failing.db());
        const QStringList cashBefore = snapshot(m_module.cashBook().db());

        const Outcome o = mergeMobileCash(m_module);

        EXPECT_TRUE(o.isFailed());
        EXPECT_EQ(snapshot(failing.db()), before);
        // The cash database is written after the people database.
        EXPECT_EQ(snapshot(m_module.cashBook().db()), cashBefore);
        // MobileMerged lives in the cash book and stays empty, so the same file will be tried
        // again.
        EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT count(*) FROM MobileMerged")),
                  QStringList {QStringLiteral("0")});
        run(failing, {QStringLiteral("DROP TRIGGER stop")});
    }
    // Mended, the same file merges.
    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());
    // With both triggers gone, the unchanged file merges fully, giving the three entries of a
    // first merge.
    EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT count(*) FROM cash")),
              QStringList {QStringLiteral("3")});
}

// The phone is another program: what it wrote passes the rules of a typed
// entry, or stays out and is named; the rest of its rows still arrive.
TEST_F(MobileCashMerge, RowsWithNoMoneyOrNoDateAreRefusedAndNamed)
{
    run(m_module.cashBook(),
        {kEntry
         + QStringLiteral("(1, '01.02.2024', '100', '', '', '', '', '', 'аванс', 'Иванов', 'Дом', "
                          "'2', '2024', '20240201', '')")});
    writePhoneBook({
        kEntry
            + QStringLiteral("(11, '02.02.2024', '1e308', '', '', '', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral("(12, '03.02.2024', '1e308', '', '', '', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral("(13, '04.02.2024', '', 'abc', '', '', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral("(14, '04.02.2024', '', '', 'NaN', '', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral("(15, '04.02.2024', '', '', '', 'inf', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral("(16, '99.99.9999', '10', '', '', '', '', '', '', 'Иванов', 'Дом', "
                             "'', '', '', '')"),
        kEntry
            + QStringLiteral(
                "(17, '', '10', '', '', '', '', '', '', 'Иванов', 'Дом', '', '', '', '')"),
        // Good rows: amounts as the phone writes them, kept to the kopeck.
        kEntry
            + QStringLiteral("(18, '05.02.2024', '250.505', '', '', '', '', '', 'доплата', "
                             "'Иванов', 'Дом', '', '', '', '')"),
        kEntry
            + QStringLiteral("(19, '06.02.2024', '', '', '1 000,50 руб', '', '', '', 'кирпич', "
                             "'Иванов', 'Дом', '', '', '', '')"),
        QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) VALUES "
                       "(5, '06.02.2024', 'Кирпич', 'шт', '2.5', 'много', '', 'X')"),
        QStringLiteral("INSERT INTO checks (id, date, name, edizm, kolvo, price, sum, val) VALUES "
                       "(6, '06.02.2024', 'Кирпич', 'шт', '2.5', '400,2', '1000,5', 'X')"),
        QStringLiteral("INSERT INTO storage (id, data, namemat, kolvo, price, customer, object) "
                       "VALUES (7, '31.02.2024', 'Цемент', '1', '10', 'Иванов', 'Дом')"),
        QStringLiteral("INSERT INTO storage (id, data, namemat, kolvo, price, customer, object) "
                       "VALUES (8, '06.02.2024', 'Цемент', '1e400', '10', 'Иванов', 'Дом')"),
        QStringLiteral("INSERT INTO storage (id, data, namemat, kolvo, price, customer, object) "
                       "VALUES (9, '06.02.2024', 'Песок', '0,125', '10', 'Иванов', 'Дом')"),
    });

    const Outcome o = mergeMobileCash(m_module);

    // The merge still succeeds. Its message gives the count of refused rows, and its details name
    // each row by table and key, quoting the value refused.
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString();
    EXPECT_FALSE(o.message().isEmpty());
    EXPECT_TRUE(o.message().contains(QStringLiteral(": 10 "))) << o.message().toStdString();
    for (const char *named : {"_id 11:", "_id 12:", "_id 13:", "_id 14:", "_id 15:", "_id 16:",
                              "_id 17:", "checks, id 5:", "storage, id 7:", "storage, id 8:"})
        EXPECT_TRUE(o.details().contains(QString::fromUtf8(named))) << named << "\n"
                                                                    << o.details().toStdString();
    EXPECT_TRUE(o.details().contains(QStringLiteral("«1e308»"))) << o.details().toStdString();
    EXPECT_TRUE(o.details().contains(QStringLiteral("«99.99.9999»"))) << o.details().toStdString();
    // Accepted amounts are rounded to the kopeck and written with a comma: 250.505 becomes 250,51,
    // and "1 000,50 руб" becomes 1000,5.
    EXPECT_EQ(
        column(m_module.cashBook(),
               QStringLiteral("SELECT date, incoming, material, note FROM cash ORDER BY _id")),
        (QStringList {QStringLiteral("01.02.2024|100||аванс"),
                      QStringLiteral("05.02.2024|250,51||доплата"),
                      QStringLiteral("06.02.2024||1000,5|кирпич")}));
    EXPECT_EQ(
        column(m_module.cashBook(), QStringLiteral("SELECT id, price FROM checks ORDER BY id")),
        QStringList {QStringLiteral("1|400,2")});
    // Quantities are not cut to two decimals: 0,125 stays 0,125.
    EXPECT_EQ(column(m_module.cashBook(),
                     QStringLiteral("SELECT namemat, kolvo FROM storage ORDER BY id")),
              QStringList {QStringLiteral("Песок|0,125")});
    // The book's figures stay figures.
    CashBook book(m_module.cashBook().db());
    // Read back through CashBook, the stored amounts still count as numbers. Income is 100 +
    // 250,51 = 350,51, and cell 7 is 350,51 − 1000,5 = −649,99.
    const QStringList totals = computeTotals(book.entries({})).cells();
    EXPECT_EQ(totals.at(0), QStringLiteral("350,51"));
    EXPECT_EQ(totals.at(7), QStringLiteral("-649,99"));
}

// Without an exchange file the merge succeeds, leaves the cash book as it was and creates an empty
// exchange file.
TEST_F(MobileCashMerge, NoExchangeFileCreatesAnEmptyOneAndMergesNothing)
{
    run(m_module.cashBook(),
        {kEntry
         + QStringLiteral("(1, '01.02.2024', '100', '', '', '', '', '', '', 'Иванов', 'Дом', '2', "
                          "'2024', '20240201', '')")});
    const QStringList before = snapshot(m_module.cashBook().db());
    ASSERT_FALSE(QFileInfo::exists(exchangeFile()));

    ASSERT_TRUE(mergeMobileCash(m_module).succeeded());

    EXPECT_TRUE(QFileInfo::exists(exchangeFile()));
    EXPECT_EQ(snapshot(m_module.cashBook().db()), before);
}

TEST_F(MobileCashMerge, AnExchangeFileThatIsNoDatabaseChangesNothing)
{
    // 4096 bytes of x are no SQLite database. The merge fails, nothing changes, and the phone book
    // is not left open.
    QFile f(exchangeFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QStringList before = snapshot(m_module.cashBook().db());

    EXPECT_TRUE(mergeMobileCash(m_module).isFailed());
    EXPECT_EQ(snapshot(m_module.cashBook().db()), before);
    EXPECT_FALSE(m_module.mobileCashBook().isOpen());
}

// Books from before the address columns: the merge adds what is missing,
// even where some of a group is there already.
TEST_F(MobileCashMerge, OldBooksGetTheColumnsTheyLack)
{
    // The desktop customer table has only some of the newer columns, and the people table has only
    // fio and phone. The phone row carries City and okpo, which must become columns before the row
    // can be copied.
    run(m_module.cashBook(),
        {QStringLiteral("DROP TABLE customer"),
         QStringLiteral("CREATE TABLE customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
                        "email TEXT, phone TEXT, object TEXT, note TEXT, fax TEXT)")});
    run(m_module.parties(),
        {QStringLiteral("DROP TABLE Customer"),
         QStringLiteral("CREATE TABLE Customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
                        "phone TEXT)")});
    writePhoneBook({QStringLiteral(
        "INSERT INTO customer (_id, fio, City, okpo) VALUES (1, 'Петров', 'Тула', '123')")});

    const Outcome o = mergeMobileCash(m_module);
    ASSERT_TRUE(o.succeeded()) << o.message().toStdString() << o.details().toStdString();

    // City and okpo reach the cash book, and City reaches the people table as well.
    EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT fio, City, okpo FROM customer")),
              QStringList {QStringLiteral("Петров|Тула|123")});
    EXPECT_EQ(column(m_module.parties(), QStringLiteral("SELECT fio, City FROM Customer")),
              QStringList {QStringLiteral("Петров|Тула")});
}

} // namespace
