/*
 * Tests the cash book model behind the window. The fixture stores three entries straight through
 * CashBook on the database the model shares, opens the model, and filters it to Иванов's Дача.
 * Each test then drives the model by row index, as a table would. It checks both the rows the
 * model holds and what the book holds, read through stored() and count(). Edits return an Outcome
 * whose status and message are compared. Draft rows carry an empty id and live only in the model
 * until an edit stores them.
 */
#include "core/cash/CashBookModel.h"
#include "core/TestSupport.h"
#include "core/common/MoneyText.h"
#include "core/data/Databases.h"

#include <QFile>

using namespace ruvo;

namespace {

// The model on a working folder's cash book: Иванов's Дача with an income
// and an entry of two amounts, and Петров's Баня.
class CashBookModelTest : public ::testing::Test
{
protected:
    // Entries are stored before open() and the first refresh, so the model's first read sees all
    // three. Afterwards rows 0 and 1 are Иванов's 01.02 and 10.02 entries, and Петров's entry is
    // outside the filter.
    void SetUp() override
    {
        m_paths.ensureFolders();
        add(QStringLiteral("01.02.2024"), {{CashAmount::Income, "10000"}});
        add(QStringLiteral("10.02.2024"),
            {{CashAmount::Income, "500"}, {CashAmount::Material, "2000"}});
        add(QStringLiteral("05.02.2024"), {{CashAmount::Income, "7"}}, QStringLiteral("Петров"),
            QStringLiteral("Баня"));
        m_model.open();
        showParty();
    }

    // Stores one entry with the given amount texts through a fresh CashBook on the shared
    // database, bypassing the model. Customer and object default to the party that showParty
    // filters on.
    void add(const QString &date,
             std::initializer_list<std::pair<CashAmount, const char *>> amounts,
             const QString &customer = QStringLiteral("Иванов"),
             const QString &object = QStringLiteral("Дача"))
    {
        CashEntry e;
        e.date = date;
        for (const auto &[amount, value] : amounts)
            e.amount(amount) = QString::fromUtf8(value);
        e.customer = customer;
        e.object = object;
        CashBook(m_databases.cashBook().db()).store(e);
    }

    // Sets the filter and then refreshes, so entries(), totals() and balance() follow it. The
    // category narrows which amounts a row shows.
    void showParty(CashCategory category = CashCategory::All)
    {
        CashFilter f;
        f.customer = QStringLiteral("Иванов");
        f.object = QStringLiteral("Дача");
        f.category = category;
        m_model.setFilter(f);
        m_model.refresh();
    }

    // Reads the row's entry back from the book by its id, so a check sees what was stored rather
    // than the model's copy.
    CashEntry stored(int row)
    {
        return *CashBook(m_databases.cashBook().db()).entry(m_model.entries().at(row).id);
    }

    // Counts the stored rows of the cash table. The fixture leaves 3, so a draft that never
    // reaches the book keeps it at 3.
    QString count()
    {
        return m_databases.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM cash"));
    }

