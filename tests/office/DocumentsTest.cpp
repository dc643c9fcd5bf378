/*
 * Tests the office layer on inputs as real programs make them: DOCX templates whose placeholders a
 * word processor cut across runs, text and RTF templates, conversions through LibreOffice, mail
 * commands and old XLS workbooks. Helpers build a contract template in memory as a ZIP package,
 * and one list of placeholder values serves several tests. NoPrograms empties PATH for its
 * lifetime, so the code under test finds no external program. Tests that need LibreOffice or
 * pdftotext run their tool-free checks first and only then call RUVO_REQUIRE_TOOL. Other tests put
 * a temporary folder holding a small shell script on PATH under the program's name, and restore
 * PATH afterwards.
 */
#include "OfficeTestTools.h"
#include "RequiredTools.h"

#include "office/DocumentConverter.h"
#include "office/DocxDocument.h"
#include "office/Error.h"
#include "office/Mailer.h"
#include "office/Range.h"
#include "office/TemplateFiller.h"
#include "office/Workbook.h"
#include "office/XlsReader.h"
#include "office/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <ctime>
#include <gtest/gtest.h>

using namespace ruvo::office;
using ruvo::Error;
using namespace ruvo::office::test;

namespace {

// Converts to std::string, so that EXPECT_EQ compares and prints UTF-8 text through gtest's own
// string support.
std::string s(const QString &q)
{
    return q.toStdString();
}

// Builds one run. bold adds a run property, so tests can see which run's formatting a replacement
// keeps. xml:space="preserve" keeps the leading and trailing spaces of texts such as ", " and "
// г.". text is pasted in unescaped, so callers pass only XML-safe text.
QByteArray run(const char *text, bool bold = false)
{
    return QByteArray("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "")
        + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// A contract template as a word processor saves it: placeholders cut into runs
// by spelling marks and formatting changes.
QByteArray contractTemplate()
{
    // The r prefix is needed for the r:id of the header reference in sectPr.
    const QByteArray ns
        = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // "[дата]" is split into a bold "[да", a proofErr mark, "та" and "]", so replacement must join
    // runs and step over elements that are not runs. "[сумма прописью]" has a bold middle run.
    // "[аванс]" occurs twice within one run. The "Сумма: " run has no xml:space. "[подрядчик]" has
    // no value in the list.
    const QByteArray body = "<w:p>" + run("ДОГОВОР ПОДРЯДА № 15/03", true) + "</w:p>" + "<w:p>"
        + run("г. Москва, ") + run("[да", true) + "<w:proofErr w:type=\"spellStart\"/>" + run("та")
        + run("]") + run(" г.") + "</w:p>" + "<w:p>" + run("Заказчик: ") + run("[заказчик]")
        + run(", аванс [аванс] и ещё [аванс].") + "</w:p>" + "<w:p><w:r><w:t>Сумма: </w:t></w:r>"
        + run("[сумма ") + run("пропись", true) + run("ю]") + run(" (") + run("[сумма цифрами]")
        + run(")") + "</w:p>" + "<w:p>" + run("Подрядчик: [подрядчик]") + "</w:p>" + "<w:p>"
        + run("Реквизиты: [юрданзак]") + "</w:p>";
    // sectPr points at rId1, so the header part is reached only through
    // word/_rels/document.xml.rels.
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " + ns
        + "><w:body>" + body
        + "<w:sectPr><w:headerReference w:type=\"default\" "
          "r:id=\"rId1\"/></w:sectPr></w:body></w:document>";
    // The header holds a second "[дата]", split in two runs, and the first test counts it.
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:hdr " + ns + "><w:p>"
        + run("[да") + run("та]") + "</w:p></w:hdr>";
    // Content types register the main document and the header, so both parts are valid parts of
    // the package.
    const QByteArray types = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/></Types>)";
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
    const QByteArray docRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/></Relationships>)";
    // Takes name and data pairs and returns the bytes of a .docx file.
    return ZipPackage::write({{QStringLiteral("[Content_Types].xml"), types},
                              {QStringLiteral("_rels/.rels"), rels},
                              {QStringLiteral("word/document.xml"), document},
                              {QStringLiteral("word/_rels/document.xml.rels"), docRels},
                              {QStringLiteral("word/header1.xml"), header}});
}

// "[заказчик]" carries &, < and >, to check escaping in the saved XML. "[юрданзак]" carries a
// newline, which plainText gives back as "\n". "[подрядчик]" is deliberately absent.
const QList<QPair<QString, QString>> values = {
    {QStringLiteral("[дата]"), QStringLiteral("05.03.2024")},
    {QStringLiteral("[заказчик]"), QStringLiteral("ООО «Ромашка» & <Ко>")},
    {QStringLiteral("[сумма цифрами]"), QStringLiteral("100 000,00руб.")},
    {QStringLiteral("[сумма прописью]"), QStringLiteral("Сто тысяч рублей 00 копеек")},
    {QStringLiteral("[аванс]"), QStringLiteral("35000")},
    {QStringLiteral("[юрданзак]"), QStringLiteral("ИНН 7701234567\nКПП 770101001")},
};

// Runs a test with PATH pointing at an empty folder: no external programs are found.
struct NoPrograms
{
    // Members initialise in declaration order, so PATH is read into saved before the constructor
    // body replaces it. The destructor restores it before the folder is removed.
    QTemporaryDir empty;
    QByteArray saved = qgetenv("PATH");
    NoPrograms() { qputenv("PATH", empty.path().toLocal8Bit()); }
    ~NoPrograms() { qputenv("PATH", saved); }
};

} // namespace

