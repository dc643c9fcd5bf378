/*
 * Drives a cash book window over a temporary working folder whose book holds one customer, one
 * object and three entries, then checks what the grids, labels, stored rows, reports and prompts
 * show after each user step. The fixture stores the entries through CashBook before the window is
 * prepared, so the window's first load already sees them. Reports are recorded instead of opened,
 * and prompts are answered and recorded by RecordingPrompts. Most expectations compare the grids
 * against rows read back from the database, so a window change that stops writing through to the
 * book fails here.
 */
#include "ui/cash/CashBookWindow.h"
#include "core/TestSupport.h"
#include "core/app/MobileCashLink.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "ui/UiTestSupport.h"
#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

class CashBookWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_paths.ensureFolders();
        SqliteDatabase &db = m_databases.cashBook().db();
        // The customer and one object are inserted first, so the context below resolves to a
        // single object; the first test relies on Дача being the only one.
        db.exec(QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов')"));
        db.exec(QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'Иванов')"));
        CashBook book(db);
        // Three entries across two months: February holds the income of 10 000 and the material of
        // 2 500,5, March the workers' pay of 3 000. The totals, month filter and delete tests
        // count on these dates and sums.
        const struct
        {
            const char *date;
            CashAmount amount;
            const char *value;
        } rows[] = {{"01.02.2024", CashAmount::Income, "10000"},
                    {"10.02.2024", CashAmount::Material, "2500.5"},
                    {"03.03.2024", CashAmount::WorkersPay, "3000"}};
        for (const auto &r : rows) {
            CashEntry e;
            e.date = QString::fromUtf8(r.date);
            // Each entry gets a value in one amount kind only; its other amounts keep the
            // CashEntry defaults.
            e.amount(r.amount) = QString::fromUtf8(r.value);
            e.customer = QStringLiteral("Иванов");
            e.object = QStringLiteral("Дача");
            book.store(e);
        }
        // Recording the path instead of opening the file lets the report tests count the reports
        // and read the file back.
        m_window.setReportOpener([this](const QString &path) { m_opened << path; });
        CashBookContext c;
        // The customer text carries an address after a comma, yet the window is expected to show
        // plain Иванов, so it must find the customer from this longer text.
        c.customer = QStringLiteral("Иванов, ул. Ленина 1");
        // New entries take this date (15.03.2024), and the report file name ends with it.
        c.date = QDate(2024, 3, 15);
        c.saveFolder = m_dir.file(QStringLiteral("docs"));
        m_window.prepare(c);
    }

    // Returns the count as text, so callers compare it against strings such as "4".
    QString count(const QString &table)
    {
        return m_databases.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM ") + table);
    }

    void edit(int row, int column, const QString &text)
    {
        // Setting the item text runs the window's own edit handling, as typing would. The item
        // must exist, so row and column have to lie inside the grid.
        m_window.entriesGrid()->item(row, column)->setText(text);
    }

    test::RecordingPrompts m_prompts;
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
    Databases m_databases {m_paths};
    // The window owns its model and mobile link, both built over m_databases. Members are built in
    // declaration order, so the databases already exist when the window is made and outlive it.
    CashBookWindow m_window {std::make_unique<CashBookModel>(m_databases),
                             std::make_unique<MobileCashLink>(m_databases)};
    QStringList m_opened;
};

