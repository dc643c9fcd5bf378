#include "core/output/Contract.h"
#include "core/TestSupport.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/output/DocumentTemplates.h"
#include "office/DocxDocument.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace ruvo;

namespace {

QString lit(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A .docx whose paragraphs are given as runs: a word processor splits a
// placeholder wherever an edit or a spelling mark fell.
QByteArray docx(const QList<QStringList> &paragraphs)
{
    QString body;
    for (const QStringList &runs : paragraphs) {
        body += QStringLiteral("<w:p>");
        for (const QString &r : runs)
            body += QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + r
                + QStringLiteral("</w:t></w:r>");
        body += QStringLiteral("</w:p>");
    }
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://"
          "schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body.toUtf8() + "</w:body></w:document>";
    return office::ZipPackage::write(
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
          "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
         {QStringLiteral("word/document.xml"), xml}});
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class ContractTest : public ::testing::Test
{
protected:
    ContractTest() : paths(prepared(dir.path())), module(paths) { }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }

    void SetUp() override
    {
        ContractorRecord c;
        c.shortName = QStringLiteral("Бригада Соколова");
        c.longName = QStringLiteral("ИП Соколов Иван Петрович");
        c.phone = QStringLiteral("+7 900 111-22-33");
        c.inn = QStringLiteral("0012345678");
        c.account = QStringLiteral("40702810900000012345");
        c.legalLine = QStringLiteral("ОГРНИП 304500116000157");
        contractors.save(c);
        CustomerRecord z;
        z.name = QStringLiteral("Иванов Пётр");
        z.phone = QStringLiteral("+7 900 444-55-66");
        z.address = QStringLiteral("г. Тула, ул. Садовая, д. 5");
        z.email = QStringLiteral("ivanov@example.ru");
        z.passport = QStringLiteral("7001 123456");
        ASSERT_TRUE(customers.save(z, QString()).succeeded());
    }

    ContractInput input() const
    {
        ContractInput in;
        in.date = QDate(2024, 3, 5);
        in.customer = QStringLiteral("Иванов Пётр, г. Тула");
        in.paramsCustomer = in.customer;
        in.contractor = QStringLiteral("Бригада Соколова");
        in.object = QStringLiteral("Квартира 12");
        in.nameOfWorks = QStringLiteral("Ремонт ванной");
        in.total = 150000.01;
        in.totalText = format2n(in.total);
        in.advanceText = format2n(Contract::advance(in.total, 35));
        in.userEmail = QStringLiteral("sokolov@example.ru");
        return in;
    }

    ContractResult filled(const QString &templatePath, const ContractInput &in)
    {
        const bool named = Contract::templateText(templatePath).contains(lit(u"[подрядчик]"));
        const ContractParties p = Contract::lookUp(in, contractors, customers, named);
        return Contract::fill(templatePath, dir.file(QStringLiteral("out.")
                                                     + QFileInfo(templatePath).suffix()),
                              Contract::values(in, p));
    }

    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
    ContractorRegistry contractors {module.parties().db(), module.cashBook().db()};
    CustomerRegistry customers {module.parties().db(), module.cashBook().db()};
};

TEST_F(ContractTest, PlaceholdersSplitAcrossRunsAreFilled)
{
    const QString t = dir.file(QStringLiteral("t.docx"));
    writeFile(t, docx({{QStringLiteral("ДОГОВОР № 15"), QStringLiteral("/24")},
                       {QStringLiteral("[под"), QStringLiteral("ряд"), QStringLiteral("чик], тел. [телефон]")},
                       {QStringLiteral("Сумма: [сумма циф"), QStringLiteral("рами] ([сумма прописью])")},
                       {QStringLiteral("Аванс [аванс], «[день]» [месяц] [год], [дата], [дата]")},
                       {QStringLiteral("[заказчик]: [паспортзак], [emailclient]; [email], [инн], [рсчет]")}}));
    const ContractResult r = filled(t, input());
    office::DocxDocument out;
    out.load(r.output);
    const QStringList lines = out.plainText().split(u'\n');
    EXPECT_EQ(lines.at(0), QStringLiteral("ДОГОВОР № 15/24"));
    EXPECT_EQ(lines.at(1), QStringLiteral("ИП Соколов Иван Петрович, тел. +7 900 111-22-33"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Сумма: 150\u00A0000,01руб. (")
                               + AmountInWords::amountInWords(150000.01, AmountInWords::Ruble)
                               + u')');
    EXPECT_EQ(lines.at(3), QStringLiteral("Аванс 52\u00A0500,00, «5» Марта 2024г., 05.03.2024, 05.03.2024"));
    EXPECT_EQ(lines.at(4), QStringLiteral("Иванов Пётр: 7001 123456, ivanov@example.ru; "
                                          "sokolov@example.ru, 0012345678, 40702810900000012345"));
    EXPECT_TRUE(r.unfilled.isEmpty()) << r.unfilled.join(u' ').toStdString();
    EXPECT_EQ(Contract::readNumber(r.output), QStringLiteral("15/24"));
}

// Each placeholder with a failed condition stays as written.
TEST_F(ContractTest, FailedConditionsLeaveThePlaceholder)
{
    struct Case
    {
        const char *name;
        std::function<void(ContractInput &)> change;
        bool namesContractor;
        QStringList kept;
        QString phone; // what "[телефон]" became
    };
    const QString all = QStringLiteral("[телефон]|[инн]|[email]|[юрдан]|[заказчик]|[телефонзак]|[иннзак]|[объект]|[работа]");
    const Case cases[] = {
        {"everything", [](ContractInput &) { }, true, {}, QStringLiteral("+7 900 111-22-33")},
        {"no contractor in the template", [](ContractInput &) { }, false,
         {QStringLiteral("[инн]"), QStringLiteral("[email]"), QStringLiteral("[юрдан]")}, QString()},
        {"unknown contractor", [](ContractInput &in) { in.contractor = QStringLiteral("555"); }, true,
         {QStringLiteral("[инн]"), QStringLiteral("[email]"), QStringLiteral("[юрдан]")}, QString()},
        {"no customer in the parameters",
         [](ContractInput &in) { in.paramsCustomer.clear(); }, true, {QStringLiteral("[заказчик]")},
         QStringLiteral("+7 900 111-22-33")},
        {"unknown customer",
         [](ContractInput &in) { in.customer = in.paramsCustomer = QStringLiteral("Сидоров"); }, true,
         {QStringLiteral("[телефонзак]"), QStringLiteral("[иннзак]")}, QStringLiteral("+7 900 111-22-33")},
        {"no object or works",
         [](ContractInput &in) { in.object.clear(); in.nameOfWorks.clear(); }, true,
         {QStringLiteral("[объект]"), QStringLiteral("[работа]")}, QStringLiteral("+7 900 111-22-33")},
    };
    for (const Case &c : cases) {
        ContractInput in = input();
        c.change(in);
        const ContractParties p = Contract::lookUp(in, contractors, customers, c.namesContractor);
        QString text = all;
        for (const auto &[key, value] : Contract::values(in, p))
            text.replace(key, value);
        const QStringList parts = text.split(u'|');
        EXPECT_EQ(parts.at(0), c.phone) << c.name;
        for (const QString &key : all.split(u'|').mid(1))
            EXPECT_EQ(parts.contains(key), c.kept.contains(key)) << c.name << " " << key.toStdString();
    }
}

TEST_F(ContractTest, CustomerBeforeTheCommaInTextWholeInFileName)
{
    const ContractInput in = input();
    const auto values = Contract::values(in, {});
    const auto customer = std::find_if(values.begin(), values.end(),
                                       [](const auto &v) { return v.first == lit(u"[заказчик]"); });
    ASSERT_NE(customer, values.end());
    EXPECT_EQ(customer->second, QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(Contract::outputPath(QStringLiteral("/docs"), QStringLiteral("Иванов Пётр, г. Тула/Заречье"),
                                   in.date, QStringLiteral("/sh/ДОГОВОР.docx")),
              QStringLiteral("/docs/Договор Иванов Пётр, г. Тула`Заречье 05.03.2024.docx"));
    EXPECT_DOUBLE_EQ(Contract::advance(100000, 35), 35000);
}

TEST_F(ContractTest, TextTemplatesInEitherEncoding)
{
    const QString body = QStringLiteral("Договор № 7\nЗаказчик: [заказчик]\nПодрядчик: [подрядчик], [инн]\nОбъект: [объект]\n");
    ContractInput in = input();
    in.object.clear();
    QStringEncoder cp1251("windows-1251");
    ASSERT_TRUE(cp1251.isValid());
    for (const QByteArray &bytes : {body.toUtf8(), QByteArray(cp1251.encode(body))}) {
        const QString t = dir.file(QStringLiteral("t.txt"));
        writeFile(t, bytes);
        const ContractResult r = filled(t, in);
        QFile f(r.output);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()),
                  QStringLiteral("Договор № 7\nЗаказчик: Иванов Пётр\nПодрядчик: ИП Соколов Иван "
                                 "Петрович, 0012345678\nОбъект: [объект]\n"));
        EXPECT_EQ(r.unfilled, QStringList {lit(u"[объект]")});
        EXPECT_EQ(Contract::readNumber(r.output), QStringLiteral("7"));
    }
}

// A contract or its PDF already there takes the next free number; the
// document a .doc or .rtf template gives is a .docx.
TEST(ContractFile, AnExistingContractOrItsPdfIsNeverWrittenOver)
{
    struct Case
    {
        const char *what;
        QStringList present;
        QString wanted;
        QString chosen;
    };
    const QString d = QStringLiteral("Договор Иванов 05.03.2024");
    const Case cases[] = {
        {"nothing there", {}, d + QStringLiteral(".docx"), d + QStringLiteral(".docx")},
        {"the contract",
         {d + QStringLiteral(".docx")},
         d + QStringLiteral(".docx"),
         d + QStringLiteral(" (2).docx")},
        {"only its PDF",
         {d + QStringLiteral(".pdf")},
         d + QStringLiteral(".docx"),
         d + QStringLiteral(" (2).docx")},
        {"a contract of another kind",
         {d + QStringLiteral(".txt")},
         d + QStringLiteral(".docx"),
         d + QStringLiteral(".docx")},
        {"two of them and a gap",
         {d + QStringLiteral(".docx"), d + QStringLiteral(" (2).docx"),
          d + QStringLiteral(" (3).pdf")},
         d + QStringLiteral(".docx"),
         d + QStringLiteral(" (4).docx")},
        {"a PDF asked for",
         {d + QStringLiteral(".pdf")},
         d + QStringLiteral(".pdf"),
         d + QStringLiteral(" (2).pdf")},
    };
    for (const Case &c : cases) {
        test::TempFolder dir;
        for (const QString &name : c.present)
            writeFile(dir.file(name), "edited by the user");
        EXPECT_EQ(Contract::freePath(dir.file(c.wanted)), dir.file(c.chosen)) << c.what;
    }
    EXPECT_EQ(Contract::writtenPath(QStringLiteral("/sh/шаблон.rtf"),
                                    QStringLiteral("/docs/Договор.rtf")),
              QStringLiteral("/docs/Договор.docx"));
    EXPECT_EQ(Contract::writtenPath(QStringLiteral("/sh/шаблон.DOC"),
                                    QStringLiteral("/docs/Договор.DOC")),
              QStringLiteral("/docs/Договор.docx"));
    EXPECT_EQ(Contract::writtenPath(QStringLiteral("/sh/шаблон.txt"),
                                    QStringLiteral("/docs/Договор.txt")),
              QStringLiteral("/docs/Договор.txt"));
}

TEST(ContractNumber, FirstSignWithinTheFirst120Characters)
{
    struct Case
    {
        QString text;
        QString number;
    };
    const Case cases[] = {
        {QStringLiteral("ДОГОВОР № 12-р\nна ремонт"), QStringLiteral("12-р")},
        {QStringLiteral("ДОГОВОР № 123456789012345678901234"), QStringLiteral("1234567890123456789")},
        {QString(118, u' ') + QStringLiteral("№ 5"), QStringLiteral("5")},
        {QString(121, u' ') + QStringLiteral("№ 5"), QString()},
        {QStringLiteral("без номера"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Contract::numberIn(c.text), c.number) << c.text.toStdString();
}

// The act's number goes into the contract in place of the template's own,
// the first "№" only, split runs or not; the rest of the line stays.
TEST(ContractNumber, TheActsNumberTakesThePlaceOfTheTemplates)
{
    struct Case
    {
        const char *name;
        QList<QStringList> paragraphs;
        QString expected; // the first two paragraphs after filling
    };
    const Case cases[] = {
        {"starter",
         {{lit(u"ДОГОВОР № 1")}, {lit(u"Приложение № 1")}},
         lit(u"ДОГОВОР № 17/3\nПриложение № 1")},
        {"split runs",
         {{lit(u"ДОГОВОР №"), lit(u" 1"), lit(u"2 от")}, {lit(u"№ 12")}},
         lit(u"ДОГОВОР № 17/3 от\n№ 12")},
        {"no number yet",
         {{lit(u"ДОГОВОР №")}, {lit(u"подряда")}},
         lit(u"ДОГОВОР № 17/3\nподряда")},
        {"no sign",
         {{lit(u"ДОГОВОР ПОДРЯДА")}, {lit(u"на ремонт")}},
         lit(u"ДОГОВОР ПОДРЯДА\nна ремонт")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(QStringLiteral("t.docx"));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(docx(c.paragraphs));
        f.close();
        const QString out = dir.filePath(QStringLiteral("out.docx"));
        QFile::remove(out);
        Contract::fill(source, out, {}, QStringLiteral(" 17/3 "));
        EXPECT_EQ(Contract::templateText(out).section(u'\n', 0, 1), c.expected);
    }
    // A text template the same way.
    const QString text = dir.filePath(QStringLiteral("t.txt"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QStringLiteral("ДОГОВОР № 1\nПриложение № 1\n").toUtf8());
    t.close();
    Contract::fill(text, dir.filePath(QStringLiteral("out.txt")), {}, QStringLiteral("18"));
    EXPECT_EQ(Contract::templateText(dir.filePath(QStringLiteral("out.txt"))),
              QStringLiteral("ДОГОВОР № 18\nПриложение № 1\n"));
}

// The number the act takes when the contract window closes.
TEST(ContractNumber, TheActKeepsItsOwnUnlessTheUserTypedAnother)
{
    struct Case
    {
        const char *name;
        QString act, typed, made, expected;
    };
    const Case cases[] = {
        {"act's number stands", lit(u"17/3"), lit(u"17/3"), lit(u"1"), QString()},
        {"typed in the window", lit(u"17/3"), lit(u"18"), lit(u"17/3"), lit(u"18")},
        {"typed, nothing made", lit(u"17/3"), lit(u" 18 "), QString(), lit(u"18")},
        {"act without a number", QString(), QString(), lit(u"1"), lit(u"1")},
        {"field cleared", lit(u"17/3"), QString(), lit(u"1"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Contract::numberForAct(c.act, c.typed, c.made), c.expected) << c.name;
}

TEST_F(ContractTest, StarterTemplateUsesEveryPlaceholderAndFillsCompletely)
{
    EXPECT_TRUE(DocumentTemplates::writeMissingTemplates(paths.sh())
                    .contains(Contract::starterFileName()));
    const QString t = QDir(paths.sh()).filePath(Contract::starterFileName());
    const QString text = Contract::templateText(t);
    for (const ContractPlaceholder &p : Contract::placeholders())
        EXPECT_TRUE(text.contains(p.key)) << p.key.toStdString();
    EXPECT_EQ(Contract::numberIn(text), QStringLiteral("1"));
    const ContractResult r = filled(t, input());
    // The customer has no bank in the registry: those requisites are empty
    // texts, not placeholders.
    EXPECT_TRUE(r.unfilled.isEmpty()) << r.unfilled.join(u' ').toStdString();
}

} // namespace