TEST(DocxDocument, FillsPlaceholdersSplitAcrossRuns)
{
    DocxDocument doc;
    doc.loadData(contractTemplate());
    // The count is 8: "[дата]" twice (body and header), "[аванс]" twice, plus "[заказчик]",
    // "[сумма цифрами]", "[сумма прописью]" and "[юрданзак]" once each.
    EXPECT_EQ(doc.replace(values), 8); // "[дата]" in the body and the header, "[аванс]" twice
    const QString text = doc.plainText();
    // The trailing "\n" shows that plainText ends a paragraph with a newline, and that the four
    // runs of "[дата]" became one value.
    EXPECT_TRUE(text.contains(u"г. Москва, 05.03.2024 г.\n")) << s(text);
    EXPECT_TRUE(text.contains(u"Заказчик: ООО «Ромашка» & <Ко>, аванс 35000 и ещё 35000."))
        << s(text);
    EXPECT_TRUE(text.contains(u"Сумма: Сто тысяч рублей 00 копеек (100 000,00руб.)")) << s(text);
    EXPECT_TRUE(text.contains(u"Реквизиты: ИНН 7701234567\nКПП 770101001")) << s(text);
    // A placeholder without a value stays as written.
    EXPECT_TRUE(text.contains(u"Подрядчик: [подрядчик]"));

    // The value takes the formatting of the run where the placeholder began.
    const auto parts = ZipPackage::read(doc.toData(), 1 << 24, 1 << 24);
    const QString xml = QString::fromUtf8(parts.value(QStringLiteral("word/document.xml")));
    // The date sits in a bold run with xml:space kept, the properties of the "[да" run where the
    // placeholder began.
    EXPECT_TRUE(xml.contains(u"<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">05.03.2024</w:t>"))
        << s(xml);
    // The value's &, < and > are written as entities, so the XML stays well formed.
    EXPECT_TRUE(xml.contains(u"&amp; &lt;Ко&gt;"));
    EXPECT_TRUE(
        QString::fromUtf8(parts.value(QStringLiteral("word/header1.xml"))).contains(u"05.03.2024"));

    // Read back after saving, as the contract number is: text from the first "№".
    DocxDocument again;
    // Loads the saved bytes into a new document, to check that the output reads back.
    again.loadData(doc.toData());
    const QString head = again.plainText(120);
    const qsizetype no = head.indexOf(u'№');
    ASSERT_GE(no, 0);
    // Worked through: the text starts "ДОГОВОР ПОДРЯДА № 15/03\n…". no+2 skips "№" and the space.
    // mid takes 19 characters, "15/03\nг. Москва, 05". section keeps the part before the newline,
    // and trimmed leaves "15/03".
    EXPECT_EQ(s(head.mid(no + 2, 19).section(u'\n', 0, 0).trimmed()), "15/03");
}

TEST(DocxDocument, RefusesWhatIsNotADocument)
{
    DocxDocument doc;
    // Bytes that are not a ZIP, a ZIP without word/document.xml, and a document.xml cut off
    // mid-element must each throw Error.
    EXPECT_THROW(doc.loadData("not a zip"), Error);
    EXPECT_THROW(doc.loadData(ZipPackage::write({{QStringLiteral("a.txt"), "x"}})), Error);
    EXPECT_THROW(doc.loadData(ZipPackage::write(
                     {{QStringLiteral("word/document.xml"), "<w:document><w:p>"}})),
                 Error);
}

// A long contract whose every placeholder the word processor cut into runs:
// half of them in one paragraph, half one to a paragraph. Filling reads
// and writes each part once, so the time grows with the text, not its square.
TEST(DocxDocument, FillsAHundredThousandSplitPlaceholdersInLinearTime)
{
    constexpr int perHalf = 50000;
    // Each placeholder is the same three runs as in the contract, with a bold first run, so every
    // replacement has to join runs.
    const QByteArray placeholder = run("[да", true) + run("та") + run("]");
    QByteArray body = "<w:p>";
    for (int i = 0; i < perHalf; ++i)
        body += placeholder + run(" и ");
    body += "</w:p>";
    for (int i = 0; i < perHalf; ++i)
        body += "<w:p>" + run("Дата: ") + placeholder + "</w:p>";
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
    DocxDocument doc;
    doc.loadData(ZipPackage::write({{QStringLiteral("word/document.xml"), document}}, 1));

    // Processor time, not the clock: a busy machine slows the clock alone.
    const std::clock_t start = std::clock();
    // "[нет]" never occurs, so the count stays 2 × 50000 = 100000, from the "[дата]" matches
    // alone.
    EXPECT_EQ(doc.replace({{QStringLiteral("[дата]"), QStringLiteral("05.03.2024")},
                           {QStringLiteral("[нет]"), QStringLiteral("x")}}),
              2 * perHalf);
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    // The 20-second bound is loose on purpose. It only catches growth with the square of the text,
    // not a slow machine.
    EXPECT_LT(seconds, 20) << "filling took " << seconds << " s";

    const QString text = doc.plainText();
    EXPECT_FALSE(text.contains(u"[да"));
    EXPECT_EQ(text.count(QStringLiteral("05.03.2024")), 2 * perHalf);
    // The first half is one paragraph, so the values follow one another joined by " и ".
    EXPECT_TRUE(text.startsWith(u"05.03.2024 и 05.03.2024 и ")) << s(text.left(40));
    EXPECT_TRUE(text.endsWith(u"Дата: 05.03.2024\n")) << s(text.right(40));
}

// The first occurrences only, body first: the contract number.
TEST(DocxDocument, ALimitedReplacementStopsAfterItsCount)
{
    DocxDocument doc;
    doc.loadData(contractTemplate());
    // A limit of 1 replaces only the first "[аванс]" of the run that holds two.
    EXPECT_EQ(doc.replace(QStringLiteral("[аванс]"), QStringLiteral("1"), 1), 1);
    EXPECT_TRUE(doc.plainText().contains(u"аванс 1 и ещё [аванс]."));
    // The limit of 5 exceeds the matches: only two "[дата]" exist, one in the body and one in the
    // header, so the result is 2.
    EXPECT_EQ(doc.replace(QStringLiteral("[дата]"), QStringLiteral("01.01.2025"), 5), 2);
}

TEST(TemplateFiller, TextTemplatesInUtf8AndTheOldCodePage)
{
    QTemporaryDir dir;
    const QString utf8 = dir.filePath(QStringLiteral("договор.txt"));
    QFile f(utf8);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Дата: [дата], аванс [аванс]").toUtf8());
    f.close();
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // fill returns the path it wrote, here the requested one.
    EXPECT_EQ(TemplateFiller::fill(utf8, out, values), out);
    QFile r(out);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(s(QString::fromUtf8(r.readAll())), "Дата: 05.03.2024, аванс 35000");

    // A skip here comes after the UTF-8 half has already passed.
    QStringEncoder cp1251("windows-1251");
    if (!cp1251.isValid())
        GTEST_SKIP() << "no windows-1251 codec";
    const QString old = dir.filePath(QStringLiteral("old.txt"));
    QFile o(old);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    // The template is written in the single-byte code page, while the output is expected back as
    // UTF-8.
    o.write(cp1251.encode(QStringLiteral("Дата: [дата]")));
    o.close();
    TemplateFiller::fill(old, out, values);
    QFile r2(out);
    ASSERT_TRUE(r2.open(QIODevice::ReadOnly));
    EXPECT_EQ(s(QString::fromUtf8(r2.readAll())), "Дата: 05.03.2024");
}

TEST(TemplateFiller, RtfTemplateThroughLibreOffice)
{
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("шаблон.docx"));
    QFile f(docx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contractTemplate());
    f.close();
    {
        // The RTF file does not even exist: the missing converter is reported first, with a
        // message that names LibreOffice.
        NoPrograms none;
        try {
            TemplateFiller::fill(dir.filePath(QStringLiteral("x.rtf")),
                                 dir.filePath(QStringLiteral("y.rtf")), values);
            ADD_FAILURE() << "filled without LibreOffice";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(u"LibreOffice")) << s(e.message());
        }
    }
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    // Makes a real RTF template out of the DOCX one, because the test holds no RTF source of its
    // own.
    const ConversionResult rtf
        = DocumentConverter::convert(docx, dir.path(), QStringLiteral("rtf"));
    ASSERT_EQ(rtf.status, ConversionResult::Status::Ok) << s(rtf.errorText);
    const QString out
        = TemplateFiller::fill(rtf.outputPath, dir.filePath(QStringLiteral("Договор.rtf")), values);
    // Asked for "Договор.rtf", fill writes a DOCX beside it and returns that path.
    EXPECT_TRUE(out.endsWith(u"Договор.docx"));
    DocxDocument filled;
    filled.load(out);
    EXPECT_TRUE(filled.plainText().contains(u"35000")) << s(filled.plainText());
}

