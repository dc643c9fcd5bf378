/*
 * Tests Databases, which hands out one LocalConnection per SQLite file under a WorkPaths root. The
 * first test reads sqlite_master of each connection and demands exactly its table set, with each
 * CREATE statement spelt exactly. The others check four things. Reopening keeps rows and leaves
 * older tables as they were. A failed creation leaves a connection closed. The mobile file follows
 * the chosen cash book folder. A broken working copy is recreated, while a broken kept file is
 * refused untouched.
 */
#include "core/data/Databases.h"
#include "core/TestSupport.h"
#include "core/data/DatabaseSchema.h"

#include <QRegularExpression>

using namespace ruvo;

namespace {

// Maps each table name to the CREATE text SQLite stores for it; QMap orders the names, so the
// comparison does not depend on creation order.
QMap<QString, QString> schemaOf(SqliteDatabase &db)
{
    QMap<QString, QString> m;
    // SQLite creates sqlite_sequence itself for AUTOINCREMENT tables, so it is excluded, as it is
    // from the expected sets.
    const QueryResult r = db.query(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'"));
    for (const QStringList &row : r.rows)
        m.insert(row.at(0), row.at(1));
    return m;
}

// Every table of every file as the file format fixes it, blank for blank
// (older files and the mobile peer depend on the texts: "email  TEXT" with two
// blanks in Customer, "koraccount  TEXT" in the estimate's and the mobile
// file's Requisite but not the cash book's). sqlite_master keeps a statement
// without "IF NOT EXISTS" and the final ";".
TEST(ModuleSQL, EachConnectionCreatesExactlyItsTables)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    // conn refers into m, so m must outlive the cases array.
    struct Case
    {
        LocalConnection &conn;
        QMap<QString, QString> tables;
    };
    // clang-format off
    const Case cases[] = {
        {m.estimate(),
         {
             {"Afiles",
              "CREATE TABLE Afiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "type TEXT, actionn TEXT, shablon TEXT, note TEXT)"},
             {"parametrs",
              "CREATE TABLE parametrs (_id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "value TEXT, note TEXT)"},
             {"Koef",
              "CREATE TABLE Koef (rows TEXT, checked TEXT, title TEXT, value TEXT, type TEXT, "
              "actionn TEXT, radio TEXT, CheckBox TEXT, SpinBox TEXT, ComboBox TEXT, "
              "EditComment TEXT, CornerButton TEXT, comment TEXT, NumOrProc TEXT)"},
             {"materials",
              "CREATE TABLE materials (_id INTEGER PRIMARY KEY AUTOINCREMENT, edras TEXT, "
              "namemat TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, note TEXT, "
              "reserve TEXT)"},
             {"smeta",
              "CREATE TABLE smeta (_id INTEGER PRIMARY KEY AUTOINCREMENT, numpos TEXT, "
              "edras TEXT, nameras TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, "
              "idRas TEXT, NamePrice TEXT, KoefBrig TEXT)"},
             {"shema",
              "CREATE TABLE shema (number TEXT, name TEXT, stena TEXT, type TEXT, width TEXT, "
              "height TEXT, otkos TEXT, sill TEXT, bblock TEXT)"},
             {"Object",
              "CREATE TABLE Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, object TEXT, "
              "fio TEXT, namebuild TEXT, addressbuild TEXT, note TEXT)"},
             {"Customer",
              "CREATE TABLE Customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
              "email  TEXT, phone  TEXT, Object TEXT, note TEXT, address TEXT, fax TEXT, "
              "okpo TEXT, function TEXT, numroom TEXT, Region TEXT, City TEXT, Area TEXT, "
              "Street TEXT, House TEXT)"},
             {"Requisite",
              "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, "
              "fax TEXT, okpo TEXT, note TEXT)"},
             {"RequisiteZak",
              "CREATE TABLE RequisiteZak (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, "
              "fax TEXT, okpo TEXT, note TEXT)"},
             {"ks2",
              "CREATE TABLE ks2 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, value TEXT)"},
             {"Account",
              "CREATE TABLE Account (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "value TEXT, note TEXT)"},
             {"cash",
              "CREATE TABLE cash (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT, "
              "prihod TEXT, myzp TEXT, material TEXT, transport TEXT, workzp TEXT, "
              "prochee TEXT, note TEXT)"},
         }},
        {m.catalogue(),
         {
             {"price1",
              "CREATE TABLE price1 (id INTEGER PRIMARY KEY AUTOINCREMENT, edras TEXT, "
              "nameras TEXT, edizm TEXT, rub TEXT, dol TEXT, grn TEXT, br TEXT, tenge TEXT, "
              "rec TEXT, link TEXT, mat TEXT, koef TEXT)"},
             {"price2",
              "CREATE TABLE price2 (id INTEGER PRIMARY KEY AUTOINCREMENT, edras TEXT, "
              "nameras TEXT, edizm TEXT, rub TEXT, dol TEXT, grn TEXT, br TEXT, tenge TEXT, "
              "rec TEXT, link TEXT, mat TEXT, koef TEXT)"},
             {"brigade",
              "CREATE TABLE brigade (id INTEGER PRIMARY KEY AUTOINCREMENT, edras TEXT, "
              "nameras TEXT, edizm TEXT, rub TEXT, dol TEXT, grn TEXT, br TEXT, tenge TEXT, "
              "rec TEXT, link TEXT, mat TEXT, koef TEXT)"},
             {"resurs1",
              "CREATE TABLE resurs1 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "edizm TEXT, cena TEXT, ras TEXT, val TEXT, koef TEXT, norma TEXT)"},
             {"resurs2",
              "CREATE TABLE resurs2 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "edizm TEXT, cena TEXT, ras TEXT, val TEXT, koef TEXT, norma TEXT)"},
             {"resurs_s",
              "CREATE TABLE resurs_s (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
              "edizm TEXT, cena TEXT, ras TEXT, val TEXT, koef TEXT, norma TEXT)"},
         }},
        {m.parties(),
         {
             {"Contractor",
              "CREATE TABLE Contractor (id INTEGER PRIMARY KEY AUTOINCREMENT, shotname TEXT, "
              "longname TEXT, phone TEXT)"},
             {"Customer",
              "CREATE TABLE Customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
              "email  TEXT, phone  TEXT, Object TEXT, note TEXT, address TEXT, fax TEXT, "
              "okpo TEXT, function TEXT, numroom TEXT, Region TEXT, City TEXT, Area TEXT, "
              "Street TEXT, House TEXT)"},
             {"NumDoc",
              "CREATE TABLE NumDoc (id INTEGER PRIMARY KEY AUTOINCREMENT, Client TEXT, "
              "Object TEXT, Smeta INTEGER, Act INTEGER)"},
             {"Object",
              "CREATE TABLE Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, object TEXT, "
              "fio TEXT, namebuild TEXT, addressbuild TEXT, note TEXT)"},
             {"People",
              "CREATE TABLE People (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT, "
              "SITUATION TEXT)"},
             {"PeopleMAT",
              "CREATE TABLE PeopleMAT (ID INTEGER PRIMARY KEY AUTOINCREMENT, FIO TEXT, "
              "NAME TEXT, EDIZM TEXT, KOLVO TEXT, PRICE TEXT, SUMMA TEXT, BEGIN TEXT, "
              "END TEXT, SMETA TEXT)"},
             {"PeopleOS",
              "CREATE TABLE PeopleOS (ID INTEGER PRIMARY KEY AUTOINCREMENT, FIO TEXT, "
              "NAME TEXT, NumberIN TEXT, PRICE TEXT, BEGIN TEXT, END TEXT)"},
             {"LastDoc",
              "CREATE TABLE LastDoc (id INTEGER PRIMARY KEY AUTOINCREMENT, value TEXT)"},
             {"Koef",
              "CREATE TABLE Koef (id INTEGER PRIMARY KEY AUTOINCREMENT, rows TEXT, "
              "checked TEXT, title TEXT, value TEXT, type TEXT, actionn TEXT, radio TEXT, "
              "CheckBox TEXT, SpinBox TEXT, ComboBox TEXT, EditComment TEXT, "
              "CornerButton TEXT, comment TEXT, NumOrProc TEXT)"},
         }},
        {m.cashBook(),
         {
             {"cash",
              "CREATE TABLE cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
              "incoming TEXT, my_salary TEXT, material TEXT, transport TEXT, "
              "salary_workers TEXT, other TEXT, note TEXT, customer TEXT, object TEXT, "
              "month TEXT, year TEXT, date_compare TEXT, cheki TEXT )"},
             {"Object",
              "CREATE TABLE Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, object TEXT, "
              "fio TEXT, namebuild TEXT, addressbuild TEXT, note TEXT)"},
             {"customer",
              "CREATE TABLE customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
              "email TEXT, phone TEXT, object TEXT, note TEXT, address TEXT, fax TEXT, "
              "okpo TEXT, function TEXT, numroom TEXT, Region TEXT, City TEXT, Area TEXT, "
              "Street TEXT, House TEXT)"},
             {"checks",
              "CREATE TABLE checks (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
              "name TEXT, edizm TEXT, kolvo TEXT, price TEXT, sum TEXT, val TEXT )"},
             {"Requisite",
              "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount TEXT, "
              "fax TEXT, okpo TEXT, note TEXT)"},
             {"RequisiteZak",
              "CREATE TABLE RequisiteZak (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount TEXT, "
              "fax TEXT, okpo TEXT, note TEXT)"},
             {"storage",
              "CREATE TABLE storage (id INTEGER PRIMARY KEY AUTOINCREMENT, data DATE, "
              "namemat TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, minlimit TEXT, "
              "client TEXT, note TEXT, dataoffs DATE, customer TEXT, object TEXT, month TEXT, "
              "year TEXT, date_compare TEXT)"},
         }},
        {m.mobileCashBook(),
         {
             {"cash",
              "CREATE TABLE cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
              "incoming TEXT, my_salary TEXT, material TEXT, transport TEXT, "
              "salary_workers TEXT, other TEXT, note TEXT, customer TEXT, object TEXT, "
              "month TEXT, year TEXT, date_compare TEXT, cheki TEXT )"},
             {"Object",
              "CREATE TABLE Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, object TEXT, "
              "fio TEXT, namebuild TEXT, addressbuild TEXT, note TEXT)"},
             {"customer",
              "CREATE TABLE customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
              "email TEXT, phone TEXT, object TEXT, note TEXT, address TEXT, fax TEXT, "
              "okpo TEXT, function TEXT, numroom TEXT, Region TEXT, City TEXT, Area TEXT, "
              "Street TEXT, House TEXT)"},
             {"checks",
              "CREATE TABLE checks (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
              "name TEXT, edizm TEXT, kolvo TEXT, price TEXT, sum TEXT, val TEXT )"},
             {"Requisite",
              "CREATE TABLE Requisite (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, "
              "fax TEXT, okpo TEXT)"},
             {"RequisiteZak",
              "CREATE TABLE RequisiteZak (ik INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, "
              "name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn TEXT, kpp TEXT, "
              "boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik TEXT, koraccount  TEXT, "
              "fax TEXT, okpo TEXT)"},
             {"storage",
              "CREATE TABLE storage (id INTEGER PRIMARY KEY AUTOINCREMENT, data DATE, "
              "namemat TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, minlimit TEXT, "
              "client TEXT, note TEXT, dataoffs DATE, customer TEXT, object TEXT, month TEXT, "
              "year TEXT, date_compare TEXT)"},
         }},
        {m.materialLists(),
         {
             {"list1",
              "CREATE TABLE list1 (id INTEGER PRIMARY KEY AUTOINCREMENT, namemat TEXT, "
              "edizm TEXT, price TEXT, nummat TEXT, idmat TEXT, numpos INTEGER)"},
             {"list2",
              "CREATE TABLE list2 (id INTEGER PRIMARY KEY AUTOINCREMENT, namemat TEXT, "
              "edizm TEXT, price TEXT, nummat TEXT, idmat TEXT, numpos INTEGER)"},
             {"list3",
              "CREATE TABLE list3 (id INTEGER PRIMARY KEY AUTOINCREMENT, namemat TEXT, "
              "edizm TEXT, price TEXT, nummat TEXT, idmat TEXT, numpos INTEGER)"},
             {"storage",
              "CREATE TABLE storage (id INTEGER PRIMARY KEY AUTOINCREMENT, data DATE, "
              "namemat TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, minlimit TEXT, "
              "client TEXT, note TEXT)"},
         }},
        {m.roomSchemes(),
         {
             {"shema",
              "CREATE TABLE shema (number TEXT, name TEXT, stena TEXT, type TEXT, width TEXT, "
              "height TEXT, otkos TEXT, sill TEXT, bblock TEXT)"},
         }},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Names the connection in any failure below.
        SCOPED_TRACE(c.conn.name().toStdString());
        // No open() is called before this, so db() must yield a database whose tables already
        // exist.
        const QMap<QString, QString> schema = schemaOf(c.conn.db());
        // Equal key lists mean no table is missing and none is extra; the loop then compares the
        // text of each table. The same name carries different text per file. The estimate's cash
        // has id, data and prihod, while the cash book's has _id, date and incoming. Parties' Koef
        // has an id column the estimate's lacks. The mobile Requisite tables have no note column.
        // So a table name alone does not fix its statement.
        EXPECT_EQ(schema.keys(), c.tables.keys());
        for (auto it = c.tables.cbegin(); it != c.tables.cend(); ++it)
            EXPECT_EQ(schema.value(it.key()), it.value()) << it.key().toStdString();
    }
    // The undo journal connection opens with no tables of its own.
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
        // This row must survive the creation pass Databases runs later.
        old.exec(QStringLiteral("INSERT INTO list1 (namemat) VALUES ('Цемент')"));
    }
    Databases m(paths);
    m.estimate().db().exec(QStringLiteral("INSERT INTO smeta (nameras) VALUES ('Штукатурка')"));
    // close() alone must make isOpen report false; the query through db() afterwards still has to
    // find the inserted row.
    m.estimate().close();
    EXPECT_FALSE(m.estimate().isOpen());
    EXPECT_EQ(m.estimate().db().scalar(QStringLiteral("SELECT nameras FROM smeta")),
              QStringLiteral("Штукатурка"));
    // Creation leaves an existing list1 as it is: no numpos column is added and the older row
    // remains.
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
    // The failure must surface as Error from open(), and the connection must not be left half
    // open.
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
    // The cash book moves to a folder of its own under a different file name.
    m.setCashbookFile(dir.file(QStringLiteral("elsewhere/cashbase_2024.db")));
    // The mobile file keeps its fixed name but takes the cash book's folder, whatever the cash
    // book file is called.
    EXPECT_EQ(m.mobileCashBook().file(), dir.file(QStringLiteral("elsewhere/cashbasemobail.db")));
    m.mobileCashBook().open();
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("elsewhere/cashbasemobail.db"))));
    // Opening must write nothing into the Sp folder of the work root.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Sp/cashbasemobail.db"))));
}

} // namespace

