/*
 * Writes the totals lines under a document's table. Each line has a title, an optional amount and
 * a running total, and every total is a formula on the line before it, rounded to kopecks. The
 * caller gives the column layout and a nextRow callback that hands each line its row. It then
 * calls the steps in document order: startWorks or continueWorks set the works cell; coefficient,
 * parameter, remainder and payroll lines build on it; startMaterials and materialCoefficients
 * track the materials cell; totalWithMaterials, totalCoefficients and overheadsAndVat follow.
 * m_works collects every total cell in order, m_w is the current works base and m_m the materials
 * cell. Both m_w and m_m stay empty until their start call.
 */
#include "core/output/TotalsChain.h"

#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/output/ExportDocument.h"
#include "core/output/SheetCells.h"
#include "office/Range.h"
#include "office/Worksheet.h"

namespace ruvo {

using namespace SheetCells;
using office::HAlign;
using office::Range;
using office::VAlign;

namespace {

using Target = Coefficient::Target;
using Direction = Coefficient::Direction;

// A percentage shows its value, a factor "k=" and its value.
QString coefficientTitle(const Coefficient &k)
{
    // A 10 percent line reads "title 10"; a factor of 1,2 reads "title k=1,2".
    return k.isPercent() ? k.title + QLatin1Char(' ') + k.value
                         : k.title + QStringLiteral(" k=") + k.value;
}

// "=ОКРУГЛ(expr;2)": every amount and running total of the chain is money
// to the kopeck, as the program's totals take each step.
QString kopecks(const QString &expr)
{
    // kopecks("G40+G41") gives "=ОКРУГЛ(G40+G41;2)".
    return QStringLiteral("=ОКРУГЛ(") + expr + QStringLiteral(";2)");
}

} // namespace

TotalsChain::TotalsChain(office::Worksheet &sheet, const ExportDocument &doc,
                         const ChainColumns &columns, std::function<int()> nextRow)
    : s(sheet), m_doc(doc), m_c(columns), m_nextRow(std::move(nextRow))
{ }

void TotalsChain::startWorks(const QString &cell)
{
    // startWorks drops any earlier cells, while continueWorks keeps them.
    m_works = {cell};
    m_w = cell;
}

void TotalsChain::continueWorks(const QString &cell)
{
    m_works.append(cell);
    m_w = cell;
}

void TotalsChain::appendWorks(int row, bool setsWorks)
{
    // Every line's total cell joins m_works. Only setsWorks moves m_w, so lines past the works
    // total do not become the works base.
    m_works.append(ref(m_c.totalFirst, row));
    if (setsWorks)
        m_w = m_works.last();
}

int TotalsChain::line(const QString &title, const QString &amount, const QString &total,
                      const QString &note)
{
    // The row is taken once, before any cell is written, and m_lines counts each line.
    const int r = m_nextRow();
    ++m_lines;
    // A note gets its own merged cells only when the layout has note columns. Otherwise it follows
    // the title after a comma.
    const bool ownNote = !note.isEmpty() && m_c.noteFirst > 0;
    const int titleLast = ownNote ? m_c.noteFirst - 1 : m_c.titleLast;
    s.range(r, m_c.titleFirst, r, titleLast)
        .merge()
        .setHorizontalAlignment(HAlign::Left)
        .setVerticalAlignment(VAlign::Top)
        .setWrapText();
    if (ownNote) {
        // The note gets its own cells; under the title's merge it would not show.
        s.range(r, m_c.noteFirst, r, m_c.noteLast)
            .merge()
            .setItalic()
            .setHorizontalAlignment(HAlign::Left)
            .setVerticalAlignment(VAlign::Top)
            .setWrapText();
        s.setText(r, m_c.noteFirst, note);
        s.setText(r, m_c.titleFirst, title);
    } else {
        s.setText(r, m_c.titleFirst, note.isEmpty() ? title : title + QStringLiteral(", ") + note);
    }
    s.range(r, m_c.amountFirst, r, m_c.amountLast)
        .merge()
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Top)
        .setNumberFormat(moneyFormat);
    if (!amount.isEmpty()) {
        // An amount starting with '=' is a formula; any other text is parsed through putNumber.
        if (amount.startsWith(QLatin1Char('=')))
            s.setFormula(r, m_c.amountFirst, amount);
        else
            putNumber(s, r, m_c.amountFirst, amount);
    }
    s.range(r, m_c.totalFirst, r, m_c.totalLast)
        .merge()
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Top)
        .setNumberFormat(moneyFormat);
    if (!total.isEmpty())
        s.setFormula(r, m_c.totalFirst, total);
    // The rule is the top edge of the next row, so it runs under this line. A ruleFirst of 0 draws
    // none.
    if (m_c.ruleFirst > 0)
        s.range(r + 1, m_c.ruleFirst, r + 1, m_c.ruleLast)
            .setBorder(Range::EdgeTop, Range::Continuous, Range::Thin);
    // A long title or note wraps; the row grows to show all of it.
    s.range(r, m_c.titleFirst, r, m_c.totalLast).autoFit();
    return r;
}

