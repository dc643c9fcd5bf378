/*
 * Tests Warehouse, which keeps stock lines in one SQLite database and, on an issue, takes quantity
 * off a stock line, writes a sale into the cash book and adds the material to the estimate. The
 * fixture opens all three databases with their real schemas, and snapshot lists their rows so a
 * test can check that a refused or failed operation left all three files as they were. Quantities,
 * prices and sums are stored as texts with a comma decimal, with sums written to two places. Each
 * test drives the public calls and checks the stored texts: receive, matching, addTo, issue,
 * storeCell, importFile, workbook, and the MaterialSales reports over the cash book.
 */
#include "core/stock/Warehouse.h"
#include "core/TestSupport.h"
#include "core/common/NumberText.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"
#include "core/stock/MaterialSales.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QFile>

using namespace ruvo;

namespace {

// The three files an issue writes, with their real tables.
class WarehouseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each database starts from an empty file in the temporary folder, built by the same
        // schema statements the application uses.
        open(m_stock, QStringLiteral("listmat.db"), DatabaseSchema::materialLists());
        open(m_cash, QStringLiteral("cashbase.db"), DatabaseSchema::cashBook());
        open(m_estimate, QStringLiteral("smeta.db"), DatabaseSchema::estimate());
    }

    // Opens the named file in the temporary folder and runs every schema statement on it.
    void open(SqliteDatabase &db, const QString &name, const QStringList &schema)
    {
        db.open(m_dir.file(name));
        for (const QString &sql : schema)
            db.exec(sql);
    }

    // Every received line has the unit "шт"; the returned copy carries the id and the computed
    // sum, since the tests read both right after the call.
    StockLine receive(const QString &name, const QString &quantity, const QString &price,
                      const QString &limit = QString())
    {
        StockLine l;
        l.name = name;
        l.unit = QStringLiteral("шт");
        l.quantity = quantity;
        l.price = price;
        l.limit = limit;
        m_warehouse.receive(l);
        return l;
    }

    // Issues from the stock line with this id to the fixture's party, writing the sale into m_cash
    // and the material into m_estimate.
    Expected<IssueResult> issue(const QString &id, const QString &quantity)
    {
        return m_warehouse.issue(id, quantity, m_party, m_cash, m_estimate);
    }

    // Every row of the three tables an issue touches, to see that a refusal
    // or a failure changed nothing.
    QString snapshot()
    {
        // Rows are joined with '|' and ended with ';', and each table ends with a newline, so any
        // changed, added or removed row in any of the three tables changes the text.
        QString out;
        for (auto [db, sql] :
             {std::pair {&m_stock, "SELECT id, kolvo, summa FROM storage ORDER BY id"},
              std::pair {&m_cash, "SELECT id, namemat, kolvo FROM storage ORDER BY id"},
              std::pair {&m_estimate, "SELECT _id, namemat, kolvo FROM materials ORDER BY _id"}}) {
            for (const QStringList &row : db->query(QString::fromLatin1(sql)).rows)
                out += row.join(u'|') + u';';
            out += u'\n';
        }
        return out;
    }

    // Declared before the databases, so it is destroyed after them.
    test::TempFolder m_dir;
    SqliteDatabase m_stock;
    SqliteDatabase m_cash;
    SqliteDatabase m_estimate;
    // Built on m_stock before SetUp opens that database; it is first used only inside the tests.
    Warehouse m_warehouse {m_stock};
    // The customer's name holds double quotes, which the sale stores with backticks instead, as
    // checked in IssueLeavesTheRemainderWithItsSum.
    IssueParty m_party {QStringLiteral("ООО \"Дом\""), QStringLiteral("Дача"), QDate(2024, 3, 5)};
};

