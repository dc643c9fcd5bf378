/*
 * Tests CustomerRegistry and ContractorRegistry on a fresh people database and the cash book whose
 * customer and object tables mirror it. The fixture owns both registries and a saved() helper that
 * inserts a customer and expects success. Each test writes through the registries and inspects raw
 * rows with SQL. The checks cover backquoted storage of names, mirroring into the cash book and
 * its RequisiteZak table, refusal of taken names, object ownership and notes, deletion of what
 * goes with a customer, the table upgrade, composed address and legal lines, and contractor id
 * navigation.
 */
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/PartyRegistration.h"

#include <functional>

using namespace ruvo;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // Folders are created in prepared() before module opens the databases; this relies on dir,
    // paths and module being declared in that order.
    RegistryTest() : paths(prepared(dir.path())), module(paths) { }

    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }

    SqliteDatabase &people() { return module.parties().db(); }
    SqliteDatabase &cash() { return module.cashBook().db(); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; the
    // record comes back with the id save filled in.
    CustomerRecord saved(const QString &name, const QString &phone = QString())
    {
        CustomerRecord r;
        r.name = name;
        r.phone = phone;
        EXPECT_TRUE(customers.save(r, QString()).succeeded());
        return r;
    }
    QList<QStringList> rows(SqliteDatabase &db, const char *sql) { return db.query(sql).rows; }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
    // Declared after module, so they are initialized with its databases already open.
    CustomerRegistry customers {people(), cash()};
    ContractorRegistry contractors {people(), cash()};
};

TEST_F(RegistryTest, CustomerNamesAreStoredWithBackquotesAndShownWithQuotes)
{
    CustomerRecord r;
    r.name = QStringLiteral("ООО \"Ромашка\" д'Артаньяна");
    // The newline in the address must come back unchanged through save and load.
    r.address = QStringLiteral("г.Тула,\nул. Садовая");
    r.inn = QStringLiteral("7701");
    r.boss = QStringLiteral("Петров");
    ASSERT_TRUE(customers.save(r, QString()).succeeded());
    EXPECT_FALSE(r.id.isEmpty());

    // Only the double quotes become backquotes; the apostrophe is stored as typed.
    const QString stored = QStringLiteral("ООО `Ромашка` д'Артаньяна");
    EXPECT_EQ(rows(people(), "SELECT fio FROM customer"), QList<QStringList>({{stored}}));
    EXPECT_EQ(rows(cash(), "SELECT fio FROM customer"), QList<QStringList>({{stored}}));
    // The legal fields go to RequisiteZak in the cash book under the customer's id.
    EXPECT_EQ(rows(cash(), "SELECT id, inn, boss FROM RequisiteZak"),
              QList<QStringList>({{r.id, "7701", "Петров"}}));
    EXPECT_EQ(customers.customerNames(), QStringList {r.name});
    // Loading by the shown name gives back a record equal to the one saved, double quotes
    // included.
    EXPECT_EQ(customers.load(r.name), r);
    // An unknown name yields a record with an empty id.
    EXPECT_TRUE(customers.load(QStringLiteral("Никто")).id.isEmpty());
}

