/*
 * Checks the "parties" command, which prints one JSON object per line for each customer and
 * contractor. Also checks "find-documents", which locates a customer's document folder under Sm
 * and lists the estimate files in it. The fixture runs "init", registers a customer with region,
 * city, house, address and two objects plus a contractor with an INN, and turns on all four
 * folder-by settings. Some tests then insert rows directly or switch the address setting off.
 * DocumentFolders is also called directly for the missing-folder cases.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/DocumentFolders.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace ruvo;
using ruvo::test::runCli;

namespace {

// Creates the parent folders and an empty file; the assertion stops the calling test if the file
// cannot be opened.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// One entry per output line; the empty piece after the final newline is dropped.
QStringList lines(const QString &out)
{
    return out.split(u'\n', Qt::SkipEmptyParts);
}

class CliPartiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"--workdir", dir.path(), "init"}).code, 0);
        const WorkPaths paths(dir.path());
        Databases module(paths);
        CustomerRegistry customers(module.parties().db(), module.cashBook().db());
        CustomerRecord tula;
        tula.name = QStringLiteral("ООО \"Тула\"");
        tula.region = QStringLiteral("Тульская");
        tula.city = QStringLiteral("Тула");
        tula.house = QStringLiteral("5");
        tula.address = QStringLiteral("Тула, д.5");
        ASSERT_TRUE(customers.save(tula, QString()).succeeded());
        customers.addObject(tula.name, QStringLiteral("Кухня"));
        customers.addObject(tula.name, QStringLiteral("Баня"));
        ContractorRegistry contractors(module.parties().db(), module.cashBook().db());
        ContractorRecord ip;
        ip.shortName = QStringLiteral("ИП Иванов");
        ip.inn = QStringLiteral("7701");
        contractors.save(ip);

        IniFile ini(paths.iniFile());
        // All four folder levels are on, so the customer's folder is sought by region, city and
        // house.
        settings::folderByAddress.write(ini, true);
        settings::folderByRegion.write(ini, true);
        settings::folderByCity.write(ini, true);
        settings::folderByHouse.write(ini, true);
    }

    test::TempFolder dir;
};

TEST_F(CliPartiesTest, RegistryAsJsonLines)
{
    const test::CliRun run = runCli({"--workdir", dir.path(), "parties"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // Keys appear in alphabetical order, as QJsonObject keeps them. Objects keep the order they
    // were added (Кухня before Баня, which is not alphabetical). The customer line precedes the
    // contractor line, and only the contractor has "inn".
    EXPECT_EQ(lines(run.out),
              QStringList({QStringLiteral("{\"address\":\"Тула, д.5\",\"kind\":\"customer\","
                                          "\"name\":\"ООО \\\"Тула\\\"\",\"objects\":[\"Кухня\","
                                          "\"Баня\"]}"),
                           QStringLiteral("{\"inn\":\"7701\",\"kind\":\"contractor\",\"name\":"
                                          "\"ИП Иванов\"}")}));
}

// Names are listed as they were entered, with their quotes, whichever form
// the register holds them in; objects stay with their customer.
TEST_F(CliPartiesTest, NamesKeepTheirQuotes)
{
    {
        const WorkPaths paths(dir.path());
        Databases module(paths);
        SqliteDatabase &people = module.parties().db();
        // Written straight into the register with backticks where the listing shows double quotes.
        people.exec(QStringLiteral("INSERT INTO contractor (shotname) VALUES ('ООО `Ремонт`')"));
        // The object is tied to the customer by its name in fio, so it joins that customer's
        // object list.
        people.exec(QStringLiteral("INSERT INTO object (fio, object) VALUES "
                                   "('ООО \"Тула\"', 'Склад `Север`')"));
    }
    const test::CliRun run = runCli({"--workdir", dir.path(), "parties"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList out = lines(run.out);
    // The lines are the customer, the fixture's contractor, then the new contractor; the middle
    // line is not checked here.
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out.at(0),
              QStringLiteral("{\"address\":\"Тула, д.5\",\"kind\":\"customer\","
                             "\"name\":\"ООО \\\"Тула\\\"\",\"objects\":[\"Кухня\","
                             "\"Баня\",\"Склад \\\"Север\\\"\"]}"));
    // The backticks come back as double quotes, and a contractor with no INN still gets an "inn"
    // key holding an empty string.
    EXPECT_EQ(out.at(2),
              QStringLiteral("{\"inn\":\"\",\"kind\":\"contractor\",\"name\":"
                             "\"ООО \\\"Ремонт\\\"\"}"));
}

TEST_F(CliPartiesTest, SearchWalksDownToTheCustomersFolder)
{
    const QString sm = dir.file("Sm");
    // Files above the deepest folder reached must not be listed.
    touch(sm + "/в корне.sim");
    touch(sm + "/Тульская обл/областная.sim");
    // The city level is missing: the walk goes on with the house below the region.
    touch(sm + "/Тульская обл/д.5/б.sim");
    // An upper-case extension still counts as an estimate.
    touch(sm + "/Тульская обл/д.5/А.SIM");
    // A file with another extension, a file one level deeper, and a folder named like an estimate
    // are all left out.
    touch(sm + "/Тульская обл/д.5/заметка.txt");
    touch(sm + "/Тульская обл/д.5/глубже/не эта.sim");
    QDir().mkpath(sm + "/Тульская обл/д.5/папка.sim");

    const test::CliRun run = runCli({"--workdir", dir.path(), "find-documents", "ООО \"Тула\""});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList found = lines(run.out);
    // Only А.SIM and б.sim are listed, in that order, each line also giving a time of change.
    ASSERT_EQ(found.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("/Тульская обл/д.5/А.SIM")));
    EXPECT_TRUE(found[1].contains(QStringLiteral("/Тульская обл/д.5/б.sim")));
    EXPECT_TRUE(found[0].contains(QStringLiteral("\"modified\":\"")));

    const test::CliRun unknown = runCli({"--workdir", dir.path(), "find-documents", "Никто"});
    // An unregistered customer is an error with code 1, whereas a registered customer without a
    // folder ends with 0 and no lines.
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Заказчик не найден")));
}

// A customer without an address keeps its documents in a folder per object;
// a customer whose folder is not there has nothing, whatever lies elsewhere.
TEST_F(CliPartiesTest, SearchFindsObjectFoldersAndNothingWithoutTheCustomersFolder)
{
    const WorkPaths paths(dir.path());
    {
        Databases module(paths);
        CustomerRegistry customers(module.parties().db(), module.cashBook().db());
        const std::pair<const char *, QStringList> owners[] = {
            {"Петров", {QStringLiteral("Дача"), QStringLiteral("Баня")}},
            {"Сидоров", {QStringLiteral("Гараж"), QStringLiteral("Сарай")}},
            {"Козлов", {QStringLiteral("Погреб")}},
        };
        for (const auto &[name, objects] : owners) {
            CustomerRecord r;
            r.name = QString::fromUtf8(name);
            ASSERT_TRUE(customers.save(r, QString()).succeeded());
            for (const QString &o : objects)
                customers.addObject(r.name, o);
        }
        IniFile ini(paths.iniFile());
        // With the address level off, the documents folder is looked for by the customer's
        // objects.
        settings::folderByAddress.write(ini, false);
    }
    const QString sm = dir.file("Sm");
    // A file directly in Sm belongs to no customer and must never appear.
    touch(sm + "/чужая.sim");
    touch(sm + "/Дача/дача.sim");
    touch(sm + "/Баня/баня.sim");
    // A file one level below an object folder lies outside the search.
    touch(sm + "/Баня/Глубже/не эта.sim");
    touch(sm + "/Сарай/сарай.sim");

    const struct
    {
        const char *what;
        QStringList args;
        QStringList found; // below Sm
    } cases[] = {
        {"the folder of its first object", {"Петров"}, {"/Дача/дача.sim"}},
        {"the object asked for", {"Петров", "Баня"}, {"/Баня/баня.sim"}},
        {"a text with a comma names the same customer", {"Петров, тел. 5"}, {"/Дача/дача.sim"}},
        {"the first object whose folder exists", {"Сидоров"}, {"/Сарай/сарай.sim"}},
        {"no folder for any of its objects", {"Козлов"}, {}},
        // Its address "Тула, д.5" names the folder now.
        {"no folder for its address", {"ООО \"Тула\""}, {}},
    };
    // Take Сидоров as an example: its first object Гараж has no folder under Sm, so the search
    // moves on to Сарай and lists сарай.sim. Козлов's only object Погреб has no folder, so nothing
    // is listed and the code is still 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const test::CliRun run
            = runCli(QStringList {"--workdir", dir.path(), "find-documents"} + c.args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        QStringList found;
        // Each line's "path" is cut after the Sm prefix, so the expectations read as paths below
        // Sm.
        for (const QString &l : lines(run.out))
            found << QJsonDocument::fromJson(l.toUtf8())
                         .object()
                         .value(QStringLiteral("path"))
                         .toString()
                         .mid(sm.size());
        EXPECT_EQ(found, c.found) << run.out.toStdString();
    }
}

TEST(DocumentSearch, MissingDocumentsFolderListsNothing)
{
    test::TempFolder dir;
    // A documents folder that does not exist yields an empty path, and an empty path yields no
    // files.
    EXPECT_EQ(DocumentFolders::searchFolder(dir.file("нет"), {QStringLiteral("д.5")}), QString());
    EXPECT_TRUE(DocumentFolders::estimateFiles(QString()).isEmpty());
}

} // namespace
