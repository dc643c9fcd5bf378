// A material of the customer's own, issued from the warehouse: the job
// gets it at nothing, the warehouse still sells it at its price.

#include "core/common/NumberText.h"
#include "core/estimate/MaterialLine.h"
#include "core/stock/MaterialSales.h"
#include "core/stock/Warehouse.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/estimate/EstimateTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace ruvo;

namespace {

// Issues four of the ten square metres with the customer's-materials box ticked. The estimate line
// comes out at zero price and sum and is flagged as the customer's, and neither estimate total
// moves. Yet one sale of 4 × 990 = 3960 is booked, and the stock drops to 6.
TEST(StockTab, ACustomersMaterialGoesToTheJobAtNothingAndIsSoldAtItsPrice)
{
    test::MainWindowFixture f;
    f.window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"))
        ->setEditText(QStringLiteral("Иванов"));
    StockLine tiles;
    tiles.name = QStringLiteral("Плитка");
    tiles.unit = QStringLiteral("м2");
    tiles.quantity = QStringLiteral("10");
    tiles.price = QStringLiteral("990");
    Warehouse(f.databases->materialLists().db()).receive(tiles);
    CataloguePanel *catalogue = f.window->cataloguePanel();
    MaterialsListPanel *lists = catalogue->materialsPanel();
    lists->showStock();
    // Read before the issue so that the check at the end can show the grand total did not move.
    const double totalBefore = f.session->totals().total;

    catalogue->customersMaterialsBox()->setChecked(true);
    // The answer to the quantity prompt raised by chooseCurrent has to be queued before the choice
    // is made.
    f.prompts.answerText(QStringLiteral("4"));
    lists->selectRow(0);
    lists->chooseCurrent();
    // Any message here, such as a refused quantity, means the issue did not go through, so the
    // messages are joined into the failure text.
    EXPECT_TRUE(f.prompts.messages().isEmpty()) << f.prompts.messages().join(u'\n').toStdString();

    EstimateMaterialsModel *materials = catalogue->materialsModel();
    ASSERT_EQ(materials->rowCount(), 1);
    const EstimateMaterial &issued = materials->row(0);
    EXPECT_EQ(issued.name, QStringLiteral("Плитка"));
    EXPECT_EQ(issued.quantity, QStringLiteral("4"));
    EXPECT_EQ(parseNumber(issued.price), 0);
    EXPECT_EQ(parseNumber(issued.sum), 0);
    EXPECT_TRUE(issued.isCustomers());
    EXPECT_DOUBLE_EQ(f.session->materialsTotals().total, 0);
    EXPECT_DOUBLE_EQ(f.session->totals().total, totalBefore);

    // The warehouse gave away four square metres worth 3960.
    const QList<MaterialSale> sales = MaterialSales(f.databases->cashBook().db()).sales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_DOUBLE_EQ(MaterialSales::total(sales), 3960);
    // The stored quantity is text: 10 received less 4 issued reads "6".
    EXPECT_EQ(Warehouse(f.databases->materialLists().db()).lines().first().quantity,
              QStringLiteral("6"));
}

} // namespace
