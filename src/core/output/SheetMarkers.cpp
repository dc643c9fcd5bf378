/*
 * Fills a template's header according to the captions found in column A. scanMarkers reads rows 1
 * to markerScanRows, compares each trimmed text with fixed markers and hands the row to the block
 * that writes that part: customer, object, contractor, name of works or title. It stops at the
 * first table marker, "1" or the offer's "№ п/п", and returns where the positions begin, where the
 * title is and whether the sheet is an offer. A block may insert a row, so the rows below move
 * down while the scan continues over them.
 */
#include "core/output/SheetMarkers.h"

#include "core/common/TextUtil.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "office/Range.h"
#include "office/Worksheet.h"

namespace ruvo {

using namespace SheetCells;
using office::HAlign;
using office::VAlign;

namespace {

void partyFont(office::Worksheet &s, int row, int lastColumn)
{
    // Size 10, not bold, from C to lastColumn, used only when legal details are appended to the
    // party's text.
    s.range(row, C, row, lastColumn).setFontSize(10).setBold(false);
}

void customerBlock(office::Worksheet &s, int r, const ExportDocument &doc)
{
    // Only the customer's text up to the first comma is kept. When that is empty, the block writes
    // nothing and the template row stays as it is.
    QString text = trimLow(upToFirstComma(doc.customer));
    if (text.isEmpty())
        return;
    // Legal details go on the same line. Otherwise a phone, if given, gets a new row below, which
    // pushes the template's later rows down by one.
    if (doc.customerAddLegal) {
        text += QStringLiteral(", ") + doc.customerLegal;
        partyFont(s, r, H);
    } else if (!trimLow(doc.customerPhone).isEmpty()) {
        s.insertRows(r + 1);
        s.setText(r + 1, A, QStringLiteral("Номер телефона:"));
        s.range(r + 1, A, r + 1, A).setBold();
        s.setText(r + 1, C, trimLow(doc.customerPhone));
    }
    s.range(r, C, r, H).merge().setHorizontalAlignment(HAlign::Left).setWrapText();
    s.range(r, A, r, J).setVerticalAlignment(VAlign::Top);
    s.setText(r, C, text);
    s.range(r, A, r, J).autoFit();
}

void contractorBlock(office::Worksheet &s, int r, const ExportDocument &doc)
{
    s.range(r, C, r, H)
        .merge()
        .setWrapText()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top);
    // The same colon as the other captions of the block.
    QString heading = doc.headings.contractorHeading;
    // An empty heading is written as it is, which clears the marker in A. "Исполнитель" would be
    // written as "Исполнитель:".
    if (!heading.isEmpty() && !heading.endsWith(QLatin1Char(':')))
        heading += QLatin1Char(':');
    s.setText(r, A, heading);
    QString text = doc.contractor;
    if (doc.contractorAddLegal) {
        text += QStringLiteral(", ") + doc.contractorLegal;
        partyFont(s, r, I);
    }
    s.setText(r, C, text);
    s.range(r, A, r, J).autoFit();
}

// A long address wraps inside the table's width instead of running past J,
// which would make every page print smaller.
void objectBlock(office::Worksheet &s, int r, const ExportDocument &doc)
{
    s.range(r, C, r, J)
        .merge()
        .setWrapText()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top);
    s.range(r, A, r, J).setVerticalAlignment(VAlign::Top);
    s.setText(r, C, doc.object);
    s.range(r, A, r, J).autoFit();
}

void nameOfWorksBlock(office::Worksheet &s, int r, const ExportDocument &doc)
{
    s.range(r, C, r + 1, J).merge();
    s.range(r, C, r, H)
        .merge()
        .setHorizontalAlignment(HAlign::General)
        .setVerticalAlignment(VAlign::Top)
        .setWrapText();
    s.setText(r, C, doc.nameOfWorks);
    s.range(r, A, r, J).autoFit();
}

void titleBlock(office::Worksheet &s, int r, const ExportDocument &doc)
{
    // Every kind other than Act gets the estimate's title and subtitle.
    const bool act = doc.kind == DocumentKind::Act;
    s.setText(r, A, act ? doc.headings.actTitle : doc.headings.estimateTitle);
    s.setText(r + 1, A, act ? doc.headings.actSubtitle : doc.headings.estimateSubtitle);
    s.setText(r + 2, A, doc.numberLine());
    // The total label sits in E three rows below the title, the row MarkerScan::headerTotalRow
    // reports for the grand total.
    s.setText(r + 3, E, doc.totalLabel);
}

// A heading line of the offer over the table's width, its row as high as the
// text needs.
void offerLine(office::Worksheet &s, int r, const QString &text)
{
    s.range(r, A, r, G).merge().setHorizontalAlignment(HAlign::Center).setWrapText();
    s.setText(r, A, text);
    s.range(r, A, r, G).autoFit();
}

// The offer's lines go above its "№ п/п" row, each only when that row exists: the name of works
// one row up, the number line two rows up and the object four rows up. With the marker in row 6
// they land in rows 5, 4 and 2, and row 3 is left as the template has it.
void offerHeading(office::Worksheet &s, int r, const ExportDocument &doc)
{
    // The sheet is renamed even when no heading line fits above the marker.
    s.setName(QStringLiteral("Коммерческое предложение"));
    if (r > 1)
        offerLine(s, r - 1, doc.nameOfWorks);
    if (r > 2)
        s.setText(r - 2, A, QStringLiteral("Коммерческое предложение ") + doc.numberLine());
    if (r > 4)
        offerLine(s, r - 4, doc.object);
}

} // namespace

MarkerScan scanMarkers(office::Worksheet &s, const ExportDocument &doc)
{
    MarkerScan scan;
    for (int r = 1; r <= markerScanRows; ++r) {
        const QString marker = trimLow(s.text(r, A));
        if (marker.isEmpty())
            continue;
        // "1" is the numbering row of an estimate or act table, and the positions go below it.
        if (marker == u"1") {
            scan.tableRow = r;
            break;
        }
        if (marker == u"№ п/п") {
            offerHeading(s, r, doc);
            scan.offer = true;
            // The offer's positions start two rows below its "№ п/п" header.
            scan.tableRow = r + 2;
            break;
        }
        if (marker == u"Заказчик:")
            customerBlock(s, r, doc);
        else if (marker == u"Объект:")
            objectBlock(s, r, doc);
        else if (marker == u"Подрядчик:")
            contractorBlock(s, r, doc);
        else if (marker == u"Наименование работ:")
            nameOfWorksBlock(s, r, doc);
        else if (marker == u"СМЕТА" || marker == u"АКТ") {
            titleBlock(s, r, doc);
            // Only the first title's row is recorded.
            if (scan.titleRow == 0)
                scan.titleRow = r;
            // The title written may itself read "СМЕТА" or "АКТ".
            r += 3;
        }
    }
    return scan;
}

} // namespace ruvo