int TotalsChain::coefficientLine(const Coefficient &k)
{
    const QString v = operand(k.value);
    const QString P = last();
    const bool discount = k.direction == Direction::Discount;
    // The line's row is the next one; its formulas refer to their own G.
    const QChar sign(discount ? u'-' : u'+');
    // The total is the previous one plus or minus this line's own amount cell, once the row is
    // known.
    const auto selfAmount = [this, sign, &P](int row) {
        return kopecks(P + sign + ref(m_c.amountFirst, row));
    };
    if (k.isPercent()) {
        // The row is known only once it is taken: write the total afterwards.
        const int r = line(coefficientTitle(k), kopecks(P + u'*' + v + u'%'), {});
        s.setFormula(r, m_c.totalFirst, selfAmount(r));
        return r;
    }
    // A factor shows only the new running total; it moves it by (v - 1) of
    // it, that change to the kopeck.
    const QString change
        = QStringLiteral("ОКРУГЛ(") + P + u'*' + v + u'-' + P + QStringLiteral(";2)");
    // A factor line has no amount. With P "G40" and an increase of 1,2, the total is
    // "=ОКРУГЛ(G40+ОКРУГЛ(G40*1,2-G40;2);2)".
    return line(coefficientTitle(k), {}, kopecks(P + sign + change));
}

void TotalsChain::workCoefficients()
{
    // All increases come before all discounts, each in koef order, and every line becomes the new
    // works base.
    for (const Direction d : {Direction::Increase, Direction::Discount}) {
        for (const Coefficient &k : m_doc.koef) {
            if (k.applies(Target::Works, d))
                appendWorks(coefficientLine(k), true);
        }
    }
}

void TotalsChain::parameterLines()
{
    const DocumentAmounts &a = m_doc.amounts;
    // amount, then the running total from the line's own amount cell
    const auto amountLine
        = [this](const QString &title, double amount, QChar sign, const QString &note) {
              const QString P = last();
              // The amount is written as a rounded number, not a formula, and the total adds or
              // subtracts it.
              const int r = line(title, formatGeneral(Money::round(amount)), {}, note);
              s.setFormula(r, m_c.totalFirst, kopecks(P + sign + ref(m_c.amountFirst, r)));
              appendWorks(r, true);
              return r;
          };
    // The advance is subtracted and its line is shown in blue.
    if (a.advance > 0) {
        const int r = amountLine(QStringLiteral("Аванс"), a.advance, u'-', m_doc.advanceComment);
        s.range(r, m_c.titleFirst, r, m_c.totalLast).setFontColor(blue);
    }
    if (a.lifting > 0) {
        QString note;
        // The lifting note appears only when price, quantity and floors are all positive. A
        // liftUnit of 1 labels the quantity as bags, anything else as tonnes.
        if (m_doc.liftPrice > 0 && m_doc.liftQuantity > 0 && m_doc.liftFloors > 0)
            note = QStringLiteral("Цена: ") + formatGeneral(m_doc.liftPrice) + QStringLiteral("   ")
                + (m_doc.liftUnit == 1 ? QStringLiteral("Меш.") : QStringLiteral("Тонн"))
                + QStringLiteral(": ") + formatGeneral(m_doc.liftQuantity)
                + QStringLiteral("     Этажи: ") + formatGeneral(m_doc.liftFloors);
        amountLine(QStringLiteral("Подъём материалов"), a.lifting, u'+', note);
    }
    if (a.purchase > 0) {
        // Only an automatic purchase explains itself with the receipts label.
        const QString note = m_doc.purchaseAuto
            ? QStringLiteral("стоимость материалов (чеки) ") + m_doc.receiptsLabel
            : QString();
        amountLine(QStringLiteral("Закупка материалов ") + QString::number(m_doc.purchasePercent)
                       + u'%',
                   a.purchase, u'+', note);
    }
}

void TotalsChain::remainderLine()
{
    const DocumentAmounts &a = m_doc.amounts;
    const double balance = a.balance();
    // Nothing is written when deduction is off or the balance is zero. A negative balance of -500
    // is marked "перерасход", and subtracting it raises the total by 500.
    if (!a.deductBalance || balance == 0)
        return;
    const QString P = last();
    const int r = line(QStringLiteral("Вычет остатка из зарплаты"), formatGeneral(balance), {},
                       balance < 0 ? QStringLiteral("перерасход") : QString());
    s.setFormula(r, m_c.totalFirst, kopecks(P + u'-' + ref(m_c.amountFirst, r)));
    appendWorks(r, true);
}

void TotalsChain::startMaterials(const QString &cell)
{
    m_m = cell;
}

