/*
 * Tests that SheetStreamReader, which hands a sheet to a callback one row at a time, gives the
 * same rows and the same errors as a full Workbook load of the same package. Each case builds a
 * one-sheet package through package and makePackage, reads it both ways and compares the results.
 * Some cases instead expect NeedsWorkbook, where the stream cannot read the sheet on its own. The
 * last test checks that the zip's size and checksum limits, the shared-strings limit and a
 * callback returning false each end the reading.
 */
#include "OfficeTestTools.h"

#include "office/Error.h"
#include "office/SheetStreamReader.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "office/ZipPackage.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace ruvo::office;

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Default member initializers let a case give only its leading fields. An empty field leaves its
// part or attribute out of the package.
struct Sheet
{
    QByteArray rows = {}; // the content of <sheetData>
    QByteArray strings = {}; // <si> items; no shared strings part when empty
    QByteArray styles = {}; // a styles part, or none
    QByteArray workbookPr = {}; // attributes of <workbookPr>
};

// Every package has one sheet named Прайс, linked as rId1, which makePackage points at sheet1.xml.
// Each sheet also gets a fixed dimension of A1:C3 and a merge of A1:B1, whatever its rows are.
QByteArray package(const Sheet &s)
{
    QMap<QString, QByteArray> parts;
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMain
                     + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships\"><workbookPr "
                     + s.workbookPr
                     + "/><sheets><sheet name=\"Прайс\" sheetId=\"1\" r:id=\"rId1\"/>"
                       "</sheets></workbook>");
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"),
                 "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain
                     + "\"><dimension ref=\"A1:C3\"/><sheetData>" + s.rows
                     + "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/>"
                       "</mergeCells></worksheet>");
    if (!s.strings.isEmpty())
        parts.insert(QStringLiteral("xl/sharedStrings.xml"),
                     "<?xml version=\"1.0\"?><sst xmlns=\"" + kMain + "\">" + s.strings + "</sst>");
    if (!s.styles.isEmpty())
        parts.insert(QStringLiteral("xl/styles.xml"), s.styles);
    return test::makePackage(parts);
}

using Rows = QList<QPair<int, QList<QPair<int, QString>>>>;

// What the workbook reader makes of the sheet, as the import reads it.
Rows workbookRows(const QByteArray &data)
{
    // Rows with no non-empty cell, and empty cells themselves, are left out here. streamedRows
    // keeps every row it is given, so equal results also require the stream to omit them.
    Workbook book;
    book.loadXlsx(data, {true, 1000});
    const Worksheet &ws = *book.activeSheet();
    Rows rows;
    for (const Worksheet::Row &row : ws.rows()) {
        QList<QPair<int, QString>> cells;
        for (const Cell &c : row.cells) {
            if (c.type != Cell::Type::Empty)
                cells.append({c.column, ws.text(row.number, c.column)});
        }
        if (!cells.isEmpty())
            rows.append({row.number, cells});
    }
    return rows;
}

Rows streamedRows(const QByteArray &data, SheetStreamReader::Result *result)
{
    Rows rows;
    *result = SheetStreamReader::read(data, 1000, [&](const StreamedRow &row) {
        QList<QPair<int, QString>> cells;
        for (const StreamedRow::Cell &c : row.cells)
            cells.append({c.column, c.text});
        rows.append({row.number, cells});
        return true;
    });
    return rows;
}

// Style index 0 is general, 1 and 3 use built-in format ids, and 2 uses the custom dd/mm/yyyy
// under id 164. A cell with s="9" has no entry in this list, so both readers must treat an
// out-of-range style the same way.
const QByteArray kDateStyles = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + kMain
    + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
      "<borders count=\"1\"><border/></borders>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/><xf numFmtId=\"4\" applyNumberFormat=\"1\"/>"
      "</cellXfs></styleSheet>";