// A cash book brought from elsewhere lists a customer and an object the
// people database does not know yet: registering them, by the document's
// pickers or in the customers window, leaves one row of each there.
TEST_F(RegistryTest, CashBookThatAlreadyListsANameKeepsOneRowOfIt)
{
    // Two ways of registering the same customer and object, each run from the same starting state.
    const struct
    {
        const char *road;
        std::function<void()> registerIt;
    } roads[] = {
        {"document's pickers",
         [this] {
             const PartyRegistrationResult r = PartyRegistration::registerParties(
                 people(), cash(), QStringLiteral("ООО \"Дом\", ул. Мира 2"),
                 QStringLiteral("Дача"), QString());
             EXPECT_TRUE(r.customerAdded);
             EXPECT_TRUE(r.objectAdded);
         }},
        {"customers window",
         [this] {
             saved(QStringLiteral("ООО \"Дом\""), QStringLiteral("555"));
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        // Both databases are emptied each round so the second way starts exactly like the first.
        for (SqliteDatabase *db : {&people(), &cash()})
            for (const char *sql : {"DELETE FROM customer", "DELETE FROM object"})
                db->exec(QString::fromLatin1(sql));
        // Only the cash book knows the customer and object, in the backquoted form; SQLite table
        // names are case-insensitive, so Object is the object table.
        cash().exec(QStringLiteral("INSERT INTO customer (fio) VALUES ('ООО `Дом`')"));
        cash().exec(
            QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'ООО `Дом`')"));
        // Registering must add the rows to the people database and reuse, not duplicate, the rows
        // already in the cash book.
        road.registerIt();
        EXPECT_EQ(rows(people(), "SELECT fio FROM customer"), QList<QStringList>({{"ООО `Дом`"}}));
        EXPECT_EQ(rows(cash(), "SELECT fio FROM customer"), QList<QStringList>({{"ООО `Дом`"}}));
        EXPECT_EQ(rows(cash(), "SELECT fio, object FROM object"),
                  QList<QStringList>({{"ООО `Дом`", "Дача"}}));
    }
    // What the customers window typed reached the one row of the mirror.
    EXPECT_EQ(rows(cash(), "SELECT phone FROM customer"), QList<QStringList>({{"555"}}));
}

TEST_F(RegistryTest, SavingUnderAnotherCustomersNameIsRefusedAndMergesNothing)
{
    const CustomerRecord a = saved(QStringLiteral("Андреев"), QStringLiteral("111"));
    CustomerRecord b = saved(QStringLiteral("Борисов"), QStringLiteral("222"));
    ASSERT_TRUE(customers.addObject(b.name, QStringLiteral("Дача")));
    // A cash entry under the second customer's name, to show the refused rename below does not
    // move it.
    cash().exec("INSERT INTO cash (customer, object, incoming) values ('Борисов', 'Дача', '5')");

    b.name = a.name;
    // Renaming the second customer to the first's name is refused with a message naming the taken
    // name; customers, objects and cash entries keep their rows.
    const Outcome refused = customers.save(b, QStringLiteral("Борисов"));
    EXPECT_EQ(refused.status(), Outcome::Status::Refused);
    EXPECT_TRUE(refused.message().contains(QStringLiteral("Андреев")));
    EXPECT_EQ(rows(people(), "SELECT fio, phone FROM customer ORDER BY _id"),
              QList<QStringList>({{"Андреев", "111"}, {"Борисов", "222"}}));
    EXPECT_EQ(rows(people(), "SELECT fio FROM object"), QList<QStringList>({{"Борисов"}}));
    EXPECT_EQ(rows(cash(), "SELECT customer FROM cash"), QList<QStringList>({{"Борисов"}}));

    // Saving as new under a taken name is refused as well.
    EXPECT_EQ(customers.save(b, QString()).status(), Outcome::Status::Refused);
    CustomerRecord empty;
    // A record with no name is refused with a fixed message.
    EXPECT_EQ(customers.save(empty, QString()).message(), QStringLiteral("Пустая затея"));
}

TEST_F(RegistryTest, SavingTheLoadedCustomerUpdatesBothDatabases)
{
    saved(QStringLiteral("Андреев"));
    // A customer registered by typing its name has no requisites row yet.
    cash().exec("DELETE FROM RequisiteZak");
    CustomerRecord r = customers.load(QStringLiteral("Андреев"));
    r.phone = QStringLiteral("+7 900");
    r.fax = QStringLiteral("12-34");
    r.address = QStringLiteral("Тула");
    r.kpp = QStringLiteral("7101");
    // The save must create the missing RequisiteZak row, not only update one; the address also
    // goes to the adres column there.
    ASSERT_TRUE(customers.save(r, QStringLiteral("Андреев")).succeeded());
    EXPECT_EQ(rows(people(), "SELECT phone, address FROM customer"),
              QList<QStringList>({{"+7 900", "Тула"}}));
    EXPECT_EQ(rows(cash(), "SELECT phone, address FROM customer"),
              QList<QStringList>({{"+7 900", "Тула"}}));
    EXPECT_EQ(rows(cash(), "SELECT kpp, adres, fax FROM RequisiteZak"),
              QList<QStringList>({{"7101", "Тула", "12-34"}}));
}

TEST_F(RegistryTest, ObjectsBelongToTheirCustomer)
{
    saved(QStringLiteral("Андреев"));
    saved(QStringLiteral("Борисов"));
    for (const char *customer : {"Андреев", "Борисов"})
        ASSERT_TRUE(customers.addObject(QString::fromUtf8(customer), QStringLiteral("Кухня")));
    // The same object twice for one customer is refused, as is a blank object name; another
    // customer may use the same object name.
    EXPECT_FALSE(customers.addObject(QStringLiteral("Андреев"), QStringLiteral("Кухня")));
    EXPECT_FALSE(customers.addObject(QStringLiteral("Андреев"), QStringLiteral("  ")));

    // Notes go to the object they were typed for and are read per object.
    customers.setObjectNote(QStringLiteral("Андреев"), QStringLiteral("Кухня"),
                            QStringLiteral("ключ у соседа"));
    EXPECT_EQ(customers.objectNote(QStringLiteral("Андреев"), QStringLiteral("Кухня")),
              QStringLiteral("ключ у соседа"));
    // Notes are kept per customer and object, so the other customer's object of the same name has
    // none.
    EXPECT_EQ(customers.objectNote(QStringLiteral("Борисов"), QStringLiteral("Кухня")), QString());

    // Only this customer's row goes, in both databases.
    customers.removeObject(QStringLiteral("Андреев"), QStringLiteral("Кухня"));
    for (SqliteDatabase *db : {&people(), &cash()})
        EXPECT_EQ(db->query("SELECT fio, object FROM object").rows,
                  QList<QStringList>({{"Борисов", "Кухня"}}));

    cash().exec("INSERT INTO cash (customer, object) values ('Борисов', 'Кухня')");
    // The new object name is stored with backquotes in both object tables and in the cash entry,
    // and objectsOf shows it with double quotes.
    EXPECT_TRUE(customers
                    .renameObject(QStringLiteral("Борисов"), QStringLiteral("Кухня"),
                                  QStringLiteral("Кухня \"новая\""))
                    .succeeded());
    const QList<QStringList> renamed {{"Кухня `новая`"}};
    EXPECT_EQ(rows(people(), "SELECT object FROM object"), renamed);
    EXPECT_EQ(rows(cash(), "SELECT object FROM object"), renamed);
    EXPECT_EQ(rows(cash(), "SELECT object FROM cash"), renamed);
    EXPECT_EQ(customers.objectsOf(QStringLiteral("Борисов")).value(0).name,
              QStringLiteral("Кухня \"новая\""));
}

TEST_F(RegistryTest, DeletingACustomerNamesAndRemovesWhatGoesWithIt)
{
    const CustomerRecord a = saved(QStringLiteral("Андреев"));
    saved(QStringLiteral("Борисов"));
    customers.addObject(a.name, QStringLiteral("Дача"));
    customers.addObject(a.name, QStringLiteral("Баня"));
    for (int i = 0; i < 3; ++i)
        cash().exec("INSERT INTO cash (customer, object) values ('Андреев', 'Дача')");
    cash().exec("INSERT INTO storage (customer, namemat) values ('Андреев', 'Цемент')");
    people().exec("INSERT INTO NumDoc (Client, Object, Smeta) values ('Андреев', 'Дача', 3)");

    // dependantsOf counts what would go with the customer: 2 objects and 3 cash entries.
    const CustomerDependants d = customers.dependantsOf(a.name);
    EXPECT_EQ(d.objects, 2);
    EXPECT_EQ(d.cashEntries, 3);

    // Objects and cash entries go with the customer; one RequisiteZak row is left, and the storage
    // and NumDoc rows naming the removed customer stay.
    customers.remove(a.name);
    EXPECT_EQ(customers.customerNames(), QStringList {QStringLiteral("Борисов")});
    EXPECT_EQ(rows(cash(), "SELECT fio FROM customer"), QList<QStringList>({{"Борисов"}}));
    EXPECT_TRUE(rows(people(), "SELECT * FROM object").isEmpty());
    EXPECT_TRUE(rows(cash(), "SELECT * FROM object").isEmpty());
    EXPECT_TRUE(rows(cash(), "SELECT * FROM cash").isEmpty());
    EXPECT_EQ(rows(cash(), "SELECT count(*) FROM RequisiteZak"), QList<QStringList>({{"1"}}));
    EXPECT_EQ(rows(cash(), "SELECT count(*) FROM storage"), QList<QStringList>({{"1"}}));
    EXPECT_EQ(rows(people(), "SELECT count(*) FROM NumDoc"), QList<QStringList>({{"1"}}));
}

TEST_F(RegistryTest, OldTablesGetTheAddressColumns)
{
    for (SqliteDatabase *db : {&people(), &cash()}) {
        db->exec("DROP TABLE customer");
        // Replaces customer in both databases with a table that has no columns for address parts.
        db->exec("CREATE TABLE customer (_id INTEGER PRIMARY KEY AUTOINCREMENT, fio TEXT, "
                 "email TEXT, phone TEXT, object TEXT, note TEXT, address TEXT, fax TEXT, "
                 "okpo TEXT, function TEXT)");
        db->exec("INSERT INTO customer (fio, address) values ('Старый', 'Орёл')");
    }
    customers.upgradeTables();
    // The second call, on tables already upgraded, must leave them intact.
    customers.upgradeTables();
    for (SqliteDatabase *db : {&people(), &cash()}) {
        const QStringList columns = db->columnNames(QStringLiteral("customer"));
        for (const char *c : {"Region", "City", "Area", "Street", "House", "numroom"})
            EXPECT_TRUE(columns.contains(QString::fromLatin1(c))) << c;
    }
    // The old row is still readable, and a field held in an added column is saved into the cash
    // book's customer table.
    CustomerRecord r = customers.load(QStringLiteral("Старый"));
    EXPECT_EQ(r.address, QStringLiteral("Орёл"));
    r.city = QStringLiteral("Орёл");
    EXPECT_TRUE(customers.save(r, r.name).succeeded());
    EXPECT_EQ(rows(cash(), "SELECT City FROM customer"), QList<QStringList>({{"Орёл"}}));
}

TEST_F(RegistryTest, ComposedAddressAndLegalLine)
{
    CustomerRecord r;
    r.region = QStringLiteral("Тульская");
    r.city = QStringLiteral("Тула");
    r.street = QStringLiteral("Садовая");
    r.house = QStringLiteral("5");
    r.apartment = QStringLiteral("12");
    // Six flags, but the customer has no area, so the full address still has five pieces, joined
    // by ', ' with a prefix for each.
    AddressParts all {true, true, true, true, true, true};
    AddressParts noApartment = all;
    noApartment.apartment = false;
    // Default AddressParts selects nothing, as the empty expected string in the last case shows.
    AddressParts regionOnly;
    regionOnly.region = true;
    const struct
    {
        AddressParts parts;
        const char *expected;
    } addresses[] = {
        {all, "Тульская обл., г.Тула, ул. Садовая, д.5, кв.12"},
        {noApartment, "Тульская обл., г.Тула, ул. Садовая, д.5"},
        {regionOnly, "Тульская обл."},
        {AddressParts {}, ""},
    };
    for (const auto &c : addresses)
        EXPECT_EQ(CustomerRegistry::composeAddress(r, c.parts), QString::fromUtf8(c.expected));

    r.address = QStringLiteral("Тула");
    r.inn = QStringLiteral("7701");
    r.passport = QStringLiteral("45 01");
    LegalParts innAndPassport;
    innAndPassport.inn = innAndPassport.passport = true;
    // The chosen legal fields come first and the address last; an empty address is dropped along
    // with its separator.
    EXPECT_EQ(CustomerRegistry::composeLegalLine(r, innAndPassport),
              QStringLiteral("ИНН 7701, Паспорт 45 01, Тула"));
    EXPECT_EQ(CustomerRegistry::composeLegalLine(r, LegalParts {}), QStringLiteral("Тула"));
    r.address.clear();
    EXPECT_EQ(CustomerRegistry::composeLegalLine(r, innAndPassport),
              QStringLiteral("ИНН 7701, Паспорт 45 01"));

    ContractorRecord c;
    c.address = QStringLiteral("Тула");
    c.phone = QStringLiteral("123");
    c.bik = QStringLiteral("044");
    LegalParts bik;
    bik.bik = true;
    // The contractor's line adds the phone after the address; with phone or address empty, only
    // the rest are joined.
    EXPECT_EQ(ContractorRegistry::composeLegalLine(c, bik), QStringLiteral("БИК 044, Тула, 123"));
    c.phone.clear();
    EXPECT_EQ(ContractorRegistry::composeLegalLine(c, LegalParts {}), QStringLiteral("Тула"));
    c.address.clear();
    c.phone = QStringLiteral("123");
    EXPECT_EQ(ContractorRegistry::composeLegalLine(c, bik), QStringLiteral("БИК 044, 123"));
}

TEST_F(RegistryTest, ContractorsAreSteppedOverGapsAndNeverOverwritten)
{
    // With no contractors a save inserts.
    ContractorRecord first;
    first.shortName = QStringLiteral("ИП Иванов");
    // Surrounding blanks and line breaks are trimmed from the INN on save.
    first.inn = QStringLiteral("  7701\r\n");
    contractors.save(first);
    EXPECT_EQ(first.id, QStringLiteral("1"));
    EXPECT_EQ(contractors.load(1).inn, QStringLiteral("7701"));

    // add() inserts empty contractors and returns their ids.
    const int second = contractors.add();
    const int third = contractors.add();
    EXPECT_EQ(contractors.maxId(), third);
    ASSERT_TRUE(contractors.remove(second));
    EXPECT_FALSE(contractors.remove(second));
    // Navigation steps over the removed id; nextId from the last id gives 0.
    EXPECT_EQ(contractors.nextId(1), third);
    EXPECT_EQ(contractors.previousId(third), 1);
    EXPECT_EQ(contractors.nextId(third), 0);
    EXPECT_EQ(contractors.ids(), QList<int>({1, third}));
    // Removing a contractor also deletes its requisite row.
    EXPECT_TRUE(rows(cash(), "SELECT * FROM requisite WHERE id='2'").isEmpty());

    // A contractor deleted while shown is saved as a new one, not over contractor 1.
    ContractorRecord stale = contractors.load(third);
    ASSERT_TRUE(contractors.remove(third));
    stale.shortName = QStringLiteral("ООО Стройка");
    // The stale record's id no longer exists, so saving it inserts a new row.
    contractors.save(stale);
    EXPECT_NE(stale.id, QStringLiteral("1"));
    EXPECT_EQ(contractors.load(1).shortName, QStringLiteral("ИП Иванов"));
    EXPECT_EQ(contractors.shortNames(),
              QStringList({QStringLiteral("ИП Иванов"), QStringLiteral("ООО Стройка")}));

    EXPECT_EQ(contractors.load(1).displayName(), QStringLiteral("ИП Иванов"));
    EXPECT_EQ(ContractorRecord {}.displayName(), QStringLiteral("Без имени"));

    // removeAll leaves one empty contractor with id 1, and the cash book keeps one requisite row
    // with that id.
    contractors.removeAll();
    EXPECT_EQ(contractors.ids(), QList<int>({1}));
    EXPECT_EQ(contractors.load(1).shortName, QString());
    EXPECT_EQ(rows(cash(), "SELECT id FROM requisite"), QList<QStringList>({{"1"}}));
}

} // namespace
