/*
 * Tests that customer, object and contractor names match however their quotes are written, on
 * every path that reads or writes them. PartyNames::key reduces a name to one form, and same and
 * indexIn compare by that key. The OlderRegister fixture seeds both databases with the mixed
 * spellings an existing register can hold, then checks that registration, the customer and
 * contractor registries, Ks2Parties, invoices, contracts and document numbers all find the stored
 * rows rather than adding new ones. Writes into found rows keep their stored text, while the
 * contractors window stores a backquoted short name and shows it back with double quotes.
 */
#include "core/parties/PartyNames.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/output/Contract.h"
#include "core/output/Invoice.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/DocumentNumbers.h"
#include "core/parties/Ks2Parties.h"
#include "core/parties/PartyRegistration.h"

using namespace ruvo;

TEST(PartyNames, QuotesWrittenAnyWayAreOneName)
{
    // Each spelling reduces to a single pair of straight double quotes: doubled, nested,
    // guillemet, backquote and typographic quotes all count the same, and runs of spaces,
    // non-breaking spaces and outer blanks collapse.
    const char *same[] = {
        "ООО \"Ремонт\"",         "ООО `Ремонт`",       "ООО «Ремонт»",
        "«ООО «Ремонт»»",         "\"ООО \"Ремонт\"\"", "ООО \"\"Ремонт\"\"",
        "\"ООО \"\"Ремонт\"\"\"", "  ООО   “Ремонт” ",  "ООО\u00A0„Ремонт“",
    };
    for (const char *name : same)
        EXPECT_EQ(PartyNames::key(QString::fromUtf8(name)), QStringLiteral("ООО \"Ремонт\""))
            << name;

    // Pairs that must stay apart: quotes against none, a different word inside, different letter
    // case, and an apostrophe, which is not taken as a quote.
    const struct
    {
        const char *a;
        const char *b;
    } different[] = {
        {"ООО \"Ремонт\"", "ООО Ремонт"},
        {"ООО \"Ремонт\"", "ООО \"Ремонт-2\""},
        {"ООО \"Ремонт\"", "ооо \"ремонт\""},
        {"д'Артаньян", "д\"Артаньян"},
    };
    for (const auto &d : different)
        EXPECT_FALSE(PartyNames::same(QString::fromUtf8(d.a), QString::fromUtf8(d.b))) << d.a;
    // A name made only of quotes has an empty key.
    EXPECT_EQ(PartyNames::key(QStringLiteral("\"\"")), QString());
    const QStringList picker {QStringLiteral("ИП Иванов"), QStringLiteral("ООО \"Ремонт\""),
                              QStringLiteral("ООО «Ремонт»")};
    // There is no entry written exactly like this, so the first entry with the same key, index 1,
    // is chosen.
    EXPECT_EQ(PartyNames::indexIn(picker, QStringLiteral("«ООО «Ремонт»»")), 1);
    // An entry written exactly like the argument wins over an earlier entry that only shares its
    // key, giving 2 rather than 1.
    EXPECT_EQ(PartyNames::indexIn(picker, QStringLiteral("ООО «Ремонт»")), 2);
    // Without quotes the key differs, so no entry matches and the result is -1.
    EXPECT_EQ(PartyNames::indexIn(picker, QStringLiteral("ООО Ремонт")), -1);
}

namespace {

// A register as earlier versions left it: customers and objects in the
// backquoted form, one object written under the customer's name with plain
// quotes, a contractor with plain quotes as its window stored names.
class OlderRegister : public ::testing::Test
{
protected:
    // paths comes from prepared() so the folders exist before module opens its databases; this
    // relies on the members being declared in the order dir, paths, module.
    OlderRegister() : paths(prepared(dir.path())), module(paths)
    {
        for (SqliteDatabase *db : {&people(), &cash()}) {
            db->exec(QStringLiteral("INSERT INTO customer (fio, address, phone) VALUES "
                                    "('ООО `Берег`', 'г. Тула', '8 800 1')"));
            db->exec(QStringLiteral("INSERT INTO object (fio, object, namebuild) VALUES "
                                    "('ООО `Берег`', 'Склад `Север`', 'Склад')"));
            db->exec(QStringLiteral("INSERT INTO object (fio, object) VALUES "
                                    "('ООО \"Берег\"', 'Офис')"));
        }
        people().exec(QStringLiteral("INSERT INTO contractor (shotname, longname, phone) VALUES "
                                     "('ООО \"Ремонт\"', 'Общество \"Ремонт\"', '+7 900 1')"));
        // Requisites are keyed by contractor id; id '1' ties this row to the only contractor, and
        // the address, INN and legal-line checks below read it through that link.
        cash().exec(QStringLiteral("INSERT INTO requisite (id, adres, fax, inn, note) VALUES "
                                   "('1', 'г. Москва', '+7 900 2', '7701', 'ИНН 7701')"));
    }

    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }
    SqliteDatabase &people() { return module.parties().db(); }
    SqliteDatabase &cash() { return module.cashBook().db(); }
    // Returns the row count as text, as the scalar query gives it.
    QString count(SqliteDatabase &db, const char *table)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

} // namespace

