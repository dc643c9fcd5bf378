#include "core/output/CrewSheetLayout.h"

#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/estimate/EstimateTotals.h"
#include "core/estimate/RowText.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "core/output/SheetMarkers.h"
#include "office/Error.h"
#include "office/Range.h"
#include "office/Worksheet.h"

namespace ruvo {

using namespace SheetCells;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

CrewFigures crewFigures(const ExportDocument &doc)
{
    CrewFigures out;
    out.rows = doc.pricedRows();
    // Only the plain sums and the words: the customer's coefficients,
    // parameters and materials do not reach the crew.
    TotalsInput crewInput;
    crewInput.kind = DocumentKind::Act;
    crewInput.currency = doc.currency;
    crewInput.wordList = doc.wordList;
    const TotalsResult crew = EstimateTotals::computeTotals(out.rows, crewInput);
    out.sectionSums = sectionSumsByRow(crew);
    for (double &sum : out.sectionSums)
        sum = roundHalfAway(sum, 2);
    out.crewTotal = roundHalfAway(crew.worksSum, 2);
    out.words = crew.words;
    TotalsInput clientInput;
    clientInput.kind = DocumentKind::Act;
    out.clientTotal
        = roundHalfAway(EstimateTotals::computeTotals(doc.rows, clientInput).worksSum, 2);
    out.income = roundHalfAway(out.clientTotal - out.crewTotal, 2);
    return out;
}

namespace {

class CrewSheetFiller
{
public:
    CrewSheetFiller(Worksheet &sheet, const ExportDocument &doc, const CrewFigures &figures)
        : s(sheet), doc(doc), fig(figures)
    { }

    CrewSheetRows fill();

private:
    void positions(int tableRow);
    void position(const EstimateRow &row);
    int summaryLine(const QString &caption, bool bold);
    void signatures();