TEST_F(WarehouseFixture, ReceiptAddsToTheLineOfTheSameNameAndPrice)
{
    const StockLine first
        = receive(QStringLiteral("Цемент"), QStringLiteral("10"), QStringLiteral("450"));
    // 10 × 450 gives the sum, stored to two places with a comma.
    EXPECT_EQ(first.sum, QStringLiteral("4500,00"));

    // "450,00" is the same price as "450"; 460 is another one.
    const std::optional<StockLine> same
        = m_warehouse.matching(QStringLiteral("Цемент"), QStringLiteral("450,00"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->id, first.id);
    EXPECT_FALSE(m_warehouse.matching(QStringLiteral("Цемент"), QStringLiteral("460")));
    EXPECT_FALSE(m_warehouse.matching(QStringLiteral("Песок"), QStringLiteral("450")));

    // "2.5" with a dot is accepted; 10 + 2.5 = 12,5 and the sum is recomputed as 12.5 × 450 =
    // 5625,00.
    const Expected<StockLine> added = m_warehouse.addTo(*same, QStringLiteral("2.5"));
    ASSERT_TRUE(added) << added.outcome().message().toStdString();
    const StockLine stored = *m_warehouse.line(first.id);
    EXPECT_EQ(stored.quantity, QStringLiteral("12,5"));
    EXPECT_EQ(stored.sum, QStringLiteral("5625,00"));

    // A word, a negative number and zero are all refused, and the stored quantity stays at 12,5.
    for (const QString &bad : {QStringLiteral("много"), QStringLiteral("-3"), QStringLiteral("0")})
        EXPECT_FALSE(m_warehouse.addTo(stored, bad)) << bad.toStdString();
    EXPECT_EQ(m_warehouse.line(first.id)->quantity, QStringLiteral("12,5"));
}

TEST_F(WarehouseFixture, IssueOfTenthsEndsExactlyAtZero)
{
    const StockLine line
        = receive(QStringLiteral("Клей"), QStringLiteral("1"), QStringLiteral("300"));
    // Ten issues of 0,1 would add up, in floating point, to a little less than 1 if simply
    // subtracted, yet the last one must leave exactly nothing and delete the line.
    for (int i = 1; i <= 10; ++i) {
        const Expected<IssueResult> r = issue(line.id, QStringLiteral("0,1"));
        ASSERT_TRUE(r) << "issue " << i << ": " << r.outcome().message().toStdString();
        EXPECT_NEAR(r->remainder, 1 - i * 0.1, 1e-9);
    }
    EXPECT_FALSE(m_warehouse.line(line.id)) << "the line issued to the end is deleted";
    // One sale row per issue, ten in all.
    EXPECT_EQ(m_cash.scalar(QStringLiteral("SELECT count(*) FROM storage")), QStringLiteral("10"));
    // Every tenth went onto the one line of the estimate, which lists 1 now.
    EXPECT_EQ(m_estimate.query(QStringLiteral("SELECT kolvo, summa FROM materials")).rows,
              QList<QStringList>({{"1", "300,00"}}));
    EXPECT_DOUBLE_EQ(MaterialSales::total(MaterialSales(m_cash).sales()), 300);
}

TEST_F(WarehouseFixture, IssueComparesQuantitiesWithATolerance)
{
    // Each case receives a fresh line, and asking for its whole stock must leave a remainder of
    // exactly 0 and delete the line, even when the two texts differ only in the last
    // floating-point digits or use a dot.
    const struct
    {
        QString stock;
        QString asked;
    } cases[] = {
        // A stock written with every digit of 0,1 + 0,2 (by the phone, or
        // by a spreadsheet) is used up by 0,3, and 0,3 gives it all.
        {QStringLiteral("0,30000000000000004"), QStringLiteral("0,3")},
        {QStringLiteral("0,3"), QStringLiteral("0,30000000000000004")},
        {QStringLiteral("0.7"), QStringLiteral("0.7")},
    };
    for (const auto &c : cases) {
        const StockLine line = receive(QStringLiteral("Грунт"), c.stock, QStringLiteral("10"));
        const Expected<IssueResult> r = issue(line.id, c.asked);
        ASSERT_TRUE(r) << c.stock.toStdString() << " - " << c.asked.toStdString() << ": "
                       << r.outcome().message().toStdString();
        EXPECT_EQ(r->remainder, 0) << c.stock.toStdString();
        EXPECT_FALSE(m_warehouse.line(line.id)) << c.stock.toStdString();
    }
}

TEST_F(WarehouseFixture, IssueLeavesTheRemainderWithItsSum)
{
    const StockLine line
        = receive(QStringLiteral("Профиль"), QStringLiteral("10"), QStringLiteral("95,5"));
    // 10 − 3,5 leaves 6,5 with a sum of 6.5 × 95.5 = 620,75.
    const Expected<IssueResult> r = issue(line.id, QStringLiteral("3.5"));
    ASSERT_TRUE(r);
    const StockLine left = *m_warehouse.line(line.id);
    EXPECT_EQ(left.quantity, QStringLiteral("6,5"));
    EXPECT_EQ(left.sum, QStringLiteral("620,75"));

    const QueryResult sale = m_cash.query(QStringLiteral("SELECT * FROM storage"));
    ASSERT_EQ(sale.size(), 1);
    // The sale stores 3.5 × 95.5 = 334,25, the price text as received, the customer with backticks
    // for quotes, and the party date in four forms: day.month.year, month, year and a yyyyMMdd key
    // for comparing.
    const struct
    {
        const char *column;
        QString value;
    } expected[] = {
        {"namemat", QStringLiteral("Профиль")},
        {"edizm", QStringLiteral("шт")},
        {"kolvo", QStringLiteral("3,5")},
        {"price", QStringLiteral("95,5")},
        {"summa", QStringLiteral("334,25")},
        {"customer", QStringLiteral("ООО `Дом`")},
        {"object", QStringLiteral("Дача")},
        {"dataoffs", QStringLiteral("05.03.2024")},
        {"month", QStringLiteral("3")},
        {"year", QStringLiteral("2024")},
        {"date_compare", QStringLiteral("20240305")},
    };
    for (const auto &e : expected)
        EXPECT_EQ(sale.value(0, QString::fromLatin1(e.column)), e.value) << e.column;

    const QueryResult material = m_estimate.query(
        QStringLiteral("SELECT _id, namemat, kolvo, price, summa FROM materials"));
    ASSERT_EQ(material.size(), 1);
    // The estimate line is new, and issue reports its _id so callers can find it.
    EXPECT_EQ(material.value(0, QStringLiteral("_id")), r->estimateMaterialId);
    EXPECT_EQ(material.rows.first().mid(1),
              (QStringList {QStringLiteral("Профиль"), QStringLiteral("3,5"),
                            QStringLiteral("95,5"), QStringLiteral("334,25")}));
}

TEST_F(WarehouseFixture, RefusedIssueChangesNothing)
{
    const StockLine line
        = receive(QStringLiteral("Плитка"), QStringLiteral("1,5"), QStringLiteral("800"));
    const QString before = snapshot();
    // 1,50001 is refused, so the tolerance used when quantities are compared is smaller than
    // 0.00001; an empty text gets the same "not a number" message as a word.
    const struct
    {
        QString asked;
        QString message;
    } cases[] = {
        {QStringLiteral("2"), QStringLiteral("Превышает имеющееся количество")},
        {QStringLiteral("1,50001"), QStringLiteral("Превышает имеющееся количество")},
        {QStringLiteral("-1"), QStringLiteral("Количество должно быть больше нуля")},
        {QStringLiteral("0"), QStringLiteral("Количество должно быть больше нуля")},
        {QStringLiteral("полтора"), QStringLiteral("«полтора» не является числом")},
        {QStringLiteral(""), QStringLiteral("«» не является числом")},
    };
    for (const auto &c : cases) {
        const Expected<IssueResult> r = issue(line.id, c.asked);
        ASSERT_FALSE(r) << c.asked.toStdString();
        EXPECT_EQ(r.outcome().status(), Outcome::Status::Refused);
        EXPECT_EQ(r.outcome().message(), c.message);
        // Every refusal has status Refused with its exact message and leaves all three tables as
        // the snapshot before.
        EXPECT_EQ(snapshot(), before) << c.asked.toStdString();
    }
}

TEST_F(WarehouseFixture, IssueAddsToTheEstimatesLineOfTheSameMaterialAndPrice)
{
    // The estimate lists tiles at 800 (12 of them), the customer's tiles at 0
    // and glue at 800 per bag.
    m_estimate.exec(
        QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price, summa, note) values "
                       "('Плитка', 'шт', '12', '800', '9600,00', ''), "
                       "('Плитка', 'шт', '5', '0', '0,00', 'z'), "
                       "('Клей', 'мешок', '', '800', '0,00', '')"));
    const struct
    {
        const char *what;
        QString name;
        QString unit;
        QString price;
        bool customers;
        QString joinedId; // empty: a new line
        QString quantity; // of the estimate's line afterwards
        QString sum;
    } cases[] = {
        {"same name, unit and price", QStringLiteral("Плитка"), QStringLiteral("шт"),
         QStringLiteral("800,00"), false, QStringLiteral("1"), QStringLiteral("15"),
         QStringLiteral("12000,00")},
        {"customer's material at 0", QStringLiteral("Плитка"), QStringLiteral("шт"),
         QStringLiteral("800"), true, QStringLiteral("2"), QStringLiteral("8"),
         QStringLiteral("0,00")},
        {"a line with no quantity yet", QStringLiteral("Клей"), QStringLiteral("мешок"),
         QStringLiteral("800"), false, QStringLiteral("3"), QStringLiteral("3"),
         QStringLiteral("2400,00")},
        {"another price", QStringLiteral("Плитка"), QStringLiteral("шт"), QStringLiteral("750"),
         false, QString(), QStringLiteral("3"), QStringLiteral("2250,00")},
        {"another unit", QStringLiteral("Плитка"), QStringLiteral("м2"), QStringLiteral("800"),
         false, QString(), QStringLiteral("3"), QStringLiteral("2400,00")},
    };
    for (const auto &c : cases) {
        // Each case receives its own stock line of 10, so every issue of 3 is within stock.
        StockLine line;
        line.name = c.name;
        line.unit = c.unit;
        line.quantity = QStringLiteral("10");
        line.price = c.price;
        m_warehouse.receive(line);
        // The row count before is compared afterwards: one row more for a new line, none for a
        // joined one.
        const int before = m_estimate.query(QStringLiteral("SELECT _id FROM materials")).size();
        const Expected<IssueResult> r = m_warehouse.issue(line.id, QStringLiteral("3"), m_party,
                                                          m_cash, m_estimate, c.customers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->joined, !c.joinedId.isEmpty()) << c.what;
        if (r->joined) {
            EXPECT_EQ(r->estimateMaterialId, c.joinedId) << c.what;
        }
        EXPECT_EQ(r->estimateQuantity, c.quantity) << c.what;
        const QueryResult rows = m_estimate.query(QStringLiteral("SELECT _id FROM materials"));
        EXPECT_EQ(rows.size(), before + (r->joined ? 0 : 1)) << c.what;
        const QueryResult listed
            = m_estimate.query(QStringLiteral("SELECT kolvo, summa FROM materials WHERE _id=?"),
                               {r->estimateMaterialId});
        ASSERT_EQ(listed.size(), 1) << c.what;
        EXPECT_EQ(listed.rows.first(), (QStringList {c.quantity, c.sum})) << c.what;
    }
    // Joined or not, each of the five issues writes one sale.
    EXPECT_EQ(m_cash.query(QStringLiteral("SELECT id FROM storage")).size(), 5)
        << "every issue is a sale";
}