TEST_F(OlderRegister, EveryRoadFindsTheStoredNames)
{
    // The customer argument has text after a comma that is not part of the name, plus nested
    // guillemets; the object and the contractor use other quote styles; registration matches all
    // three and adds nothing.
    const PartyRegistrationResult r = PartyRegistration::registerParties(
        people(), cash(), QStringLiteral("«ООО «Берег»», тел. 1"), QStringLiteral("Склад «Север»"),
        QStringLiteral("ООО \"\"Ремонт\"\""));
    EXPECT_FALSE(r.anyAdded());
    EXPECT_EQ(count(people(), "customer"), QStringLiteral("1"));
    EXPECT_EQ(count(people(), "object"), QStringLiteral("2"));
    EXPECT_EQ(count(people(), "contractor"), QStringLiteral("1"));
    // The name lists show one entry per party in the double-quoted form, even though the customer
    // is stored under two spellings.
    EXPECT_EQ(PartyRegistration::customerNames(people()),
              QStringList {QStringLiteral("ООО \"Берег\"")});
    EXPECT_EQ(PartyRegistration::contractorNames(people()),
              QStringList {QStringLiteral("ООО \"Ремонт\"")});
    EXPECT_EQ(PartyRegistration::customerOfObject(people(), QStringLiteral("Склад \"Север\"")),
              QStringLiteral("ООО \"Берег\""));

    // A new object of a known customer goes under the name the register has.
    EXPECT_TRUE(PartyRegistration::registerParties(people(), cash(), QStringLiteral("ООО «Берег»"),
                                                   QStringLiteral("Баня"), {})
                    .objectAdded);
    // The new object row takes the spelling the customer row has, not the one passed in.
    EXPECT_EQ(people().scalar(QStringLiteral("SELECT fio FROM object WHERE object='Баня'")),
              QStringLiteral("ООО `Берег`"));

    CustomerRegistry customers(people(), cash());
    const CustomerRecord customer = customers.load(QStringLiteral("ООО «Берег»"));
    EXPECT_EQ(customer.name, QStringLiteral("ООО \"Берег\""));
    EXPECT_EQ(customer.address, QStringLiteral("г. Тула"));
    // Three objects: those stored under both spellings of the customer, plus the one just added.
    EXPECT_EQ(customers.objectsOf(customer.name).size(), 3);
    EXPECT_EQ(customers.dependantsOf(customer.name).objects, 3);

    Ks2Parties ks2(people(), cash());
    const Ks2Customer actCustomer = ks2.customer(QStringLiteral("«ООО «Берег»»"));
    EXPECT_TRUE(actCustomer.found);
    // The first object is shown with double quotes, not in its stored backquoted form.
    EXPECT_EQ(actCustomer.firstObject, QStringLiteral("Склад \"Север\""));
    EXPECT_EQ(ks2.site(QStringLiteral("ООО \"Берег\""), QStringLiteral("Склад «Север»")).name,
              QStringLiteral("Склад"));
    const Ks2Contractor contractor = ks2.contractor(QStringLiteral("ООО `Ремонт`"));
    EXPECT_TRUE(contractor.found);
    EXPECT_EQ(contractor.shownName, QStringLiteral("Общество \"Ремонт\""));
    EXPECT_EQ(contractor.address, QStringLiteral("г. Москва"));
    EXPECT_EQ(ks2.otherContractorName(QStringLiteral("Общество «Ремонт»")),
              QStringLiteral("ООО \"Ремонт\""));
    EXPECT_TRUE(ks2.sameContractor(QStringLiteral("Общество \"Ремонт\""),
                                   QStringLiteral("«ООО «Ремонт»»")));

    ContractorRegistry contractors(people(), cash());
    // Invoice finds the seller by short or long name in any quote style and reads its INN from the
    // requisite row.
    for (const char *name : {"ООО «Ремонт»", "Общество `Ремонт`"}) {
        const auto seller = Invoice::findContractor(contractors, QString::fromUtf8(name));
        ASSERT_TRUE(seller.has_value()) << name;
        EXPECT_EQ(seller->inn, QStringLiteral("7701"));
    }
    ContractInput input;
    input.contractor = QStringLiteral("«ООО «Ремонт»»");
    input.customer = QStringLiteral("ООО «Берег»");
    // Contract::lookUp resolves both sides through the registries from names typed with other
    // quotes.
    const ContractParties parties = Contract::lookUp(input, contractors, customers, true);
    ASSERT_TRUE(parties.contractor.has_value());
    EXPECT_EQ(parties.contractor->legalLine, QStringLiteral("ИНН 7701"));
    ASSERT_TRUE(parties.customer.has_value());
    EXPECT_EQ(parties.customer->phone, QStringLiteral("8 800 1"));
}