TEST(DocumentConverter, PdfOfAFilledContract)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Pdftotext);
    QTemporaryDir dir;
    DocxDocument doc;
    doc.loadData(contractTemplate());
    doc.replace(values);
    const QString path = dir.filePath(QStringLiteral("Договор 05.03.2024.docx"));
    doc.save(path);
    const ConversionResult r = DocumentConverter::toPdf(path);
    ASSERT_EQ(r.status, ConversionResult::Status::Ok) << s(r.errorText);
    // The PDF lands next to the source, under the same name with spaces and Cyrillic kept, and
    // only the extension changes.
    EXPECT_EQ(s(r.outputPath), s(dir.filePath(QStringLiteral("Договор 05.03.2024.pdf"))));
    const QString text = pdfText(r.outputPath);
    EXPECT_TRUE(text.contains(u"Сто тысяч рублей 00 копеек")) << s(text);
    // The escaped XML entities come back as plain characters in the PDF text.
    EXPECT_TRUE(text.contains(u"ООО «Ромашка» & <Ко>")) << s(text);
}

TEST(DocumentConverter, PdfNumbersAreRussianWhateverTheMachinesLocale)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::Pdftotext);
    struct Locale
    {
        const char *name;
        // name is declared first, so it is already set when saved reads the variable. A null saved
        // means the variable was unset, and the destructor then unsets it rather than setting it
        // to empty.
        QByteArray saved = qgetenv(name);
        ~Locale()
        {
            if (saved.isNull())
                qunsetenv(name);
            else
                qputenv(name, saved);
        }
    };
    // A machine without a Russian locale, as most servers and many desktops.
    Locale all {"LC_ALL"}, lang {"LANG"}, numeric {"LC_NUMERIC"}, language {"LANGUAGE"};
    // Forces a C locale in every variable the converter could read, so Russian number forms can
    // come only from the code under test.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_NUMERIC", "C.UTF-8");
    qunsetenv("LANGUAGE");

    struct Case
    {
        double value;
        const char16_t *format; // local form; empty: general
        const char16_t *shown;
    };
    // Formats use the local separators: a space for grouping and a comma for decimals. 118239 with
    // "# ##0,00" shows as "118 239,00". 1234.5 in the general format shows as "1234,5".
    const Case cases[]
        = {{118239, u"# ##0,00", u"118 239,00"}, {1234.5, u"", u"1234,5"}, {0.5, u"0,00", u"0,50"}};
    QTemporaryDir dir;
    Workbook book;
    Worksheet &sheet = *book.sheet(0);
    // Widens column 1 so that the longest number fits in its cell.
    sheet.setColumnWidth(1, 20);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        sheet.setNumber(i + 1, 1, cases[i].value);
        // An empty format string leaves the cell in the general format.
        if (*cases[i].format)
            sheet.range(i + 1, 1, i + 1, 1).setNumberFormat(QStringView(cases[i].format));
    }
    const QString path = dir.filePath(QStringLiteral("числа.xlsx"));
    book.save(path);
    const ConversionResult r = DocumentConverter::toPdf(path);
    ASSERT_EQ(r.status, ConversionResult::Status::Ok) << s(r.errorText);
    // Grouping may come as a no-break or a narrow no-break space.
    QString text = pdfText(r.outputPath);
    // Turns no-break and narrow no-break spaces into ordinary ones, so one expected string matches
    // either kind.
    text.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    for (const Case &c : cases)
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.shown)))
            << s(QString::fromUtf16(c.shown)) << " in " << s(text);
}