TEST_F(WarehouseFixture, IssueOntoAListedLineFailingWritesNothing)
{
    m_estimate.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price, summa) "
                                   "values ('Брус', 'шт', '2', '700', '1400,00')"));
    // The trigger fails only the update of the existing Брус line, which is the last estimate
    // write, yet the stock and the sale must also be left untouched after the Error.
    m_estimate.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON materials BEGIN "
                                   "SELECT RAISE(ABORT, 'disk refused'); END"));
    const StockLine line
        = receive(QStringLiteral("Брус"), QStringLiteral("4"), QStringLiteral("700"));
    const QString before = snapshot();
    EXPECT_THROW(issue(line.id, QStringLiteral("1")), Error);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WarehouseFixture, IssueFailingHalfWayWritesNothing)
{
    // A write refused by the file it goes to, at each of the three steps.
    const struct
    {
        SqliteDatabase *db;
        const char *trigger;
        QString asked;
    } cases[] = {
        {&m_estimate, "BEFORE INSERT ON materials", QStringLiteral("1")},
        {&m_cash, "BEFORE INSERT ON storage", QStringLiteral("1")},
        {&m_stock, "BEFORE UPDATE ON storage", QStringLiteral("1")},
        {&m_stock, "BEFORE DELETE ON storage", QStringLiteral("4")},
    };
    const StockLine line
        = receive(QStringLiteral("Брус"), QStringLiteral("4"), QStringLiteral("700"));
    for (const auto &c : cases) {
        SqliteDatabase &db = *c.db;
        db.exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'disk "
                               "refused'); END")
                    .arg(QString::fromLatin1(c.trigger)));
        const QString before = snapshot();
        EXPECT_THROW(issue(line.id, c.asked), Error) << c.trigger;
        EXPECT_EQ(snapshot(), before) << c.trigger;
        // The trigger is dropped so the next case fails only at its own step.
        db.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    // The connection is whole again: the next issue goes through.
    ASSERT_TRUE(issue(line.id, QStringLiteral("1")));
    EXPECT_EQ(m_warehouse.line(line.id)->quantity, QStringLiteral("3"));
}

