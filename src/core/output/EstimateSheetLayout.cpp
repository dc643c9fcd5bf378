/*
 * Fills the own template's sheet with an estimate or act. The positions come first, starting below
 * the table's heading row, and the chain of total lines follows them. EstimateSheetFiller keeps
 * one running row r; TotalsChain takes its rows from the same counter, so every block lands just
 * below the previous one. fill runs the steps in a fixed order because each chain line refers to
 * the line before it. The materials block and its chain steps are added only for an estimate that
 * has materials. The rows that callers need are returned in EstimateSheetRows.
 */
#include "core/output/EstimateSheetLayout.h"

#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/estimate/RowText.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "core/output/TotalsChain.h"
#include "office/Range.h"
#include "office/Worksheet.h"

namespace ruvo {

using namespace SheetCells;
using office::HAlign;
using office::Range;
using office::VAlign;
using office::Worksheet;

namespace {

class EstimateSheetFiller
{
public:
    // The lambda lets the chain take its next row from this filler's counter, so lines written by
    // the chain and by the filler never overlap.
    EstimateSheetFiller(Worksheet &sheet, const ExportDocument &doc, const TotalsResult &totals,
                        const MaterialsTotals &materials)
        : s(sheet), doc(doc), totals(totals), mat(materials),
          chain(sheet, doc, chainColumns, [this] { return ++r; })
    { }

    EstimateSheetRows fill(const MarkerScan &scan);

private:
    // These are the column letters the chain writes its titles, notes, amounts, totals and rule
    // borders into. They match the B:J span the positions use.
    static constexpr ChainColumns chainColumns {.titleFirst = B,
                                                .titleLast = D,
                                                .noteFirst = D,
                                                .noteLast = F,
                                                .amountFirst = G,
                                                .amountLast = H,
                                                .totalFirst = I,
                                                .totalLast = J,
                                                .ruleFirst = B,
                                                .ruleLast = J};

    void positions(int tableRow);
    void incomeAndExpenses();
    void materialsBlock();
    void grandTotal(const MarkerScan &scan);
    void closingLines();

    void materialRow(const ExportMaterial &m, double sum, bool customers);