// LibreOffice installs its program as "soffice", some systems only as
// "libreoffice": either is the converter; "soffice" first.
TEST(DocumentConverter, FindsTheConverterByEitherName)
{
    NoPrograms none;
    const QDir bin(none.empty.path());
    // Writes an executable script that exits with 0 into the PATH folder, which is enough for
    // program() to find it.
    const auto install = [&bin](const char *name) {
        const QString path = bin.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    // With nothing on PATH, program() returns an empty string.
    EXPECT_EQ(DocumentConverter::program(), QString());
    const QString libreoffice = install("libreoffice");
    EXPECT_EQ(DocumentConverter::program(), libreoffice);
    const QString soffice = install("soffice");
    // With both names present, "soffice" is chosen.
    EXPECT_EQ(DocumentConverter::program(), soffice);
}

TEST(DocumentConverter, ReportsMissingConverterFailureAndTimeout)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.xlsx"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02 not a workbook");
    f.close();
    {
        NoPrograms none;
        // Without a converter the status is NotInstalled, without looking at the file.
        EXPECT_EQ(DocumentConverter::toPdf(junk).status, ConversionResult::Status::NotInstalled);
    }
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    const ConversionResult missing
        = DocumentConverter::toPdf(dir.filePath(QStringLiteral("нет.xlsx")));
    // A missing input gives Failed, with some error text.
    EXPECT_EQ(missing.status, ConversionResult::Status::Failed);
    EXPECT_FALSE(missing.errorText.isEmpty());
    // What the office printed stays in the log; the user reads Russian.
    const QString broken = dir.filePath(QStringLiteral("битая.xlsx"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("PK\x03\x04garbage");
    b.close();
    // The file is not a readable workbook, and the user gets a fixed Russian message, not
    // LibreOffice's output.
    const ConversionResult unreadable = DocumentConverter::toPdf(broken);
    EXPECT_EQ(unreadable.status, ConversionResult::Status::Failed);
    EXPECT_EQ(unreadable.errorText.toStdString(),
              "Преобразование не удалось. LibreOffice не смог прочитать файл.");
    // A timeout of 1 gives TimedOut, and no partial junk.pdf is left behind.
    const ConversionResult timedOut = DocumentConverter::toPdf(junk, 1);
    EXPECT_EQ(timedOut.status, ConversionResult::Status::TimedOut);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("junk.pdf"))));
}