TEST_F(WarehouseFixture, EditedCellIsStoredAndALineWithoutIdIsInserted)
{
    StockLine typed;
    typed.name = QStringLiteral("Гвозди");
    typed.quantity = QStringLiteral("2.5");
    // A line with no id is inserted on its first stored cell and gets its id, with "2.5" stored as
    // "2,5".
    ASSERT_TRUE(m_warehouse.storeCell(typed, StockColumn::Quantity).succeeded());
    ASSERT_FALSE(typed.id.isEmpty());
    EXPECT_EQ(m_warehouse.line(typed.id)->quantity, QStringLiteral("2,5"));

    typed.price = QStringLiteral("40");
    ASSERT_TRUE(m_warehouse.storeCell(typed, StockColumn::Price).succeeded());
    typed.limit = QStringLiteral("5");
    ASSERT_TRUE(m_warehouse.storeCell(typed, StockColumn::Limit).succeeded());
    const StockLine stored = *m_warehouse.line(typed.id);
    EXPECT_EQ(stored.price, QStringLiteral("40"));
    // After the price is stored, the sum is recomputed from the stored quantity: 2.5 × 40 =
    // 100,00.
    EXPECT_EQ(stored.sum, QStringLiteral("100,00"));
    EXPECT_EQ(stored.limit, QStringLiteral("5"));
    // Later cells update the same row; the table still holds one line.
    EXPECT_EQ(m_stock.scalar(QStringLiteral("SELECT count(*) FROM storage")), QStringLiteral("1"));
}