// The rows the stream gives are those the workbook reader gives, cell for cell.
TEST(SheetStreamReaderTest, RowsAsTheWorkbookReaderReadsThem)
{
    using R = SheetStreamReader::Result;
    // Cells out of order or repeated inside one row are still read by the stream. Rows out of
    // order or repeated, and a formula with no cached value, make it answer NeedsWorkbook instead.
    const struct
    {
        const char *name;
        Sheet sheet;
        R result;
    } cases[] = {
        {"inline strings and numbers",
         {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Кирпич "
          "</t></is></c><c r=\"B1\"><v>1250.5</v></c><c r=\"C1\"><v>1E-3</v></c></row>"},
         R::Done},
        {"shared strings, rich text and phonetic guides",
         {"<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
          "<c r=\"C2\" t=\"s\"><v></v></c></row>",
          "<si><t>Цена</t></si><si><r><rPr><b/></rPr><t>Штука</t></r><r><t "
          "xml:space=\"preserve\">турка _x000D_</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"},
         R::Done},
        {"cells and rows without addresses",
         {"<row><c t=\"inlineStr\"><is><t>а</t></is></c><c><v>2</v></c></row>"
          "<row r=\"4\"><c r=\"C4\"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>"},
         R::Done},
        {"empty rows, formatted cells and gaps",
         {"<row r=\"1\"/><row r=\"2\"><c r=\"A2\" s=\"1\"/><c r=\"B2\" t=\"s\"/></row>"
          "<row r=\"7\" ht=\"20\" customHeight=\"1\"><c r=\"XFD7\"><v>9</v></c></row>"},
         R::Done},
        {"dates and number formats",
         {"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c><c r=\"B1\" s=\"2\"><v>45000.75</v>"
          "</c><c r=\"C1\" s=\"3\"><v>1234.5</v></c><c r=\"D1\" s=\"1\"><v>-1</v></c>"
          "<c r=\"E1\" s=\"9\"><v>0.1</v></c><c r=\"F1\" t=\"d\"><v>2024-02-29</v></c></row>",
          {},
          kDateStyles},
         R::Done},
        {"dates from 1904",
         {"<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>", {}, kDateStyles, "date1904=\"1\""},
         R::Done},
        {"booleans, errors and formulas with their values",
         {"<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>"
          "<c r=\"C1\" t=\"str\"><f>A1&amp;\"x\"</f><v>ИСТИНАx</v></c><c r=\"D1\"><f "
          "t=\"shared\" ref=\"D1:D2\" si=\"0\">B1*2</f><v>4</v></c></row>"
          "<row r=\"2\"><c r=\"D2\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"},
         R::Done},
        {"cells out of order and written twice",
         {"<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>33</v>"
          "</c></row>"},
         R::Done},
        {"rows out of order",
         {"<row r=\"3\"><c r=\"A3\"><v>3</v></c></row><row r=\"1\"><c "
          "r=\"A1\"><v>1</v></c></row>"},
         R::NeedsWorkbook},
        {"a row written twice",
         {"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"1\"><c "
          "r=\"B1\"><v>2</v></c></row>"},
         R::NeedsWorkbook},
        {"a formula without its value",
         {"<row r=\"1\"><c r=\"A1\"><v>1</v></c><c "
          "r=\"B1\"><f>A1+1</f></c></row>"},
         R::NeedsWorkbook},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = package(c.sheet);
        SheetStreamReader::Result result = R::Done;
        const Rows streamed = streamedRows(data, &result);
        EXPECT_EQ(result, c.result);
        if (c.result == R::Done) {
            // Requiring non-empty stream output stops two empty lists from passing as equal.
            EXPECT_FALSE(streamed.isEmpty());
            EXPECT_EQ(streamed, workbookRows(data));
        }
    }
}

