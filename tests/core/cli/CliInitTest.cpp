/*
 * Runs the command-line program's init, words and rates commands as separate processes through
 * runCli, each against a temporary working folder. Init must create the databases, keep existing
 * data when it is run again, and refuse while another holder has the folder's InstanceLock. The
 * words tests spell amounts per currency from the folder's word lists that init writes. The rates
 * tests compare the command's JSON lines with what RateCatalogue reads from the same database.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/app/InstanceLock.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace ruvo;
using test::CliRun;
using test::runCli;

namespace {

TEST(CliInit, CreatesEverythingAndRepeatsWithoutLoss)
{
    test::TempFolder dir;
    CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    // The JSON answer must list nine databases.
    EXPECT_EQ(o.value(QStringLiteral("databases")).toArray().size(), 9);
    WorkPaths paths(dir.path());
    {
        // Puts a row into the parties database between the two runs; the row must still be there
        // after the second init, so running init again keeps existing data.
        SqliteDatabase people;
        people.open(paths.partiesDb(), LockingMode::Normal, QString(), true);
        people.exec(QStringLiteral("INSERT INTO LastDoc (value) VALUES ('/d/a.sim')"));
    }
    r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    SqliteDatabase people;
    people.open(paths.partiesDb(), LockingMode::Normal, QString(), true);
    EXPECT_EQ(people.scalar(QStringLiteral("SELECT value FROM LastDoc")),
              QStringLiteral("/d/a.sim"));
}

TEST(CliInit, RefusedWhileAnotherProgramHoldsTheFolder)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    // This process takes the folder's instance lock as a running program would; init must then
    // fail with code 1, say on stderr that the program is already running, and not create the
    // catalogue database.
    InstanceLock running(paths);
    ASSERT_TRUE(running.tryLock());
    const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("уже запущена"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(paths.catalogueDb()));
}

TEST(CliInit, UsageErrors)
{
    // Each case pairs arguments with an exit code: 2 for no command, an unknown command or
    // --workdir without a value; 1 for a folder that does not exist; 0 for --version and --help.
    const std::pair<QStringList, int> cases[] = {
        {{}, 2},
        {{QStringLiteral("nosuchcommand")}, 2},
        {{QStringLiteral("--workdir")}, 2},
        {{QStringLiteral("--workdir"), QStringLiteral("/nonexistent/folder"),
          QStringLiteral("init")},
         1},
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("--help")}, 0},
    };
    for (const auto &[args, code] : cases)
        EXPECT_EQ(runCli(args).code, code) << args.join(QLatin1Char(' ')).toStdString();
}

} // namespace

namespace {

TEST(CliWords, AmountsAndCurrencies)
{
    // A decimal comma and a decimal point give the same words; "abc" is not an amount and exits 1;
    // an unknown currency or a missing amount is a usage error and exits 2. Successful runs are
    // checked only by prefix: "Двадцать один тенге" is compared from the start, while the full
    // answer goes on with the fractional part, as the next test shows.
    const std::tuple<QStringList, int, const char *> cases[] = {
        {{"words", "1234,56"}, 0, "Одна тысяча двести тридцать четыре рубля, 56 копеек"},
        {{"words", "1234.56"}, 0, "Одна тысяча двести тридцать четыре рубля, 56 копеек"},
        {{"words", "21", "--currency", "tenge"}, 0, "Двадцать один тенге"},
        {{"words", "abc"}, 1, ""},
        {{"words", "5", "--currency", "eur"}, 2, ""},
        {{"words"}, 2, ""},
    };
    for (const auto &[args, code, words] : cases) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.code, code) << args.join(QLatin1Char(' ')).toStdString();
        if (code == 0) {
            EXPECT_TRUE(r.json()
                            .value(QStringLiteral("words"))
                            .toString()
                            .startsWith(QString::fromUtf8(words)))
                << r.out.toStdString();
        }
    }
}

// The command line spells with the working folder's lists as the window
// does, and says on stderr when it cannot.
TEST(CliWords, FollowTheWorkingFoldersList)
{
    test::TempFolder dir;
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    // Edits the Tenge.lng that init wrote, so that all three currency forms get a different
    // spelling; the answer then shows whether words reads the folder's own file.
    const QString tenge = dir.file(QStringLiteral("Sh/Tenge.lng"));
    {
        QFile file(tenge);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("Currency=тенге;тенге;тенге"),
                     QStringLiteral("Currency=теңге;теңге;теңге"));
        file.resize(0);
        file.write(text.toUtf8());
    }
    // Runs the words command in this folder with the given amount and currency.
    auto words = [&](const char *amount, const char *currency) {
        return runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("words"),
                       QString::fromUtf8(amount), QStringLiteral("--currency"),
                       QString::fromUtf8(currency)});
    };
    // The edited spelling must appear in the answer, and stderr must stay empty because the list
    // was read.
    CliRun r = words("21", "tenge");
    EXPECT_EQ(r.json().value(QStringLiteral("words")).toString(),
              QStringLiteral("Двадцать один теңге, 00 тиынов"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // A negative amount is spelled with a leading "Минус".
    r = words("-5", "rub");
    EXPECT_EQ(r.json().value(QStringLiteral("words")).toString(),
              QStringLiteral("Минус пять рублей, 00 копеек"));

    // With the file removed the command still exits 0, spells the currency as it was before the
    // edit, and names Tenge.lng on stderr.
    ASSERT_TRUE(QFile::remove(tenge));
    r = words("21", "tenge");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.json().value(QStringLiteral("words")).toString(),
              QStringLiteral("Двадцать один тенге, 00 тиынов"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Tenge.lng"))) << r.err.toStdString();
}

TEST(CliInit, WritesTheCurrencyWordLists)
{
    test::TempFolder dir;
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Sh/Ruble.lng"))));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Sh/Tenge.lng"))));
}

} // namespace

namespace {

TEST(CliRates, ListsTheStarterCatalogueFiltered)
{
    test::TempFolder dir;
    // Before init the folder has no catalogue, so rates exits 1.
    EXPECT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates")}).code, 1);
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    // --filter keeps only rows whose name contains the text; each line returned must be a rate
    // with a price.
    CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates"),
                       QStringLiteral("--filter"), QStringLiteral("линолеум")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_TRUE(
            o.value(QStringLiteral("name")).toString().contains(QStringLiteral("линолеум")));
        EXPECT_EQ(o.value(QStringLiteral("kind")).toString(), QStringLiteral("rate"));
        EXPECT_FALSE(o.value(QStringLiteral("price")).toString().isEmpty());
    }
    // Catalogue 2 is empty after init, so the listing is empty without an error; an unknown
    // currency is usage code 2.
    r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates"),
                QStringLiteral("--catalogue"), QStringLiteral("2")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates"),
                      QStringLiteral("--currency"), QStringLiteral("eur")})
                  .code,
              2);
}

// Each row as the window reads it, written as a JSON object was always
// written: texts with quotes, control characters, damaged UTF-8 and numbers
// stored as numbers, headings without price, kinds without unit.
TEST(CliRates, PrintsEveryRowAsTheCatalogueReadsIt)
{
    test::TempFolder dir;
    ASSERT_EQ(runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("init")}).code, 0);
    WorkPaths paths(dir.path());
    {
        // Replaces the rows of catalogue 1 with seven rows. They hold quotes, a tab and a
        // backslash, control characters, damaged text, prices stored as numbers, a NULL price and
        // a row that is all NULL, and units with odd spacing and case.
        SqliteDatabase db;
        db.open(paths.catalogueDb(), LockingMode::Normal, QString(), true);
        db.exec(QStringLiteral("DELETE FROM price1"));
        for (const char *sql : {
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('7', 'Окна "
                 "\"ПВХ\"', 'м2', '5', '1')",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('7-1', 'Откосы', ' "
                 "ПВ ', '9', '2')",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('7-1-1', "
                 "'Монтаж\tокна\\1', 'шт.', 1500, 20.5)",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('7-1-2', char(1, "
                 "10, 13) || 'строка', 'п в', NULL, '3')",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('7-2', "
                 "CAST(x'd0bfd0ff80' AS TEXT), 'пВ', '1', '1')",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES (NULL, NULL, NULL, "
                 "NULL, NULL)",
                 "INSERT INTO price1 (edras, nameras, edizm, rub, dol) VALUES ('8-1', 'Уборка', "
                 "'пв-м', '7', '4')",
             })
            db.exec(QString::fromUtf8(sql));
    }
    // The expected output comes from RateCatalogue::read on the same file with rebuild off. Each
    // row is mapped to the compact JSON object the command prints: kind is "kind" for WorkKind,
    // "subkind" for SubKind and "rate" for anything else.
    for (const QString &currency : {QStringLiteral("rub"), QStringLiteral("dol")}) {
        SCOPED_TRACE(currency.toStdString());
        RateCatalogue cat;
        cat.currency = currencyIndex(currency);
        cat.rebuild = false;
        QString expected;
        {
            SqliteDatabase db;
            db.openReadOnly(paths.catalogueDb());
            for (const CatalogueRow &row : cat.read(db).rows) {
                const CatalogueRowKind kind = catalogueRowKind(row);
                const QJsonObject o {{QStringLiteral("number"), row.edras},
                                     {QStringLiteral("name"), row.nameras},
                                     {QStringLiteral("unit"), row.edizm},
                                     {QStringLiteral("price"), row.price},
                                     {QStringLiteral("kind"),
                                      kind == CatalogueRowKind::WorkKind ? QStringLiteral("kind")
                                          : kind == CatalogueRowKind::SubKind
                                          ? QStringLiteral("subkind")
                                          : QStringLiteral("rate")}};
                expected += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))
                    + QLatin1Char('\n');
            }
        }
        const CliRun r = runCli({QStringLiteral("--workdir"), dir.path(), QStringLiteral("rates"),
                                 QStringLiteral("--currency"), currency});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Seven inserted rows must give seven lines, the all-NULL row included.
        EXPECT_EQ(r.out.count(QLatin1Char('\n')), 7);
        EXPECT_EQ(r.out, expected);
    }
}

} // namespace