TEST(Mailer, AttachmentThroughXdgEmailOrPathInAMailtoLink)
{
    // The fields are the recipient, the subject, an empty third field and the attachment's path.
    const MailMessage m {QStringLiteral("client@example.ru"), QStringLiteral("Смета № 7"),
                         QString(), QStringLiteral("/tmp/Смета № 7.xlsx")};
    {
        NoPrograms none;
        // Without xdg-email the command has no program, only a mailto URL. The attachment's path
        // goes into the body as text.
        const Mailer::Command c = Mailer::command(m);
        EXPECT_TRUE(c.program.isEmpty());
        EXPECT_EQ(s(c.url.scheme()), "mailto");
        EXPECT_EQ(s(c.url.path()), "client@example.ru");
        const QUrlQuery q(c.url);
        EXPECT_EQ(s(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded)), "Смета № 7");
        EXPECT_EQ(s(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)),
                  "/tmp/Смета № 7.xlsx");
    }
    // A stand-in xdg-email on PATH.
    QTemporaryDir bin;
    const QString fake = bin.filePath(QStringLiteral("xdg-email"));
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray saved = qgetenv("PATH");
    // PATH is restored right after command(), before any assertion can end the test.
    qputenv("PATH", bin.path().toLocal8Bit());
    const Mailer::Command c = Mailer::command(m);
    qputenv("PATH", saved);
    EXPECT_EQ(s(c.program), s(fake));
    // xdg-email gets the attachment, then the subject, then the recipient last.
    EXPECT_EQ(s(c.arguments.join(u'|')),
              "--attach|/tmp/Смета № 7.xlsx|--subject|Смета № 7|client@example.ru");
}

