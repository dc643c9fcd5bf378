/*
 * Tests contract filling from .docx, .doc, .rtf and text templates. The areas covered are
 * placeholders that a word processor split across runs or placed in headers, footers and notes;
 * party lookup in the registers; reporting of unfilled and unclosed placeholders; refusal of
 * damaged templates; output file names that never overwrite an existing one; and the rules for the
 * contract number. The fixture opens databases in a temporary work folder and registers one
 * contractor and one customer. Most tests then follow one path: namesContractor decides whether
 * the contractor is looked up, lookUp gathers both parties, values turns input and parties into
 * key/value pairs, and fill writes the output and lists what stayed unfilled. Word templates are
 * built in memory as minimal zip packages.
 */
#include "core/output/Contract.h"
#include "core/TestSupport.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/output/DocumentTemplates.h"
#include "core/parties/Ks2Parties.h"
#include "office/DocxDocument.h"
#include "office/ZipPackage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace ruvo;

namespace {

QString lit(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Each inner list becomes one paragraph and each string one bold run. xml:space="preserve" keeps
// leading and trailing spaces such as " 1" that a split placeholder or number depends on. The text
// is inserted unescaped, so test strings must not contain '<' or '&'.
QString runsXml(const QList<QStringList> &paragraphs)
{
    QString body;
    for (const QStringList &runs : paragraphs) {
        body += QStringLiteral("<w:p>");
        for (const QString &r : runs)
            body += QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + r
                + QStringLiteral("</w:t></w:r>");
        body += QStringLiteral("</w:p>");
    }
    return body;
}

// Wraps already-built inner XML in a w:<root> element declaring the WordprocessingML namespace,
// encoded as UTF-8. The roots used here are document, hdr, ftr, footnotes and endnotes.
QByteArray partXml(const char *root, const QString &inner)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root
        + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        + inner.toUtf8() + "</w:" + root + ">";
}

// A .docx whose paragraphs are given as runs: a word processor splits a
// placeholder wherever an edit or a spelling mark fell. `parts` adds
// headers, footers and notes by their part name.
QByteArray docx(const QList<QStringList> &paragraphs,
                const QList<QPair<QString, QByteArray>> &parts = {})
{
    // The package holds only a content-types entry with an XML default and the main document part.
    // Extra parts are appended unchanged, and no relationship parts are written.
    QList<QPair<QString, QByteArray>> entries = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("word/document.xml"),
         partXml("document",
                 QStringLiteral("<w:body>") + runsXml(paragraphs) + QStringLiteral("</w:body>"))}};
    return office::ZipPackage::write(entries + parts);
}

// On a failed open, ASSERT_TRUE returns only from this void helper, and the calling test
// continues.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class ContractTest : public ::testing::Test
{
protected:
    // Members are built in declaration order. dir is created first, paths then creates its folders
    // under dir, and module opens the databases in them. The registries below use module's
    // databases. Reordering the member declarations would hand an unbuilt member to the next one.
    ContractTest() : paths(prepared(dir.path())), module(paths) { }
    static WorkPaths prepared(const QString &folder)
    {
        WorkPaths p(folder);
        p.ensureFolders();
        return p;
    }

    // The contractor is registered under a short name that the input refers to, while filled
    // documents show its long name. The customer is saved with an empty second argument, and the
    // save must succeed for any test to proceed.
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

    // The customer text carries ", г. Тула" after the name; only the part before the comma fills
    // "[заказчик]". Advance at 35%: 150000.01 × 0.35 = 52500.0035, which is expected as "52
    // 500,00". The text forms are built with format2n, as the application would pass them.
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
        in.documentNumber = QStringLiteral("7");
        return in;
    }

    // Repeats the application's order: decide from the template whether the contractor is named,
    // look up both parties (passing the sites so an object's address can be found), build the
    // values, and fill. The output is out.<template suffix> in the temporary folder.
    ContractResult filled(const QString &templatePath, const ContractInput &in)
    {
        const bool named = Contract::namesContractor(templatePath);
        const ContractParties p = Contract::lookUp(in, contractors, customers, named, &sites);
        return Contract::fill(templatePath,
                              dir.file(QStringLiteral("out.") + QFileInfo(templatePath).suffix()),
                              Contract::values(in, p));
    }

    // Declaration order matters here; see the constructor.
    test::TempFolder dir;
    WorkPaths paths;
    Databases module;
    ContractorRegistry contractors {module.parties().db(), module.cashBook().db()};
    CustomerRegistry customers {module.parties().db(), module.cashBook().db()};
    Ks2Parties sites {module.parties().db(), module.cashBook().db()};
};