TEST_F(WarehouseFixture, NegativeNumberInACellIsRefusedAndNotStored)
{
    // The line starts with 10 at 800, so 8000 in all, with a limit of 2.
    StockLine line = receive(QStringLiteral("Плитка"), QStringLiteral("10"), QStringLiteral("800"),
                             QStringLiteral("2"));
    const struct
    {
        StockColumn column;
        QString typed;
        QString message;
    } cases[] = {
        {StockColumn::Quantity, QStringLiteral("-3"),
         QStringLiteral("Количество не может быть отрицательным")},
        {StockColumn::Quantity, QStringLiteral("-0.5"),
         QStringLiteral("Количество не может быть отрицательным")},
        {StockColumn::Price, QStringLiteral("-800"),
         QStringLiteral("Цена не может быть отрицательной")},
        {StockColumn::Sum, QStringLiteral("-1 000,00"),
         QStringLiteral("Сумма не может быть отрицательной")},
        {StockColumn::Limit, QStringLiteral("-1"),
         QStringLiteral("Лимит не может быть отрицательным")},
    };
    const QString before = snapshot();
    for (const auto &c : cases) {
        // Only the column under test gets the typed text; the rest of the line stays as stored.
        StockLine typed = line;
        switch (c.column) {
        case StockColumn::Quantity:
            typed.quantity = c.typed;
            break;
        case StockColumn::Price:
            typed.price = c.typed;
            break;
        case StockColumn::Sum:
            typed.sum = c.typed;
            break;
        case StockColumn::Limit:
            typed.limit = c.typed;
            break;
        default:
            break;
        }
        const Outcome o = m_warehouse.storeCell(typed, c.column);
        EXPECT_EQ(o.status(), Outcome::Status::Refused) << c.typed.toStdString();
        EXPECT_EQ(o.message(), c.message);
        EXPECT_EQ(snapshot(), before) << c.typed.toStdString();
    }
    // The refused cells left the stock worth 10 × 800.
    EXPECT_DOUBLE_EQ(Stock::total(m_warehouse.lines()), 8000);

    // Down to nothing is a stock that ran out, not a fault.
    line.quantity = QStringLiteral("0");
    ASSERT_TRUE(m_warehouse.storeCell(line, StockColumn::Quantity).succeeded());
    EXPECT_EQ(m_warehouse.line(line.id)->sum, QStringLiteral("0,00"));
}