void TotalsChain::materialCoefficients()
{
    if (m_m.isEmpty())
        return;
    // Every increase works on the materials sum; every discount on the value
    // the increases reached. A factor v moves the materials by (v - 1).
    const QString base = m_m;
    QString runningCell = m_m;
    const auto amountOf = [](const QString &cell, const Coefficient &k) {
        const QString v = operand(k.value);
        return k.isPercent() ? kopecks(cell + u'*' + v + u'%')
                             : kopecks(cell + QStringLiteral("*(") + v + QStringLiteral("-1)"));
    };
    const auto materialLine = [&](const Coefficient &k, const QString &on, QChar sign) {
        const QString previous = runningCell;
        const int r = line(coefficientTitle(k), amountOf(on, k), {});
        s.setFormula(r, m_c.totalFirst, kopecks(previous + sign + ref(m_c.amountFirst, r)));
        runningCell = ref(m_c.totalFirst, r);
    };
    for (const Coefficient &k : m_doc.koef) {
        if (k.applies(Target::Materials, Direction::Increase))
            materialLine(k, base, u'+');
    }
    const QString raised = runningCell;
    for (const Coefficient &k : m_doc.koef) {
        if (k.applies(Target::Materials, Direction::Discount))
            materialLine(k, raised, u'-');
    }
    // m_m moves to the last materials line, so totalWithMaterials and overheadsAndVat see the
    // materials after their coefficients.
    m_m = runningCell;
}

void TotalsChain::payrollLine()
{
    // The payroll line repeats the works total as "=cell" and becomes the works base itself.
    const int r = line(QStringLiteral("ФОТ"), {}, QLatin1Char('=') + m_w);
    appendWorks(r, true);
}

void TotalsChain::totalWithMaterials()
{
    if (m_m.isEmpty())
        return;
    // Works plus materials. appendWorks(false) keeps m_w on the works, so later steps still know
    // the works alone.
    const int r
        = line(QStringLiteral("Итого с материалами"), {}, kopecks(m_w + QLatin1Char('+') + m_m));
    appendWorks(r, false);
}

// The conditions match those under which workCoefficients, parameterLines and remainderLine write,
// so a caller can tell beforehand whether any works line will appear.
bool TotalsChain::hasWorksLines() const
{
    const DocumentAmounts &a = m_doc.amounts;
    if (a.advance > 0 || a.lifting > 0 || a.purchase > 0 || (a.deductBalance && a.balance() != 0))
        return true;
    for (const Coefficient &k : m_doc.koef) {
        if (k.applies(Target::Works, Direction::Increase)
            || k.applies(Target::Works, Direction::Discount))
            return true;
    }
    return false;
}

// Any coefficient on the total counts here, VAT and overheads included.
bool TotalsChain::hasTotalLines() const
{
    for (const Coefficient &k : m_doc.koef) {
        if (k.applies(Target::Total, Direction::Discount)
            || k.applies(Target::Total, Direction::Increase))
            return true;
    }
    return false;
}

void TotalsChain::totalCoefficients()
{
    // Overheads and VAT come last, on their own terms.
    for (const Direction d : {Direction::Discount, Direction::Increase}) {
        for (const Coefficient &k : m_doc.koef) {
            if (!k.applies(Target::Total, d)
                || (d == Direction::Increase && (k.isVat() || k.isOverheads())))
                continue;
            appendWorks(coefficientLine(k), false);
        }
    }
}

void TotalsChain::overheadsAndVat()
{
    // An act, or a document with no materials cell, puts overheads on the whole running total.
    // Otherwise the materials are taken out first: a total of 120 000 with materials of 20 000 at
    // 10% gives 10 000.
    const bool withMaterials = m_doc.kind != DocumentKind::Act && !m_m.isEmpty();
    for (const Coefficient &k : m_doc.koef) {
        if (!k.applies(Target::Total, Direction::Increase) || !k.isOverheads())
            continue;
        // On the works alone: the materials cost is taken out of the base.
        const QString v = operand(k.value);
        const QString P = last();
        const QString amount = withMaterials
            ? kopecks(u'(' + P + u'-' + m_m + QStringLiteral(")*") + v + u'%')
            : kopecks(P + u'*' + v + u'%');
        const int r = line(k.title + QLatin1Char(' ') + k.value, amount, {});
        s.setFormula(r, m_c.totalFirst, kopecks(P + u'+' + ref(m_c.amountFirst, r)));
        appendWorks(r, false);
        // Only the first overheads coefficient is written.
        break;
    }
    for (const Coefficient &k : m_doc.koef) {
        if (!k.applies(Target::Total, Direction::Increase) || !k.isVat())
            continue;
        const QString v = operand(k.value);
        const QString P = last();
        int r = 0;
        // Added on top, VAT is round(P*v%) and is added to the total. Included, the line shows P -
        // P/(1+v/100) and repeats P as its total: 120 000 at 20% shows 20 000 and the total stays
        // 120 000.
        if (k.vatMode == Coefficient::VatMode::AddedOnTop) {
            r = line(k.title + QLatin1Char(' ') + k.value, kopecks(P + u'*' + v + u'%'), {});
            s.setFormula(r, m_c.totalFirst, kopecks(P + u'+' + ref(m_c.amountFirst, r)));
        } else {
            // Included in the price: the share of the total, which stays.
            r = line(QStringLiteral("В том числе НДС ") + k.value + u'%',
                     kopecks(P + QStringLiteral("-") + P + QStringLiteral("/(1+") + v
                             + QStringLiteral("/100)")),
                     QLatin1Char('=') + P);
        }
        appendWorks(r, false);
        // Only the first VAT coefficient is written.
        break;
    }
}

} // namespace ruvo
