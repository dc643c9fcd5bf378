/*
 * Computes the money figures of an estimate: the materials cost from its material lines and
 * coefficients, and the works, total, VAT and amount in words from its rows. TotalsCursor takes
 * the rows one at a time, adding position sums to the works, subsection and section sums and
 * recording a sum for each total row; once every row is in, finish runs the coefficient chain on
 * those sums. Every value is parsed through NumberReader, which counts text that does not parse
 * and builds one warning from the first such value. writeMaterialSums stores the per-line sums
 * that computeMaterialsTotals produced.
 */
#include "core/estimate/EstimateTotals.h"

#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/RowText.h"
#include "office/Error.h"

#include <cmath>

namespace ruvo {

namespace {

// Sums are whole numbers; reading them without the general parser keeps the
// recalculation of a big estimate fast. Exact up to 15 digits.
bool wholeNumber(const QString &text, double *value)
{
    const qsizetype n = text.size();
    qsizetype i = n > 0 && text.at(0) == u'-' ? 1 : 0;
    // An empty text or a lone "-" has no digits, and more than 15 digits may not be exact in a
    // double; all of these fall back to the general parser.
    if (i == n || n - i > 15)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *value = text.at(0) == u'-' ? -double(v) : double(v);
    return true;
}

// Parses values, counting those that do not parse as 0 and remembering the
// first of them for the one message the user gets.
class NumberReader
{
public:
    // Holds a reference, so readers built over one BadValues share its count: addRow makes a new
    // reader per row over the cursor's m_bad, and finish's reader then reports bad row sums
    // together with bad coefficient values.
    explicit NumberReader(TotalsCursor::BadValues &bad) : m_bad(bad) { }

    // `where` is a callable, called only for the first bad value, so the place text is built only
    // when a message needs it.
    template<typename Where>
    double read(const QString &text, Where where)
    {
        double v = 0;
        // Whole sums take the fast path; only text it rejects reaches tryParseNumber.
        if (wholeNumber(text, &v))
            return v;
        if (!tryParseNumber(text, &v)) {
            if (m_bad.count == 0)
                m_bad.first = QStringLiteral("«%1» (%2)").arg(text, where());
            ++m_bad.count;
        }
        return v;
    }

