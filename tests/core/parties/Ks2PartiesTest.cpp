/*
 * Tests Ks2Parties against the people database and the cash book, which SetUp fills with the same
 * rows: two customers, one with an address, and three objects, two of which share an object name
 * under different customers. Each test calls Ks2Parties' save or lookup methods and then reads the
 * tables back with plain SQL to see which rows changed. Customers are seeded in the backquoted
 * form and asked for with straight double quotes, so every lookup also crosses quote styles. The
 * last test checks the order of mark, forget and save calls that decides whether an edited side is
 * written back.
 */
#include "core/parties/Ks2Parties.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"

#include <optional>

using namespace ruvo;
using namespace ruvo::test;

namespace {

class Ks2PartiesTest : public ::testing::Test
{
protected:
    // Seeds both databases with identical rows so each assertion can compare them side by side.
    void SetUp() override
    {
        paths.ensureFolders();
        // Ks2Parties is built on both databases before any rows exist; every test below works on
        // this one instance.
        parties.emplace(people(), cash());
        for (SqliteDatabase *db : {&people(), &cash()}) {
            db->exec(QStringLiteral("INSERT INTO customer (fio, address) VALUES ('ООО `Ромашка`', "
                                    "'г. Тула')"));
            db->exec(QStringLiteral("INSERT INTO customer (fio) VALUES ('Петров')"));
            // Both customers own an object under the same name, so a lookup or update that matched
            // by object alone would hit the wrong row and show up in the tests.
            for (const auto &[object, fio, build] : {std::tuple {"Дача", "ООО `Ромашка`", "Дом"},
                                                     {"Офис", "ООО `Ромашка`", "Офис 5"},
                                                     {"Дача", "Петров", "Баня"}})
                db->exec(
                    QStringLiteral("INSERT INTO object (object, fio, namebuild) VALUES (?,?,?)"),
                    {QString::fromUtf8(object), QString::fromUtf8(fio), QString::fromUtf8(build)});
        }
    }

    SqliteDatabase &people() { return module.parties().db(); }
    SqliteDatabase &cash() { return module.cashBook().db(); }

    // Flattens the object table, in _id order, into strings of customer, object and site joined by
    // '|', so a whole table compares in one EXPECT_EQ; the first seeded row becomes the customer's
    // backquoted name, its object and its site.
    QStringList objects(SqliteDatabase &db)
    {
        QStringList out;
        const QueryResult q
            = db.query(QStringLiteral("SELECT fio, object, namebuild FROM object ORDER BY _id"));
        for (const QStringList &row : q.rows)
            out << row.join(u'|');
        return out;
    }

    TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    // Held in an optional so it is constructed in SetUp with emplace rather than with the other
    // members.
    std::optional<Ks2Parties> parties;
};

} // namespace

// Saving the act's customer touches that customer's one object, in both
// databases; a missing object is added, a namesake of another customer stays.
TEST_F(Ks2PartiesTest, SavingUpdatesOnlyTheCustomersOwnObject)
{
    Ks2CustomerEdit e;
    e.customer = QStringLiteral("ООО \"Ромашка\"");
    e.object = QStringLiteral("Дача");
    e.address = QStringLiteral("г. Тула, ул. Мира");
    e.siteName = QStringLiteral("Дом с мансардой");
    // The customer already has this object, so its site name and the customer's address are
    // rewritten in place, while the other customer's object of the same name keeps its site.
    parties->saveCustomer(e);
    e.object = QStringLiteral("Склад");
    e.siteName = QStringLiteral("Склад 2");
    // The customer has no object by this name, so a row is appended; the expected list has it
    // last.
    parties->saveCustomer(e);
    const QStringList expected
        = {QStringLiteral("ООО `Ромашка`|Дача|Дом с мансардой"),
           QStringLiteral("ООО `Ромашка`|Офис|Офис 5"), QStringLiteral("Петров|Дача|Баня"),
           QStringLiteral("ООО `Ромашка`|Склад|Склад 2")};
    EXPECT_EQ(objects(people()), expected);
    // The cash book must hold the same rows in the same order as the people database.
    EXPECT_EQ(objects(cash()), expected);
    EXPECT_EQ(
        people().scalar(QStringLiteral("SELECT address FROM customer WHERE fio='ООО `Ромашка`'")),
        QStringLiteral("г. Тула, ул. Мира"));

    // A ground text leaves the object's construction alone.
    e.construction = false;
    e.object = QStringLiteral("Офис");
    e.siteName = QStringLiteral("Смета № 5");
    parties->saveCustomer(e);
    // Index 1 is the second seeded row, whose site still reads as seeded.
    EXPECT_EQ(objects(people()).at(1), QStringLiteral("ООО `Ромашка`|Офис|Офис 5"));

    // Without an object nothing is written.
    e.object.clear();
    e.address = QStringLiteral("другой");
    parties->saveCustomer(e);
    // The address from the first save is still there, so the customer row was not touched either.
    EXPECT_EQ(
        people().scalar(QStringLiteral("SELECT address FROM customer WHERE fio='ООО `Ромашка`'")),
        QStringLiteral("г. Тула, ул. Мира"));
}

