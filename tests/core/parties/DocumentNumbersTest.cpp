/*
 * Tests document numbering, customer folder paths and party registration against a fresh work
 * folder per test. The `issue` helper writes raw NumDoc rows, so lastDocumentNumber and
 * nextDocumentNumber can be checked against a known history. recordNumber is checked to write only
 * numbers above the last one. The final tests check that CustomerName::resolve, customerFolder,
 * registerParties and Invoice::takeBuyer all pick the same stored customer from a typed text,
 * including names that hold a comma.
 */
#include "core/parties/DocumentNumbers.h"
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/output/Invoice.h"
#include "core/parties/CustomerName.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/DocumentFolders.h"
#include "core/parties/PartyRegistration.h"

#include <QDir>

using namespace ruvo;

namespace {

class PartiesTest : public ::testing::Test
{
protected:
    // Members are built in declaration order (dir, paths, module), which is the order this
    // initialiser list relies on: paths needs dir's path and module needs paths.
    PartiesTest() : paths(dir.path()), module(paths) { paths.ensureFolders(); }

    // people is the parties database, where NumDoc and customer live; cash is the cash book
    // database.
    SqliteDatabase &people() { return module.parties().db(); }
    SqliteDatabase &cash() { return module.cashBook().db(); }

    // A null pointer is written as SQL NULL, while "" stays an empty string, so tests can tell the
    // two apart.
    void issue(const char *client, const char *object, const char *smeta, const char *act)
    {
        people().exec("INSERT INTO NumDoc (Client, Object, Smeta, Act) values (?, ?, ?, ?)",
                      {QString::fromUtf8(client), QString::fromUtf8(object),
                       smeta ? QVariant(QString::fromUtf8(smeta)) : QVariant(),
                       act ? QVariant(QString::fromUtf8(act)) : QVariant()});
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
};

TEST_F(PartiesTest, LastNumberOfTheAskedKind)
{
    // The client is stored without spaces; the lookups below type it with spaces and still find
    // it.
    issue("ИвановИ.И.", "Дача", "4", nullptr);
    issue("ИвановИ.И.", "Дача", nullptr, "2"); // an act in between
    // An empty Smeta next to a real Act number.
    issue("ИвановИ.И.", "Дача", "", "3");
    issue("ИвановИ.И.", "Баня", "9", nullptr);
    issue("Петров", "Дача", "11", nullptr);

    const auto read = [&](const char *c, const char *o, DocumentKind k) {
        return DocumentNumbers::lastDocumentNumber(people(), QString::fromUtf8(c),
                                                   QString::fromUtf8(o), k);
    };
    // Reads 4: the empty Smeta and the NULL Smeta in the later rows are passed over.
    EXPECT_EQ(read("Иванов И. И.", "Дача", DocumentKind::Estimate), 4);
    // The object's surrounding spaces are ignored, and the latest act number is 3.
    EXPECT_EQ(read("Иванов И.И.", " Дача ", DocumentKind::Act), 3);
    EXPECT_EQ(read("Иванов И.И.", "Баня", DocumentKind::Act), 0);
    // No Ks2Act number is read, so it comes back 0.
    EXPECT_EQ(read("Иванов И.И.", "Дача", DocumentKind::Ks2Act), 0);
    // An empty customer reads 0, as an unknown one does.
    EXPECT_EQ(read("", "Дача", DocumentKind::Estimate), 0);
    EXPECT_EQ(read("Сидоров", "Дача", DocumentKind::Estimate), 0);
}

TEST_F(PartiesTest, RecordingANumber)
{
    const auto record = [&](const char *number, DocumentKind k = DocumentKind::Estimate,
                            const char *object = "Дача") {
        return DocumentNumbers::recordNumber(people(), QStringLiteral("Иванов И.И."),
                                             QString::fromUtf8(object), k,
                                             QString::fromUtf8(number));
    };
    EXPECT_TRUE(record("5"));
    // The trimmed number equals the 5 already recorded, so nothing is written.
    EXPECT_FALSE(record(" 5 ")); // the same number again
    EXPECT_TRUE(record("1", DocumentKind::Act));
    // Refused for Ks2Act, for a non-numeric number, and for an empty object.
    EXPECT_FALSE(record("3", DocumentKind::Ks2Act));
    EXPECT_FALSE(record("5а"));
    EXPECT_FALSE(record("6", DocumentKind::Estimate, ""));
    // Only two rows were written, with the client in its stored form and NULL in the column of the
    // other kind.
    EXPECT_EQ(people().query("SELECT Client, Object, Smeta, Act FROM NumDoc ORDER BY id").rows,
              QList<QStringList>({{"ИвановИ.И.", "Дача", "5", QString()},
                                  {"ИвановИ.И.", "Дача", QString(), "1"}}));
    EXPECT_EQ(DocumentNumbers::lastDocumentNumber(people(), "Иванов И.И.", "Дача",
                                                  DocumentKind::Estimate),
              5);
}

TEST_F(PartiesTest, NextNumberFollowsTheHighestIssued)
{
    // The highest estimate is 5 even though 2 was issued after it, and "б/н" is not a number.
    issue("ИвановИ.И.", "Дача", "5", nullptr);
    issue("ИвановИ.И.", "Дача", "2", nullptr); // an older document saved again
    issue("ИвановИ.И.", "Дача", nullptr, "3");
    issue("ИвановИ.И.", "Дача", "б/н", nullptr);

    // The estimate follows 5, not the later 2. The object " Да ча" still matches Дача, giving act
    // 4. Kinds, objects or customers with no numbers start at 1, while an empty customer or a
    // blank object give 0.
    const struct
    {
        const char *customer;
        const char *object;
        DocumentKind kind;
        int next;
    } cases[] = {
        {"Иванов И. И.", "Дача", DocumentKind::Estimate, 6},
        {"Иванов И.И.", " Да ча", DocumentKind::Act, 4},
        {"Иванов И.И.", "Дача", DocumentKind::Ks2Act, 1},
        {"Иванов И.И.", "Баня", DocumentKind::Estimate, 1},
        {"Петров", "Дача", DocumentKind::Act, 1},
        {"", "Дача", DocumentKind::Estimate, 0},
        {"Иванов И.И.", "  ", DocumentKind::Act, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.customer) + "/" + c.object + "/" + std::to_string(int(c.kind)));
        EXPECT_EQ(DocumentNumbers::nextDocumentNumber(people(), QString::fromUtf8(c.customer),
                                                      QString::fromUtf8(c.object), c.kind),
                  c.next);
    }
}

TEST_F(PartiesTest, ALowerNumberNeverBecomesTheLast)
{
    // Each step records and then reads back: an equal or lower number, 0 or a negative number is
    // refused and leaves the last one as it was. Estimates and acts are counted apart.
    const struct
    {
        DocumentKind kind;
        const char *number;
        bool written;
        int last;
    } steps[] = {
        {DocumentKind::Estimate, "5", true, 5},  {DocumentKind::Estimate, "2", false, 5},
        {DocumentKind::Estimate, "5", false, 5}, {DocumentKind::Estimate, "6", true, 6},
        {DocumentKind::Act, "0", false, 0},      {DocumentKind::Act, "-3", false, 0},
        {DocumentKind::Act, "3", true, 3},       {DocumentKind::Act, "1", false, 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::to_string(int(step.kind)) + " " + step.number);
        EXPECT_EQ(DocumentNumbers::recordNumber(people(), QStringLiteral("Иванов И.И."),
                                                QStringLiteral("Дача"), step.kind,
                                                QString::fromUtf8(step.number)),
                  step.written);
        EXPECT_EQ(DocumentNumbers::lastDocumentNumber(people(), QStringLiteral("Иванов И.И."),
                                                      QStringLiteral("Дача"), step.kind),
                  step.last);
    }
}

TEST_F(PartiesTest, CustomerFolderLevels)
{
    // Only Region, City and House appear in the detailed path below; Street and numroom do not.
    people().exec(
        "INSERT INTO customer (fio, address, Region, City, House, Street, numroom) values "
        "('Тульский', '', 'Тульская', 'Тула', '5', 'Садовая', '12')");
    // This address holds '/', ':', '"' and '\', each of which becomes a backtick in the folder
    // name.
    people().exec(
        "INSERT INTO customer (fio, address) values ('С адресом', 'ул. Ленина 5, кв. 5/2: "
        "\"вход\" \\ двор')");
    people().exec("INSERT INTO customer (fio, address) values ('Без адреса', '')");
    // An address of ".." yields no subfolder at all.
    people().exec("INSERT INTO customer (fio, address) values ('Хитрый', '..')");
    people().exec("INSERT INTO customer (fio, address) values ('ООО `Кавычка`', 'Орёл')");
    people().exec("INSERT INTO customer (fio, address) values ('Строки', 'Тула\r\n\\..\\..')");
    // A 300-character address, cut to 120 characters in the folder name.
    people().exec("INSERT INTO customer (fio, address) values ('Длинный', ?)",
                  {QString(300, QChar(u'Я'))});

    // The detailed path is built from the address parts; plain uses the address as one folder
    // name; off places every customer in the documents folder.
    FolderOptions detail;
    detail.detailAddress = detail.region = detail.city = detail.house = true;
    FolderOptions plain;
    FolderOptions off;
    off.perCustomer = false;
    const QString docs = dir.file("Sm");
    // With no address, the object becomes the folder name, with its '/' turned into a backtick. An
    // unknown or empty customer gets the documents folder itself. A customer typed with quotes
    // finds the stored name written with backticks.
    const struct
    {
        const char *customer;
        const char *object;
        FolderOptions options;
        QString expected;
    } cases[] = {
        {"Тульский", "", detail, docs + "/Тульская обл/г.Тула/д.5"},
        {"С адресом", "Дача", plain, docs + "/ул. Ленина 5, кв. 5`2` `вход` ` двор"},
        {"Без адреса", "Дача 1/2", plain, docs + "/Дача 1`2"},
        {"Без адреса", "", plain, docs},
        {"Незнакомый", "Дача", plain, docs},
        {"Незнакомый", "Дача", detail, docs},
        {"Хитрый", "Дача", plain, docs},
        {"ООО \"Кавычка\"", "", plain, docs + "/Орёл"},
        {"Строки", "", plain, docs + "/Тула```..`"},
        {"Длинный", "", plain, docs + "/" + QString(120, QChar(u'Я'))},
        {"С адресом", "Дача", off, docs},
        {"", "Дача", plain, docs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.customer);
        EXPECT_EQ(DocumentFolders::customerFolder(people(), docs, QString::fromUtf8(c.customer),
                                                  QString::fromUtf8(c.object), c.options),
                  c.expected);
    }
}

// ensureFolder makes the whole nested path and also the picture folder that pictureFolder names.
TEST_F(PartiesTest, FolderIsCreatedWithItsPictureFolder)
{
    const QString folder = dir.file("Sm/Тульская обл/г.Тула");
    ASSERT_TRUE(DocumentFolders::ensureFolder(folder));
    EXPECT_TRUE(QDir(DocumentFolders::pictureFolder(folder)).exists());
    QString error;
    // A plain file at "file" blocks making "file/под", and ensureFolder reports why in error.
    QFile blocker(dir.file("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(DocumentFolders::ensureFolder(dir.file("file/под"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PartiesTest, RegistrationOfTypedNames)
{
    // The first pass adds the parties; the second finds them all and adds nothing.
    for (int pass = 0; pass < 2; ++pass) {
        const PartyRegistrationResult r = PartyRegistration::registerParties(
            people(), cash(), QStringLiteral("ООО \"Ромашка\", ИНН 7701"),
            QStringLiteral("Дом \"у реки\""), QStringLiteral("ИП Иванов, тел. 123"));
        EXPECT_EQ(r.anyAdded(), pass == 0);
    }
    // The customer is stored as the part before the comma, with quotes turned into backticks, in
    // both databases.
    const QList<QStringList> customer {{"ООО `Ромашка`"}};
    EXPECT_EQ(people().query("SELECT fio FROM customer").rows, customer);
    EXPECT_EQ(cash().query("SELECT fio FROM customer").rows, customer);
    const QList<QStringList> object {{"ООО `Ромашка`", "Дом `у реки`"}};
    EXPECT_EQ(people().query("SELECT fio, object FROM object").rows, object);
    EXPECT_EQ(cash().query("SELECT fio, object FROM object").rows, object);
    // The contractor's short name drops the part after the comma. The cash book holds one
    // requisite row.
    EXPECT_EQ(people().query("SELECT id, shotname FROM contractor").rows,
              QList<QStringList>({{"1", "ИП Иванов"}}));
    EXPECT_EQ(cash().query("SELECT id FROM requisite").rows, QList<QStringList>({{"1"}}));

    // An object without a customer is not registered.
    EXPECT_FALSE(PartyRegistration::registerParties(people(), cash(), {}, "Сарай", {}).anyAdded());
}

// A customer text may carry an address after a comma, and a customer may
// have a comma in its very name: the folder, the registration and the
// invoice all find the same customer.
TEST_F(PartiesTest, OneRuleForTheCustomerATextNames)
{
    // One stored name itself contains a comma, and another name is the part before that comma.
    for (const char *row :
         {"('Иванов И.И.', 'ул. Ленина 5', '1')", "('ООО `Ремонт`, филиал', 'Тверь', '2')",
          "('ООО `Ремонт`', 'Орёл', '3')"})
        people().exec(QStringLiteral("INSERT INTO customer (fio, address, phone) values ")
                      + QString::fromUtf8(row));
    const QString docs = dir.file("Sm");
    // A full text that matches a stored name with a comma keeps the comma. Otherwise the part
    // before the comma is used, trimmed. An unknown customer gets no folder and no phone.
    const struct
    {
        const char *text;
        const char *name; // stored form
        const char *folder; // below the documents folder
        const char *phone; // as the invoice's buyer
    } cases[] = {
        {"Иванов И.И., ул. Ленина 5", "Иванов И.И.", "/ул. Ленина 5", "1"},
        {"  Иванов И.И.  ", "Иванов И.И.", "/ул. Ленина 5", "1"},
        {"ООО \"Ремонт\", филиал", "ООО `Ремонт`, филиал", "/Тверь", "2"},
        {"ООО \"Ремонт\", склад", "ООО `Ремонт`", "/Орёл", "3"},
        {"ООО \"Ремонт\"", "ООО `Ремонт`", "/Орёл", "3"},
        {"Новый, ул. Мира 1", "Новый", "", ""},
        {"", "", "", ""},
    };
    // takeBuyer looks the buyer up through this registry, over both databases.
    CustomerRegistry customers(people(), cash());
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CustomerName::resolve(people(), text), QString::fromUtf8(c.name));
        EXPECT_EQ(DocumentFolders::customerFolder(people(), docs, text, QString(), FolderOptions()),
                  docs + QString::fromUtf8(c.folder));
        InvoiceData d;
        d.buyer = text;
        // A phone left from an earlier buyer, which takeBuyer must replace, or clear for an
        // unknown buyer.
        d.buyerPhone = QStringLiteral("от прошлого покупателя");
        Invoice::takeBuyer(d, customers);
        EXPECT_EQ(d.buyerPhone, QString::fromUtf8(c.phone));
    }

    // The object goes to the customer the text names; a new customer is
    // registered under the part before the comma.
    EXPECT_FALSE(PartyRegistration::registerParties(people(), cash(),
                                                    QStringLiteral("ООО \"Ремонт\", филиал"),
                                                    QStringLiteral("Склад"), {})
                     .customerAdded);
    // "Новый" is not stored yet, so the customer is added under "Новый".
    EXPECT_TRUE(PartyRegistration::registerParties(people(), cash(),
                                                   QStringLiteral("Новый, ул. Мира 1"),
                                                   QStringLiteral("Дача"), {})
                    .customerAdded);
    // Each object is stored under the customer name that the text resolved to, in both databases.
    const QList<QStringList> objects {{"ООО `Ремонт`, филиал", "Склад"}, {"Новый", "Дача"}};
    EXPECT_EQ(people().query("SELECT fio, object FROM object ORDER BY _id").rows, objects);
    EXPECT_EQ(cash().query("SELECT fio, object FROM object ORDER BY _id").rows, objects);
    // The customer text is resolved the same way when its first object is looked up.
    EXPECT_EQ(PartyRegistration::firstObjectOf(people(), QStringLiteral("ООО \"Ремонт\", филиал")),
              QStringLiteral("Склад"));
}

} // namespace