// "[подрядчик]" is spread over three runs and "[сумма цифрами]" over two. The expected lines show
// "[дата]" filled at both occurrences, the sum followed directly by "руб.", the month in the
// genitive and capitalised, and the year followed by "г.". The number "15/24" is read back across
// its two runs.
TEST_F(ContractTest, PlaceholdersSplitAcrossRunsAreFilled)
{
    const QString t = dir.file(QStringLiteral("t.docx"));
    writeFile(
        t,
        docx({{QStringLiteral("ДОГОВОР № 15"), QStringLiteral("/24")},
              {QStringLiteral("[под"), QStringLiteral("ряд"),
               QStringLiteral("чик], тел. [телефон]")},
              {QStringLiteral("Сумма: [сумма циф"), QStringLiteral("рами] ([сумма прописью])")},
              {QStringLiteral("Аванс [аванс], «[день]» [месяц] [год], [дата], [дата]")},
              {QStringLiteral(
                  "[заказчик]: [паспортзак], [emailclient]; [email], [инн], [рсчет]")}}));
    const ContractResult r = filled(t, input());
    office::DocxDocument out;
    out.load(r.output);
    const QStringList lines = out.plainText().split(u'\n');
    EXPECT_EQ(lines.at(0), QStringLiteral("ДОГОВОР № 15/24"));
    EXPECT_EQ(lines.at(1), QStringLiteral("ИП Соколов Иван Петрович, тел. +7 900 111-22-33"));
    EXPECT_EQ(lines.at(2),
              QStringLiteral("Сумма: 150\u00A0000,01руб. (")
                  + AmountInWords::amountInWords(150000.01, AmountInWords::Ruble) + u')');
    EXPECT_EQ(lines.at(3),
              QStringLiteral("Аванс 52\u00A0500,00, «5» Марта 2024г., 05.03.2024, 05.03.2024"));
    EXPECT_EQ(lines.at(4),
              QStringLiteral("Иванов Пётр: 7001 123456, ivanov@example.ru; "
                             "sokolov@example.ru, 0012345678, 40702810900000012345"));
    EXPECT_TRUE(r.unfilled.isEmpty()) << r.unfilled.join(u' ').toStdString();
    EXPECT_EQ(Contract::readNumber(r.output), QStringLiteral("15/24"));
}

// Placeholders in any part of the template count: the contractor is looked
// up for a "[подрядчик]" that stands only in a header, footer or note, and
// what stays unfilled there is reported.
TEST_F(ContractTest, HeadersFootersAndNotesTakePartInLookupAndCheck)
{
    struct Case
    {
        const char *where;
        QString part; // empty: the body
        const char *root;
        const char *wrap; // the element a note's paragraphs stand in
    };
    // For note parts, the paragraphs are wrapped in a footnote or endnote element with an id.
    // Header and footer paragraphs sit directly under the root.
    const Case cases[] = {
        {"body", QString(), nullptr, nullptr},
        {"page header", QStringLiteral("word/header1.xml"), "hdr", nullptr},
        {"first-page header", QStringLiteral("word/header2.xml"), "hdr", nullptr},
        {"even-page footer", QStringLiteral("word/footer3.xml"), "ftr", nullptr},
        {"footnote", QStringLiteral("word/footnotes.xml"), "footnotes", "footnote"},
        {"endnote", QStringLiteral("word/endnotes.xml"), "endnotes", "endnote"},
    };
    ContractInput in = input();
    // The object is cleared so that "[объект]" stays unfilled in whichever part holds it, and must
    // still be reported.
    in.object.clear();
    const QStringList line = {lit(u"[подряд"), lit(u"чик], тел. [телефон]; [объект]")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        QList<QStringList> body = {{lit(u"Договор с [заказчик]")}};
        QList<QPair<QString, QByteArray>> parts;
        if (c.part.isEmpty()) {
            body.append(line);
        } else {
            QString inner = runsXml({line});
            if (c.wrap)
                inner = QStringLiteral("<w:%1 w:id=\"1\">%2</w:%1>")
                            .arg(QLatin1String(c.wrap), inner);
            parts.append({c.part, partXml(c.root, inner)});
        }
        const QString t = dir.file(QStringLiteral("t.docx"));
        // The same template name is reused for every case, so each case starts from a freshly
        // written file.
        QFile::remove(t);
        writeFile(t, docx(body, parts));
        EXPECT_TRUE(Contract::namesContractor(t));
        const ContractResult r = filled(t, in);
        office::DocxDocument out;
        out.load(r.output);
        // allText is expected to include the header, footer and note parts, while plainText is
        // checked only for the body's first paragraph.
        EXPECT_TRUE(out.allText().contains(
            lit(u"ИП Соколов Иван Петрович, тел. +7 900 111-22-33; [объект]")))
            << out.allText().toStdString();
        EXPECT_TRUE(out.plainText().startsWith(lit(u"Договор с Иванов Пётр\n")));
        EXPECT_EQ(r.unfilled, QStringList {lit(u"[объект]")});
        QFile::remove(r.output);
    }
    // A template without the contractor anywhere leaves it unlooked-for.
    const QString t = dir.file(QStringLiteral("t.docx"));
    QFile::remove(t);
    writeFile(t,
              docx({{lit(u"Договор")}},
                   {{QStringLiteral("word/header1.xml"),
                     partXml("hdr", runsXml({{lit(u"тел. [телефон]")}}))}}));
    // A "[телефон]" alone, even in a header, does not count as naming the contractor.
    EXPECT_FALSE(Contract::namesContractor(t));
}

