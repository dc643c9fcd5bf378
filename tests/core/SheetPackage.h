/*
 * Builds in memory a minimal xlsx package with one sheet, for tests that feed hand-written rows to
 * the readers. sheetPackage wraps the given <sheetData> rows in the content types, the package and
 * workbook relationships, a workbook naming the one sheet, and the worksheet itself. inlineCell
 * makes one cell for such a row with its text inline, so the package needs no shared strings part.
 */
#pragma once

#include "office/ZipPackage.h"

#include <QByteArray>

namespace ruvo::test {

// An xlsx package of one sheet whose <sheetData> holds `rows`.
inline QByteArray sheetPackage(const QByteArray &rows)
{
    // The common prefix of every namespace and relationship type URI below.
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    // The package's rId1 points to the workbook, and the workbook's rId1 points to
    // worksheets/sheet1.xml relative to xl/, so the two ids do not clash.
    return office::ZipPackage::write(
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\"?><Types xmlns=\"" + ns
              + "package/2006/content-types\"><Default Extension=\"xml\" "
                "ContentType=\"application/xml\"/></Types>"},
         {QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
              + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
              + "officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/></Relationships>"},
         {QStringLiteral("xl/workbook.xml"),
          "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\""
              + ns
              + "officeDocument/2006/relationships\"><sheets><sheet name=\"Прайс\" sheetId=\"1\" "
                "r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"" + ns
              + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
              + "officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<?xml version=\"1.0\"?><worksheet xmlns=\"" + ns
              + "spreadsheetml/2006/main\"><sheetData>" + rows + "</sheetData></worksheet>"}},
        1);
}

inline QByteArray inlineCell(const QByteArray &ref, const QByteArray &text)
{
    // Neither ref nor text is escaped: callers must pass bytes that are already valid XML.
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace ruvo::test
