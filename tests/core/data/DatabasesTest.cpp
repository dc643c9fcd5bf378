#include "core/TestSupport.h"
#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"

#include <QRegularExpression>

using namespace ruvo;

namespace {

// sqlite_master keeps a statement without "IF NOT EXISTS" and the final ";".
QString stored(QString statement)
{
    statement.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "),
                      QStringLiteral("CREATE TABLE "));
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    return statement;
}

QMap<QString, QString> schemaOf(SqliteDatabase &db)
{
    QMap<QString, QString> m;
    const QueryResult r = db.query(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'"));
    for (const QStringList &row : r.rows)
        m.insert(row.at(0), row.at(1));
    return m;
}

// The statements as the file format fixes them, typed out independently of the
// code that runs them.
const char *const kCustomer
    = "CREATE TABLE Customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, email  TEXT, phone  "
      "TEXT, Object TEXT, note TEXT, address TEXT, fax TEXT, okpo TEXT, function TEXT, numroom "
      "TEXT, Region TEXT, City TEXT, Area TEXT, Street TEXT, House TEXT)";
const char *const kRequisiteSmeta
    = "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, name TEXT, "
      "certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, boss TEXT, glavbuh TEXT, "
      "account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, fax TEXT, okpo TEXT, note TEXT)";
const char *const kRequisiteCash
    = "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, name TEXT, "
      "certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, boss TEXT, glavbuh TEXT, "
      "account TEXT, bank TEXT, bik TEXT, koraccount TEXT, fax TEXT, okpo TEXT, note TEXT)";
const char *const kRequisiteMobail
    = "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, name TEXT, "
      "certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, boss TEXT, glavbuh TEXT, "
      "account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, fax TEXT, okpo TEXT)";
const char *const kList1 = "CREATE TABLE list1 (id INTEGER PRIMARY KEY AUTOINCREMENT, namemat "
                           "TEXT, edizm TEXT, price TEXT, nummat TEXT, idmat TEXT, numpos INTEGER)";
const char *const kStorageCash
    = "CREATE TABLE storage (id INTEGER PRIMARY KEY AUTOINCREMENT, data DATE, namemat TEXT, edizm "
      "TEXT, kolvo TEXT, price TEXT, summa TEXT, minlimit TEXT, client TEXT, note TEXT, dataoffs "
      "DATE, customer TEXT, object TEXT, month TEXT, year TEXT, date_compare TEXT)";
const char *const kChecks = "CREATE TABLE checks (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
                            "name TEXT, edizm TEXT, kolvo TEXT, price TEXT, sum TEXT, val TEXT )";
const char *const kSmeta = "CREATE TABLE smeta (_id INTEGER PRIMARY KEY AUTOINCREMENT, numpos "
                           "TEXT, edras TEXT, nameras TEXT, edizm TEXT, kolvo TEXT, price TEXT, "
                           "summa TEXT, idRas TEXT, NamePrice TEXT, KoefBrig TEXT)";
const char *const kNumDoc = "CREATE TABLE NumDoc (id INTEGER PRIMARY KEY AUTOINCREMENT, Client "
                            "TEXT, Object TEXT, Smeta INTEGER, Act INTEGER)";

TEST(ModuleSQL, EachConnectionCreatesExactlyItsTables)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    struct Case
    {
        LocalConnection *conn;
        QStringList tables;
        QStringList statements;
    };
    const QStringList smetaTables
        = {"Afiles",   "parametrs", "Koef",         "materials", "smeta",   "shema", "Object",
           "Customer", "Requisite", "RequisiteZak", "ks2",       "Account", "cash"};
    const QStringList cashTables
        = {"cash", "Object", "customer", "checks", "Requisite", "RequisiteZak", "storage"};
    const Case cases[] = {
        {&m.estimate(), smetaTables, DatabaseSchema::estimate()},
        {&m.catalogue(),
         {"price1", "price2", "brigade", "resurs1", "resurs2", "resurs_s"},
         DatabaseSchema::catalogue()},
        {&m.parties(),
         {"Contractor", "Customer", "NumDoc", "Object", "People", "PeopleMAT", "PeopleOS",
          "LastDoc", "Koef"},
         DatabaseSchema::parties()},
        {&m.cashBook(), cashTables, DatabaseSchema::cashBook()},
        {&m.mobileCashBook(), cashTables, DatabaseSchema::mobileCashBook()},
        {&m.materialLists(), {"list1", "list2", "list3", "storage"}, DatabaseSchema::materialLists()},
        {&m.roomSchemes(), {"shema"}, DatabaseSchema::roomSchemes()},
    };
    for (const Case &c : cases) {
        const auto schema = schemaOf(c.conn->db());
        QStringList names = schema.keys();
        QStringList expected = c.tables;
        names.sort();
        expected.sort();
        EXPECT_EQ(names, expected) << c.conn->name().toStdString();
        ASSERT_EQ(c.statements.size(), c.tables.size());
        for (int i = 0; i < c.tables.size(); ++i)
            EXPECT_EQ(schema.value(c.tables.at(i)), stored(c.statements.at(i)))
                << c.conn->name().toStdString() << " " << c.tables.at(i).toStdString();
    }
    // The texts that older files and the mobile peer depend on, blank for blank.
    EXPECT_EQ(schemaOf(m.estimate().db()).value("Customer"), QString::fromUtf8(kCustomer));
    EXPECT_EQ(schemaOf(m.parties().db()).value("Customer"), QString::fromUtf8(kCustomer));
    EXPECT_EQ(schemaOf(m.estimate().db()).value("Requisite"),
              QString::fromUtf8(kRequisiteSmeta));
    EXPECT_EQ(schemaOf(m.cashBook().db()).value("Requisite"),
              QString::fromUtf8(kRequisiteCash));
    EXPECT_EQ(schemaOf(m.mobileCashBook().db()).value("Requisite"),
              QString::fromUtf8(kRequisiteMobail));
    EXPECT_EQ(schemaOf(m.materialLists().db()).value("list1"), QString::fromUtf8(kList1));
    EXPECT_EQ(schemaOf(m.cashBook().db()).value("storage"), QString::fromUtf8(kStorageCash));
    EXPECT_EQ(schemaOf(m.cashBook().db()).value("checks"), QString::fromUtf8(kChecks));
    EXPECT_EQ(schemaOf(m.estimate().db()).value("smeta"), QString::fromUtf8(kSmeta));
    EXPECT_EQ(schemaOf(m.parties().db()).value("NumDoc"), QString::fromUtf8(kNumDoc));
    EXPECT_TRUE(schemaOf(m.undoJournal().db()).isEmpty());
}