// Each placeholder with a failed condition stays as written.
TEST_F(ContractTest, FailedConditionsLeaveThePlaceholder)
{
    // Only values is tested here: no template is filled. The keys are joined by '|', each value
    // returned by values replaces its key, and the split pieces show which keys survived.
    // "[телефон]" is checked apart from the others because, when the contractor is not looked up
    // or not found, it is expected to become empty rather than stay.
    struct Case
    {
        const char *name;
        std::function<void(ContractInput &)> change;
        bool namesContractor;
        QStringList kept;
        QString phone; // what "[телефон]" became
    };
    const QString all = QStringLiteral(
        "[телефон]|[инн]|[email]|[юрдан]|[заказчик]|[телефонзак]|[иннзак]|[объект]|[работа]");
    // The rows show that an unknown customer still fills "[заказчик]" from the typed text but
    // keeps its phone and INN placeholders. They also show that clearing paramsCustomer keeps
    // "[заказчик]".
    const Case cases[] = {
        {"everything", [](ContractInput &) {}, true, {}, QStringLiteral("+7 900 111-22-33")},
        {"no contractor in the template",
         [](ContractInput &) {},
         false,
         {QStringLiteral("[инн]"), QStringLiteral("[email]"), QStringLiteral("[юрдан]")},
         QString()},
        {"unknown contractor",
         [](ContractInput &in) { in.contractor = QStringLiteral("555"); },
         true,
         {QStringLiteral("[инн]"), QStringLiteral("[email]"), QStringLiteral("[юрдан]")},
         QString()},
        {"no customer in the parameters",
         [](ContractInput &in) { in.paramsCustomer.clear(); },
         true,
         {QStringLiteral("[заказчик]")},
         QStringLiteral("+7 900 111-22-33")},
        {"unknown customer",
         [](ContractInput &in) { in.customer = in.paramsCustomer = QStringLiteral("Сидоров"); },
         true,
         {QStringLiteral("[телефонзак]"), QStringLiteral("[иннзак]")},
         QStringLiteral("+7 900 111-22-33")},
        {"no object or works",
         [](ContractInput &in) {
             in.object.clear();
             in.nameOfWorks.clear();
         },
         true,
         {QStringLiteral("[объект]"), QStringLiteral("[работа]")},
         QStringLiteral("+7 900 111-22-33")},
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
        // The first key is skipped because the phone was checked by value just above.
        for (const QString &key : all.split(u'|').mid(1))
            EXPECT_EQ(parts.contains(key), c.kept.contains(key))
                << c.name << " " << key.toStdString();
    }
}