    Worksheet &s;
    const ExportDocument &doc;
    const TotalsResult &totals;
    const MaterialsTotals &mat;
    // r is the last row written; each block advances it before writing.
    EstimateSheetRows out;
    int r = 0;
    TotalsChain chain;
};

// The order of steps is needed: a chain line references chain.last(), so moving a step changes
// what each formula adds to.
EstimateSheetRows EstimateSheetFiller::fill(const MarkerScan &scan)
{
    positions(scan.tableRow);
    chain.startWorks(ref(I, out.positionsTotal));
    chain.workCoefficients();
    chain.parameterLines();
    incomeAndExpenses();
    // Acts, and estimates without materials, skip the materials block and its three chain steps
    // entirely.
    if (doc.kind == DocumentKind::Estimate && !doc.materials.isEmpty()) {
        materialsBlock();
        chain.materialCoefficients();
        chain.payrollLine();
        chain.totalWithMaterials();
    }
    chain.totalCoefficients();
    chain.overheadsAndVat();
    grandTotal(scan);
    closingLines();
    out.last = r;
    // Every page of a long estimate shows the table's heading.
    if (scan.tableRow > 1)
        setPrintTitleRows(s, scan.tableRow - 1, scan.tableRow);
    return out;
}

void EstimateSheetFiller::positions(int tableRow)
{
    // Rows are advanced before writing, so the first position lands at tableRow + 1.
    r = tableRow;
    out.firstPosition = tableRow + 1;
    QList<int> sectionTotals;
    QList<int> subsectionTotals;
    qsizetype subsectionTaken = 0; // subsection totals before the current section
    QList<int> sectionStarts; // rows of the section headings, J
    int subsectionFirst = 0;
    // With a brigade the prices and sums come from the brigade rows.
    const QList<EstimateRow> rows = doc.pricedRows();
    const QString spaces(8, QLatin1Char(' '));
    for (const EstimateRow &row : rows) {
        ++r;
        const QString name = trimLow(row.name());
        const bool subsection = RowText::hasSubsectionSign(name);
        // Only whether the list is empty is read later, so recording the heading row is enough.
        if (RowText::startsWithSectionWord(name))
            sectionStarts.append(r);
        // A subsection heading row, one with the sign but without total text, marks where its
        // subsection's sum starts.
        if (subsection && !RowText::hasSubsectionTotalText(name))
            subsectionFirst = r;
        if (RowText::hasSectionTotalText(name)) {
            sectionTotals.append(r);
            if (!sectionStarts.isEmpty()) {
                // As the grid counts: every position since the previous
                // section total, also one put before this section's heading.
                const int start = sectionTotals.size() > 1
                    ? sectionTotals.at(sectionTotals.size() - 2) + 1
                    : out.firstPosition;
                QString f = QStringLiteral("=СУММ(J%1:J%2)").arg(start).arg(r - 1);
                // Subsection totals are compared by row number, not by text;
                // those before `start` were taken by earlier sections.
                for (; subsectionTaken < subsectionTotals.size()
                     && subsectionTotals.at(subsectionTaken) <= start;
                     ++subsectionTaken) { }
                for (qsizetype t = subsectionTaken; t < subsectionTotals.size(); ++t)
                    f += QStringLiteral("-J") + QString::number(subsectionTotals.at(t));
                s.setFormula(r, J, f);
            }
        }
        if (!subsection && (RowText::hasSectionWord(name) || RowText::hasSectionTotalText(name))) {
            s.range(r, B, r, J).setBold();
            Range names = s.range(r, B, r, F);
            names.merge().setWrapText();
            if (RowText::hasSectionTotalText(name))
                names.setHorizontalAlignment(HAlign::Center);
            s.setText(r, B, name);
        } else if (!subsection) {
            s.setText(r, A, row.rateNumber());
            s.range(r, B, r, F).merge().setHorizontalAlignment(HAlign::Left).setWrapText();
            s.setText(r, B, name);
            s.setText(r, G, row.unit());
            putNumber(s, r, H, row.quantity());
            putNumber(s, r, I, row.price());
            s.range(r, A, r, J).setVerticalAlignment(VAlign::Top);
        } else {
            s.range(r, B, r, J).setBold();
            s.range(r, B, r, F).merge().setWrapText();
            s.setText(r, B, spaces + name);
            if (RowText::hasSubsectionTotalText(name)) {
                subsectionTotals.append(r);
                // Without a preceding subsection heading there is no range to sum, so the typed
                // sum is written instead.
                if (subsectionFirst > 0)
                    s.setFormula(r, J,
                                 QStringLiteral("=СУММ(J%1:J%2)").arg(subsectionFirst).arg(r - 1));
                else
                    putNumber(s, r, J, row.sum());
            }
        }
        // Every row the totals count shows its sum, rounded as the grid rounds
        // it; a sum that is not the product of its cells stays as it is.
        if (!row.sum().isEmpty() && !row.isTotalRow()) {
            double q = 0;
            double pr = 0;
            // Quantity 2 and price 150.5 give 301, and formatFixed(301, 0) matches a sum of "301",
            // so the cell becomes a rounded product formula. A typed "300" does not match and is
            // written as the number 300.
            if (tryParseNumber(row.quantity(), &q) && tryParseNumber(row.price(), &pr)
                && formatFixed(q * pr, 0) == row.sum())
                s.setFormula(r, J, QStringLiteral("=ОКРУГЛ(H%1*I%1;0)").arg(r));
            else
                s.setNumber(r, J, parseNumber(row.sum()));
        }
        s.range(r, I, r, J).setNumberFormat(moneyFormat);
    }
    // An empty table writes no border and no autofit on a reversed range.
    if (r >= out.firstPosition) {
        s.range(out.firstPosition, A, r, J).setBorders(Range::Continuous, Range::Thin);
        // One pass over the block: each pass walks every merge of the sheet.
        s.range(out.firstPosition, A, r, J).autoFit();
    }
    if (tableRow > 1)
        s.range(tableRow - 1, A, tableRow, J).setBorders(Range::Continuous, Range::Thin);

    // Итого subtracts every section and subsection total: what is left is the
    // plain sum of the positions, whatever the nesting.
    ++r;
    out.positionsTotal = r;
    s.range(r, E, r, F).merge().setHorizontalAlignment(HAlign::Center);
    s.range(r, E, r, J).setBold().setFontColor(purple);
    s.setText(r, E, QStringLiteral("Итого"));
    // With positions on rows 15–30, section totals on 22 and 30 and a subsection total on 20, the
    // formula is =ОКРУГЛ(СУММ(J15:J30)-J22-J30-J20;2); mid(1) strips the leading "=". An empty
    // table gives =ОКРУГЛ(0;2).
    QString f = r - 1 >= out.firstPosition
        ? QStringLiteral("=СУММ(J%1:J%2)").arg(out.firstPosition).arg(r - 1)
        : QStringLiteral("=0");
    for (int t : std::as_const(sectionTotals))
        f += QStringLiteral("-J") + QString::number(t);
    for (int t : std::as_const(subsectionTotals))
        f += QStringLiteral("-J") + QString::number(t);
    // Written into I, the cell the merge keeps; a typed sum may carry kopecks.
    s.setFormula(r, I, QStringLiteral("=ОКРУГЛ(") + f.mid(1) + QStringLiteral(";2)"));
    s.range(r, I, r, J).merge().setNumberFormat(moneyFormat).setHorizontalAlignment(HAlign::Right);
}

void EstimateSheetFiller::incomeAndExpenses()
{
    const DocumentAmounts &a = doc.amounts;
    const bool anyExpense = a.wages > 0 || a.receipts > 0 || a.other > 0 || a.transport > 0;
    const double balance = a.balance();
    // The program deducts the balance whenever the option is on, so the
    // remainder row is written then even without income or expenses.
    const bool remainder = (a.income > 0 && anyExpense) || (a.deductBalance && balance != 0);
    // With nothing to show, the block writes no spacer row either.
    if (a.income <= 0 && !anyExpense && !remainder)
        return;
    ++r;
    // Each line takes the next row, writes its rounded amount in C and returns the row so callers
    // can style it.
    const auto line = [this](const QString &title, double amount, const QString &comment) {
        ++r;
        s.setText(r, A, title);
        s.setNumber(r, C, Money::round(amount));
        s.range(r, C, r, C).setNumberFormat(moneyFormat);
        if (!comment.isEmpty()) {
            s.setText(r, D, comment);
            s.range(r, D, r, D).setItalic();
        }
        return r;
    };
    if (a.income > 0) {
        const int row = line(QStringLiteral("Приход"), a.income, doc.incomeComment);
        s.range(row, A, row, C).setBold();
        s.range(row, A, row, D).setFontColor(green);
    }
    if (anyExpense) {
        ++r;
        s.setText(r, A, QStringLiteral("Расход:"));
        s.range(r, A, r, D).setBold().setFontColor(blue);
    }
    if (a.wages > 0)
        line(doc.wagesLabel + u':', a.wages, doc.wagesComment);
    if (a.receipts > 0)
        line(QStringLiteral("Чеки"), a.receipts, {});
    if (a.other > 0)
        line(QStringLiteral("Прочие расходы"), a.other, doc.otherComment);
    if (a.transport > 0)
        line(QStringLiteral("Доставка материалов"), a.transport, {});
    if (anyExpense) {
        const int row = line(QStringLiteral("Итого расходы"), a.expenses(), {});
        s.range(row, A, row, D).setBold().setFontColor(blue);
        s.range(row, A, row, D).setBorder(Range::EdgeTop, Range::Continuous, Range::Thin);
    }
    if (!remainder)
        return;
    const int row = line(QStringLiteral("Остаток"), balance, {});
    s.range(row, A, row, F).setFontColor(red);
    s.setText(row, D,
              balance < 0 ? QStringLiteral("(Перерасход)") : QStringLiteral("(Приход - расходы)"));
    s.range(row, D, row, D).setItalic();
    if (balance < 0)
        s.range(row, D, row, F).setFontColor(blue);
    // For example, if the chain's last value is 10000 and C holds a balance of 1500, the row shows
    // 8500. A balance of -500 gives 10500, which is why the grand total is then labelled "Плюс
    // перерасход".
    if (a.deductBalance) {
        // The works chain goes on from here, as the program's works value does.
        s.range(row, I, row, J)
            .merge()
            .setHorizontalAlignment(HAlign::Right)
            .setNumberFormat(moneyFormat);
        s.setFormula(row, I,
                     QStringLiteral("=ОКРУГЛ(") + chain.last() + QStringLiteral("-C")
                         + QString::number(row) + QStringLiteral(";2)"));
        chain.continueWorks(ref(I, row));
    }
}

// The caller supplies the sum; the material's own sum text only decides whether the J cell is
// written.
void EstimateSheetFiller::materialRow(const ExportMaterial &material, double sum, bool customers)
{
    ++r;
    s.range(r, A, r, F).merge().setHorizontalAlignment(HAlign::Left).setWrapText();
    s.setText(r, A, material.name);
    s.setText(r, G, material.unit);
    putNumber(s, r, H, material.quantity);
    putNumber(s, r, I, material.price);
    // A material with no quantity, price or sum leaves J blank, so a text-only line shows no zero.
    if (!material.quantity.isEmpty() || !material.price.isEmpty() || !material.sum.isEmpty())
        s.setNumber(r, J, sum);
    s.range(r, I, r, J).setNumberFormat(moneyFormat);
    s.range(r, A, r, J)
        .setBorder(Range::EdgeTop, Range::Continuous, Range::Thin)
        .setVerticalAlignment(VAlign::Top);
    if (customers)
        s.range(r, A, r, J).setItalic().setFontColor(green);
    s.range(r, A, r, J).autoFit();
}

// The first callback writes the customer's-materials heading and the second writes each material
// row, both taking their rows from r.
void EstimateSheetFiller::materialsBlock()
{
    ++r;
    s.setText(r, B, QStringLiteral("Материалы"));
    s.range(r, B, r, B).setBold().setUnderline().setFontSize(12);
    forEachMaterialInListOrder(
        doc.materials, mat,
        [this] {
            ++r;
            s.setText(r, A, QStringLiteral("Материалы заказчика:"));
            s.range(r, A, r, B).setBold().setItalic().setFontColor(green);
        },
        [this](const ExportMaterial &m, double sum, bool customers) {
            materialRow(m, sum, customers);
        });
    // The plain sum of the listed materials; the coefficient lines below
    // bring it to the materials cost.
    ++r;
    s.range(r, A, r, J).setBorder(Range::EdgeTop, Range::Continuous, Range::Thin);
    s.range(r, E, r, F).merge().setBold().setHorizontalAlignment(HAlign::Center);
    s.setText(r, E, QStringLiteral("Итого"));
    s.range(r, I, r, J)
        .merge()
        .setBold()
        .setNumberFormat(moneyFormat)
        .setHorizontalAlignment(HAlign::Right);
    // The plain base is written as a number, and the chain's materials lines start from this cell.
    s.setNumber(r, I, mat.base);
    chain.startMaterials(ref(I, r));
}

// The formula comes from the chain, so the grand total is whatever the last chain line gives.
void EstimateSheetFiller::grandTotal(const MarkerScan &scan)
{
    ++r;
    out.grandTotal = r;
    s.range(r, B, r, J).setBold();
    s.range(r, A, r, J).setBorder(Range::EdgeTop, Range::Continuous, Range::Medium);
    s.range(r, D, r, D).setHorizontalAlignment(HAlign::Center);
    s.setText(r, B, QStringLiteral("ВСЕГО"));
    s.setFormula(r, I, chain.grandTotalFormula());
    s.range(r, I, r, J)
        .merge()
        .setFontSize(11)
        .setUnderline()
        .setNumberFormat(moneyFormat)
        .setHorizontalAlignment(HAlign::Right);
    if (doc.amounts.deductBalance) {
        s.setText(r, C,
                  doc.amounts.balance() < 0 ? QStringLiteral("(Плюс перерасход)")
                                            : QStringLiteral("(С вычетом остатка из зарплаты)"));
        s.range(r, C, r, C).setFontColor(blue).setItalic();
    }
    out.headerTotal = scan.headerTotalRow();
    // 0 means the template has no title line, so no header cell is linked.
    if (out.headerTotal > 0) {
        s.setFormula(out.headerTotal, I, QStringLiteral("=I") + QString::number(r));
        s.range(out.headerTotal, I, out.headerTotal, J).merge().setNumberFormat(moneyFormat);
    }
    if (doc.totalInWords) {
        ++r;
        amountInWordsLine(s, r, B, J, totals.words);
    }
}

void EstimateSheetFiller::closingLines()
{
    if (doc.commentOn) {
        ++r;
        s.setText(r, B, doc.comment);
        s.range(r, B, r, D).setItalic();
    }
    // signatureLines returns the last row it used, which becomes out.last.
    r = SheetCells::signatureLines(s, r, doc);
}

} // namespace

// A temporary filler does one pass; its rows are returned by value.
EstimateSheetRows fillEstimateSheet(Worksheet &sheet, const ExportDocument &doc,
                                    const MarkerScan &scan, const TotalsResult &totals,
                                    const MaterialsTotals &materials)
{
    return EstimateSheetFiller(sheet, doc, totals, materials).fill(scan);
}

} // namespace ruvo