TEST(StockLimit, MarkedOnlyWhenBothCellsAreFilled)
{
    const struct
    {
        const char *quantity;
        const char *limit;
        LimitMark mark;
    } cases[] = {
        {"10", "10", LimitMark::AtLimit},   {"10", "10,0", LimitMark::AtLimit},
        {"0,3", "0.3", LimitMark::AtLimit}, {"9,99", "10", LimitMark::BelowLimit},
        {"0", "1", LimitMark::BelowLimit},  {"11", "10", LimitMark::None},
        {"10", "", LimitMark::None},        {"", "10", LimitMark::None},
        {"", "", LimitMark::None},          {"много", "10", LimitMark::None},
    };
    for (const auto &c : cases) {
        StockLine l;
        l.quantity = QString::fromUtf8(c.quantity);
        l.limit = QString::fromUtf8(c.limit);
        EXPECT_EQ(Stock::limitMark(l), c.mark) << c.quantity << " / " << c.limit;
    }
}

TEST_F(WarehouseFixture, ImportReadsTheFileBeforeReplacingTheStock)
{
    receive(QStringLiteral("Старый"), QStringLiteral("1"), QStringLiteral("1"));
    const QString before = snapshot();

    const QString broken = m_dir.file(QStringLiteral("broken.xlsx"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    const QString headerOnly = m_dir.file(QStringLiteral("empty.csv"));
    {
        QFile f(headerOnly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Наименование;Ед.изм.;Кол-во;Цена;Сумма;Лимит;Дата;Заказчик\n");
    }
    // A file that is not a workbook, a file with only the header and a missing file must all fail
    // before the old stock is touched.
    for (const QString &path : {broken, headerOnly, m_dir.file(QStringLiteral("missing.xlsx"))}) {
        EXPECT_FALSE(m_warehouse.importFile(path)) << path.toStdString();
        EXPECT_EQ(snapshot(), before) << path.toStdString();
    }

    const QString good = m_dir.file(QStringLiteral("склад.csv"));
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Semicolon-separated columns in the order of the header; the row of empty cells is
        // skipped, so two lines are read and returned as the count.
        f.write("Наименование;Ед.изм.;Кол-во;Цена;Сумма;Лимит;Дата;Заказчик\n"
                "Цемент;мешок;20;450;9000;5;01.03.2024;Иванов\n"
                ";;;;;;;\n"
                "Песок;м3;3;1200;3600;;;\n");
    }
    const Expected<int> read = m_warehouse.importFile(good);
    ASSERT_TRUE(read) << read.outcome().message().toStdString();
    EXPECT_EQ(*read, 2);
    const QList<StockLine> lines = m_warehouse.lines();
    // The imported lines replace the old "Старый" line rather than being added to it.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).name, QStringLiteral("Цемент"));
    EXPECT_EQ(lines.at(0).limit, QStringLiteral("5"));
    EXPECT_EQ(lines.at(0).date, QStringLiteral("01.03.2024"));
    EXPECT_EQ(lines.at(0).client, QStringLiteral("Иванов"));
    EXPECT_EQ(lines.at(1).name, QStringLiteral("Песок"));

    // A replacement that fails part-way keeps the stock it was replacing.
    const QString imported = snapshot();
    // The trigger rejects only the second imported line, so the first has already been written
    // when the import throws; the snapshot shows that first write was undone as well.
    m_stock.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON storage WHEN "
                                "new.namemat='Песок' BEGIN SELECT RAISE(ABORT, 'full'); END"));
    EXPECT_THROW(m_warehouse.importFile(good), Error);
    EXPECT_EQ(snapshot(), imported);
}