    QString message() const
    {
        if (m_bad.count == 0)
            return {};
        QString text
            = QStringLiteral("Значение %1 не является числом и принято за 0").arg(m_bad.first);
        // With three bad values the message names the first and adds "ещё: 2".
        if (m_bad.count > 1)
            text += QStringLiteral("; таких значений ещё: %1").arg(m_bad.count - 1);
        return text;
    }

private:
    TotalsCursor::BadValues &m_bad;
};

using Target = Coefficient::Target;
using Direction = Coefficient::Direction;

// The lambda keeps a reference to `k`, so it must be called while that coefficient lives; each use
// hands it straight to read.
auto koefPlace(const Coefficient &k)
{
    return [&k] {
        return QStringLiteral("коэффициент «%1»").arg(k.title);
    };
}

} // namespace

MaterialsTotals EstimateTotals::computeMaterialsTotals(const QList<MaterialLine> &materials,
                                                       const QList<Coefficient> &koef)
{
    MaterialsTotals out;
    TotalsCursor::BadValues bad;
    NumberReader reader(bad);
    out.sums.reserve(materials.size());
    for (const MaterialLine &m : materials) {
        const auto place = [&m] {
            return QStringLiteral("материал «%1»").arg(m.name);
        };
        const auto amount = [&](const QString &text) {
            // An empty or "0" quantity or price is 0 without parsing, so a blank field is never
            // reported as a bad value.
            return text.isEmpty() || text == QStringLiteral("0") ? 0.0 : reader.read(text, place);
        };
        // Each listed sum is money of its own: the list adds up to the base.
        const double sum = Money::round(amount(m.quantity) * amount(m.price));
        out.base += sum;
        out.sums.append({m.id, sum, formatGeneral(sum)});
    }
    // Each line's sum is already rounded; rounding the running total again removes the drift of
    // adding many doubles.
    out.base = Money::round(out.base);
    const double m = out.base;
    // Every increase on the base M, every discount on M + I; a factor v moves
    // the materials by (v - 1) of that, as it does the works.
    for (const Coefficient &k : koef) {
        if (!k.applies(Target::Materials, Direction::Increase))
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        // Every increase works on the base M, not on the running value: with M = 1000, a 10%
        // increase adds 100 and a factor 1,2 adds 200, together 300.
        const double amount = Money::round(k.isPercent() ? v * m / 100 : (v - 1) * m);
        out.increase = Money::round(out.increase + amount);
        out.steps.append({k.title, amount, false});
    }
    for (const Coefficient &k : koef) {
        if (!k.applies(Target::Materials, Direction::Discount))
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        // Every discount uses the same M + I, taken after all increases, not reduced by the
        // discounts before it: M = 1000, I = 100 and 5% gives 55.
        const double raised = Money::round(m + out.increase);
        const double amount = Money::round(k.isPercent() ? v * raised / 100 : (v - 1) * raised);
        out.decrease = Money::round(out.decrease + amount);
        out.steps.append({k.title, amount, true});
    }
    out.total = Money::round(m + out.increase - out.decrease);
    // The materials box is shown only for a positive base; negative or zero hides it.
    out.show = m > 0;
    out.label = QStringLiteral("Стоимость материалов");
    // The label shows how the box's figure comes about when it is not the sum.
    if (out.increase != 0 || out.decrease != 0) {
        // The label then reads the base, the increase and/or discount, and ends in " = ", so the
        // box's figure follows it.
        out.label += QLatin1Char(' ') + formatGeneral(m);
        if (out.increase != 0)
            out.label += QStringLiteral(" + удорожание материалов ") + formatGeneral(out.increase);
        if (out.decrease != 0)
            out.label += QStringLiteral(" - скидка на материалы ") + formatGeneral(out.decrease);
        out.label += QStringLiteral(" = ");
    }
    out.warning = reader.message();
    return out;
}

const SectionSum *TotalsCursor::addRow(const EstimateRow &row)
{
    // A subsection total sums the positions below its heading; a section
    // total every position since the previous section total.
    const int i = m_index++;
    const QString &name = row.name();
    if (row.isTotalRow()) {
        const qsizetype before = m_sums.size();
        // A row carrying both texts appends two entries, subsection first, so the pointer returned
        // is the section sum; a section total also resets the subsection.
        if (RowText::hasSubsectionTotalText(name)) {
            m_sums.append({i, m_subsection, formatFixed(m_subsection, 0)});
            m_subsection = 0;
        }
        if (RowText::hasSectionTotalText(name)) {
            m_sums.append({i, m_section, formatFixed(m_section, 0)});
            m_section = 0;
            m_subsection = 0;
        }
        // Points into m_sums, which the next append may move.
        return m_sums.size() > before ? &m_sums.constLast() : nullptr;
    }
    // A row with no sum adds nothing; a heading only restarts the subsection, while the section
    // sum keeps running across headings.
    if (row.sum().isEmpty()) {
        const RowKind kind = row.kind();
        if (kind == RowKind::SubsectionHeading || kind == RowKind::SectionHeading)
            m_subsection = 0;
        return nullptr;
    }
    // Only position rows reach here, so the sums on total rows are never counted again in the
    // works.
    const double s = NumberReader(m_bad).read(
        row.sum(), [i] { return QStringLiteral("строка %1").arg(i + 1); });
    m_works += s;
    m_subsection += s;
    m_section += s;
    return nullptr;
}

// The grid's path uses the same cursor as streamed rows, so both give the same figures.
TotalsResult EstimateTotals::computeTotals(const QList<EstimateRow> &rows, const TotalsInput &input)
{
    TotalsCursor cursor;
    for (const EstimateRow &row : rows)
        cursor.addRow(row);
    return cursor.finish(input);
}

TotalsResult TotalsCursor::finish(const TotalsInput &input)
{
    TotalsResult out;
    NumberReader reader(m_bad);
    out.worksLabel = QStringLiteral("Стоимость работ");
    out.totalLabel = EstimateTotals::totalLabel(input.kind);
    out.sectionSums = m_sums;
    // Sums typed by hand may carry kopecks, or more.
    double w = Money::round(m_works);
    out.worksSum = w;

    // Works: increases, then discounts, each on the running value.
    bool workApplied = false;
    for (const Coefficient &k : input.koef) {
        if (!k.applies(Target::Works, Direction::Increase))
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        // Unlike materials, work coefficients compound: w = 1000, then 10% gives 1100, then factor
        // 1,5 adds 550 for 1650. Discounts below also act on the running value.
        w = Money::round(w + Money::round(k.isPercent() ? w * v / 100 : w * v - w));
        workApplied = true;
    }
    for (const Coefficient &k : input.koef) {
        if (!k.applies(Target::Works, Direction::Discount))
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        w = Money::round(w - Money::round(k.isPercent() ? w * v / 100 : w * v - w));
        workApplied = true;
    }

    const DocumentAmounts &a = input.amounts;
    // The advance is taken off the works; lifting and purchase are added.
    w = Money::round(w - Money::round(a.advance) + Money::round(a.lifting)
                     + Money::round(a.purchase));
    out.balance = a.balance();
    // The balance is always reported but deducted only when the parameter asks for it.
    if (a.deductBalance)
        w = Money::round(w - out.balance);
    out.works = w;

    // The total coefficients act on works with materials; the overheads on
    // the works alone.
    const bool withMaterials = input.kind != DocumentKind::Act;
    // For an act the materials stay out of the total, though out.materials still reports them.
    const double mat = withMaterials ? Money::round(input.materials) : 0;
    out.materials = Money::round(input.materials);
    double t = Money::round(w + mat);
    double lastAmount = 0;
    for (const Coefficient &k : input.koef) {
        if (!k.applies(Target::Total, Direction::Discount))
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        lastAmount = Money::round(k.isPercent() ? t * v / 100 : t * v - t);
        // Total discounts come before total increases, both on works plus materials; VAT and
        // overheads are left for later.
        t = Money::round(t - lastAmount);
    }
    for (const Coefficient &k : input.koef) {
        if (!k.applies(Target::Total, Direction::Increase) || k.isVat() || k.isOverheads())
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        lastAmount = Money::round(k.isPercent() ? t * v / 100 : t * v - t);
        t = Money::round(t + lastAmount);
    }
    // Materials are taken out so the overheads act on the works alone, then added back; only the
    // first overheads row counts, its value always read as a percentage.
    t = Money::round(t - mat);
    for (const Coefficient &k : input.koef) {
        if (k.applies(Target::Total, Direction::Increase) && k.isOverheads()) {
            out.overheads = Money::round(t * reader.read(k.value, koefPlace(k)) / 100);
            t = Money::round(t + out.overheads);
            break;
        }
    }
    t = Money::round(t + mat);

    for (const Coefficient &k : input.koef) {
        // The VAT mode group is shown for the first VAT row whether or not it is switched on.
        if (k.isVat()) {
            out.hasVatRow = true;
            out.vatIncluded = k.vatMode == Coefficient::VatMode::Included;
            break;
        }
    }
    for (const Coefficient &k : input.koef) {
        if (!k.applies(Target::Total, Direction::Increase) || !k.isVat())
            continue;
        const double v = reader.read(k.value, koefPlace(k));
        // Only the first applied VAT row counts. Added on top grows the total; included only
        // extracts the VAT: t = 1200 and 20% gives 1200 - 1000 = 200, t unchanged. The guard skips
        // v = -100, which would divide by zero.
        if (k.vatMode == Coefficient::VatMode::AddedOnTop) {
            out.vat = Money::round(t * v / 100);
            t = Money::round(t + out.vat);
        } else if (v / 100 + 1 != 0) {
            out.vat = Money::round(t - t / (v / 100 + 1));
        }
        break;
    }
    out.total = t;

    // A non-finite total is spelled as 0 here; tooLarge below replaces those words.
    const double spelled = std::isfinite(t) ? t : 0.0;
    QString wordsProblem;
    // The window's component wins, then a given word list, then the built-in list of the currency;
    // a list that fails to load falls back to the built-in spelling.
    if (input.inWord) {
        input.inWord->setValue(spelled);
        out.words = input.inWord->text();
    } else if (!input.wordList.isEmpty()) {
        AmountInWords words;
        try {
            words.loadFromList(input.wordList);
            words.setValue(spelled);
            out.words = words.text();
        } catch (const Error &e) {
            out.words = AmountInWords::amountInWords(spelled, input.currency);
            wordsProblem = e.message().section(QLatin1Char('\n'), 0, 0);
        }
    } else {
        out.words = AmountInWords::amountInWords(spelled, input.currency);
    }
    out.totalText = format2n(t);
    // lastAmount holds the amount of the last total discount or increase run, so a later one
    // overrides an earlier one.
    out.totalEmphasis = workApplied || lastAmount > 0;
    out.warning = reader.message();
    if (out.warning.isEmpty())
        out.warning = wordsProblem;
    if (out.tooLarge()) {
        // Spelling it as zero would pass an overflow off as a real figure.
        out.warning = QString::fromUtf16(TotalsResult::tooLargeText);
        out.words = out.warning;
    }
    return out;
}

double DocumentAmounts::expenses() const
{
    // Each expense is rounded to the kopeck before the sum, so the printed lines add up.
    return Money::round(Money::round(transport) + Money::round(wages) + Money::round(receipts)
                        + Money::round(other));
}

double DocumentAmounts::balance() const
{
    return Money::round(Money::round(income) - expenses());
}

bool TotalsResult::tooLarge() const
{
    return !std::isfinite(total) || !std::isfinite(works) || !std::isfinite(worksSum)
        || !std::isfinite(materials);
}

// One UPDATE per listed sum, run as a single batch; an empty list runs nothing.
void EstimateTotals::writeMaterialSums(SqliteDatabase &db, const MaterialsTotals &totals)
{
    QStringList statements;
    statements.reserve(totals.sums.size());
    for (const MaterialSum &s : totals.sums) {
        statements.append(QStringLiteral("UPDATE materials SET summa=") + quoted(s.text)
                          + QStringLiteral(" WHERE _id=") + quoted(s.id));
    }
    if (!statements.isEmpty())
        runBatch(db, statements);
}

QString EstimateTotals::totalLabel(DocumentKind kind)
{
    // Every kind other than Estimate gets the act wording.
    return kind == DocumentKind::Estimate ? QStringLiteral("Сметная стоимость")
                                          : QStringLiteral("Основная зарплата");
}

QString EstimateTotals::checkedByCaption(DocumentKind kind)
{
    return kind == DocumentKind::Estimate ? QStringLiteral("Проверил") : QStringLiteral("Принял");
}

QString EstimateTotals::compiledByCaption(DocumentKind kind)
{
    return kind == DocumentKind::Estimate ? QStringLiteral("Составил") : QStringLiteral("Сдал");
}

} // namespace ruvo