    // Members are built in declaration order and destroyed in reverse: the temp folder, the paths
    // inside it, the databases on those paths, then the model on the databases.
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
    Databases m_databases {m_paths};
    CashBookModel m_model {m_databases};
};

// With all categories the two rows give 10000 + 500 income, and balance is 10500 − 2000 material =
// 8500. Under the Material filter only the 10.02 row stays and its income cell is blank, so the
// income total falls to 0. Balance stays 8500 because it covers the party's whole book, and 5 % of
// the 2000 of material gives 100.
TEST_F(CashBookModelTest, TheFilterChoosesTheRowsAndTheBalanceIsThePartysWhole)
{
    ASSERT_EQ(m_model.entries().size(), 2);
    EXPECT_DOUBLE_EQ(m_model.totals().amount(CashAmount::Income), 10500);
    EXPECT_DOUBLE_EQ(m_model.balance(), 8500);

    showParty(CashCategory::Material);
    ASSERT_EQ(m_model.entries().size(), 1);
    EXPECT_EQ(m_model.entries().first().amount(CashAmount::Income), QString());
    EXPECT_DOUBLE_EQ(m_model.totals().amount(CashAmount::Income), 0);
    EXPECT_DOUBLE_EQ(m_model.balance(), 8500);
    EXPECT_DOUBLE_EQ(m_model.purchaseAmount(5), 100);
}

// A row of a category filter shows one amount; an edit of it keeps the
// others in the book.
TEST_F(CashBookModelTest, AnEditKeepsTheAmountsTheFilterHides)
{
    // Row 0 under the Material filter is the 10.02 entry. The typed "2 500.5" is kept as "2500,5".
    // The row still hides income while the stored entry keeps its 500, and balance becomes 10500 −
    // 2500.5 = 7999.5, with exactly one entriesChanged signal.
    showParty(CashCategory::Material);
    int changes = 0;
    QObject::connect(&m_model, &CashBookModel::entriesChanged, [&changes] { ++changes; });

    EXPECT_TRUE(m_model.editAmount(0, CashAmount::Material, QStringLiteral("2 500.5")).succeeded());
    EXPECT_EQ(m_model.entries().at(0).amount(CashAmount::Material), QStringLiteral("2500,5"));
    EXPECT_EQ(m_model.entries().at(0).amount(CashAmount::Income), QString());
    EXPECT_EQ(stored(0).amount(CashAmount::Income), QStringLiteral("500"));
    EXPECT_EQ(stored(0).amount(CashAmount::Material), QStringLiteral("2500,5"));
    EXPECT_DOUBLE_EQ(m_model.balance(), 7999.5);
    EXPECT_EQ(changes, 1);

    // Note and date edits go through the same filtered row and also leave the hidden income in the
    // book.
    m_model.editNote(0, QStringLiteral("цемент"));
    EXPECT_TRUE(m_model.editDate(0, QStringLiteral("11.02.2024")).succeeded());
    EXPECT_EQ(stored(0).note, QStringLiteral("цемент"));
    EXPECT_EQ(stored(0).date, QStringLiteral("11.02.2024"));
    EXPECT_EQ(stored(0).amount(CashAmount::Income), QStringLiteral("500"));
}

TEST_F(CashBookModelTest, ATypedCellThatIsNoDateOrAmountIsRefusedAndNothingChanges)
{
    // The draft is appended at row 2. The cases are an impossible date, a word for a date, a
    // currency sign the amount rules reject, and an income beyond the accepted range typed into
    // the draft. Every refusal must keep the row's date and amounts, and the draft must stay
    // unstored, with the count at 3 and its id empty.
    const int draft = m_model.addDraft(QDate(2024, 3, 1));
    const struct
    {
        int row;
        std::optional<CashAmount> amount; // else the date
        QString typed;
        QString said;
    } cases[] = {
        {0, std::nullopt, QStringLiteral("31.02.2024"),
         QStringLiteral("«31.02.2024» — неверная дата")},
        {0, std::nullopt, QStringLiteral("вчера"), QStringLiteral("«вчера» — неверная дата")},
        {1, CashAmount::Material, QStringLiteral("5000$"), Money::refusal(QStringLiteral("5000$"))},
        {draft, CashAmount::Income, QStringLiteral("1e13"), Money::refusal(QStringLiteral("1e13"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const CashEntry before = m_model.entries().at(c.row);
        const Outcome o = c.amount ? m_model.editAmount(c.row, *c.amount, c.typed)
                                   : m_model.editDate(c.row, c.typed);
        EXPECT_EQ(o.status(), Outcome::Status::Refused);
        EXPECT_EQ(o.message(), c.said);
        EXPECT_EQ(m_model.entries().at(c.row).date, before.date);
        EXPECT_EQ(m_model.entries().at(c.row).amounts, before.amounts);
    }
    EXPECT_EQ(count(), QStringLiteral("3"));
    EXPECT_TRUE(m_model.entries().at(draft).id.isEmpty());
}

// One unstored row at most: a second "Добавить запись" reuses it, a purchase
// takes its place, and a report never lists it.
TEST_F(CashBookModelTest, AnUnstoredRowIsReusedAndNoEntryOfTheReport)
{
    // A draft is appended at index 2. Asking again returns the same index and only moves its date
    // to 02.03. It takes the filter's customer, and the report built without receipts lists only
    // the two stored entries.
    EXPECT_EQ(m_model.addDraft(QDate(2024, 3, 1)), 2);
    EXPECT_EQ(m_model.addDraft(QDate(2024, 3, 2)), 2);
    ASSERT_EQ(m_model.entries().size(), 3);
    EXPECT_EQ(m_model.entries().at(2).date, QStringLiteral("02.03.2024"));
    EXPECT_EQ(m_model.entries().at(2).customer, QStringLiteral("Иванов"));
    EXPECT_EQ(m_model.reportData(false).entries.size(), 2);

    // A purchase of 5 % of the 2000 of material fills row 2 in place of the draft and is stored,
    // so its id is set and the count grows to 4.
    EXPECT_EQ(m_model.addPurchase(QDate(2024, 3, 3), 5), 2);
    ASSERT_EQ(m_model.entries().size(), 3);
    EXPECT_FALSE(m_model.entries().at(2).id.isEmpty());
    EXPECT_EQ(m_model.entries().at(2).amount(CashAmount::MySalary), QStringLiteral("100"));
    EXPECT_EQ(count(), QStringLiteral("4"));

    // Removing the new draft at row 3 touches no stored data, while removing row 0 deletes a
    // stored entry. The rows therefore drop to 2 and the count to 3.
    m_model.addDraft(QDate(2024, 3, 4));
    m_model.removeEntry(3);
    m_model.removeEntry(0);
    EXPECT_EQ(m_model.entries().size(), 2);
    EXPECT_EQ(count(), QStringLiteral("3"));
}

// A saved copy or a transfer closes the live file behind the window: the
// next action opens it again and nothing is lost.
TEST_F(CashBookModelTest, ABookClosedBehindTheModelIsOpenedAgain)
{
    // After the first close the edit still succeeds and is stored. After the second close a
    // refresh reads it back, giving 12000 + 500 − 2000 = 10500.
    m_databases.cashBook().close();
    ASSERT_TRUE(m_model.editAmount(0, CashAmount::Income, QStringLiteral("12000")).succeeded());
    m_databases.cashBook().close();
    m_model.refresh();
    ASSERT_EQ(m_model.entries().size(), 2);
    EXPECT_EQ(m_model.entries().at(0).amount(CashAmount::Income), QStringLiteral("12000"));
    EXPECT_DOUBLE_EQ(m_model.balance(), 10500);
}

TEST_F(CashBookModelTest, ReceiptLinesBelongToTheirEntry)
{
    // Lines hang on the entry's receipt key, so a draft without one gets -1. Storing the draft
    // with an empty note gives attachReceipts a stored entry to put the key on, both in the row
    // and in the book.
    const int draft = m_model.addDraft(QDate(2024, 3, 1));
    EXPECT_EQ(m_model.addDraftLine(draft), -1) << "an entry without a key has no lines";
    m_model.editNote(draft, QString()); // stored

    ASSERT_TRUE(m_model.attachReceipts(draft).succeeded());
    const QString key = m_model.entries().at(draft).receiptKey;
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(stored(draft).receiptKey, key);

    const int line = m_model.addDraftLine(draft);
    ASSERT_EQ(line, 0);
    EXPECT_EQ(m_model.addDraftLine(draft), 0);
    m_model.editLine(line, CashBookModel::LineField::Name, QStringLiteral("Цемент"));
    m_model.editLine(line, CashBookModel::LineField::Unit, QStringLiteral("мешок"));
    m_model.editLine(line, CashBookModel::LineField::Quantity, QStringLiteral("2"));
    EXPECT_TRUE(m_model.lines().at(line).id.isEmpty()) << "stored before it was complete";
    m_model.editLine(line, CashBookModel::LineField::Price, QStringLiteral("300,5"));
    EXPECT_FALSE(m_model.lines().at(line).id.isEmpty());
    EXPECT_DOUBLE_EQ(m_model.linesTotal(), 601);

    // readLines replaces the shown lines with those of the given row's entry. Removing the draft's
    // only line also clears its receipt key in the row and in the book.
    m_model.readLines(0);
    EXPECT_TRUE(m_model.lines().isEmpty()) << "another entry's lines";
    m_model.readLines(draft);
    ASSERT_EQ(m_model.lines().size(), 1);
    m_model.removeLine(0, draft);
    EXPECT_TRUE(m_model.lines().isEmpty());
    EXPECT_TRUE(m_model.entries().at(draft).receiptKey.isEmpty());
    EXPECT_TRUE(stored(draft).receiptKey.isEmpty());
}

TEST_F(CashBookModelTest, AnUndatedEntryTakesNoReceipts)
{
    // A null date leaves the draft undated, and attachReceipts refuses it without storing the
    // entry, so the count stays 3.
    const int draft = m_model.addDraft(QDate());
    const Outcome o = m_model.attachReceipts(draft);
    EXPECT_EQ(o.status(), Outcome::Status::Refused);
    EXPECT_EQ(o.message(), QStringLiteral("Не указана дата записи"));
    EXPECT_EQ(count(), QStringLiteral("3"));
}

TEST_F(CashBookModelTest, TheReportHasTheShownRowsPartyBalanceAndReceipts)
{
    m_model.addDraft(QDate(2024, 3, 1));
    m_model.editAmount(2, CashAmount::Material, QStringLiteral("90"));
    ASSERT_TRUE(m_model.attachReceipts(2).succeeded());
    m_model.addDraftLine(2);
    m_model.editLine(0, CashBookModel::LineField::Name, QStringLiteral("Клей"));
    m_model.editLine(0, CashBookModel::LineField::Unit, QStringLiteral("шт"));
    m_model.editLine(0, CashBookModel::LineField::Quantity, QStringLiteral("3"));
    m_model.editLine(0, CashBookModel::LineField::Price, QStringLiteral("30"));

    const CashReportData without = m_model.reportData(false);
    EXPECT_EQ(without.entries.size(), 3);
    EXPECT_EQ(without.customer, QStringLiteral("Иванов"));
    EXPECT_EQ(without.object, QStringLiteral("Дача"));
    EXPECT_DOUBLE_EQ(without.balance, 8410);
    EXPECT_DOUBLE_EQ(without.totals.expenses(), 2090);
    EXPECT_TRUE(without.receipts.isEmpty());
    const CashReportData with = m_model.reportData(true);
    ASSERT_EQ(with.receipts.size(), 1);
    EXPECT_EQ(with.receipts.first().name, QStringLiteral("Клей"));
}

// A file that opens in neither form: nothing of it is shown, and only
// another book brings the model back.
TEST(CashBookModel, AnUnreadableBookShowsNothingUntilAnotherIsOpened)
{
    // The other book is written and closed in its own scope first. Then the main cash file is
    // overwritten with 4096 bytes of 'x'.
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString other = dir.file(QStringLiteral("cashbase_other.db"));
    {
        Databases module(paths);
        module.setCashbookFile(other);
        CashEntry e;
        e.date = QStringLiteral("01.02.2024");
        e.customer = QStringLiteral("Петров");
        e.object = QStringLiteral("Баня");
        e.amount(CashAmount::Income) = QStringLiteral("4321");
        CashBook(module.cashBook().db()).store(e);
        module.closeAll();
    }
    {
        QFile f(paths.cashDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    Databases databases(paths);
    CashBookModel model(databases);
    QList<bool> told;
    QObject::connect(&model, &CashBookModel::availabilityChanged, [&told](bool on) { told << on; });

    // open() throws and leaves the model unavailable. A refresh then yields no rows and a zero
    // balance rather than failing.
    EXPECT_THROW(model.open(), Error);
    EXPECT_FALSE(model.available());
    model.refresh();
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_DOUBLE_EQ(model.balance(), 0);

    // Opening the other book as the main one makes the model available again, and
    // availabilityChanged reports false, then true, in that order.
    ASSERT_TRUE(model.openAsMain(other, QString()).succeeded());
    EXPECT_TRUE(model.available());
    EXPECT_EQ(told, (QList<bool> {false, true}));
    // The filter has only a customer, so Петров's single entry from the other book is listed with
    // its 4321 income.
    CashFilter f;
    f.customer = QStringLiteral("Петров");
    model.setFilter(f);
    model.refresh();
    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries().first().amount(CashAmount::Income), QStringLiteral("4321"));
}

} // namespace