TEST(XlsReader, ValuesOfAnOldWorkbook)
{
    Workbook book;
    book.load(dataPath(QStringLiteral("lo-template.xls")));
    ASSERT_GE(book.sheetCount(), 1);
    Worksheet *ws = book.sheet(0);
    // Cells are addressed as (row, column), counted from 1.
    EXPECT_EQ(s(ws->name()), "Шаблон");
    EXPECT_EQ(s(ws->text(1, 1)), "Заголовок шаблона");
    EXPECT_EQ(s(ws->text(2, 1)), "Заказчик:");
    EXPECT_EQ(ws->value(3, 2).toDouble(), 5);
    EXPECT_EQ(ws->value(3, 3).toDouble(), 7);
    EXPECT_EQ(s(ws->text(5, 1)), "Итого");

    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.xls"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Eight fixed leading bytes followed by 600 filler bytes must make load throw Error, not
    // return a partial book.
    f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x7f'));
    f.close();
    Workbook broken;
    EXPECT_THROW(broken.load(bad), Error);
}

namespace {

// A page with a table, as web programs save their "Excel" exports.
const QByteArray webTable = "<html><head><meta charset=\"utf-8\"></head><body><table>"
                            "<tr><td>Кирпич</td><td>3</td></tr></table></body></html>";

QString writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // An empty result on a failed open or a short write lets callers ASSERT on it.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

} // namespace