TEST(ModuleSQL, ReopeningKeepsRowsAndOlderColumns)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    {
        // A list table from an older version, without "numpos".
        SqliteDatabase old;
        old.open(paths.materialListsDb());
        old.exec(QStringLiteral(
            "CREATE TABLE list1 (id INTEGER PRIMARY KEY AUTOINCREMENT, namemat TEXT)"));
        old.exec(QStringLiteral("INSERT INTO list1 (namemat) VALUES ('Цемент')"));
    }
    Databases m(paths);
    m.estimate().db().exec(
        QStringLiteral("INSERT INTO smeta (nameras) VALUES ('Штукатурка')"));
    m.estimate().close();
    EXPECT_FALSE(m.estimate().isOpen());
    EXPECT_EQ(m.estimate().db().scalar(QStringLiteral("SELECT nameras FROM smeta")),
              QStringLiteral("Штукатурка"));
    EXPECT_EQ(m.materialLists().db().columnNames(QStringLiteral("list1")),
              QStringList({QStringLiteral("id"), QStringLiteral("namemat")}));
    EXPECT_EQ(m.materialLists().db().scalar(QStringLiteral("SELECT namemat FROM list1")),
              QStringLiteral("Цемент"));
}

TEST(ModuleSQL, FailedCreationLeavesConnectionClosed)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    {
        // An index named like a table the connection creates makes creation fail.
        SqliteDatabase db;
        db.open(paths.catalogueDb());
        db.exec(QStringLiteral("CREATE TABLE other (v TEXT)"));
        db.exec(QStringLiteral("CREATE INDEX resurs1 ON other (v)"));
    }
    Databases m(paths);
    EXPECT_THROW(m.catalogue().open(), Error);
    EXPECT_FALSE(m.catalogue().isOpen());
}

TEST(ModuleSQL, MobileFileLiesBesideTheCashBook)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    QDir(dir.path()).mkdir(QStringLiteral("elsewhere"));
    Databases m(paths);
    m.setCashbookFile(dir.file(QStringLiteral("elsewhere/cashbase_2024.db")));
    EXPECT_EQ(m.mobileCashBook().file(),
              dir.file(QStringLiteral("elsewhere/cashbasemobail.db")));
    m.mobileCashBook().open();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("elsewhere/cashbasemobail.db"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Sp/cashbasemobail.db"))));
}

} // namespace
