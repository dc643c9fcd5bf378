/*
 * Tests ks2ActForDocument, which merges a stored KS-2 act with the current document's customer,
 * contractor, object, date and estimate value, and fills the gaps through Ks2Parties from the
 * parties database. The fixture writes customer and object rows straight into that database, and
 * open() passes the same document fields every time. The tests check that fields the act already
 * holds are kept, that empty fields come from the register cards, that a different customer or
 * contractor takes the register's contacts, that a new act takes the document's date for every
 * date, and that without registers the act comes back unchanged.
 */
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"
#include "core/output/Ks2ActData.h"
#include "core/parties/Ks2Parties.h"

using namespace ruvo;
using namespace ruvo::test;

namespace {

// An act as a file keeps it, for the customer "Колесников" and the
// contractor under its full name.
Ks2ActData filledAct()
{
    // Every field is filled, so any field the merge overwrites shows up as a mismatch.
    Ks2ActData a;
    a.customer = QStringLiteral("Колесников");
    a.customerAddress = QStringLiteral("г. Тула, ул. Садовая, 3");
    a.customerPhone = QStringLiteral("+7 900 555-66-77");
    a.acceptedByPosition = QStringLiteral("Директор");
    a.contractor = QStringLiteral("ИП Соколов Иван Петрович");
    a.contractorPhone = QStringLiteral("+7 4872 11-22-33");
    a.workName = QStringLiteral("Дачный дом");
    a.workAddress = QStringLiteral("СНТ Рассвет");
    a.object = QStringLiteral("Дача");
    a.contractNumber = QStringLiteral("Д-17");
    a.contractDate = QDate(2024, 2, 20);
    a.handedBy = QStringLiteral("Сидоров А. В.");
    a.periodFrom = QDate(2024, 2, 21);
    a.periodTo = QDate(2024, 3, 4);
    return a;
}

class Ks2ActShown : public ::testing::Test
{
protected:
    void SetUp() override { paths.ensureFolders(); }

    SqliteDatabase &people() { return module.parties().db(); }
    // Adds a customer whose position is always 'Инженер', plus an 'Дача' object row that ties the
    // name to a site; the tests expect these back as acceptedByPosition and workName.
    void customerCard(const QString &name, const QString &address, const QString &phone,
                      const QString &site)
    {
        people().exec(QStringLiteral("INSERT INTO customer (fio, address, phone, function) "
                                     "VALUES (?, ?, ?, 'Инженер')"),
                      {name, address, phone});
        people().exec(QStringLiteral("INSERT INTO object (object, fio, namebuild) VALUES "
                                     "('Дача', ?, ?)"),
                      {name, site});
    }
    // The document's customer text has ", Тула" after the name, while the expected acts hold only
    // the name. The estimate value "1 500,00" uses a non-breaking space.
    Ks2ActData open(const Ks2ActData &stored, const QString &customer,
                    const QString &contractor = QStringLiteral("Бригада"))
    {
        Ks2Parties parties(people(), module.cashBook().db());
        return ks2ActForDocument(stored,
                                 {customer + QStringLiteral(", Тула"), contractor,
                                  QStringLiteral("Дача"), QDate(2024, 3, 5),
                                  QStringLiteral("1\u00A0500,00")},
                                 &parties);
    }

    TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
};

TEST_F(Ks2ActShown, TheActKeepsWhatItHoldsAndTheCardFillsTheGaps)
{
    // The register knows the document's contractor 'Бригада' under the long name the stored act
    // uses, with its phone '+7 000'.
    people().exec(QStringLiteral("INSERT INTO contractor (shotname, longname, phone) VALUES "
                                 "('Бригада', 'ИП Соколов Иван Петрович', '+7 000')"));
    const Ks2ActData stored = filledAct();
    struct Case
    {
        const char *what;
        QString address; // the card's
        QString site;
    };
    const Case cases[] = {
        {"customer not in the register", {}, {}},
        {"a card with empty contacts", QString(), QString()},
        {"a card with other contacts", QStringLiteral("г. Москва"), QStringLiteral("Склад")},
    };
    // An index loop, because only the first case leaves the register empty; both tables are
    // cleared on every pass so no card from an earlier case remains.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Колесников");
        people().exec(QStringLiteral("DELETE FROM customer"));
        people().exec(QStringLiteral("DELETE FROM object"));
        if (i > 0)
            customerCard(name, c.address, QString(), c.site);
        // Whether the card is missing, empty or different, the stored act comes back unchanged
        // apart from the estimate value taken from the document.
        Ks2ActData expected = stored;
        expected.estimateValue = QStringLiteral("1\u00A0500,00");
        EXPECT_EQ(open(stored, name), expected);
    }