// Workbooks with formulas, whose results and formulas the built-in reader does
// not give, and files it cannot read at all, are read from what LibreOffice
// makes of them.
TEST(XlsReader, FormulasAndWhatTheBuiltInReaderRefusesComeThroughLibreOffice)
{
    RUVO_REQUIRE_TOOL(::ruvo::test::Tool::LibreOffice);
    QTemporaryDir dir;
    Workbook source;
    Worksheet *ws = source.sheet(0);
    ws->setName(QStringLiteral("Смета"));
    ws->setText(1, 1, QStringLiteral("Кирпич"));
    ws->setNumber(1, 2, 2);
    ws->setNumber(1, 3, 100);
    ws->setFormula(1, 4, u"=B1*C1");
    ws->setFormula(2, 4, u"=СУММ(D1:D1)+1");
    source.addSheet(QStringLiteral("Лист2"))->setText(1, 1, QStringLiteral("текст"));
    source.save(dir.filePath(QStringLiteral("формулы.xlsx")));
    Workbook plain;
    plain.sheet(0)->setNumber(1, 1, 3);
    plain.save(dir.filePath(QStringLiteral("значения.xlsx")));
    QString error;
    // The converter makes old-format XLS copies, one with formulas and one with values only.
    const QString withFormulas = libreOfficeConvert(dir.filePath(QStringLiteral("формулы.xlsx")),
                                                    QStringLiteral("xls"), dir.path(), &error);
    ASSERT_FALSE(withFormulas.isEmpty()) << s(error);
    const QString values = libreOfficeConvert(dir.filePath(QStringLiteral("значения.xlsx")),
                                              QStringLiteral("xls"), dir.path(), &error);
    ASSERT_FALSE(values.isEmpty()) << s(error);
    EXPECT_TRUE(XlsReader::hasFormulas(withFormulas));
    EXPECT_FALSE(XlsReader::hasFormulas(values));

    Workbook book;
    book.load(withFormulas);
    ASSERT_EQ(book.sheetCount(), 2);
    Worksheet *read = book.sheet(0);
    EXPECT_EQ(s(read->name()), "Смета");
    EXPECT_EQ(s(read->text(1, 1)), "Кирпич");
    EXPECT_EQ(s(read->storedFormula(1, 4)), "B1*C1");
    EXPECT_EQ(read->value(1, 4).toDouble(), 200);
    EXPECT_EQ(s(read->storedFormula(2, 4)), "SUM(D1:D1)+1");
    EXPECT_EQ(read->value(2, 4).toDouble(), 201);
    EXPECT_EQ(s(book.sheet(1)->text(1, 1)), "текст");

    // An HTML table under an .xls name, which the built-in reader refuses, comes through
    // LibreOffice.
    const QString web = writeFile(dir.filePath(QStringLiteral("выгрузка.xls")), webTable);
    Workbook fromWeb;
    fromWeb.load(web);
    EXPECT_EQ(s(fromWeb.sheet(0)->text(1, 1)), "Кирпич");
    EXPECT_EQ(fromWeb.sheet(0)->value(1, 2).toDouble(), 3);

    // Without LibreOffice the built-in reader still gives the values.
    NoPrograms none;
    Workbook valuesOnly;
    valuesOnly.load(withFormulas);
    EXPECT_EQ(s(valuesOnly.sheet(0)->text(1, 1)), "Кирпич");
    // The built-in reader gives the text but no stored formula.
    EXPECT_TRUE(valuesOnly.sheet(0)->storedFormula(1, 4).isEmpty());
}

// When neither reader can read the file, the message says what each said.
TEST(XlsReader, AFileNeitherReaderReadsSaysWhyForBoth)
{
    QTemporaryDir dir;
    const QString web = writeFile(dir.filePath(QStringLiteral("выгрузка.xls")), webTable);
    ASSERT_FALSE(web.isEmpty());
    const auto message = [&] {
        Workbook book;
        try {
            book.load(web);
        } catch (const Error &e) {
            // A failed load leaves the book with one sheet, so it can still be used.
            EXPECT_EQ(book.sheetCount(), 1); // left empty and usable
            return e.message();
        }
        // Returned only when load succeeds, so the expectations below fail showing this text.
        return QStringLiteral("прочитан");
    };
    {
        NoPrograms none;
        const QString m = message();
        EXPECT_TRUE(m.contains(u"это не книга Excel")) << s(m);
        EXPECT_TRUE(m.contains(u"LibreOffice, который читает и такие книги, не установлен"))
            << s(m);
    }
    // A stand-in LibreOffice that cannot load the file either.
    QTemporaryDir bin;
    // The script prints the converter's error line and exits with 1.
    const QString fake
        = writeFile(bin.filePath(QStringLiteral("soffice")),
                    "#!/bin/sh\necho 'Error: source file could not be loaded'\nexit 1\n");
    ASSERT_FALSE(fake.isEmpty());
    QFile::setPermissions(fake,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const QString m = message();
    qputenv("PATH", saved);
    // The message prefixes each reader's reason with its name.
    EXPECT_TRUE(m.contains(u"Встроенное чтение: это не книга Excel")) << s(m);
    EXPECT_TRUE(m.contains(u"LibreOffice: файл не преобразован в xlsx: Преобразование не удалось. "
                           u"LibreOffice не смог прочитать файл."))
        << s(m);
}
