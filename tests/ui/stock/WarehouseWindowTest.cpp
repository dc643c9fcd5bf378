/*
 * Drives the warehouse window, the materials-sales window and issuing from the "Склад" tab of the
 * main window's materials panel, each against databases in a temporary working folder. Each
 * fixture builds its paths, then Databases on them, then the window on a StockRegisters over those
 * databases. Members are built in declaration order, so that order is required. RecordingPrompts
 * returns answers queued before the call that asks and keeps the questions and messages for later
 * checks. Results are read both from the windows' grids and fields and straight from the stock,
 * estimate and cash-book tables.
 */
#include "ui/stock/WarehouseWindow.h"
#include "core/data/Databases.h"
#include "core/estimate/MaterialLine.h"
#include "core/stock/MaterialSales.h"
#include "core/stock/StockRegisters.h"
#include "core/stock/Warehouse.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/stock/MaterialSalesWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// The warehouse window on a fresh working folder whose estimate lists two
// materials.
class WarehouseWindowTest : public ::testing::Test
{
protected:
    // The folders must exist before the estimate database is written. The two inserted rows are
    // what the estimate grid lists. The customer passed to prepare is stored as the client of each
    // receipt.
    void SetUp() override
    {
        m_paths.ensureFolders();
        SqliteDatabase &smeta = m_databases.estimate().db();
        smeta.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price, summa) "
                                  "values ('Цемент', 'мешок', '10', '450', '4500,00'), "
                                  "('Песок', 'м3', '2', '1200', '2400,00')"));
        // Export hands its file to this opener, so the test records the path instead of opening
        // anything.
        m_window.setFileOpener([this](const QString &path) { m_opened << path; });
        m_window.prepare(QStringLiteral("Иванов"));
    }

    QTableWidget *stock() const { return m_window.stockGrid(); }
    QString cell(int row, int column) const { return stock()->item(row, column)->text(); }
    // Builds a fresh Warehouse on each call, so checks read what was stored rather than what the
    // grid shows.
    Warehouse warehouse() { return Warehouse(m_databases.materialLists().db()); }

    test::RecordingPrompts m_prompts;
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
    Databases m_databases {m_paths};
    WarehouseWindow m_window {std::make_unique<StockRegisters>(m_databases)};
    QStringList m_opened;
};

// Receiving row 0 (Цемент, 10 at 450) creates a stock line with the chosen date and client and
// asks nothing. Receiving the same material again finds the match and asks for a quantity: 10 +
// 5.5 = 15,5, and the sum becomes 15.5 × 450 = 6975,00. The quantity cell is made current
// afterwards. Input takes a decimal point, while output uses a comma.
TEST_F(WarehouseWindowTest, ReceiptFromTheEstimateAddsALineThenAddsToIt)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Склад материалов"));
    ASSERT_EQ(m_window.estimateGrid()->rowCount(), 2);
    m_window.receiptDate()->setDate(QDate(2024, 5, 6));

    m_window.receive(0);
    ASSERT_EQ(stock()->rowCount(), 1);
    EXPECT_EQ(cell(0, WarehouseWindow::NameColumn), QStringLiteral("Цемент"));
    EXPECT_EQ(cell(0, WarehouseWindow::QuantityColumn), QStringLiteral("10"));
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("4500,00"));
    EXPECT_TRUE(m_prompts.prompts().isEmpty()) << "a new line asks nothing";
    const StockLine stored = warehouse().lines().first();
    EXPECT_EQ(stored.date, QStringLiteral("06.05.2024"));
    EXPECT_EQ(stored.client, QStringLiteral("Иванов"));

    m_prompts.answerText(QStringLiteral("5.5"));
    m_window.receive(0);
    ASSERT_EQ(m_prompts.prompts().size(), 1);
    EXPECT_EQ(m_prompts.prompts().first().title, QStringLiteral("Найдено соответствие"));
    EXPECT_EQ(m_prompts.prompts().first().text, QStringLiteral("Введите количество"));
    ASSERT_EQ(stock()->rowCount(), 1);
    EXPECT_EQ(cell(0, WarehouseWindow::QuantityColumn), QStringLiteral("15,5"));
    EXPECT_EQ(warehouse().lines().first().sum, QStringLiteral("6975,00"));
    EXPECT_EQ(stock()->currentRow(), 0);
    EXPECT_EQ(stock()->currentColumn(), int(WarehouseWindow::QuantityColumn));

    // Cancelled, and typed nonsense: nothing is stored.
    m_prompts.answerText(QString());
    m_window.receive(0);
    m_prompts.answerText(QStringLiteral("мешок"));
    m_window.receive(0);
    EXPECT_EQ(m_prompts.messages(), QStringList {QStringLiteral("«мешок» не является числом")});
    EXPECT_EQ(warehouse().lines().first().quantity, QStringLiteral("15,5"));
}