    // An act whose contacts and construction are empty takes them from the card.
    customerCard(QStringLiteral("Колесников"), QStringLiteral("г. Москва"),
                 QStringLiteral("+7 111"), QStringLiteral("Склад"));
    Ks2ActData gaps = filledAct();
    gaps.customerAddress.clear();
    gaps.acceptedByPosition.clear();
    gaps.workName.clear();
    gaps.contractorPhone.clear();
    // The phone was left in the act, so the act's phone stays while the cleared fields come from
    // the cards.
    const Ks2ActData filled = open(gaps, QStringLiteral("Колесников"));
    EXPECT_EQ(filled.customerAddress, QStringLiteral("г. Москва"));
    EXPECT_EQ(filled.customerPhone, QStringLiteral("+7 900 555-66-77"));
    EXPECT_EQ(filled.acceptedByPosition, QStringLiteral("Инженер"));
    EXPECT_EQ(filled.workName, QStringLiteral("Склад"));
    EXPECT_EQ(filled.workAddress, QStringLiteral("СНТ Рассвет"));
    // The act's contractor is the document's under its other name.
    EXPECT_EQ(filled.contractor, QStringLiteral("ИП Соколов Иван Петрович"));
    EXPECT_EQ(filled.contractorPhone, QStringLiteral("+7 000"));
    EXPECT_EQ(filled.contractNumber, QStringLiteral("Д-17"));
}

// "Петров" has a card, so its contacts, position and site replace the act's. "Другая бригада" is
// not registered, so its phone stays empty.
TEST_F(Ks2ActShown, AnotherPartyTakesTheRegistersContactsAndTheActKeepsItsOwn)
{
    customerCard(QStringLiteral("Петров"), QStringLiteral("г. Москва"), QStringLiteral("+7 111"),
                 QStringLiteral("Склад"));
    const Ks2ActData stored = filledAct();

    const Ks2ActData known
        = open(stored, QStringLiteral("Петров"), QStringLiteral("Другая бригада"));
    EXPECT_EQ(known.customer, QStringLiteral("Петров"));
    EXPECT_EQ(known.customerAddress, QStringLiteral("г. Москва"));
    EXPECT_EQ(known.customerPhone, QStringLiteral("+7 111"));
    EXPECT_EQ(known.acceptedByPosition, QStringLiteral("Инженер"));
    EXPECT_EQ(known.workName, QStringLiteral("Склад"));
    EXPECT_EQ(known.contractor, QStringLiteral("Другая бригада"));
    EXPECT_EQ(known.contractorPhone, QString());

    // "Сергеев" has no card: address and phone are emptied, yet the act's own workName stays.
    const Ks2ActData unknown = open(stored, QStringLiteral("Сергеев"));
    EXPECT_EQ(unknown.customer, QStringLiteral("Сергеев"));
    EXPECT_EQ(unknown.customerAddress, QString());
    EXPECT_EQ(unknown.customerPhone, QString());
    EXPECT_EQ(unknown.workName, QStringLiteral("Дачный дом"));

    // Contract, handover, period and object fields belong to the act and survive a change of
    // party.
    for (const Ks2ActData &a : {known, unknown}) {
        EXPECT_EQ(a.contractNumber, QStringLiteral("Д-17"));
        EXPECT_EQ(a.contractDate, QDate(2024, 2, 20));
        EXPECT_EQ(a.handedBy, QStringLiteral("Сидоров А. В."));
        EXPECT_EQ(a.periodTo, QDate(2024, 3, 4));
        EXPECT_EQ(a.object, QStringLiteral("Дача"));
    }
}

// A new act: the document's date for every date, the card for the rest.
TEST_F(Ks2ActShown, ANewActStartsFromTheDocumentAndTheCard)
{
    customerCard(QStringLiteral("Колесников"), QStringLiteral("г. Москва"),
                 QStringLiteral("+7 111"), QStringLiteral("Склад"));
    // A default-constructed act: contract date and both period dates all take the document date.
    const Ks2ActData a = open(Ks2ActData(), QStringLiteral("Колесников"));
    EXPECT_EQ(a.customer, QStringLiteral("Колесников"));
    EXPECT_EQ(a.customerAddress, QStringLiteral("г. Москва"));
    EXPECT_EQ(a.workName, QStringLiteral("Склад"));
    EXPECT_EQ(a.object, QStringLiteral("Дача"));
    EXPECT_EQ(a.contractor, QStringLiteral("Бригада"));
    for (const QDate &d : {a.contractDate, a.periodFrom, a.periodTo})
        EXPECT_EQ(d, QDate(2024, 3, 5));

    // Without registers nothing is looked up and nothing of the act is lost.
    const Ks2ActData bare = ks2ActForDocument(filledAct(),
                                              {QStringLiteral("Колесников"),
                                               QStringLiteral("ИП Соколов Иван Петрович"),
                                               QString(), QDate(2024, 3, 5), QString()},
                                              nullptr);
    EXPECT_EQ(bare, filledAct());
}

} // namespace