// A price written with its currency in the file is still its price: the
// stock line and the sale are worth it, not 0.
TEST_F(WarehouseFixture, ImportedPricesWithACurrencyAreMoney)
{
    const QString file = m_dir.file(QStringLiteral("склад.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Prices and sums written with spaces between thousands and a currency word are read as
        // numbers and stored with a comma decimal and no trailing zeros.
        f.write("Наименование;Ед.изм.;Кол-во;Цена;Сумма;Лимит;Дата;Заказчик\n"
                "Плитка;м2;10;1 250,50 руб;12 505 руб;;;\n"
                "Клей;мешок;4;389.9;;;;\n");
    }
    ASSERT_TRUE(m_warehouse.importFile(file));
    QList<StockLine> lines = m_warehouse.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).price, QStringLiteral("1250,5"));
    EXPECT_EQ(lines.at(0).sum, QStringLiteral("12505"));
    EXPECT_EQ(lines.at(1).price, QStringLiteral("389,9"));
    // 10 × 1250,5 = 12505 plus 4 × 389,9 = 1559,6 gives 14064,6.
    Stock::recomputeSums(lines);
    EXPECT_EQ(Stock::total(lines), 14064.6);

    // Issuing 2 at 1250,5 makes a sale of 2501,00, not 0.
    ASSERT_TRUE(issue(lines.at(0).id, QStringLiteral("2")));
    MaterialSales sales(m_cash);
    const QList<MaterialSale> sold = sales.sales({});
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(sold.at(0).sum, QStringLiteral("2501,00"));
    EXPECT_EQ(MaterialSales::total(sold), 2501);
}

