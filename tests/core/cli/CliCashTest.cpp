/*
 * Runs the cash and cash-report commands of the command-line tool against a working folder seeded
 * with four cash entries, and checks their JSON lines, totals, spreadsheet report and exit codes.
 * SetUp writes the entries through CashBook and closes the databases before any test runs the
 * tool, so every test starts from the same book. run() wraps the cash command: it expects exit
 * code 0 and turns each non-empty output line into a JSON object. The overflow test adds its own
 * entries the same way before calling both commands.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/cash/CashBook.h"
#include "core/data/Databases.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QFile>
#include <QJsonArray>

using namespace ruvo;
using ruvo::test::runCli;

namespace {

class CliCashTest : public ::testing::Test
{
protected:
    // The folder is initialised through the tool itself and then opened directly; closeAll at the
    // end releases the databases before a test runs the tool on them.
    void SetUp() override
    {
        ASSERT_EQ(runCli({"--workdir", dir.path(), "init"}).code, 0);
        Databases module {WorkPaths(dir.path())};
        CashBook book(module.cashBook().db());
        // Three entries belong to Дача and one to Гараж, all for one customer. The dates are
        // stored out of order, and the values mix a decimal point with a space used as a thousands
        // separator, so the tests also cover output order and the parsing of amounts.
        const struct
        {
            const char *date;
            CashAmount amount;
            const char *value;
            const char *object;
        } rows[] = {
            {"10.02.2024", CashAmount::Material, "2500.5", "Дача"},
            {"01.02.2024", CashAmount::Income, "10 000", "Дача"},
            {"03.03.2024", CashAmount::WorkersPay, "3000", "Дача"},
            {"04.03.2024", CashAmount::Income, "99", "Гараж"},
        };
        for (const auto &r : rows) {
            CashEntry e;
            e.date = QString::fromUtf8(r.date);
            e.amount(r.amount) = QString::fromUtf8(r.value);
            e.customer = QStringLiteral("Иванов");
            e.object = QString::fromUtf8(r.object);
            book.store(e);
        }
        module.closeAll();
    }

    QList<QJsonObject> run(const QStringList &args)
    {
        const test::CliRun r = runCli(QStringList {"--workdir", dir.path(), "cash"} + args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QList<QJsonObject> out;
        // Each output line is one JSON object, and the last one holds the totals.
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
            out << QJsonDocument::fromJson(line.toUtf8()).object();
        return out;
    }

    test::TempFolder dir;
};

TEST_F(CliCashTest, EntriesAndTotalsOfTheFilter)
{
    // Three Дача entries plus the totals line give 4 objects. The first is the earliest entry, not
    // the first one stored, and the material 2500.5 comes back with a decimal comma.
    const QList<QJsonObject> all = run({"--customer", "Иванов", "--object", "Дача"});
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.at(0).value("date").toString(), QStringLiteral("01.02.2024"));
    EXPECT_EQ(all.at(1).value("material").toString(), QStringLiteral("2500,5"));
    const QJsonObject totals = all.last().value("totals").toObject();
    // Income is 10 000 and expenses are 2500.5 + 3000 = 5500.5, so the remainder is 10000 − 5500.5
    // = 4499.5, which equals the balance when no period is given.
    EXPECT_DOUBLE_EQ(totals.value("income").toDouble(), 10000);
    EXPECT_DOUBLE_EQ(totals.value("expenses").toDouble(), 5500.5);
    EXPECT_DOUBLE_EQ(totals.value("remainder").toDouble(), 4499.5);
    EXPECT_DOUBLE_EQ(totals.value("profit").toDouble(), 0);
    EXPECT_DOUBLE_EQ(totals.value("balance").toDouble(), 4499.5);

    // The balance ignores the period.
    const QList<QJsonObject> march = run(
        {"--customer", "Иванов", "--object", "Дача", "--from", "01.03.2024", "--to", "31.03.2024"});
    // March holds only the 3000 pay entry and the totals line. Its remainder is 0 − 3000 = −3000,
    // while the balance still counts every date.
    ASSERT_EQ(march.size(), 2);
    const QJsonObject t = march.last().value("totals").toObject();
    EXPECT_DOUBLE_EQ(t.value("remainder").toDouble(), -3000);
    EXPECT_DOUBLE_EQ(t.value("balance").toDouble(), 4499.5);

    // Without --object the Гараж entry joins in, giving 4 entries plus the totals line.
    EXPECT_EQ(run({"--customer", "Иванов"}).size(), 5);
}

TEST_F(CliCashTest, BadOptionsAreUsageErrors)
{
    // An ISO-style date, an unknown option and an option missing its value each exit with code 2.
    for (const QStringList &args : {QStringList {"--from", "2024-03-01"},
                                    QStringList {"--bogus", "1"}, QStringList {"--customer"}}) {
        const test::CliRun r = runCli(QStringList {"--workdir", dir.path(), "cash"} + args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
    }
    // A cash-report given only a customer also exits with code 2.
    EXPECT_EQ(runCli({"--workdir", dir.path(), "cash-report", "--customer", "Иванов"}).code, 2);
}

TEST_F(CliCashTest, ReportHasTheTotalsOfTheList)
{
    const QString out = dir.file(QStringLiteral("Движение.xlsx"));
    const test::CliRun r = runCli({"--workdir", dir.path(), "cash-report", "--customer", "Иванов",
                                   "--object", "Дача", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The report counts the three Дача entries. Its ИТОГО row carries the income of 10000, and a
    // later row carries the balance of 4499.5.
    EXPECT_EQ(r.json().value("rows").toInt(), 3);
    office::Workbook book;
    book.load(out);
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(15, 1), QStringLiteral("ИТОГО"));
    EXPECT_DOUBLE_EQ(s.value(15, 2).toDouble(), 10000);
    EXPECT_DOUBLE_EQ(s.value(19, 3).toDouble(), 4499.5);
    // The balance equals the remainder: the previous balance is 0 and left empty.
    EXPECT_EQ(s.text(20, 1), QStringLiteral("Предыдущий остаток"));
    EXPECT_EQ(s.text(20, 3), QString());

    // A customer with no entries exits with code 1 and gives a message instead of a report.
    const test::CliRun empty = runCli({"--workdir", dir.path(), "cash-report", "--customer",
                                       "Петров", "--object", "Дача", "--out", out});
    EXPECT_EQ(empty.code, 1);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("Пустая затея")));
}

// Amounts near the largest double overflow the sums: both commands refuse
// rather than print null totals and report success.
TEST_F(CliCashTest, SumsThatOverflowAreAnError)
{
    {
        Databases module {WorkPaths(dir.path())};
        CashBook book(module.cashBook().db());
        // 1e308 + 1.7e308 = 2.7e308, which is beyond the largest double of about 1.8e308. The
        // second value is written with a decimal comma.
        for (const QString &value : {QStringLiteral("1e308"), QStringLiteral("1,7e308")}) {
            CashEntry e;
            e.date = QStringLiteral("05.03.2024");
            e.amount(CashAmount::Other) = value;
            e.customer = QStringLiteral("Сидоров");
            e.object = QStringLiteral("Баня");
            book.store(e);
        }
        module.closeAll();
    }
    const QString out = dir.file(QStringLiteral("Баня.xlsx"));
    const QStringList filter {"--customer", "Сидоров", "--object", "Баня"};
    // The same filter goes to both commands. The report also names an output file, which must not
    // be created.
    for (const QStringList &args :
         {QStringList {"cash"} + filter,
          QStringList {"cash-report"} + filter + QStringList {"--out", out}}) {
        SCOPED_TRACE(args.first().toStdString());
        const test::CliRun r = runCli(QStringList {"--workdir", dir.path()} + args);
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("слишком велики"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("null"))) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