TEST_F(CashBookWindowTest, OpensOnTheDocumentsCustomerAndItsOnlyObject)
{
    EXPECT_EQ(m_window.windowTitle(),
              QStringLiteral("Касса  ") + QDir::toNativeSeparators(m_paths.cashDb()));
    EXPECT_EQ(m_window.findChild<QLabel *>(QStringLiteral("LabelZakaz"))->text(),
              QStringLiteral("Иванов"));
    EXPECT_EQ(m_window.findChild<QLabel *>(QStringLiteral("LabelObject"))->text(),
              QStringLiteral("Дача"));
    ASSERT_EQ(m_window.entriesGrid()->rowCount(), 3);
    const QTableWidget *totals = m_window.totalsGrid();
    // Totals are formatted with a non-breaking space between thousands and two decimals.
    EXPECT_EQ(totals->item(0, 0)->text(), QStringLiteral("10\u00A0000,00"));
    // Column 6 adds 2 500,50 of material and 3 000 of workers' pay, giving 5 500,50.
    EXPECT_EQ(totals->item(0, 6)->text(), QStringLiteral("5\u00A0500,50"));
    // 10 000 − 5 500,50 leaves the remainder 4 499,50.
    EXPECT_EQ(totals->item(0, 7)->text(), QStringLiteral("4\u00A0499,50"));
    EXPECT_EQ(totals->item(0, 9)->text(), QStringLiteral("31"));
    const QLabel *balance = m_window.findChild<QLabel *>(QStringLiteral("EditLastBalance"));
    // All three entries are shown, so the whole book's balance equals this remainder.
    EXPECT_EQ(balance->text(), QStringLiteral("Общий остаток  4\u00A0499,50"));
}

TEST_F(CashBookWindowTest, AnAdvanceTypedWithAPointCountsAtOnce)
{
    // The new row is appended after the three stored ones, at index 3.
    m_window.addEntry();
    const int row = m_window.entriesGrid()->rowCount() - 1;
    ASSERT_EQ(row, 3);
    edit(row, CashBookWindow::FirstAmountColumn, QStringLiteral("500.25"));
    // A point typed as the decimal separator is shown back with a comma.
    EXPECT_EQ(m_window.entriesGrid()->item(row, CashBookWindow::FirstAmountColumn)->text(),
              QStringLiteral("500,25"));
    // Four rows in cash means the new entry is already stored by the time this edit returns.
    EXPECT_EQ(count(QStringLiteral("cash")), QStringLiteral("4"));
    // 10 000 + 500,25 reaches the income total with no further step.
    EXPECT_EQ(m_window.totalsGrid()->item(0, 0)->text(), QStringLiteral("10\u00A0500,25"));
    EXPECT_EQ(m_window.shownEntries().at(row).date, QStringLiteral("15.03.2024"));
}

// An amount typed with its currency or blanks is money; anything else is
// refused with a message and the cell keeps what the book holds.
TEST_F(CashBookWindowTest, TypedAmountsAreMoneyOrRefused)
{
    m_window.addEntry();
    const int row = m_window.entriesGrid()->rowCount() - 1;
    const auto cell = [&] {
        return m_window.entriesGrid()->item(row, CashBookWindow::FirstAmountColumn)->text();
    };
    // The spaces and the currency word are dropped, and the value is kept as 1250,5; the income
    // total becomes 10 000 + 1 250,50.
    edit(row, CashBookWindow::FirstAmountColumn, QStringLiteral("1 250,50 руб"));
    EXPECT_EQ(cell(), QStringLiteral("1250,5"));
    EXPECT_EQ(m_window.totalsGrid()->item(0, 0)->text(), QStringLiteral("11\u00A0250,50"));
    EXPECT_TRUE(m_prompts.messages().isEmpty()) << m_prompts.messages().join(u'|').toStdString();
    // The id is taken now so that the stored entry can be read back after each refused edit.
    const QString id = m_window.shownEntries().at(row).id;

    // A foreign currency sign and a point used as a thousands separator are both refused.
    for (const QString &typed : {QStringLiteral("5000$"), QStringLiteral("1.000,50")}) {
        SCOPED_TRACE(typed.toStdString());
        m_prompts.clear();
        edit(row, CashBookWindow::FirstAmountColumn, typed);
        // Exactly one warning, worded by Money::refusal for the text typed.
        EXPECT_EQ(m_prompts.texts(Kind::Warn), QStringList {Money::refusal(typed)});
        EXPECT_EQ(cell(), QStringLiteral("1250,5"));
        // The book still holds the last accepted amount, so a refused edit writes nothing.
        EXPECT_EQ(CashBook(m_databases.cashBook().db()).entry(id)->amount(CashAmount::Income),
                  QStringLiteral("1250,5"));
        EXPECT_EQ(m_window.totalsGrid()->item(0, 0)->text(), QStringLiteral("11\u00A0250,50"));
    }
}