// The working copies are written without waiting for the disk, so a power cut
// can break them; they are made anew at every start, so a broken one must not
// stop the start. A file the user keeps is never thrown away.
TEST(ModuleSQL, ABrokenWorkingCopyIsMadeAnewAndAKeptFileIsRefused)
{
    // Each case picks its connection through a member function pointer, so one loop covers working
    // copies and kept files; madeAnew tells whether the broken file may be replaced.
    struct Case
    {
        const char *name;
        LocalConnection &(Databases::*connection)();
        bool madeAnew;
    };
    const Case cases[] = {
        {"estimate working copy", &Databases::estimate, true},
        {"room schemes working copy", &Databases::roomSchemes, true},
        {"rate catalogue", &Databases::catalogue, false},
        {"people", &Databases::parties, false},
    };
    // 8192 bytes of 0x5a carry no SQLite header, so the file cannot be read as a database.
    const QByteArray garbage(8192, '\x5a');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's garbage out of the next.
        test::TempFolder dir;
        WorkPaths paths(dir.path());
        paths.ensureFolders();
        Databases m(paths);
        // file() gives the path before the connection is opened, so the garbage lands where open()
        // will look.
        LocalConnection &conn = (m.*c.connection)();
        {
            QFile f(conn.file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        if (c.madeAnew) {
            // For a working copy, open() must replace the garbage with a new database that has
            // tables in sqlite_master.
            EXPECT_NO_THROW(conn.open());
            EXPECT_TRUE(conn.isOpen());
            EXPECT_FALSE(
                conn.db().query(QStringLiteral("SELECT name FROM sqlite_master")).isEmpty());
        } else {
            // For a kept file, open() must throw, the connection must stay closed, and every
            // garbage byte must remain.
            EXPECT_THROW(conn.open(), Error);
            EXPECT_FALSE(conn.isOpen());
            QFile f(conn.file());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), garbage);
        }
    }
}