// Each step edits one cell and then checks the quantity cell's background. With a limit of 10, a
// quantity equal to the limit gets the first colour, 9.5 or 3 below it get the second, and 12
// above it gets none. Emptying the limit also clears the mark.
TEST_F(WarehouseWindowTest, LimitColoursFollowTheEditedCells)
{
    m_window.receive(0); // 10 bags
    const auto colour = [this] {
        return stock()->item(0, WarehouseWindow::QuantityColumn)->background().color();
    };
    const struct
    {
        int column;
        const char *text;
        // An invalid colour means no mark at all, which is checked through the brush style rather
        // than a colour.
        QColor expected; // invalid: not marked
    } steps[] = {
        {WarehouseWindow::LimitColumn, "10", QColor(0xFA, 0xFA, 0xD2)},
        {WarehouseWindow::QuantityColumn, "9.5", QColor(0xFF, 0xC0, 0xCB)},
        {WarehouseWindow::QuantityColumn, "12", QColor()},
        {WarehouseWindow::QuantityColumn, "3", QColor(0xFF, 0xC0, 0xCB)},
        {WarehouseWindow::LimitColumn, "", QColor()},
    };
    for (const auto &s : steps) {
        stock()->item(0, s.column)->setText(QString::fromUtf8(s.text));
        const QColor c = colour();
        if (s.expected.isValid())
            EXPECT_EQ(c, s.expected) << s.text;
        else
            EXPECT_EQ(stock()->item(0, WarehouseWindow::QuantityColumn)->background().style(),
                      Qt::NoBrush)
                << s.text;
    }
    // Grid edits are written through to storage: the last quantity gives 3 × 450 = 1350,00, and
    // the cleared limit is stored empty.
    const StockLine stored = warehouse().lines().first();
    EXPECT_EQ(stored.quantity, QStringLiteral("3"));
    EXPECT_EQ(stored.sum, QStringLiteral("1350,00"));
    EXPECT_EQ(stored.limit, QString());
}

// Typing -3 is refused with a message. The cell, the total and the stored quantity all stay at 10
// and 4500,00.
TEST_F(WarehouseWindowTest, NegativeQuantityTypedInTheGridIsRefused)
{
    m_window.receive(0); // 10 bags at 450
    ASSERT_EQ(m_window.totalField()->text(), QStringLiteral("4500,00"));
    stock()->item(0, WarehouseWindow::QuantityColumn)->setText(QStringLiteral("-3"));

    EXPECT_EQ(m_prompts.messages(),
              QStringList {QStringLiteral("Количество не может быть отрицательным")});
    EXPECT_EQ(cell(0, WarehouseWindow::QuantityColumn), QStringLiteral("10"));
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("4500,00"));
    EXPECT_EQ(warehouse().lines().first().quantity, QStringLiteral("10"));
}