// 5 % of the materials 2 500,50 is 125,025: the purchase shown, the entry
// stored and the totals all hold 125,03.
TEST_F(CashBookWindowTest, APurchaseIsRecordedAsShown)
{
    const auto *shown = m_window.findChild<QLineEdit *>(QStringLiteral("EditZakupka"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), QStringLiteral("125,03"));
    m_window.addPurchase();
    const CashEntry added = m_window.shownEntries().constLast();
    // The added entry, its stored row and the totals column 1 all carry the shown 125,03, not
    // 125,025.
    EXPECT_EQ(added.amount(CashAmount::MySalary), QStringLiteral("125,03"));
    EXPECT_EQ(CashBook(m_databases.cashBook().db()).entry(added.id)->amount(CashAmount::MySalary),
              QStringLiteral("125,03"));
    EXPECT_EQ(m_window.totalsGrid()->item(0, 1)->text(), QStringLiteral("125,03"));
}

TEST_F(CashBookWindowTest, EditingAFilteredRowKeepsItsOtherAmounts)
{
    // Row 1 is the material entry of 10.02.2024. Giving it an income of 7 directly in the book
    // means an edit made through the Material view must not drop the amount that view is not
    // about.
    CashEntry both = m_window.shownEntries().at(1);
    both.amount(CashAmount::Income) = QStringLiteral("7");
    CashBook(m_databases.cashBook().db()).store(both);
    m_window.setCategory(CashCategory::Material);
    // Only the entry with a material amount stays shown, now at row 0.
    ASSERT_EQ(m_window.entriesGrid()->rowCount(), 1);
    // Editing the note rewrites the entry; the income stored outside the window must survive that.
    edit(0, CashBookWindow::NoteColumn, QStringLiteral("цемент"));
    const auto stored = CashBook(m_databases.cashBook().db()).entry(both.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->amount(CashAmount::Income), QStringLiteral("7"));
    EXPECT_EQ(stored->amount(CashAmount::Material), QStringLiteral("2500,5"));
    EXPECT_EQ(stored->note, QStringLiteral("цемент"));
}

TEST_F(CashBookWindowTest, MonthFilterTotalsAndTheReportAgree)
{
    // February 2024 leaves the entries of 01.02 and 10.02.
    m_window.filterByMonth(2, 2024);
    ASSERT_EQ(m_window.entriesGrid()->rowCount(), 2);
    const CashReportData data = m_window.reportData();
    // The grid must show the same text format2n gives for the report data's remainder: 10 000 − 2
    // 500,50 = 7 499,50.
    EXPECT_EQ(m_window.totalsGrid()->item(0, 7)->text(), format2n(data.totals.remainder()));
    m_window.makeReport();
    // On failure, the recorded prompts are printed to show why no report was opened.
    ASSERT_EQ(m_opened.size(), 1) << m_prompts.messages().join(u'\n').toStdString();
    const QString path = m_opened.first();
    // The name is built from the customer, the object and the context date.
    EXPECT_EQ(QFileInfo(path).fileName(),
              QStringLiteral("Движение средств Иванов  Дача от 15.03.2024.xlsx"));
    office::Workbook book;
    book.load(path);
    const office::Worksheet &s = *book.sheet(0);
    // The sheet names the filtered month and year.
    EXPECT_EQ(s.text(8, 1), QStringLiteral("За  Февраль  2024г."));
    EXPECT_DOUBLE_EQ(s.value(16, 3).toDouble(), data.totals.amount(CashAmount::Income));
    EXPECT_DOUBLE_EQ(s.value(18, 3).toDouble(), data.totals.remainder());
    // The balance of the whole book differs from the month's: its rows are there.
    EXPECT_EQ(s.text(20, 1), QStringLiteral("Итого остаток"));
    EXPECT_DOUBLE_EQ(s.value(20, 3).toDouble(), m_window.overallBalance());
}