// The act's window writes back into the entries it found: no second
// contractor, customer or object, and the names stay as they were entered.
TEST_F(OlderRegister, TheActWritesIntoTheEntriesItFound)
{
    Ks2Parties ks2(people(), cash());
    // The save under the long name and the save under the differently quoted short name both land
    // on the one contractor row: its names keep their stored text while the phone takes the last
    // value.
    ks2.saveContractor({QStringLiteral("Общество «Ремонт»"), QStringLiteral("+7 900 3"),
                        QStringLiteral("г. Москва, 1"), QStringLiteral("+7 900 4")});
    ks2.saveContractor({QStringLiteral("«ООО «Ремонт»»"), QStringLiteral("+7 900 5"),
                        QStringLiteral("г. Москва, 2"), QStringLiteral("+7 900 4")});
    EXPECT_EQ(
        people().query(QStringLiteral("SELECT shotname, longname, phone FROM contractor")).rows,
        QList<QStringList>({{"ООО \"Ремонт\"", "Общество \"Ремонт\"", "+7 900 5"}}));
    // Still one requisite row, holding the second address.
    EXPECT_EQ(count(cash(), "requisite"), QStringLiteral("1"));
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT adres FROM requisite")),
              QStringLiteral("г. Москва, 2"));

    Ks2CustomerEdit edit;
    edit.customer = QStringLiteral("«ООО «Берег»»");
    edit.object = QStringLiteral("Склад «Север»");
    edit.fax = QStringLiteral("8 800 2");
    edit.siteName = QStringLiteral("Новый склад");
    // The edit reaches the backquoted customer and object; the object row stored under the
    // double-quoted name, with an empty site, is left alone.
    ks2.saveCustomer(edit);
    for (SqliteDatabase *db : {&people(), &cash()}) {
        EXPECT_EQ(db->query(QStringLiteral("SELECT fio, fax FROM customer")).rows,
                  QList<QStringList>({{"ООО `Берег`", "8 800 2"}}));
        EXPECT_EQ(db->query(QStringLiteral("SELECT fio, object, namebuild FROM object "
                                           "ORDER BY _id"))
                      .rows,
                  QList<QStringList>({{"ООО `Берег`", "Склад `Север`", "Новый склад"},
                                      {"ООО \"Берег\"", "Офис", ""}}));
    }
}