// Declining the delete question keeps both lines, and both attempts ask the same question about
// the current row. After the delete, only Песок remains, at 2400,00.
TEST_F(WarehouseWindowTest, DeleteClearImportAndExportAskFirst)
{
    m_window.receive(0);
    m_window.receive(1);
    stock()->setCurrentCell(0, 0);
    m_prompts.answerConfirm(false);
    m_window.deleteSelected();
    EXPECT_EQ(warehouse().lines().size(), 2);
    m_prompts.answerConfirm(true);
    m_window.deleteSelected();
    EXPECT_EQ(m_prompts.texts(Kind::Confirm),
              (QStringList {QStringLiteral("Удалить Цемент?"), QStringLiteral("Удалить Цемент?")}));
    ASSERT_EQ(warehouse().lines().size(), 1);
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("2400,00"));

    // A semicolon-separated file with a header row and one line of glue: 4 against a limit of 5.
    // The quantity is below the limit, so the imported cell gets the below-limit colour.
    const QString file = m_dir.file(QStringLiteral("склад.csv"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Наименование;Ед.изм.;Кол-во;Цена;Сумма;Лимит;Дата;Заказчик\n"
                "Клей;мешок;4;300;1200;5;;\n");
    }
    m_prompts.clear();
    // Declining the replace question leaves the existing stock (Песок) in place. Accepting and
    // choosing the file replaces it with Клей and reports "Готово".
    m_prompts.answerConfirm(false);
    m_window.importStock();
    EXPECT_EQ(m_prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("На складе имеются материалы. Заменить их?")});
    EXPECT_EQ(warehouse().lines().first().name, QStringLiteral("Песок"));
    m_prompts.answerConfirm(true).answerFileName(file);
    m_window.importStock();
    EXPECT_EQ(m_prompts.texts(Kind::Inform), QStringList {QStringLiteral("Готово")});
    ASSERT_EQ(stock()->rowCount(), 1);
    EXPECT_EQ(cell(0, WarehouseWindow::NameColumn), QStringLiteral("Клей"));
    EXPECT_EQ(stock()->item(0, WarehouseWindow::QuantityColumn)->background().color(),
              QColor(0xFF, 0xC0, 0xCB));

    // Export writes the chosen xlsx file and passes its path to the file opener.
    const QString out = m_dir.file(QStringLiteral("out.xlsx"));
    m_prompts.answerFileName(out);
    m_window.exportStock();
    EXPECT_EQ(m_opened, QStringList {out});
    EXPECT_TRUE(QFile::exists(out));

    m_prompts.clear();
    m_prompts.answerConfirm(true);
    // Accepted clearing empties the grid and resets the total to 0,00.
    m_window.clearStock();
    EXPECT_EQ(m_prompts.texts(Kind::Confirm), QStringList {QStringLiteral("Очистить склад?")});
    EXPECT_EQ(stock()->rowCount(), 0);
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("0,00"));
}

// --- issuing from the materials panel's "Склад" tab

struct IssueFixture : test::MainWindowFixture
{
    // Sets the document's customer, object and date on the main window, puts one bag of glue at
    // 300 into stock and opens the stock tab.
    IssueFixture()
    {
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"))
            ->setEditText(QStringLiteral("ООО \"Дом\""));
        window->findChild<QComboBox *>(QStringLiteral("ComboBoxObject"))
            ->setEditText(QStringLiteral("Дача"));
        window->findChild<QDateEdit *>(QStringLiteral("DateEdit"))->setDate(QDate(2024, 3, 5));
        StockLine l;
        l.name = QStringLiteral("Клей");
        l.unit = QStringLiteral("мешок");
        l.quantity = QStringLiteral("1");
        l.price = QStringLiteral("300");
        Warehouse(databases->materialLists().db()).receive(l);
        panel()->showStock();
    }
    MaterialsListPanel *panel() const { return window->cataloguePanel()->materialsPanel(); }
    // The quantity answer is queued first because chooseCurrent asks for it after the first row is
    // selected.
    void issue(const QString &quantity)
    {
        prompts.answerText(quantity);
        panel()->selectRow(0);
        panel()->chooseCurrent();
    }
};