    Worksheet &s;
    const ExportDocument &doc;
    const CrewFigures &fig;
    CrewSheetRows out;
    int r = 0;
    QList<int> totalRows; // rows whose J holds a section or subsection sum
};

CrewSheetRows CrewSheetFiller::fill()
{
    // The header as the document's own, titled for the crew, with the crew's
    // total where the customer's cost would stand.
    ExportDocument header = doc;
    header.kind = doc.kind == DocumentKind::Estimate ? DocumentKind::Estimate : DocumentKind::Act;
    header.templateKind = DocumentTemplate::Own;
    header.headings.estimateSubtitle = QString::fromUtf16(CrewSheet::subtitle);
    header.headings.actSubtitle = QString::fromUtf16(CrewSheet::subtitle);
    header.totalLabel = QString::fromUtf16(CrewSheet::crewTotalCaption);
    const MarkerScan scan = scanMarkers(s, header);
    if (scan.tableRow == 0 || scan.offer)
        throw Error(ErrorCode::Document,
                    QStringLiteral("В шаблоне не найдена строка с номерами столбцов таблицы."));
    positions(scan.tableRow);

    // The crew's total adds up the crew's positions as shown: every sum of
    // the table but the section and subsection sums.
    out.crewTotal = summaryLine(QString::fromUtf16(CrewSheet::crewTotalCaption), true);
    QString sum = r - 1 >= out.firstPosition
        ? QStringLiteral("СУММ(J%1:J%2)").arg(out.firstPosition).arg(r - 1)
        : QStringLiteral("0");
    for (int t : std::as_const(totalRows))
        sum += QStringLiteral("-J") + QString::number(t);
    s.setFormula(out.crewTotal, I, QStringLiteral("=ОКРУГЛ(") + sum + QStringLiteral(";2)"));
    s.range(r, A, r, J).setBorder(Range::EdgeTop, Range::Continuous, Range::Medium);
    s.range(r, I, r, J).setUnderline();
    if (doc.totalInWords) {
        ++r;
        amountInWordsLine(s, r, B, J, fig.words);
    }
    ++r;
    out.clientTotal = summaryLine(QString::fromUtf16(CrewSheet::clientTotalCaption), false);
    s.setNumber(out.clientTotal, I, fig.clientTotal);
    out.income = summaryLine(QString::fromUtf16(CrewSheet::incomeCaption), true);
    s.setFormula(out.income, I,
                 QStringLiteral("=ОКРУГЛ(I%1-I%2;2)").arg(out.clientTotal).arg(out.crewTotal));
    s.range(r, E, r, J).setFontColor(green);

    out.headerTotal = scan.headerTotalRow();
    if (out.headerTotal > 0) {
        s.setFormula(out.headerTotal, I, QStringLiteral("=I") + QString::number(out.crewTotal));
        s.range(out.headerTotal, I, out.headerTotal, J).merge().setNumberFormat(moneyFormat);
    }
    signatures();
    out.last = r;
    if (scan.tableRow > 1)
        setPrintTitleRows(s, scan.tableRow - 1, scan.tableRow);
    return out;
}

void CrewSheetFiller::positions(int tableRow)
{
    r = tableRow;
    out.firstPosition = tableRow + 1;
    const QString indent(RowText::subsectionIndent, QLatin1Char(' '));
    for (qsizetype i = 0; i < fig.rows.size(); ++i) {
        const EstimateRow &row = fig.rows.at(i);
        ++r;
        const QString name = trimLow(row.name());
        const bool subsection = RowText::hasSubsectionSign(name);
        const bool total = row.isTotalRow();
        if (subsection) {
            s.range(r, B, r, J).setBold();
            s.range(r, B, r, F).merge().setWrapText();
            s.setText(r, B, indent + name);
        } else if (RowText::hasSectionWord(name) || total) {
            s.range(r, B, r, J).setBold();
            Range names = s.range(r, B, r, F);
            names.merge().setWrapText();
            if (total)
                names.setHorizontalAlignment(HAlign::Center);
            s.setText(r, B, name);
        } else {
            s.setText(r, A, row.rateNumber());
            s.range(r, B, r, F).merge().setHorizontalAlignment(HAlign::Left).setWrapText();
            s.setText(r, B, name);
            s.setText(r, G, row.unit());
            putNumber(s, r, H, row.quantity());
            double price = 0;
            if (tryParseNumber(row.price(), &price))
                s.setNumber(r, I, roundHalfAway(price, 2));
            else
                putNumber(s, r, I, row.price());
            s.range(r, A, r, J).setVerticalAlignment(VAlign::Top);
        }
        if (total) {
            const auto found = fig.sectionSums.constFind(int(i));
            if (found != fig.sectionSums.cend()) {
                s.setNumber(r, J, *found);
                totalRows.append(r);
            }
        } else if (!row.sum().isEmpty()) {
            position(row);
        }
        s.range(r, I, r, J).setNumberFormat(moneyFormat);
    }
    if (r >= out.firstPosition) {
        s.range(out.firstPosition, A, r, J).setBorders(Range::Continuous, Range::Thin);
        s.range(out.firstPosition, A, r, J).autoFit();
    }
    if (tableRow > 1)
        s.range(tableRow - 1, A, tableRow, J).setBorders(Range::Continuous, Range::Thin);
}

// The crew's sum of a row: the product the sheet recomputes when it is the
// grid's rounded product, else the grid's figure as it stands.
void CrewSheetFiller::position(const EstimateRow &row)
{
    double q = 0;
    double price = 0;
    double sum = 0;
    const bool product = tryParseNumber(row.quantity(), &q) && tryParseNumber(row.price(), &price)
        && formatFixed(q * roundHalfAway(price, 2), 0) == row.sum();
    if (product)
        s.setFormula(r, J, QStringLiteral("=ОКРУГЛ(H%1*I%1;0)").arg(r));
    else if (tryParseNumber(row.sum(), &sum))
        s.setNumber(r, J, roundHalfAway(sum, 2));
    else
        s.setText(r, J, row.sum());
}

int CrewSheetFiller::summaryLine(const QString &caption, bool bold)
{
    ++r;
    s.range(r, E, r, H).merge().setHorizontalAlignment(HAlign::Right);
    s.setText(r, E, caption);
    s.range(r, I, r, J).merge().setNumberFormat(moneyFormat).setHorizontalAlignment(HAlign::Right);
    if (bold)
        s.range(r, E, r, J).setBold();
    return r;
}

void CrewSheetFiller::signatures()
{
    r = SheetCells::signatureLines(s, r, doc);
}

} // namespace

CrewSheetRows fillCrewSheet(Worksheet &sheet, const ExportDocument &doc, const CrewFigures &figures)
{
    return CrewSheetFiller(sheet, doc, figures).fill();
}

} // namespace ruvo