// A damaged sheet is refused as the workbook reader refuses it.
TEST(SheetStreamReaderTest, DamagedSheetsRefusedAsTheWorkbookReaderRefusesThem)
{
    // 1001 cells in one row, one over the 1000 limit passed to both readers.
    QByteArray manyCells = "<row r=\"1\">";
    for (int c = 1; c <= 1001; ++c)
        manyCells += "<c><v>" + QByteArray::number(c) + "</v></c>";
    manyCells += "</row>";
    const struct
    {
        const char *name;
        Sheet sheet;
    } cases[] = {
        {"a cell address that is none", {"<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"}},
        {"a row number of 0", {"<row r=\"0\"><c><v>1</v></c></row>"}},
        {"a shared string that is not there",
         {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>", "<si><t>а</t></si>"}},
        {"XML broken inside the rows", {"<row r=\"1\"><c r=\"A1\"><v>1</v></row>"}},
        {"more cells than the limit", {manyCells}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = package(c.sheet);
        QString expected;
        // The workbook reader's message becomes the expected one. Both readers must throw an Error
        // for the case to pass.
        try {
            workbookRows(data);
            ADD_FAILURE() << "the workbook reader took it";
        } catch (const Error &e) {
            expected = e.message();
        }
        try {
            SheetStreamReader::read(data, 1000, [](const StreamedRow &) { return true; });
            ADD_FAILURE() << "the stream took it";
        } catch (const Error &e) {
            // Broken XML is worded by the XML reader, which stops at the same place.
            if (QByteArray(c.name).startsWith("XML"))
                EXPECT_TRUE(e.message().startsWith(
                    QStringLiteral("Часть «xl/worksheets/sheet1.xml» повреждена")))
                    << e.message().toStdString();
            else
                EXPECT_EQ(e.message(), expected);
        }
    }
}

// A sheet part that unpacks beyond its limit, or whose checksum is wrong,
// is refused even though it is never held whole.
TEST(SheetStreamReaderTest, PackageLimitsHoldWhileStreaming)
{
    const QByteArray data = package({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"});
    // A reader limited to 200 bytes per part. The sheet unpacks beyond that, so reading fails even
    // though the sheet is streamed.
    ZipReader small(data, 200, Workbook::MaxPackageSize);
    EXPECT_THROW(SheetStreamReader::read(small, 0, [](const StreamedRow &) { return true; }),
                 Error);

    // The stored checksum of the sheet changed: the data no longer matches it.
    QByteArray damaged = data;
    // The first occurrence is the name in the local file header, which starts 30 bytes into that
    // header, with the CRC-32 at offset 14. The last occurrence is the name in the central
    // directory, at 46 with its CRC at 16. Both CRCs are flipped alike, so the headers still agree
    // with each other and only the data disagrees with them.
    const qsizetype at = damaged.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(at, 30);
    damaged[at - 30 + 14] = char(damaged[at - 30 + 14] ^ 0x55); // local header crc
    const qsizetype central = damaged.lastIndexOf("xl/worksheets/sheet1.xml");
    damaged[central - 46 + 16] = char(damaged[central - 46 + 16] ^ 0x55); // central crc
    EXPECT_THROW(SheetStreamReader::read(damaged, 0, [](const StreamedRow &) { return true; }),
                 Error);

    // Shared strings are held for the sheet: more of them than the cells an
    // import reads is no price list, and is refused before they fill the memory.
    QByteArray strings;
    // 1001 strings, indices 0 to 1000, one more than the limit of 1000.
    for (int i = 0; i <= 1000; ++i)
        strings += "<si><t>" + QByteArray::number(i) + "</t></si>";
    try {
        SheetStreamReader::read(
            package({"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", strings}), 1000,
            [](const StreamedRow &) { return true; });
        ADD_FAILURE() << "1001 shared strings were read";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), Workbook::tooManyCellsMessage(1000));
    }

    // A handler that stops the reading stops it.
    int seen = 0;
    const QByteArray two = package({"<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c "
                                    "r=\"A2\"><v>2</v></c></row>"});
    // Returning false after the first row ends the reading with Stopped, and row 2 is never handed
    // over.
    EXPECT_EQ(SheetStreamReader::read(two, 0,
                                      [&](const StreamedRow &) {
                                          ++seen;
                                          return false;
                                      }),
              SheetStreamReader::Result::Stopped);
    EXPECT_EQ(seen, 1);
}

} // namespace