// Asking for 2 of the 1 in stock is refused under the warehouse title, and nothing is sold or
// listed. Ten issues of 0.1 then empty the stock and remove its row. The sales carry the
// document's customer and date and total 300, and all ten went onto one estimate line reading 1.
TEST(StockTab, ShowsTheStockAndIssuesToTheDocumentsCustomer)
{
    IssueFixture f;
    EXPECT_TRUE(f.panel()->stockTab()->isEnabled());
    ASSERT_EQ(f.panel()->model()->rowCount(), 1);
    EXPECT_FALSE(f.panel()->grid()->isColumnHidden(MaterialListModel::NumberColumn));
    EXPECT_EQ(
        f.panel()
            ->model()
            ->data(f.panel()->model()->index(0, MaterialListModel::NumberColumn), Qt::DisplayRole)
            .toString(),
        QStringLiteral("1"));
    // A quantity in the number's column does not make the line a group.
    EXPECT_EQ(
        f.panel()
            ->model()
            ->data(f.panel()->model()->index(0, MaterialListModel::UnitColumn), Qt::DisplayRole)
            .toString(),
        QStringLiteral("мешок"));

    // More than there is, then a tenth at a time down to nothing.
    f.issue(QStringLiteral("2"));
    EXPECT_EQ(f.prompts.messages(), QStringList {QStringLiteral("Превышает имеющееся количество")});
    EXPECT_EQ(f.prompts.prompts().first().title, QStringLiteral("Склад материалов"));
    EXPECT_TRUE(MaterialSales(f.databases->cashBook().db()).sales().isEmpty());
    EXPECT_TRUE(EstimateMaterials::read(f.databases->estimate().db()).isEmpty());

    f.prompts.clear();
    for (int i = 0; i < 10; ++i)
        f.issue(QStringLiteral("0.1"));
    // After the clear, the ten issues raise exactly one message between them.
    EXPECT_EQ(f.prompts.messages(), QStringList {QStringLiteral("Списано")});
    EXPECT_EQ(f.panel()->model()->rowCount(), 0);

    const QList<MaterialSale> sales = MaterialSales(f.databases->cashBook().db()).sales();
    ASSERT_EQ(sales.size(), 10);
    EXPECT_EQ(sales.first().customer, QStringLiteral("ООО \"Дом\""));
    EXPECT_EQ(sales.first().date, QStringLiteral("05.03.2024"));
    EXPECT_DOUBLE_EQ(MaterialSales::total(sales), 300);
    // Every tenth went onto the one line the first issue made.
    const QList<EstimateMaterial> listed = EstimateMaterials::read(f.databases->estimate().db());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().quantity, QStringLiteral("1"));
    EXPECT_TRUE(f.window->cataloguePanel()->materialsShown());
    // An issue opens the estimate materials view and marks the session as modified.
    EXPECT_TRUE(f.session->isModified());
}

// Glue is already listed at 4, so issuing 1 more grows that line to 5, with 5 × 300 = 1500,00,
// instead of adding a row. The grid selects the line that grew. The materials base becomes 900 +
// 1500 = 2400.
TEST(StockTab, IssueOfAListedMaterialAddsToItsLine)
{
    IssueFixture f;
    f.databases->estimate().db().exec(QStringLiteral(
        "INSERT INTO materials (namemat, edizm, kolvo, price, summa) values "
        "('Песок', 'м3', '1', '900', '900,00'), ('Клей', 'мешок', '4', '300', '1200,00')"));
    // Shows the estimate materials first so that the grid holds the listed rows when the issue
    // lands.
    f.window->cataloguePanel()->showEstimateMaterials();
    f.issue(QStringLiteral("1"));

    const QList<EstimateMaterial> listed = EstimateMaterials::read(f.databases->estimate().db());
    ASSERT_EQ(listed.size(), 2) << "no second line of glue";
    EXPECT_EQ(listed.at(1).quantity, QStringLiteral("5"));
    EXPECT_EQ(listed.at(1).sum, QStringLiteral("1500,00"));
    // The grid shows the line that grew, and the status line says so.
    EstimateMaterialsModel *model = f.window->cataloguePanel()->materialsModel();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(f.window->cataloguePanel()->materialsGrid()->currentIndex().row(), 1);
    EXPECT_EQ(model->row(1).quantity, QStringLiteral("5"));
    EXPECT_EQ(f.window->findChild<QLabel *>(QStringLiteral("StatusLabel"))->text(),
              QStringLiteral("Клей: количество добавлено к строке сметы, теперь 5"));
    EXPECT_DOUBLE_EQ(f.window->estimateTab()->materialsTotals().base, 2400);
}