TEST_F(CashBookWindowTest, ASameDayReportIsReplacedOnlyOnTheUsersWord)
{
    m_window.makeReport();
    ASSERT_EQ(m_opened.size(), 1);
    QFile f(m_opened.first());
    // Overwriting the file with four bytes shows whether a later report replaced it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // Declining the replacement must leave the file untouched and open nothing.
    m_prompts.answerConfirm(false);
    m_window.makeReport();
    EXPECT_EQ(m_opened.size(), 1);
    ASSERT_EQ(m_prompts.texts(Kind::Confirm).size(), 1);
    EXPECT_TRUE(m_prompts.texts(Kind::Confirm).first().contains(QStringLiteral("уже существует")));
    EXPECT_EQ(QFileInfo(m_opened.first()).size(), 4);
    m_prompts.answerConfirm(true);
    // With consent, the report is rewritten at the same path and opened again, so the file grows
    // past four bytes.
    m_window.makeReport();
    EXPECT_EQ(m_opened.size(), 2);
    EXPECT_GT(QFileInfo(m_opened.first()).size(), 4);
}

TEST_F(CashBookWindowTest, AFailedDeleteKeepsTheRow)
{
    // A receipt line linked to no entry; deleting an entry must leave it in place.
    m_databases.cashBook().db().exec(
        QStringLiteral("INSERT INTO checks (name, val) VALUES ('x', '')"));
    // Row 0 is the entry of 01.02.2024, as the confirmation text shows.
    m_window.entriesGrid()->setCurrentCell(0, CashBookWindow::DateColumn);
    m_prompts.answerConfirm(true);
    m_window.deleteEntry();
    // The confirmed delete removes the row, so three rows become two.
    EXPECT_EQ(m_window.entriesGrid()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("1"));
    EXPECT_EQ(m_prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Удалить запись от 01.02.2024?")});

    // This trigger aborts every delete from cash, so the next delete fails inside the database.
    m_databases.cashBook().db().exec(QStringLiteral(
        "CREATE TRIGGER keep BEFORE DELETE ON cash BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    m_window.entriesGrid()->setCurrentCell(0, CashBookWindow::DateColumn);
    m_prompts.answerConfirm(true);
    m_window.deleteEntry();
    // The failed delete keeps the grid at two rows and reports exactly one error.
    EXPECT_EQ(m_window.entriesGrid()->rowCount(), 2);
    EXPECT_EQ(m_prompts.texts(Kind::Error).size(), 1);
}

TEST_F(CashBookWindowTest, ReceiptsOfAnEntry)
{
    m_window.entriesGrid()->setCurrentCell(1, CashBookWindow::DateColumn);
    // Attaching receipts gives the entry in row 1 a non-empty receipt key.
    m_window.attachReceipts();
    const QString key = m_window.shownEntries().at(1).receiptKey;
    ASSERT_FALSE(key.isEmpty());
    m_window.addReceiptLine();
    QTableWidget *lines = m_window.receiptsGrid();
    lines->item(0, CashBookWindow::ReceiptNameColumn)->setText(QStringLiteral("Цемент"));
    lines->item(0, CashBookWindow::ReceiptUnitColumn)->setText(QStringLiteral("мешок"));
    lines->item(0, CashBookWindow::ReceiptQuantityColumn)->setText(QStringLiteral("4"));
    lines->item(0, CashBookWindow::ReceiptPriceColumn)->setText(QStringLiteral("312.5"));
    // The sum column is filled as soon as the price is set: 4 × 312,5 = 1250.
    EXPECT_EQ(lines->item(0, CashBookWindow::ReceiptSumColumn)->text(), QStringLiteral("1250"));
    // The line is stored in checks while it is typed, with no save step.
    EXPECT_EQ(count(QStringLiteral("checks")), QStringLiteral("1"));
    EXPECT_EQ(m_window.findChild<QLabel *>(QStringLiteral("LabelSumCheki"))->text(),
              QStringLiteral("1\u00A0250,00"));

    lines->setCurrentCell(0, CashBookWindow::ReceiptNameColumn);
    m_prompts.answerConfirm(true);
    // Deleting the only line clears the entry's receipt key, both in the window and in the cash
    // row's cheki column.
    m_window.deleteReceiptLine();
    EXPECT_TRUE(m_window.shownEntries().at(1).receiptKey.isEmpty());
    EXPECT_EQ(
        m_databases.cashBook().db().scalar(QStringLiteral("SELECT cheki FROM cash WHERE _id=?"),
                                           {m_window.shownEntries().at(1).id}),
        QString());
}

TEST_F(CashBookWindowTest, EntryButtonsNeedAParty)
{
    // Clearing the filters shows the whole book and leaves no customer and object chosen.
    m_window.clearFilters();
    EXPECT_EQ(m_window.entriesGrid()->rowCount(), 3); // the whole book
    m_window.addEntry();
    m_window.addPurchase();
    // Each button warns once, so two calls give two identical warnings and add no row.
    EXPECT_EQ(m_prompts.texts(Kind::Warn),
              QStringList(2, QStringLiteral("Выберите заказчика и объект")));
    EXPECT_EQ(m_window.entriesGrid()->rowCount(), 3);
}

} // namespace

TEST_F(CashBookWindowTest, AnEarlierEntrysDateStartsThePeriodAndEnterMovesOn)
{
    QTableWidget *g = m_window.entriesGrid();
    auto *from = m_window.findChild<QDateEdit *>(QStringLiteral("DateBegin"));
    ASSERT_TRUE(from);
    ASSERT_EQ(g->rowCount(), 3);
    // The last row's date does not move the period; an earlier one does.
    const QDate before = from->date();
    // Row 2 holds the latest entry, 03.03.2024.
    g->setCurrentCell(2, CashBookWindow::DateColumn);
    EXPECT_EQ(from->date(), before);
    g->setCurrentCell(0, CashBookWindow::DateColumn);
    // Choosing row 0 moves the period start to that entry's date.
    EXPECT_EQ(from->date(), QDate(2024, 2, 1));

    // Enter in a cell goes on to the next column.
    g->setCurrentCell(0, CashBookWindow::DateColumn);
    g->editItem(g->item(0, CashBookWindow::DateColumn));
    auto *editor = g->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    // Return is sent to the open line editor as a press and a release, as a keyboard would.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    QApplication::sendEvent(editor, &release);
    QApplication::processEvents(); // the delegate closes its editor queued
    EXPECT_EQ(g->currentColumn(), int(CashBookWindow::FirstAmountColumn));
}

TEST_F(CashBookWindowTest, AnEndBeforeTheStartIsMovedBackWhenTheUserIsDone)
{
    auto *from = m_window.findChild<QDateEdit *>(QStringLiteral("DateBegin"));
    auto *to = m_window.findChild<QDateEdit *>(QStringLiteral("DateEnd"));
    ASSERT_TRUE(from && to);
    // The start is 10.03.2024, so the end of 01.03.2024 set next lies before it.
    from->setDate(QDate(2024, 3, 10));
    // Passing through an earlier date while typing says nothing yet.
    to->setDate(QDate(2024, 3, 1));
    EXPECT_TRUE(m_prompts.messages().isEmpty());
    // Only when editing finishes is the end moved back to the start, with one warning.
    emit to->editingFinished();
    EXPECT_EQ(to->date(), QDate(2024, 3, 10));
    EXPECT_EQ(m_prompts.texts(Kind::Warn),
              QStringList {QStringLiteral("Начало периода не должно превышать окончание")});

    // A day picked in the calendar is checked as well.
    m_prompts.clear();
    to->setDate(QDate(2024, 3, 2));
    // The calendar's clicked signal is emitted as a pick of 02.03.2024 would emit it; the check
    // runs once queued events are processed.
    emit to->calendarWidget()->clicked(QDate(2024, 3, 2));
    QApplication::processEvents();
    EXPECT_EQ(to->date(), QDate(2024, 3, 10));
    EXPECT_EQ(m_prompts.texts(Kind::Warn).size(), 1);
}
