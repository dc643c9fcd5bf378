/*
 * Checks that the cash book's income line counts the materials issued to the chosen party and that
 * the sold-material action asks for the sales window. The test builds the databases in a temporary
 * folder, inserts a customer, an object and a storage issue with the name in backquotes, and
 * stores a cash entry naming the customer with plain double quotes. A CashBookWindow is then
 * prepared for that customer and a date in the same month, and its sales label and action are
 * inspected.
 */
#include "core/app/MobileCashLink.h"
#include "core/cash/CashBook.h"
#include "core/data/Databases.h"
#include "ui/UiTestSupport.h"
#include "ui/cash/CashBookWindow.h"

#include <QAction>
#include <QLabel>

using namespace ruvo;

// The issues of the chosen party count in the cash book's income line, and
// "Проданный материал" asks for the sales window.
TEST(CashBookSales, IncomeLineShowsTheIssuesOfTheParty)
{
    test::RecordingPrompts prompts;
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    // The folders are made before Databases is built over the same paths.
    paths.ensureFolders();
    Databases databases {paths};
    SqliteDatabase &db = databases.cashBook().db();
    db.exec(QStringLiteral("INSERT INTO customer (fio) VALUES ('ООО `Дом`')"));
    db.exec(QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'ООО `Дом`')"));
    // The issue is 5 units at 520, stored as 2600,00 and dated 5 March 2024, the month of the
    // context date below.
    db.exec(QStringLiteral("INSERT INTO storage (namemat, kolvo, price, summa, customer, object, "
                           "dataoffs, month, year, date_compare) values ('Клей', '5', '520', "
                           "'2600,00', 'ООО `Дом`', 'Дача', '05.03.2024', '3', '2024', "
                           "'20240305')"));
    CashEntry e;
    e.date = QStringLiteral("01.03.2024");
    e.amount(CashAmount::Income) = QStringLiteral("20000");
    e.customer = QStringLiteral("ООО \"Дом\"");
    e.object = QStringLiteral("Дача");
    // The 20000 income entry is stored through CashBook, yet the label checked below shows only
    // the 2600,00 of the sales.
    CashBook(db).store(e);

    CashBookWindow window(std::make_unique<CashBookModel>(databases),
                          std::make_unique<MobileCashLink>(databases));
    CashBookContext c;
    c.customer = QStringLiteral("ООО \"Дом\"");
    c.date = QDate(2024, 3, 15);
    window.prepare(c);
    auto *label = window.findChild<QLabel *>(QStringLiteral("LabelSales"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisibleTo(&window));
    // The figure is written with a no-break space between thousands and a decimal comma.
    EXPECT_EQ(label->text(),
              QStringLiteral("В том числе доход от продажи материалов:     2\u00A0600,00"));

    int asked = 0;
    // The lambda counts salesRequested emissions, so one trigger must give exactly 1.
    QObject::connect(&window, &CashBookWindow::salesRequested, [&asked] { ++asked; });
    auto *sold = window.findChild<QAction *>(QStringLiteral("spdSoldMaterial"));
    ASSERT_TRUE(sold);
    EXPECT_TRUE(sold->isEnabled());
    sold->trigger();
    EXPECT_EQ(asked, 1);
}