// Sales of half kopecks: each sale shows its kopecks and the total is what
// the shown sums add up to.
TEST_F(WarehouseFixture, SalesSumsAreKopecksThatAddUp)
{
    // Each issue of 3 at 0,125 is worth 0,375, so every shown sum rounds to 0,38.
    const StockLine line
        = receive(QStringLiteral("Саморез"), QStringLiteral("100"), QStringLiteral("0,125"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(issue(line.id, QStringLiteral("3")));
    MaterialSales sales(m_cash);
    const QList<MaterialSale> sold = sales.sales({});
    ASSERT_EQ(sold.size(), 3);
    for (const MaterialSale &s : sold)
        EXPECT_EQ(s.sum, QStringLiteral("0,38"));
    // The total adds the rounded sums, 3 × 0,38 = 1,14, not 3 × 0,375 = 1,125.
    EXPECT_EQ(MaterialSales::total(sold), 1.14);
    // 100 − 9 leaves 91 × 0,125 = 11,375, shown as 11,38.
    EXPECT_EQ(m_warehouse.line(line.id)->sum, QStringLiteral("11,38"));
}

TEST_F(WarehouseFixture, ExportedWorkbookHasTheHeaderAndTheStoredTexts)
{
    receive(QStringLiteral("Цемент"), QStringLiteral("20"), QStringLiteral("450"),
            QStringLiteral("5"));
    office::Workbook book;
    // The workbook comes back as xlsx bytes and is read again; rows and columns count from 1, with
    // the header in row 1.
    book.loadXlsx(Warehouse::workbook(m_warehouse.lines()));
    const office::Worksheet &s = *book.sheet(0);
    const QStringList heads
        = {QStringLiteral("Наименование"), QStringLiteral("Ед.изм."), QStringLiteral("Кол-во"),
           QStringLiteral("Цена"),         QStringLiteral("Сумма"),   QStringLiteral("Лимит"),
           QStringLiteral("Дата"),         QStringLiteral("Заказчик")};
    const QStringList values
        = {QStringLiteral("Цемент"), QStringLiteral("шт"),   QStringLiteral("20"),
           QStringLiteral("450"),    QStringLiteral("9000"), QStringLiteral("5")};
    for (int c = 1; c <= heads.size(); ++c)
        EXPECT_EQ(s.text(1, c), heads.at(c - 1));
    for (int c = 1; c <= values.size(); ++c)
        EXPECT_EQ(s.text(2, c), values.at(c - 1)) << c;
    // The sum cell in column 5 is written as a number cell, not as text.
    ASSERT_TRUE(s.cell(2, 5));
    EXPECT_EQ(s.cell(2, 5)->type, office::Cell::Type::Number);
}

// --- sales

TEST_F(WarehouseFixture, SalesFilterByCustomerAndPeriod)
{
    const StockLine line
        = receive(QStringLiteral("Клей"), QStringLiteral("100"), QStringLiteral("10"));
    const struct
    {
        const char *customer;
        QDate date;
    } issues[] = {
        {"ООО \"Дом\"", QDate(2024, 3, 1)},
        {"ООО \"Дом\"", QDate(2024, 3, 10)},
        {"Петров", QDate(2024, 3, 10)},
        {"", QDate(2024, 4, 2)},
    };
    for (const auto &i : issues) {
        // Each issue of 1 changes the party first, giving two sales to one company, one to a
        // person and one with no customer a month later.
        m_party.customer = QString::fromUtf8(i.customer);
        m_party.date = i.date;
        ASSERT_TRUE(issue(line.id, QStringLiteral("1")));
    }
    MaterialSales sales(m_cash);
    const struct
    {
        SalesFilter filter;
        int count;
    } cases[] = {
        {{}, 4},
        {{QStringLiteral("ООО \"Дом\""), {}, {}}, 2},
        {{QString(), {}, {}}, 1},
        // Equal dates list everything from that date on.
        {{std::nullopt, QDate(2024, 3, 10), QDate(2024, 3, 10)}, 3},
        {{std::nullopt, QDate(2024, 3, 1), QDate(2024, 3, 31)}, 3},
        {{QStringLiteral("ООО \"Дом\""), QDate(2024, 3, 2), QDate(2024, 3, 31)}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sales.sales(c.filter).size(), c.count)
            << c.filter.customer.value_or(QStringLiteral("<any>")).toStdString() << " "
            << c.filter.from.toString().toStdString();
    // The customer is read back with its double quotes, although the cash book stores backticks.
    EXPECT_EQ(sales.sales({QStringLiteral("ООО \"Дом\""), {}, {}}).first().customer,
              QStringLiteral("ООО \"Дом\""));
}

TEST_F(WarehouseFixture, SalesTotalAboveABillionKeepsItsKopecks)
{
    // Sums are worked out from quantity × price where both are given, so the first two rows give
    // 999999999,99 + 0,03 = 1000000000,02; the third keeps its stored 12,5; the fourth has no
    // price or sum and adds nothing, for 1000000012,52.
    m_cash.exec(QStringLiteral("INSERT INTO storage (namemat, kolvo, price, summa) values "
                               "('Кран', '1', '999999999,99', ''), ('Болт', '1', '0,03', ''), "
                               "('Гайка', '', '5', '12,5'), ('Шайба', '2', '', '')"));
    MaterialSales sales(m_cash);
    const QList<MaterialSale> rows = sales.sales();
    // A row without quantity or price keeps its stored sum; one without a
    // sum adds nothing.
    EXPECT_EQ(rows.at(2).sum, QStringLiteral("12,5"));
    EXPECT_TRUE(rows.at(3).sum.isEmpty());
    EXPECT_EQ(formatFixed(MaterialSales::total(rows), 2), QStringLiteral("1000000012,52"));
}

TEST_F(WarehouseFixture, DeletingSalesLeavesTheStockAlone)
{
    const StockLine line
        = receive(QStringLiteral("Клей"), QStringLiteral("5"), QStringLiteral("10"));
    ASSERT_TRUE(issue(line.id, QStringLiteral("2")));
    ASSERT_TRUE(issue(line.id, QStringLiteral("1")));
    MaterialSales sales(m_cash);
    // Removing one sale and then clearing the rest only changes the cash book; the stock line
    // still holds 5 − 2 − 1 = 2.
    sales.remove(sales.sales().first().id);
    EXPECT_EQ(sales.sales().size(), 1);
    sales.clear();
    EXPECT_TRUE(sales.sales().isEmpty());
    EXPECT_EQ(MaterialSales::total(sales.sales()), 0);
    EXPECT_EQ(m_warehouse.line(line.id)->quantity, QStringLiteral("2"));
}

} // namespace
