// Values a read workbook's formulas get when they reach their cells through
// lookups over whole columns and rows, names, other sheets and shared formulas.
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include "OfficeTestTools.h"

#include <gtest/gtest.h>

using namespace ruvo::office;
using namespace ruvo::office::test;

namespace {

const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QByteArray text(const char *cell, const char *value)
{
    return QByteArray("<c r=\"") + cell + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}

// A formula whose cached value no computation gives, so that a kept value shows.
QByteArray formula(const char *cell, const char *f)
{
    return QByteArray("<c r=\"") + cell + "\" t=\"str\"><f>" + f + "</f><v>stale</v></c>";
}

// Units in A1:B2, the choice in L3; the cells to check stand in row 3.
QByteArray unitsSheet(const QByteArray &row3)
{
    return "<row r=\"1\">" + text("A1", "Metric") + text("B1", "kg") + "</row><row r=\"2\">"
        + text("A2", "Imperial") + text("B2", "lb") + "</row><row r=\"3\">" + text("L3", "Metric")
        + row3 + "</row>";
}

// The text of `cell` of the first sheet, as the written copy of the workbook
// holds it after recalculation; a number as its digits.
std::string recalculated(const QByteArray &sheets, const QByteArray &names,
                         const QList<QByteArray> &sheetData, const QString &cell)
{
    QMap<QString, QByteArray> parts;
    parts["xl/workbook.xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\""
        + mainNs + "\" xmlns:r=\"" + relNs + "\"><sheets>" + sheets + "</sheets>" + names
        + "</workbook>";
    for (int i = 0; i < sheetData.size(); ++i)
        parts[QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)]
            = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + mainNs
            + "\" xmlns:r=\"" + relNs + "\"><sheetData>" + sheetData[i]
            + "</sheetData></worksheet>";
    Workbook original;
    original.loadXlsx(makePackage(parts));
    Workbook copy;
    copy.loadXlsx(original.toXlsx());
    return copy.sheet(0)->value(cell).toString().toStdString();
}

const QByteArray oneSheet = "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>";
const QByteArray twoSheets
    = "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Лист 1\" sheetId=\"2\" "
      "r:id=\"rId2\"/>";

} // namespace

TEST(WorkbookValues, IfTakesTheTextOfTheCellItChooses)
{
    const QByteArray choose = formula("Q3", "IF($L$3=\"Metric\",O3,P3)");
    const struct
    {
        const char *what;
        QByteArray row3;
        const char *expected;
    } cases[] = {
        // Whole columns and rows reach past the cells the sheet holds.
        {"VLOOKUP over $A:$Z", formula("O3", "VLOOKUP($L$3,$A:$Z,2,FALSE)") + choose, "kg"},
        {"VLOOKUP of a column beyond the used ones",
         formula("O3", "VLOOKUP(L3,A:D,4,FALSE)") + choose, "0"},
        {"HLOOKUP of a row beyond the used ones",
         formula("O3", "HLOOKUP(\"Metric\",1:5,4,FALSE)") + choose, "0"},
        {"INDEX of a whole column", formula("O3", "INDEX(A:D,1,2)") + choose, "kg"},
        // One index counts along a single row or column.
        {"INDEX along a row", formula("O3", "INDEX(A1:B1,2)") + choose, "kg"},
        {"INDEX along a row by MATCH", formula("O3", "INDEX(A1:B1,MATCH(\"kg\",A1:B1,0))") + choose,
         "kg"},
        {"INDEX as the branch", formula("Q3", "IF($L$3=\"Metric\",INDEX(B1:B2,1),B2)"), "kg"},
        // Cells of one shared formula, translated along a row.
        {"shared formula",
         "<c r=\"O3\" t=\"str\"><f t=\"shared\" ref=\"O3:P3\" si=\"0\">B1</f><v>x</v></c>"
         "<c r=\"P3\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>x</v></c>"
             + choose,
         "kg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recalculated(oneSheet, {}, {unitsSheet(c.row3)}, QStringLiteral("Q3")),
                  c.expected)
            << c.what;
}

TEST(WorkbookValues, NamesAndOtherSheetsGiveTheirCells)
{
    const QByteArray other = "<row r=\"1\">" + text("A1", "m") + "</row>";
    const QByteArray names[] = {
        // A name of the other sheet left broken by a deleted sheet is not this sheet's.
        "<definedNames><definedName name=\"Unit\" localSheetId=\"1\">'Лист 1'!#REF!</definedName>"
        "<definedName name=\"Unit\">S!$B$1</definedName></definedNames>",
        "<definedNames><definedName name=\"Unit\">S!$B$1</definedName>"
        "<definedName name=\"Unit\" localSheetId=\"1\">'Лист 1'!#REF!</definedName></definedNames>",
    };
    for (const QByteArray &n : names)
        EXPECT_EQ(recalculated(twoSheets, n, {unitsSheet(formula("O3", "Unit")), other},
                               QStringLiteral("O3")),
                  "kg")
            << n.toStdString();
    for (const char *f : {"'Лист 1'!A1", "'лист 1'!A1"})
        EXPECT_EQ(recalculated(twoSheets, {}, {unitsSheet(formula("O3", f)), other},
                               QStringLiteral("O3")),
                  "m")
            << f;
    EXPECT_EQ(recalculated("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"It's\" "
                           "sheetId=\"2\" r:id=\"rId2\"/>",
                           {}, {unitsSheet(formula("O3", "'It''s'!A1")), other},
                           QStringLiteral("O3")),
              "m");
}