// A bracket the user opened and never closed gets no value; the user is
// told of it by the name it begins, as of a placeholder left unfilled.
TEST_F(ContractTest, PlaceholdersLeftOpenAreReported)
{
    // The open brackets are "[заказ…" (split across two runs and followed by a closed
    // placeholder), "[сумма прописью…" and "[объект" at a paragraph's end, and "[заказчик" at the
    // end of the third paragraph. Each is reported by the placeholder name it begins. The open
    // "[заказчик" in two paragraphs is expected only once. The unknown but closed "[ссылка]" is
    // reported too, but is filtered out with the other closed names.
    const QString t = dir.file(QStringLiteral("t.docx"));
    writeFile(t,
              docx({{lit(u"Заказчик: [заказ"), lit(u"чик, тел. [телефонзак]")},
                    {lit(u"Сумма [сумма прописью руб.; [заказчик] [объект")},
                    {lit(u"[ссылка] и [заказчик")}}));
    const ContractResult r = filled(t, input());
    QStringList open = r.unfilled;
    open.removeIf([](const QString &p) { return p.endsWith(u']'); });
    EXPECT_EQ(open, (QStringList {lit(u"[заказчик"), lit(u"[сумма прописью"), lit(u"[объект")}))
        << r.unfilled.join(u' ').toStdString();
}

// A .doc or .rtf template that is no word-processor file at all is refused
// before the converter turns it into a page of stray characters.
TEST_F(ContractTest, DamagedWordTemplatesAreRefused)
{
    // The cases are a .doc of filler bytes with a placeholder after them, a .doc of eight fixed
    // header bytes and then zeros only, and an .rtf holding plain text. Each must raise Error
    // naming the file, and no out.docx may be left behind.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"Договор.doc", QByteArray(3000, '\x07') + "[заказчик]"},
        {"Договор.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')},
        {"Договор.rtf", "Договор с [заказчик]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString t = dir.file(QString::fromUtf8(c.name));
        writeFile(t, c.data);
        try {
            filled(t, input());
            ADD_FAILURE() << "a damaged template was filled";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(u"повреждён")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.name)));
        }
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out.docx"))));
        QFile::remove(t);
    }
}

// values is called with no parties, so only the input is used. The file name takes the whole
// customer text, turns '/' into '`', adds the date as dd.MM.yyyy, and keeps the template's suffix.
// Advance: 100000 at 35% gives 35000.
TEST_F(ContractTest, CustomerBeforeTheCommaInTextWholeInFileName)
{
    const ContractInput in = input();
    const auto values = Contract::values(in, {});
    const auto customer = std::find_if(values.begin(), values.end(),
                                       [](const auto &v) { return v.first == lit(u"[заказчик]"); });
    ASSERT_NE(customer, values.end());
    EXPECT_EQ(customer->second, QStringLiteral("Иванов Пётр"));
    EXPECT_EQ(Contract::outputPath(QStringLiteral("/docs"),
                                   QStringLiteral("Иванов Пётр, г. Тула/Заречье"), in.date,
                                   QStringLiteral("/sh/ДОГОВОР.docx")),
              QStringLiteral("/docs/Договор Иванов Пётр, г. Тула`Заречье 05.03.2024.docx"));
    EXPECT_DOUBLE_EQ(Contract::advance(100000, 35), 35000);
}