// --- sales

class SalesWindowTest : public ::testing::Test
{
protected:
    // The first row's customer is written with backquotes and is shown with double quotes. The
    // second row has an empty sum, and the third has only a sum. The expected total 600 +
    // 999999999,99 + 12,5 = 1000000612,49 shows that the empty sum is taken as 1 × 999999999,99.
    void SetUp() override
    {
        m_paths.ensureFolders();
        m_databases.cashBook().db().exec(QStringLiteral(
            "INSERT INTO storage (namemat, kolvo, price, summa, customer, dataoffs, "
            "date_compare) values "
            "('Клей', '2', '300', '600,00', 'ООО `Дом`', '05.03.2024', '20240305'), "
            "('Песок', '1', '999999999,99', '', 'Петров', '10.03.2024', '20240310'), "
            "('Цемент', '', '', '12,5', '', '01.04.2024', '20240401')"));
        // The customer box lists these names, so index 0 is ООО "Дом".
        m_window.prepare({QStringLiteral("ООО \"Дом\""), QStringLiteral("Петров")});
    }

    test::RecordingPrompts m_prompts;
    test::TempFolder m_dir;
    WorkPaths m_paths {m_dir.path()};
    Databases m_databases {m_paths};
    MaterialSalesWindow m_window {std::make_unique<StockRegisters>(m_databases)};
};

TEST_F(SalesWindowTest, ListsEverySaleWithItsTotalAndFilters)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Доход с продаж материалов"));
    ASSERT_EQ(m_window.grid()->rowCount(), 3);
    EXPECT_EQ(m_window.grid()->item(0, MaterialSalesWindow::CustomerColumn)->text(),
              QStringLiteral("ООО \"Дом\""));
    // The total is grouped with no-break spaces and written with a decimal comma.
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("1\u00A0000\u00A0000\u00A0612,49"));

    m_window.customerBox()->setCurrentIndex(0);
    m_window.filterByCustomer();
    EXPECT_EQ(m_window.grid()->rowCount(), 1);
    EXPECT_EQ(m_window.totalField()->text(), QStringLiteral("600,00"));

    // The customer text is emptied so that only the period filter applies.
    m_window.customerBox()->setEditText(QString());
    m_window.fromDate()->setDate(QDate(2024, 3, 10));
    m_window.toDate()->setDate(QDate(2024, 3, 10));
    m_window.filterByPeriod();
    EXPECT_EQ(m_window.grid()->rowCount(), 2) << "equal dates list everything from that day on";

    m_window.clearFilters();
    EXPECT_EQ(m_window.grid()->rowCount(), 3);
}

// Deleting row 0 (Клей) leaves 999999999.99 + 12.5. A declined clear keeps both remaining rows,
// and an accepted one empties the grid, the total and the storage table.
TEST_F(SalesWindowTest, DeletingAndClearingAskFirst)
{
    m_window.grid()->setCurrentCell(0, 0);
    m_prompts.answerConfirm(true);
    m_window.deleteSelected();
    EXPECT_EQ(m_window.grid()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(m_window.total(), 999999999.99 + 12.5);
    m_prompts.answerConfirm(false);
    m_window.clearSales();
    EXPECT_EQ(m_window.grid()->rowCount(), 2);
    m_prompts.answerConfirm(true);
    m_window.clearSales();
    EXPECT_EQ(
        m_prompts.texts(Kind::Confirm),
        (QStringList {QStringLiteral("Удалить Клей?"), QStringLiteral("Очистить список продаж?"),
                      QStringLiteral("Очистить список продаж?")}));
    EXPECT_EQ(m_window.grid()->rowCount(), 0);
    EXPECT_EQ(m_window.total(), 0);
    EXPECT_EQ(m_databases.cashBook().db().scalar(QStringLiteral("SELECT count(*) FROM storage")),
              QStringLiteral("0"));
}

} // namespace
