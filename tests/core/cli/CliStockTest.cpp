/*
 * Checks the stock command end to end. It initialises an empty work folder through the command
 * line, then receives two stock lines through a Warehouse that writes straight into the
 * material-lists database. It closes the databases and runs the stock command on the same folder.
 * The output is read as one JSON object per line: sums, limits and the below-limit flag are
 * checked for a line with a limit and for one without. A final run checks that an option the
 * command does not take ends with exit code 2.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/stock/Warehouse.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace ruvo;
using ruvo::test::runCli;

TEST(CliStock, PrintsTheStockWithItsLimits)
{
    test::TempFolder dir;
    ASSERT_EQ(runCli({"--workdir", dir.path(), "init"}).code, 0);
    {
        Databases module {WorkPaths(dir.path())};
        Warehouse w(module.materialLists().db());
        // Values are given as typed text: the price uses a decimal comma and the sand quantity a
        // decimal point, and the sand's limit is left empty.
        const struct
        {
            const char *name;
            const char *quantity;
            const char *price;
            const char *limit;
        } lines[] = {{"Цемент", "4", "450,5", "5"}, {"Песок", "2.5", "1200", ""}};
        for (const auto &l : lines) {
            StockLine s;
            s.name = QString::fromUtf8(l.name);
            // Both lines share one unit; only name, quantity, price and limit vary between them.
            s.unit = QStringLiteral("шт");
            s.quantity = QString::fromUtf8(l.quantity);
            s.price = QString::fromUtf8(l.price);
            s.limit = QString::fromUtf8(l.limit);
            w.receive(s);
        }
        // The databases are closed before the command reads the same work folder.
        module.closeAll();
    }
    const test::CliRun r = runCli({"--workdir", dir.path(), "stock"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Blank lines are skipped, so the count is the number of stock lines printed.
    const QStringList out = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2);
    const QJsonObject cement = QJsonDocument::fromJson(out.at(0).toUtf8()).object();
    EXPECT_EQ(cement.value("name").toString(), QStringLiteral("Цемент"));
    EXPECT_EQ(cement.value("quantity").toDouble(), 4);
    // The sum is quantity times price with the comma read as a decimal point: 4 × 450,5 = 1802.
    EXPECT_EQ(cement.value("sum").toDouble(), 1802);
    EXPECT_EQ(cement.value("limit").toDouble(), 5);
    // 4 on hand against a limit of 5, so the line is below its limit.
    EXPECT_TRUE(cement.value("below_limit").toBool());
    const QJsonObject sand = QJsonDocument::fromJson(out.at(1).toUtf8()).object();
    EXPECT_EQ(sand.value("quantity").toDouble(), 2.5);
    // An empty limit comes out as JSON null, and a line with no limit is never reported as below
    // it.
    EXPECT_TRUE(sand.value("limit").isNull());
    EXPECT_FALSE(sand.value("below_limit").toBool());

    EXPECT_EQ(runCli({"--workdir", dir.path(), "stock", "--all"}).code, 2);
}