TEST_F(ContractTest, TextTemplatesInEitherEncoding)
{
    const QString body = QStringLiteral(
        "Договор № 7\nЗаказчик: [заказчик]\nПодрядчик: [подрядчик], [инн]\nОбъект: [объект]\n");
    ContractInput in = input();
    in.object.clear();
    QStringEncoder cp1251("windows-1251");
    ASSERT_TRUE(cp1251.isValid());
    // The same text is written as UTF-8 and as windows-1251. Both outputs are read back as UTF-8
    // and must match, so the written file's encoding does not follow the template's.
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
    // The rows show the rule. A .pdf of the same stem blocks a name as much as the .docx does,
    // while another extension such as .txt does not. Numbering starts at " (2)" and skips any
    // number taken by either form. With ".docx", " (2).docx" and " (3).pdf" present, the choice is
    // " (4).docx".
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
        // Each case gets its own folder, so files from one row never affect the next.
        test::TempFolder dir;
        for (const QString &name : c.present)
            writeFile(dir.file(name), "edited by the user");
        EXPECT_EQ(Contract::freePath(dir.file(c.wanted)), dir.file(c.chosen)) << c.what;
    }
    // .rtf and .doc templates, whatever the case of the suffix, give a .docx path; .txt keeps its
    // suffix.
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
    // The number is the token after the first "№", ending at whitespace or a line end and cut to
    // 19 characters. The sign must begin within the first 120 characters: at offset 118 it is
    // found, at 121 it is not. A bracketed placeholder in its place gives no number.
    const Case cases[] = {
        {QStringLiteral("ДОГОВОР № 12-р\nна ремонт"), QStringLiteral("12-р")},
        {QStringLiteral("ДОГОВОР № 123456789012345678901234"),
         QStringLiteral("1234567890123456789")},
        {QString(118, u' ') + QStringLiteral("№ 5"), QStringLiteral("5")},
        {QString(121, u' ') + QStringLiteral("№ 5"), QString()},
        {QStringLiteral("без номера"), QString()},
        {QStringLiteral("ДОГОВОР № [номер]\nна ремонт"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Contract::numberIn(c.text), c.number) << c.text.toStdString();
}

// The act's number goes into the contract in place of the template's own,
// the first "№" only, split runs or not; the rest of the line stays.
TEST(ContractNumber, TheActsNumberTakesThePlaceOfTheTemplates)
{
    // Only the first "№" is changed. In "split runs", the old "12" spread over two runs is
    // replaced and " от" is kept. When there is no number yet, one is added after the sign. When
    // there is no sign, nothing changes.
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
        // The values are empty and the number is passed with spaces around it. The expected result
        // has a single space after "№", so the passed number is trimmed.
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
    // numberForAct(act, typed, made) returns what the act should take, with empty meaning the act
    // keeps its own. Typed equal to the act's number gives empty. A different typed value gives
    // that value trimmed (" 18 " gives "18"). An act without a number and an empty field gives the
    // number made for the contract. A cleared field on a numbered act gives empty.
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

// The starter contract names only placeholders of the legend, and a
// document whose parties are registered leaves none of them.
TEST_F(ContractTest, StarterTemplateFillsCompletely)
{
    // writeMissingTemplates returns the names it wrote, and must include the starter. Once every
    // legend key is removed from the starter's text, no bracketed text may remain, so the starter
    // uses no placeholder outside the legend.
    EXPECT_TRUE(
        DocumentTemplates::writeMissingTemplates(paths.sh()).contains(Contract::starterFileName()));
    const QString t = QDir(paths.sh()).filePath(Contract::starterFileName());
    office::DocxDocument starter;
    starter.load(t);
    QString rest = starter.allText();
    for (const ContractPlaceholder &p : Contract::placeholders())
        rest.remove(p.key);
    EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("\\[[^\\]]+\\]"))))
        << rest.toStdString();
    EXPECT_TRUE(starter.plainText().startsWith(lit(u"ДОГОВОР № [номер]\n")));
    const ContractResult r = filled(t, input());
    EXPECT_TRUE(r.unfilled.isEmpty()) << r.unfilled.join(u' ').toStdString();
}

// The starter contract as the customer reads it, for a private person and
// for a company, each with the data the registers give for its kind.
class StarterContract : public ContractTest
{
protected:
    // The contractor gets an OGRN and an address. A site is saved whose construction address is in
    // a different town from the customer's address, so the city line of the contract shows where
    // that city is taken from. Only one contractor exists, so the first id is that contractor.
    void SetUp() override
    {
        ContractTest::SetUp();
        ASSERT_TRUE(DocumentTemplates::writeMissingTemplates(paths.sh())
                        .contains(Contract::starterFileName()));
        ContractorRecord c = contractors.load(contractors.ids().first());
        c.ogrn = lit(u"304500116000157");
        c.address = lit(u"г. Тула, ул. Ленина, д. 2");
        contractors.save(c);
        // The object's construction lies in another town than the customer.
        Ks2CustomerEdit site;
        site.customer = lit(u"Иванов Пётр");
        site.object = lit(u"Квартира 12");
        site.address = lit(u"г. Тула, ул. Садовая, д. 5");
        site.phone = lit(u"+7 900 444-55-66");
        site.siteAddress = lit(u"Тульская обл., г. Новомосковск, ул. Мира, д. 3");
        sites.saveCustomer(site);
    }

