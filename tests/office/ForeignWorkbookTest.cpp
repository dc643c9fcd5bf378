// Workbooks shaped as other writers save them: each case is a small package
// that once came out broken or was refused.
#include "OfficeTestTools.h"

#include "office/Error.h"
#include "office/Workbook.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ruvo::office;
using ruvo::Error;
using namespace ruvo::office::test;

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray plainWorkbook(const QByteArray &sheets
                         = "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"" + mainNs
        + "\" xmlns:r=\"" + relNs + "\"><sheets>" + sheets + "</sheets></workbook>";
}

QByteArray sheetWith(const QByteArray &data, const QByteArray &after = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + mainNs
        + "\" xmlns:r=\"" + relNs + "\"><sheetData>" + data + "</sheetData>" + after
        + "</worksheet>";
}

// Loads, writes, checks every written part, and loads the copy.
struct RoundTrip
{
    explicit RoundTrip(const QByteArray &xlsx)
    {
        original.loadXlsx(xlsx);
        written = original.toXlsx();
        parts = unpack(written);
        problems = xmlProblems(parts);
        copy.loadXlsx(written);
    }
    QString part(const QString &path) const { return QString::fromUtf8(parts.value(path)); }

    Workbook original;
    Workbook copy;
    QByteArray written;
    QMap<QString, QByteArray> parts;
    QStringList problems;
};

} // namespace