// site() picks the row by customer and object together, so one object name gives a different site
// for each customer; ownerOf() returns the given customer if it owns the object, otherwise the
// owner shown with double quotes, and an empty string if nobody owns it.
TEST_F(Ks2PartiesTest, TheSiteAndTheOwnerMatchCustomerAndObject)
{
    EXPECT_EQ(parties->site(QStringLiteral("Петров"), QStringLiteral("Дача")).name,
              QStringLiteral("Баня"));
    EXPECT_EQ(parties->site(QStringLiteral("ООО \"Ромашка\""), QStringLiteral("Дача")).name,
              QStringLiteral("Дом"));
    // This customer has no such object, although the other customer does, so found is false.
    EXPECT_FALSE(parties->site(QStringLiteral("Петров"), QStringLiteral("Офис")).found);
    EXPECT_EQ(parties->ownerOf(QStringLiteral("Дача"), QStringLiteral("Петров")),
              QStringLiteral("Петров"));
    EXPECT_EQ(parties->ownerOf(QStringLiteral("Офис"), QStringLiteral("Петров")),
              QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(parties->ownerOf(QStringLiteral("Гараж"), QStringLiteral("Петров")), QString());
    const Ks2Customer c = parties->customer(QStringLiteral("ООО \"Ромашка\""));
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.address, QStringLiteral("г. Тула"));
    // The first object seeded for this customer.
    EXPECT_EQ(c.firstObject, QStringLiteral("Дача"));
}

// Lookups must not create requisite rows: the count is taken before and after a miss, and again
// per id after a hit on a contractor inserted without requisites.
TEST_F(Ks2PartiesTest, ReadingAContractorWritesNoRequisiteRow)
{
    const int before = cash().scalar(QStringLiteral("SELECT COUNT(*) FROM requisite")).toInt();
    EXPECT_FALSE(parties->contractor(QStringLiteral("Никто")).found);
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT COUNT(*) FROM requisite")).toInt(), before);

    people().exec(QStringLiteral("INSERT INTO contractor (shotname, longname, phone) VALUES "
                                 "('ИП Сидоров', 'Индивидуальный предприниматель Сидоров', '11')"));
    const QString id
        = people().scalar(QStringLiteral("SELECT id FROM contractor WHERE shotname='ИП Сидоров'"));
    const Ks2Contractor c = parties->contractor(QStringLiteral("ИП Сидоров"));
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.shownName, QStringLiteral("Индивидуальный предприниматель Сидоров"));
    // Reading a contractor without requisites writes nothing either.
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT COUNT(*) FROM requisite WHERE id=?"), {id}),
              QStringLiteral("0"));
    // otherContractorName maps the short name to the long one and the long name back to the short
    // one.
    EXPECT_EQ(parties->otherContractorName(QStringLiteral("ИП Сидоров")),
              QStringLiteral("Индивидуальный предприниматель Сидоров"));
    EXPECT_EQ(
        parties->otherContractorName(QStringLiteral("Индивидуальный предприниматель Сидоров")),
        QStringLiteral("ИП Сидоров"));

    // A new contractor's requisites carry its own key.
    parties->saveContractor({QStringLiteral("ООО Новый"), QStringLiteral("22"),
                             QStringLiteral("г. Орёл"), QStringLiteral("33")});
    // The id is read from the people database; the requisite row in the cash book must carry that
    // same id.
    const QString newId
        = people().scalar(QStringLiteral("SELECT id FROM contractor WHERE shotname='ООО Новый'"));
    ASSERT_FALSE(newId.isEmpty());
    const QueryResult r
        = cash().query(QStringLiteral("SELECT adres, fax FROM requisite WHERE id=?"), {newId});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.rows.at(0), (QStringList {QStringLiteral("г. Орёл"), QStringLiteral("33")}));
}

// The act's window writes a side back only after the user edited it; a
// customer edit without an object waits for one.
TEST_F(Ks2PartiesTest, OnlyAnEditedSideIsWrittenBack)
{
    // Reads a customer's phone from the people database by name.
    const auto phoneOf = [this](const char *fio) {
        return people().scalar(QStringLiteral("SELECT phone FROM customer WHERE fio=?"),
                               {QString::fromUtf8(fio)});
    };
    Ks2CustomerEdit e;
    e.customer = QStringLiteral("Петров");
    e.object = QStringLiteral("Дача");
    e.phone = QStringLiteral("1");
    // Nothing is marked as edited yet, so this save writes nothing.
    parties->saveEditedCustomer(e);
    EXPECT_EQ(phoneOf("Петров"), QString());

    // Marked as edited, but the object is cleared, so the edit waits; the next save with an object
    // writes to both databases.
    parties->markCustomerEdited();
    e.object.clear();
    parties->saveEditedCustomer(e);
    EXPECT_EQ(phoneOf("Петров"), QString());
    e.object = QStringLiteral("Дача");
    parties->saveEditedCustomer(e);
    EXPECT_EQ(phoneOf("Петров"), QStringLiteral("1"));
    EXPECT_EQ(cash().scalar(QStringLiteral("SELECT phone FROM customer WHERE fio='Петров'")),
              QStringLiteral("1"));
    e.phone = QStringLiteral("2");
    // The phone stays at the first value, so a write-back uses up the mark and a further edit must
    // be marked again.
    parties->saveEditedCustomer(e);
    EXPECT_EQ(phoneOf("Петров"), QStringLiteral("1"));

    const Ks2ContractorEdit contractor {QStringLiteral("ООО Новый"), QStringLiteral("22"),
                                        QStringLiteral("г. Орёл"), QStringLiteral("33")};
    const auto contractors = [this] {
        return people().scalar(QStringLiteral("SELECT COUNT(*) FROM contractor")).toInt();
    };
    const int before = contractors();
    parties->markContractorEdited();
    parties->markCustomerEdited();
    // forgetEdits clears both marks, so neither of the two saves that follow writes anything.
    parties->forgetEdits();
    parties->saveEditedContractor(contractor);
    parties->saveEditedCustomer(e);
    EXPECT_EQ(contractors(), before);
    EXPECT_EQ(phoneOf("Петров"), QStringLiteral("1"));
    parties->markContractorEdited();
    parties->saveEditedContractor(contractor);
    // A fresh mark lets the contractor save insert its row.
    EXPECT_EQ(contractors(), before + 1);
}