    // The filled body, one paragraph or line a string, read back from the
    // written file.
    QStringList contract(const ContractInput &in)
    {
        const ContractResult r = filled(QDir(paths.sh()).filePath(Contract::starterFileName()), in);
        EXPECT_TRUE(r.unfilled.isEmpty()) << r.unfilled.join(u' ').toStdString();
        office::DocxDocument out;
        out.load(r.output);
        QFile::remove(r.output);
        return out.plainText().split(u'\n');
    }

    // Advance at 35%: 10808.35 × 0.35 = 3782.9225, expected as "3 782,92". The document number
    // "С-12" should appear as the contract's number.
    ContractInput sample() const
    {
        ContractInput in = input();
        in.total = 10808.35;
        in.totalText = format2n(in.total);
        in.advanceText = format2n(Contract::advance(in.total, 35));
        in.documentNumber = lit(u"С-12");
        return in;
    }

    // Adds up occurrences over all lines, so a requisite printed twice, even within one line, is
    // caught.
    static int count(const QStringList &lines, const QString &what)
    {
        int n = 0;
        for (const QString &l : lines)
            n += int(l.count(what));
        return n;
    }

    // No label left without its value.
    static void expectNoEmptyLabels(const QStringList &lines)
    {
        // Matches a line that is only a label ending in a colon, optionally followed by spaces.
        // The two party headings are such lines on purpose and are exempted.
        static const QRegularExpression empty(QStringLiteral("^[^:]+:\\s*$"));
        for (const QString &l : lines) {
            if (l != u"Подрядчик:" && l != u"Заказчик:") {
                EXPECT_FALSE(empty.match(l).hasMatch()) << l.toStdString();
            }
        }
    }
};

// The expected lines show several things. The city comes from the site's address, not the
// customer's. The entrepreneur's introduction cites the registration with the OGRNIP. The customer
// block lists address, passport, phone and e-mail in that order. The contractor signs with a
// surname and initials derived from its name, since no head is set.
TEST_F(StarterContract, PrivatePerson)
{
    const QStringList lines = contract(sample());
    EXPECT_EQ(lines.value(0), lit(u"ДОГОВОР № С-12"));
    EXPECT_TRUE(lines.contains(lit(u"г. Новомосковск\t«5» Марта 2024г.")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(
        lit(u"Иванов Пётр, именуемый(ая) в дальнейшем \"Заказчик\", с одной стороны, и ИП Соколов "
            u"Иван Петрович, действующий(ая) на основании свидетельства о государственной "
            u"регистрации (ОГРНИП 304500116000157), именуемый(ая) в дальнейшем \"Подрядчик\", с "
            u"другой стороны, вместе именуемые \"Стороны\", заключили настоящий договор о "
            u"нижеследующем.")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(
        lit(u"2.1. Стоимость Работ по настоящему договору составляет 10\u00A0808,35\u00A0руб. (")
        + AmountInWords::amountInWords(10808.35, AmountInWords::Ruble) + lit(u").")));
    EXPECT_TRUE(lines.contains(lit(u"2.2. Аванс в размере 3\u00A0782,92\u00A0руб. Заказчик "
                                   u"выплачивает Подрядчику в течение трёх банковских дней со дня "
                                   u"подписания договора.")));
    // Each requisite once, under its party; none the person lacks.
    const QStringList customer = {lit(u"Заказчик:"),
                                  lit(u"Иванов Пётр"),
                                  lit(u"Адрес: г. Тула, ул. Садовая, д. 5"),
                                  lit(u"Паспорт: 7001 123456"),
                                  lit(u"Телефон: +7 900 444-55-66"),
                                  lit(u"E-mail: ivanov@example.ru")};
    // Asserted first so a missing heading stops the test instead of comparing a slice taken from
    // index -1.
    const qsizetype at = lines.indexOf(customer.first());
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at, customer.size()), customer);
    const QStringList contractor = {lit(u"Подрядчик:"),
                                    lit(u"ИП Соколов Иван Петрович"),
                                    lit(u"Адрес: г. Тула, ул. Ленина, д. 2"),
                                    lit(u"ИНН: 0012345678"),
                                    lit(u"ОГРНИП: 304500116000157"),
                                    lit(u"Р/с: 40702810900000012345"),
                                    lit(u"Телефон: +7 900 111-22-33"),
                                    lit(u"E-mail: sokolov@example.ru")};
    EXPECT_EQ(lines.mid(lines.indexOf(contractor.first()), contractor.size()), contractor);
    for (const char16_t *once : {u"7001 123456", u"0012345678", u"40702810900000012345"})
        EXPECT_EQ(count(lines, lit(once)), 1) << QString::fromUtf16(once).toStdString();
    expectNoEmptyLabels(lines);
    EXPECT_TRUE(lines.contains(lit(u"_______________ / Соколов И. П. /")));
    EXPECT_TRUE(lines.contains(lit(u"_______________ / Иванов Пётр /")));
}