TEST(ForeignWorkbook, IndentedPartsKeepTheirUnknownElementsWellFormed)
{
    const QByteArray styles = "<?xml version=\"1.0\"?>\n<styleSheet xmlns=\"" + mainNs + R"(">
  <fonts count="1">
    <font><sz val="11"/><name val="Calibri"/></font>
  </fonts>
  <fills count="2">
    <fill><patternFill patternType="none"/></fill>
    <fill><patternFill patternType="gray125"/></fill>
  </fills>
  <borders count="1">
    <border><left/><right/><top/><bottom/><diagonal/></border>
  </borders>
  <cellStyleXfs count="1">
    <xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>
  </cellStyleXfs>
  <cellXfs count="1">
    <xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>
  </cellXfs>
  <cellStyles count="1">
    <cellStyle name="Normal" xfId="0" builtinId="0"/>
  </cellStyles>
  <dxfs count="1">
    <dxf><font><b/></font></dxf>
  </dxfs>
  <tableStyles count="0" defaultTableStyle="TableStyleMedium9"/>
</styleSheet>
)";
    const QByteArray sheet = "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"" + mainNs + R"(">
  <sheetPr>
    <tabColor rgb="FFFF0000"/>
    <outlinePr summaryBelow="0"/>
  </sheetPr>
  <sheetViews>
    <sheetView workbookViewId="0">
      <selection activeCell="B2" sqref="B2"/>
    </sheetView>
  </sheetViews>
  <sheetData>
    <row r="1">
      <c r="A1"><v>5</v></c>
    </row>
  </sheetData>
  <conditionalFormatting sqref="A1:A3">
    <cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan">
      <formula>3</formula>
    </cfRule>
  </conditionalFormatting>
  <dataValidations count="1">
    <dataValidation type="list" sqref="B1">
      <formula1>"да,нет"</formula1>
    </dataValidation>
  </dataValidations>
  <headerFooter>
    <oddHeader>&amp;CШапка</oddHeader>
    <evenHeader>&amp;CЧёт</evenHeader>
  </headerFooter>
</worksheet>
)";
    RoundTrip t(makePackage({{"xl/workbook.xml", plainWorkbook()},
                             {"xl/styles.xml", styles},
                             {"xl/worksheets/sheet1.xml", sheet}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    const QString written = t.part("xl/worksheets/sheet1.xml");
    for (const char *kept :
         {"<tabColor rgb=\"FFFF0000\"/>", "<selection activeCell=\"B2\"", "<formula>3</formula>",
          "<formula1>\"да,нет\"</formula1>", "<evenHeader>&amp;CЧёт</evenHeader>"})
        EXPECT_TRUE(written.contains(QString::fromUtf8(kept))) << kept << "\n" << s(written);
    const QString styleCopy = t.part("xl/styles.xml");
    EXPECT_TRUE(styleCopy.contains(u"<cellStyle name=\"Normal\"")) << s(styleCopy);
    EXPECT_TRUE(styleCopy.contains(u"<dxf>")) << s(styleCopy);
    EXPECT_EQ(t.copy.sheet(0)->value(1, 1).toDouble(), 5);
}

TEST(ForeignWorkbook, NamespacePrefixesAreReadByNamespaceAndDeclaredOnTheCopysRoot)
{
    struct Case
    {
        const char *what;
        QByteArray workbook;
        QByteArray sheet;
    };
    const QByteArray prefixedSheet = "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"" + mainNs
        + "\" xmlns:rel=\"" + relNs
        + "\"><x:sheetViews><x:sheetView workbookViewId=\"0\"/></x:sheetViews>"
          "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" "
          "t=\"inlineStr\"><x:is><x:t>Цена</x:t></x:is></x:c>"
          "<x:c r=\"B1\"><x:v>7</x:v></x:c></x:row></x:sheetData>"
          "<x:mergeCells count=\"1\"><x:mergeCell ref=\"C1:D1\"/></x:mergeCells>"
          "<x:pageSetup paperSize=\"9\" rel:id=\"rId9\"/></x:worksheet>";
    const Case cases[] = {
        {"r declared on each sheet element",
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + mainNs + "\"><sheets><sheet xmlns:r=\""
             + relNs + "\" name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         sheetWith("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Цена</t></is></c>"
                   "<c r=\"B1\"><v>7</v></c></row>",
                   "<mergeCells count=\"1\"><mergeCell ref=\"C1:D1\"/></mergeCells>")},
        {"prefixed main namespace",
         "<?xml version=\"1.0\"?><ns2:workbook xmlns:ns2=\"" + mainNs + "\" xmlns:ns3=\"" + relNs
             + "\"><ns2:sheets><ns2:sheet name=\"Лист1\" sheetId=\"1\" ns3:id=\"rId1\"/>"
               "</ns2:sheets></ns2:workbook>",
         prefixedSheet},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RoundTrip t(makePackage({{"xl/workbook.xml", c.workbook},
                                 {"xl/worksheets/sheet1.xml", c.sheet},
                                 {"xl/printerSettings/printerSettings1.bin", "\x01\x02"}}));
        EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
        for (Workbook *book : {&t.original, &t.copy}) {
            Worksheet *ws = book->sheet(0);
            EXPECT_EQ(s(ws->text(1, 1)), "Цена");
            EXPECT_EQ(ws->value(1, 2).toDouble(), 7);
            ASSERT_EQ(ws->mergedRanges().size(), 1);
            EXPECT_EQ(s(ws->mergedRanges()[0].name()), "C1:D1");
        }
    }
}

TEST(ForeignWorkbook, TextsComeBackAsTheyWere)
{
    struct Case
    {
        const char *cell;
        QString text;
    };
    const Case cases[] = {
        {"A1", QStringLiteral("_x000a_")}, // literal escape text, not a line break
        {"A2", QStringLiteral("до _x0000_ после")},
        {"A3", QStringLiteral("  ведущие пробелы")},
        {"A4", QStringLiteral("хвост  ")},
        {"A5", QStringLiteral("\tтабуляция")},
        {"A6", QStringLiteral("")},
        {"A7", QStringLiteral("_xlnm._FilterDatabase")},
        {"A8", QStringLiteral("строка\nвторая")},
        {"A10", QString(QChar(0xFFFE)) + QChar(0xFFFF)}, // not XML characters
    };
    // Shared strings as a writer stores them: escapes for "_" and blanks preserved.
    const QByteArray sst = "<?xml version=\"1.0\"?><sst xmlns=\"" + mainNs
        + "\" count=\"8\" uniqueCount=\"8\">"
          "<si><t>_x005F_x000a_</t></si>"
          "<si><t>до _x005F_x0000_ после</t></si>"
          "<si><t xml:space=\"preserve\">  ведущие пробелы</t></si>"
          "<si><t xml:space=\"preserve\">хвост  </t></si>"
          "<si><t xml:space=\"preserve\">\tтабуляция</t></si>"
          "<si><t/></si>"
          "<si><t>_xlnm._FilterDatabase</t></si>"
          "<si><t>строка\nвторая</t></si><si><t>_xFFFE__xFFFF_</t></si></sst>";
    QByteArray rows;
    for (int i = 0; i < 8; ++i)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>")
                    .arg(i + 1)
                    .arg(i)
                    .toUtf8();
    rows += "<row r=\"9\"><c r=\"A9\" t=\"str\"><f>B9&amp;\"\"</f><v></v></c>"
            "<c r=\"C9\" t=\"d\"><v>12:30:00</v></c><c r=\"D9\" "
            "t=\"d\"><v>2024-03-01T06:00:00</v></c>"
            "<c r=\"E9\" t=\"d\"><v>2024-03-01</v></c></row>"
            "<row r=\"10\"><c r=\"A10\" t=\"s\"><v>8</v></c></row>";
    const QByteArray workbook = "<?xml version=\"1.0\"?><workbook xmlns=\"" + mainNs
        + "\" xmlns:r=\"" + relNs
        + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
          "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
          "hidden=\"1\">Лист1!$A$1:$A$8</definedName></definedNames></workbook>";
    RoundTrip t(makePackage({{"xl/workbook.xml", workbook},
                             {"xl/sharedStrings.xml", sst},
                             {"xl/worksheets/sheet1.xml", sheetWith(rows)}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    for (Workbook *book : {&t.original, &t.copy}) {
        SCOPED_TRACE(book == &t.copy ? "copy" : "original");
        Worksheet *ws = book->sheet(0);
        for (const Case &c : cases) {
            const QVariant v = ws->value(QString::fromLatin1(c.cell));
            EXPECT_EQ(v.typeId(), QMetaType::QString) << c.cell;
            EXPECT_EQ(s(v.toString()), s(c.text)) << c.cell;
        }
        // An empty text from a formula is a text, not a missing value.
        EXPECT_EQ(ws->value(u"A9").typeId(), QMetaType::QString);
        EXPECT_DOUBLE_EQ(ws->value(u"C9").toDouble(), 0.5208333333333334);
        EXPECT_DOUBLE_EQ(ws->value(u"D9").toDouble(), 45352.25);
        EXPECT_DOUBLE_EQ(ws->value(u"E9").toDouble(), 45352);
        ASSERT_EQ(book->definedNames().size(), 1);
        EXPECT_EQ(s(book->definedNames()[0].name), "_xlnm._FilterDatabase");
    }
    // Blanks at either end survive any reader only when marked.
    const QString strings = t.part("xl/sharedStrings.xml");
    for (const char *marked :
         {"<t xml:space=\"preserve\">  ведущие", "<t xml:space=\"preserve\">хвост  <",
          "<t xml:space=\"preserve\">\tтабуляция"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(marked))) << marked << "\n" << s(strings);
    EXPECT_TRUE(t.part("xl/workbook.xml").contains(u"name=\"_xlnm._FilterDatabase\""));
}

TEST(ForeignWorkbook, ArrayFormulasKeepTheirKindAndArea)
{
    const QByteArray rows
        = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
          "<c r=\"C1\"><f t=\"array\" ref=\"C1\">SUM(A1:A3*B1:B3)</f><v>20</v></c>"
          "<c r=\"D1\" cm=\"1\"><f t=\"array\" ref=\"D1:D3\">A1:A3*2</f><v>2</v></c></row>"
          "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c><c "
          "r=\"D2\"><v>6</v></c></row>"
          "<row r=\"3\"><c r=\"A3\"><v>1</v></c><c r=\"B3\"><v>6</v></c><c "
          "r=\"D3\"><v>2</v></c></row>";
    RoundTrip t(makePackage(
        {{"xl/workbook.xml", plainWorkbook()}, {"xl/worksheets/sheet1.xml", sheetWith(rows)}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    const QString written = t.part("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(written.contains(u"<c r=\"C1\"><f t=\"array\" ref=\"C1\">SUM(A1:A3*B1:B3)</f>"))
        << s(written);
    EXPECT_TRUE(written.contains(u"<c r=\"D1\" cm=\"1\"><f t=\"array\" ref=\"D1:D3\">A1:A3*2</f>"))
        << s(written);
    Worksheet *ws = t.copy.sheet(0);
    EXPECT_EQ(s(ws->storedFormula(1, 3)), "SUM(A1:A3*B1:B3)");
    EXPECT_EQ(ws->value(2, 4).toDouble(), 6);

    // Rows inserted above move the array's area with it; a value typed over it
    // is a plain cell.
    ws->insertRows(1, 2);
    ws->setNumber(3, 3, 5);
    const QString moved
        = QString::fromUtf8(unpack(t.copy.toXlsx()).value("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(moved.contains(u"<f t=\"array\" ref=\"D3:D5\">A3:A5*2</f>")) << s(moved);
    EXPECT_TRUE(moved.contains(u"<c r=\"C3\"><v>5</v></c>")) << s(moved);
}

namespace {

// A compound file as the password-protecting writers leave it: a directory
// with the streams "EncryptionInfo" and "EncryptedPackage".
QByteArray encryptedPackage()
{
    QByteArray f(512 * 3, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](int at, quint16 v) {
        f[at] = char(v & 0xFF);
        f[at + 1] = char(v >> 8);
    };
    f.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(24, 0x3E);
    put16(26, 3);
    put16(28, 0xFFFE);
    put16(30, 9);
    put16(32, 6);
    put32(44, 1); // FAT sectors
    put32(48, 1); // first directory sector
    put32(56, 4096);
    put32(60, 0xFFFFFFFE);
    put32(68, 0xFFFFFFFE);
    put32(76, 0); // FAT in sector 0
    for (int i = 1; i < 109; ++i)
        put32(76 + 4 * i, 0xFFFFFFFF);
    const int fat = 512, dir = 1024;
    put32(fat, 0xFFFFFFFD);
    put32(fat + 4, 0xFFFFFFFE);
    for (int i = 2; i < 128; ++i)
        put32(fat + 4 * i, 0xFFFFFFFF);
    const char16_t *names[] = {u"Root Entry", u"EncryptionInfo", u"EncryptedPackage"};
    for (int e = 0; e < 3; ++e) {
        const int at = dir + 128 * e;
        const QString name = QString::fromUtf16(names[e]);
        for (int i = 0; i < name.size(); ++i)
            put16(at + 2 * i, name[i].unicode());
        put16(at + 64, quint16((name.size() + 1) * 2));
        f[at + 66] = char(e == 0 ? 5 : 2);
        f[at + 67] = 1;
        put32(at + 68, e == 1 ? 2 : 0xFFFFFFFF);
        put32(at + 72, 0xFFFFFFFF);
        put32(at + 76, e == 0 ? 1 : 0xFFFFFFFF);
        put32(at + 116, 0xFFFFFFFE);
    }
    return f;
}

} // namespace

TEST(ForeignWorkbook, ReadersDoNotRefuseWhatTheyCanRead)
{
    const QByteArray sheet = sheetWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v/></c>"
                                       "<c r=\"B1\" t=\"s\"><v>0</v></c></row>");
    const QByteArray sst
        = "<?xml version=\"1.0\"?><sst xmlns=\"" + mainNs + "\"><si><t>Смета</t></si></sst>";
    QByteArray utf16 = "\xFF\xFE";
    const QString wbText = QString::fromUtf8(plainWorkbook())
                               .replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    utf16.append(reinterpret_cast<const char *>(wbText.utf16()), wbText.size() * 2);
    struct Case
    {
        const char *what;
        QMap<QString, QByteArray> parts;
    };
    const Case cases[] = {
        {"shared-strings part spelt in another case",
         {{"xl/workbook.xml", plainWorkbook()},
          {"xl/SharedStrings.xml", sst},
          {"xl/worksheets/sheet1.xml", sheet}}},
        {"workbook part in UTF-16",
         {{"xl/workbook.xml", utf16},
          {"xl/sharedStrings.xml", sst},
          {"xl/worksheets/sheet1.xml", sheet}}},
        {"workbook part in UTF-16 without a byte order mark",
         {{"xl/workbook.xml", utf16.mid(2)},
          {"xl/sharedStrings.xml", sst},
          {"xl/worksheets/sheet1.xml", sheet}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RoundTrip t(makePackage(c.parts));
        EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
        for (Workbook *book : {&t.original, &t.copy}) {
            EXPECT_EQ(s(book->sheet(0)->name()), "Лист1");
            EXPECT_FALSE(book->sheet(0)->value(1, 1).isValid());
            EXPECT_EQ(s(book->sheet(0)->text(1, 2)), "Смета");
        }
    }
}

TEST(ForeignWorkbook, ChartSheetsAreCarriedOverInTheirPlace)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray workbook = "<?xml version=\"1.0\"?><workbook xmlns=\"" + mainNs
        + "\" xmlns:r=\"" + relNs
        + "\"><bookViews><workbookView activeTab=\"2\"/></bookViews><sheets>"
          "<sheet name=\"Данные\" sheetId=\"1\" r:id=\"rId1\"/>"
          "<sheet name=\"Диаграмма\" sheetId=\"2\" r:id=\"rId2\"/>"
          "<sheet name=\"Итог\" sheetId=\"3\" r:id=\"rId3\"/></sheets>"
          "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">Итог!$A$1:$B$2"
          "</definedName><definedName name=\"График\" localSheetId=\"1\">1</definedName>"
          "</definedNames></workbook>";
    const QByteArray rels
        = "<?xml version=\"1.0\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
        + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\""
        + rel + "chartsheet\" Target=\"chartsheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\""
        + rel + "worksheet\" Target=\"worksheets/sheet2.xml\"/></Relationships>";
    const QByteArray chart = "<?xml version=\"1.0\"?><chartsheet xmlns=\"" + mainNs
        + "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>";
    RoundTrip t(makePackage(
        {{"xl/workbook.xml", workbook},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/chartsheets/sheet1.xml", chart},
         {"xl/worksheets/sheet1.xml", sheetWith("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
         {"xl/worksheets/sheet2.xml", sheetWith("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    for (Workbook *book : {&t.original, &t.copy}) {
        ASSERT_EQ(book->sheetCount(), 2);
        EXPECT_EQ(s(book->sheet(1)->name()), "Итог");
        EXPECT_EQ(book->sheet(1)->value(1, 1).toDouble(), 2);
        EXPECT_EQ(book->activeSheetIndex(), 1);
        ASSERT_EQ(book->definedNames().size(), 1);
        EXPECT_EQ(book->definedNames()[0].localSheet, 1);
    }
    const QString wb = t.part("xl/workbook.xml");
    static const QRegularExpression sheetRe(QStringLiteral("<sheet name=\"([^\"]+)\""));
    QStringList order;
    for (auto it = sheetRe.globalMatch(wb); it.hasNext();)
        order << it.next().captured(1);
    EXPECT_EQ(s(order.join(u',')), "Данные,Диаграмма,Итог");
    EXPECT_TRUE(wb.contains(u"localSheetId=\"2\"")) << s(wb);
    EXPECT_TRUE(wb.contains(u"activeTab=\"2\"")) << s(wb);
    EXPECT_EQ(t.parts.value("xl/chartsheets/sheet1.xml"), chart);
    EXPECT_TRUE(
        t.part("xl/_rels/workbook.xml.rels").contains(u"Target=\"chartsheets/sheet1.xml\""));
}

TEST(ForeignWorkbook, APasswordProtectedFileSaysSo)
{
    const QByteArray data = encryptedPackage();
    Workbook book;
    try {
        book.loadXlsx(data);
        ADD_FAILURE() << "loaded";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(u"защищена паролем")) << s(e.message());
    }
    QTemporaryDir dir;
    for (const char *name : {"смета.xlsx", "смета.xls"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        try {
            book.load(path);
            ADD_FAILURE() << name << " loaded";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(u"защищена паролем")) << s(e.message());
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(name))) << s(e.message());
        }
    }
}

TEST(ForeignWorkbook, ACellAtTheBottomEdgeCostsOneRow)
{
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "<row r=\"1048576\"><c r=\"B1048576\"><f>A1+1</f><v>2</v></c></row>";
    RoundTrip t(makePackage(
        {{"xl/workbook.xml", plainWorkbook()}, {"xl/worksheets/sheet1.xml", sheetWith(rows)}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    for (Workbook *book : {&t.original, &t.copy}) {
        Worksheet *ws = book->sheet(0);
        EXPECT_LE(ws->rows().size(), 2u);
        EXPECT_EQ(ws->lastRow(), 1048576);
        EXPECT_EQ(ws->value(1048576, 2).toDouble(), 2);
    }
    // Rows that move stay in order and do not fill the gap.
    Worksheet *ws = t.copy.sheet(0);
    ws->deleteRows(2, 1000);
    ws->insertRows(1, 3);
    ws->setNumber(2, 1, 7);
    EXPECT_LE(ws->rows().size(), 4u);
    EXPECT_EQ(ws->lastRow(), 1048576 - 1000 + 3);
    EXPECT_EQ(ws->value(4, 1).toDouble(), 1);
    EXPECT_EQ(ws->value(2, 1).toDouble(), 7);
    EXPECT_EQ(s(ws->storedFormula(ws->lastRow(), 2)), "A4+1");
    EXPECT_TRUE(std::is_sorted(ws->rows().begin(), ws->rows().end(),
                               [](const auto &a, const auto &b) { return a.number < b.number; }));
}

TEST(ForeignWorkbook, SuperscriptGradientsAndEastAsianDateFormatsAreCarriedOver)
{
    const QByteArray styles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + mainNs + R"(">
<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>
<font><vertAlign val="superscript"/><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>
<fill><gradientFill degree="90"><stop position="0"><color rgb="FFFFFFFF"/></stop><stop position="1"><color rgb="FF4F81BD"/></stop></gradientFill></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>
<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/>
<xf numFmtId="58" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
</styleSheet>)";
    const QByteArray rows
        = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2</v></c><c r=\"B1\" s=\"2\"><v>3</v></c>"
          "<c r=\"C1\" s=\"3\"><v>45352</v></c></row>";
    RoundTrip t(makePackage({{"xl/workbook.xml", plainWorkbook()},
                             {"xl/styles.xml", styles},
                             {"xl/worksheets/sheet1.xml", sheetWith(rows)}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
    for (Workbook *book : {&t.original, &t.copy}) {
        Worksheet *ws = book->sheet(0);
        EXPECT_EQ(s(ws->style(1, 1).font.vertAlign), "superscript");
        EXPECT_TRUE(ws->style(1, 2).fill.gradient.contains(
            u"<stop position=\"1\"><color rgb=\"FF4F81BD\"/>"));
        EXPECT_NE(ws->style(1, 3).numberFormat, QStringLiteral("General"));
    }
    const QString written = t.part("xl/styles.xml");
    EXPECT_TRUE(written.contains(u"<vertAlign val=\"superscript\"/>")) << s(written);
    EXPECT_TRUE(written.contains(u"<fill><gradientFill degree=\"90\">")) << s(written);
    // A built-in date format stays built in, not a custom code of our own.
    static const QRegularExpression dateXf(QStringLiteral("<xf numFmtId=\"(\\d+)\""));
    QList<int> ids;
    for (auto it = dateXf.globalMatch(written); it.hasNext();)
        ids << it.next().captured(1).toInt();
    EXPECT_TRUE(std::any_of(ids.begin(), ids.end(), [](int id) { return id >= 27 && id <= 58; }))
        << s(written);
}

TEST(ForeignWorkbook, WholeNumbersAreWrittenAsIntegers)
{
    Workbook book;
    const double values[] = {10000000, -2e14, 120, 0.5, 1e20};
    for (int i = 0; i < 5; ++i)
        book.sheet(0)->setNumber(i + 1, 1, values[i]);
    const QString sheet
        = QString::fromUtf8(unpack(book.toXlsx()).value("xl/worksheets/sheet1.xml"));
    for (const char *v :
         {"<v>10000000</v>", "<v>-200000000000000</v>", "<v>120</v>", "<v>0.5</v>", "<v>1e+20</v>"})
        EXPECT_TRUE(sheet.contains(QString::fromLatin1(v))) << v << "\n" << s(sheet);
}

// Texts in several fonts within one cell (a bold word, a superscript "2" of
// "м2"), shared or inline: the pieces come back with their fonts; a text set
// over such a cell replaces them.
TEST(ForeignWorkbook, RichTextRunsAreKeptUntilATextIsSetOverThem)
{
    const QByteArray sst
        = "<?xml version=\"1.0\"?>\n<x:sst xmlns:x=\"" + mainNs + R"(" count="4" uniqueCount="3">
  <x:si><x:t>простой</x:t></x:si>
  <x:si>
    <x:r><x:rPr><x:b/><x:sz val="11"/><x:color rgb="FFFF0000"/><x:rFont val="Calibri"/></x:rPr><x:t>Итого</x:t></x:r>
    <x:r><x:t xml:space="preserve"> по смете</x:t></x:r>
  </x:si>
  <x:si><x:t>м</x:t><x:r><x:rPr><x:vertAlign val="superscript"/></x:rPr><x:t>2</x:t></x:r><x:rPh sb="0" eb="1"><x:t>ム</x:t></x:rPh></x:si>
</x:sst>)";
    const QByteArray rows
        = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
          "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>1</v></c>"
          "<c r=\"E1\" "
          "t=\"inlineStr\"><is><r><rPr><i/></rPr><t>курсив</t></r><r><t>_x005F_x000a_</t></r></"
          "is></c></row>";
    RoundTrip t(makePackage({{"xl/workbook.xml", plainWorkbook()},
                             {"xl/sharedStrings.xml", sst},
                             {"xl/worksheets/sheet1.xml", sheetWith(rows)}}));
    EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));

    struct Expected
    {
        int column;
        QString text;
        QList<QPair<QString, QString>> runs; // text, a piece of its font
    };
    const Expected cells[] = {
        {1, QStringLiteral("простой"), {}},
        {2,
         QStringLiteral("Итого по смете"),
         {{QStringLiteral("Итого"), QStringLiteral("<b/>")}, {QStringLiteral(" по смете"), {}}}},
        {3,
         QStringLiteral("м2"),
         {{QStringLiteral("м"), {}}, {QStringLiteral("2"), QStringLiteral("superscript")}}},
        {4,
         QStringLiteral("Итого по смете"),
         {{QStringLiteral("Итого"), QStringLiteral("<b/>")}, {QStringLiteral(" по смете"), {}}}},
        {5,
         QStringLiteral("курсив_x000a_"),
         {{QStringLiteral("курсив"), QStringLiteral("<i/>")}, {QStringLiteral("_x000a_"), {}}}},
    };
    for (Workbook *book : {&t.original, &t.copy}) {
        SCOPED_TRACE(book == &t.copy ? "copy" : "original");
        for (const Expected &e : cells) {
            const Cell *c = book->sheet(0)->cell(1, e.column);
            ASSERT_TRUE(c);
            EXPECT_EQ(s(c->text), s(e.text)) << e.column;
            ASSERT_EQ(c->runs ? c->runs->size() : 0, e.runs.size()) << e.column;
            for (qsizetype i = 0; i < e.runs.size(); ++i) {
                const TextRun &run = c->runs->at(i);
                EXPECT_EQ(s(run.text), s(e.runs[i].first)) << e.column;
                if (e.runs[i].second.isEmpty())
                    EXPECT_TRUE(run.properties.isEmpty()) << s(run.properties);
                else
                    EXPECT_TRUE(run.properties.contains(e.runs[i].second)) << s(run.properties);
            }
        }
    }
    const QString strings = t.part("xl/sharedStrings.xml");
    EXPECT_EQ(strings.count(u"Итого"), 1) << s(strings); // A2 and A4 share their string
    EXPECT_TRUE(strings.contains(u"<color rgb=\"FFFF0000\"/>")) << s(strings);

    // Plain text over a formatted cell drops its pieces; the other cell keeps them.
    t.copy.sheet(0)->setText(1, 2, QStringLiteral("Всего"));
    Workbook again;
    again.loadXlsx(t.copy.toXlsx());
    EXPECT_FALSE(again.sheet(0)->cell(1, 2)->runs);
    EXPECT_EQ(s(again.sheet(0)->text(1, 2)), "Всего");
    ASSERT_TRUE(again.sheet(0)->cell(1, 4)->runs);
    EXPECT_EQ(again.sheet(0)->cell(1, 4)->runs->size(), 2);
}

// Pages down "0" (as many as needed) and the other settings of fitting to
// pages come back as the file had them, fitting switched on or not.
TEST(ForeignWorkbook, FitToPagesSettingsAreCarriedOver)
{
    const struct
    {
        const char *sheetPr;
        const char *pageSetup;
        bool fit;
        int width, height;
        const char *written[3];
    } cases[] = {
        {"",
         "<pageSetup paperSize=\"9\" fitToHeight=\"0\" orientation=\"portrait\"/>",
         false,
         1,
         0,
         {"fitToHeight=\"0\"", "paperSize=\"9\"", ""}},
        {"<sheetPr><pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"1\"/></sheetPr>",
         "<pageSetup fitToWidth=\"1\" fitToHeight=\"0\"/>",
         true,
         1,
         0,
         {"<pageSetUpPr autoPageBreaks=\"0\" fitToPage=\"1\"/>", "fitToWidth=\"1\"",
          "fitToHeight=\"0\""}},
        {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>",
         "<pageSetup fitToWidth=\"2\"/>",
         true,
         2,
         1,
         {"fitToWidth=\"2\"", "fitToHeight=\"1\"", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pageSetup);
        const QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + mainNs + "\">"
            + QByteArray(c.sheetPr)
            + "<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
              "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
            + QByteArray(c.pageSetup) + "</worksheet>";
        RoundTrip t(makePackage(
            {{"xl/workbook.xml", plainWorkbook()}, {"xl/worksheets/sheet1.xml", sheet}}));
        EXPECT_TRUE(t.problems.isEmpty()) << s(t.problems.join(u'\n'));
        const PageSetup &page = t.copy.sheet(0)->pageSetup();
        EXPECT_EQ(page.fitToPage, c.fit);
        EXPECT_EQ(page.fitToWidth, c.width);
        EXPECT_EQ(page.fitToHeight, c.height);
        const QString written = t.part("xl/worksheets/sheet1.xml");
        for (const char *w : c.written)
            EXPECT_TRUE(written.contains(QString::fromUtf8(w))) << w << "\n" << s(written);
    }
}