// The customers window renames, deletes and notes what it finds, in every
// form its name was written in.
TEST_F(OlderRegister, TheCustomersWindowReachesEveryForm)
{
    CustomerRegistry customers(people(), cash());
    cash().exec(
        QStringLiteral("INSERT INTO cash (customer, object) VALUES ('ООО \"Берег\"', 'Офис')"));
    // A note written under one spelling of the customer is read back under another.
    customers.setObjectNote(QStringLiteral("ООО \"Берег\""), QStringLiteral("Офис"),
                            QStringLiteral("ключ у охраны"));
    EXPECT_EQ(customers.objectNote(QStringLiteral("ООО «Берег»"), QStringLiteral("Офис")),
              QStringLiteral("ключ у охраны"));
    EXPECT_TRUE(customers
                    .renameObject(QStringLiteral("ООО \"Берег\""), QStringLiteral("Офис"),
                                  QStringLiteral("Офис 2"))
                    .succeeded());
    // Another object of its by another quote style is taken.
    EXPECT_FALSE(customers
                     .renameObject(QStringLiteral("ООО \"Берег\""), QStringLiteral("Офис 2"),
                                   QStringLiteral("Склад \"Север\""))
                     .succeeded());
    // The cash entry for the object follows the rename.
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT object FROM cash")), QStringLiteral("Офис 2"));

    // Saved with its quotes written anew: the same customer, and every row
    // that named it, whatever the form, follows.
    CustomerRecord r = customers.load(QStringLiteral("ООО \"Берег\""));
    const QString id = r.id;
    r.name = QStringLiteral("«ООО «Берег»»");
    // The second argument is the name the record was loaded under; rows stored under any spelling
    // of it are rewritten to the new text as given.
    ASSERT_TRUE(customers.save(r, QStringLiteral("ООО \"Берег\"")).succeeded());
    EXPECT_EQ(r.id, id);
    for (SqliteDatabase *db : {&people(), &cash()}) {
        EXPECT_EQ(db->query(QStringLiteral("SELECT fio FROM customer")).rows,
                  QList<QStringList>({{"«ООО «Берег»»"}}));
        EXPECT_EQ(db->query(QStringLiteral("SELECT DISTINCT fio FROM object")).rows,
                  QList<QStringList>({{"«ООО «Берег»»"}}));
    }
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT customer FROM cash")),
              QStringLiteral("«ООО «Берег»»"));

    // A new customer whose name differs only in its quotes is that customer.
    CustomerRecord twin;
    twin.name = QStringLiteral("ООО \"Берег\"");
    // A new record whose name differs only in quotes is refused.
    EXPECT_FALSE(customers.save(twin, QString()).succeeded());

    // Removing by yet another spelling deletes the customer, all its objects and its cash entry in
    // both databases.
    customers.remove(QStringLiteral("ООО «Берег»"));
    for (SqliteDatabase *db : {&people(), &cash()}) {
        EXPECT_EQ(count(*db, "customer"), QStringLiteral("0"));
        EXPECT_EQ(count(*db, "object"), QStringLiteral("0"));
    }
    EXPECT_EQ(count(cash(), "cash"), QStringLiteral("0"));
}

// The numbers of a customer's documents go on whichever way the quotes of its
// name were written on the document before.
TEST_F(OlderRegister, DocumentNumbersFollowTheName)
{
    // Estimate number 7 recorded under double quotes makes the next number 8 when asked for with
    // guillemets.
    ASSERT_TRUE(DocumentNumbers::recordNumber(people(), QStringLiteral("ООО \"Берег\""),
                                              QStringLiteral("Склад \"Север\""),
                                              DocumentKind::Estimate, QStringLiteral("7")));
    EXPECT_EQ(DocumentNumbers::nextDocumentNumber(people(), QStringLiteral("«ООО «Берег»»"),
                                                  QStringLiteral("Склад «Север»"),
                                                  DocumentKind::Estimate),
              8);
    // Recording 5 for the same customer and object in other quotes is refused.
    EXPECT_FALSE(DocumentNumbers::recordNumber(people(), QStringLiteral("ООО «Берег»"),
                                               QStringLiteral("Склад `Север`"),
                                               DocumentKind::Estimate, QStringLiteral("5")));
    // Another object of the same customer starts again at 1, so numbering is kept per customer and
    // object.
    EXPECT_EQ(DocumentNumbers::nextDocumentNumber(people(), QStringLiteral("ООО \"Берег\""),
                                                  QStringLiteral("Офис"), DocumentKind::Estimate),
              1);
}

// The contractors window stores the short name with backquotes and the long name as typed; load,
// shortNames and findId give double quotes back, findId matches by either name in any quote style,
// and it returns 0 when nothing matches.
TEST(PartyNamesContractors, TheWindowStoresTheOneFormAndShowsTheQuotes)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases module(paths);
    ContractorRegistry contractors(module.parties().db(), module.cashBook().db());
    ContractorRecord r;
    r.shortName = QStringLiteral("ООО \"Ремонт\"");
    r.longName = QStringLiteral("Общество «Ремонт»");
    contractors.save(r);
    EXPECT_EQ(module.parties()
                  .db()
                  .query(QStringLiteral("SELECT shotname, longname FROM contractor"))
                  .rows,
              QList<QStringList>({{"ООО `Ремонт`", "Общество «Ремонт»"}}));
    EXPECT_EQ(contractors.load(r.id.toInt()).shortName, QStringLiteral("ООО \"Ремонт\""));
    EXPECT_EQ(contractors.shortNames(), QStringList {QStringLiteral("ООО \"Ремонт\"")});
    EXPECT_EQ(contractors.findId(QStringLiteral("«ООО «Ремонт»»")), r.id.toInt());
    EXPECT_EQ(contractors.findId(QStringLiteral("Общество \"Ремонт\"")), r.id.toInt());
    EXPECT_EQ(contractors.findId(QStringLiteral("ООО Ремонт")), 0);
}