TEST_F(StarterContract, CompanyWithQuotesInItsName)
{
    CustomerRecord z;
    z.name = lit(u"ООО \"Ремонт\"");
    z.address = lit(u"г. Москва, ул. Тверская, д. 1");
    z.inn = lit(u"7701234567");
    z.kpp = lit(u"770101001");
    z.ogrn = lit(u"1027700000001");
    z.bank = lit(u"ПАО Сбербанк");
    z.bik = lit(u"044525225");
    z.account = lit(u"40702810000000000001");
    z.corrAccount = lit(u"30101810400000000225");
    z.boss = lit(u"Петрова Анна Сергеевна");
    ASSERT_TRUE(customers.save(z, QString()).succeeded());
    ContractInput in = sample();
    // This customer has no registered site for the object "Офис", so the city comes from the
    // customer's own address. The act's number "17/3" is set alongside documentNumber "С-12".
    in.customer = in.paramsCustomer = z.name;
    in.object = lit(u"Офис");
    in.number = lit(u"17/3");
    const QStringList lines = contract(in);
    // The act's number wins over the document's.
    EXPECT_EQ(lines.value(0), lit(u"ДОГОВОР № 17/3"));
    // An object without an address: the customer's city.
    EXPECT_TRUE(lines.contains(lit(u"г. Москва\t«5» Марта 2024г.")))
        << lines.join(u'\n').toStdString();
    // The head's name is declined into the genitive, and "действующей" follows from the head being
    // feminine.
    EXPECT_TRUE(lines.value(3).startsWith(
        lit(u"ООО \"Ремонт\", именуемое в дальнейшем \"Заказчик\", в лице руководителя Петровой "
            u"Анны Сергеевны, действующей на основании Устава, с одной стороны, и ИП Соколов")))
        << lines.value(3).toStdString();
    const QStringList customer = {lit(u"Заказчик:"),
                                  lit(u"ООО \"Ремонт\""),
                                  lit(u"Адрес: г. Москва, ул. Тверская, д. 1"),
                                  lit(u"ИНН: 7701234567"),
                                  lit(u"КПП: 770101001"),
                                  lit(u"ОГРН: 1027700000001"),
                                  lit(u"Р/с: 40702810000000000001"),
                                  lit(u"Банк: ПАО Сбербанк"),
                                  lit(u"БИК: 044525225"),
                                  lit(u"К/с: 30101810400000000225")};
    const qsizetype at = lines.indexOf(customer.first());
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.mid(at, customer.size()), customer);
    EXPECT_EQ(count(lines, lit(u"7701234567")), 1);
    expectNoEmptyLabels(lines);
    EXPECT_TRUE(lines.contains(lit(u"_______________ / Петрова А. С. /")));
}

// Templates the user wrote with the placeholders of old keep their fill:
// the sum joins its sign, the advance has none, and the name stands alone.
TEST_F(ContractTest, OldPlaceholdersKeepTheirFill)
{
    // A text template with placeholders of the older forms. The sum is followed directly by "руб."
    // with no space, the advance has no currency, and "[подрядчик]" gives only the long name,
    // without phone or other data.
    const QString t = dir.file(QStringLiteral("old.txt"));
    writeFile(t, QStringLiteral("[заказчик], [сумма цифрами], [аванс], [подрядчик]").toUtf8());
    ContractInput in = input();
    in.documentNumber = lit(u"5");
    const ContractResult r = filled(t, in);
    QFile f(r.output);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              lit(u"Иванов Пётр, 150\u00A0000,01руб., 52\u00A0500,00, ИП Соколов Иван Петрович"));
}

} // namespace
