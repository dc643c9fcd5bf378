/*
 * Lays out the detail panel's path from the works sum to the grand total as formatted lines. It
 * follows the same steps as the totals: works coefficients, advance, lifting and purchase, the
 * information-only money lines, the optional balance deduction, materials, total discounts and
 * increases, overheads, then VAT. Each step is rounded to the kopeck through Money::round, so the
 * running sum follows the totals' rounded path.
 */
#include "core/estimate/CostBreakdown.h"

#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"

namespace ruvo {

namespace {

using Target = Coefficient::Target;
using Direction = Coefficient::Direction;

// A factor changes the sum by (v - 1) of it, a percentage by v % of it;
// to the kopeck, as the totals take it.
double change(const Coefficient &k, double sum)
{
    const double v = parseNumber(k.value);
    // A factor of 1,2 on 1000 adds 200; a percentage of 5 on 1000 adds 50.
    return Money::round(k.isPercent() ? sum * v / 100 : sum * v - sum);
}

} // namespace

QList<CostBreakdownLine> costBreakdown(double worksSum, const QList<Coefficient> &koef,
                                       const DocumentAmounts &amounts, DocumentKind kind,
                                       const QList<MaterialLine> &materials)
{
    QList<CostBreakdownLine> out;
    // line shows a step's change and the running sum; info shows an amount alone, with the sum
    // column left empty.
    const auto line = [&out](const QString &title, double value, double sum) {
        out.append({title, format2n(value), format2n(sum)});
    };
    const auto info = [&out](const QString &title, double value) {
        out.append({title, format2n(value), QString()});
    };

    double s = worksSum;
    out.append({QStringLiteral("Сумма работ"), QString(), format2n(s)});
    // All works increases apply before any works discount, each on the sum the previous step left.
    // For example, 1000 raised by 10 % gives 1100, and a 10 % discount then takes 110 off, giving
    // 990.
    for (const Direction direction : {Direction::Increase, Direction::Discount}) {
        const bool inc = direction == Direction::Increase;
        for (const Coefficient &k : koef) {
            if (!k.applies(Target::Works, direction))
                continue;
            const double c = change(k, s);
            s = Money::round(inc ? s + c : s - c);
            line(k.title, c, s);
        }
    }

    // Only a positive amount makes a line; the advance lowers the running sum, while lifting and
    // purchase raise it.
    if (amounts.advance > 0) {
        s = Money::round(s - Money::round(amounts.advance));
        line(QStringLiteral("Аванс"), amounts.advance, s);
    }
    if (amounts.lifting > 0) {
        s = Money::round(s + Money::round(amounts.lifting));
        line(QStringLiteral("Подъём материалов"), amounts.lifting, s);
    }
    if (amounts.purchase > 0) {
        s = Money::round(s + Money::round(amounts.purchase));
        line(QStringLiteral("Закупка материалов"), amounts.purchase, s);
    }
    const std::pair<const char16_t *, double> infos[] = {{u"Приход", amounts.income},
                                                         {u"З/п субподрядчиков", amounts.wages},
                                                         {u"Материал (чеки)", amounts.receipts},
                                                         {u"Прочии расходы", amounts.other},
                                                         {u"Транспорт", amounts.transport}};
    // The remainder line shows only when at least one of these is positive, and it never changes
    // the running sum.
    bool anyInfo = false;
    for (const auto &[title, value] : infos) {
        if (value > 0) {
            info(QString::fromUtf16(title), value);
            anyInfo = true;
        }
    }
    if (anyInfo)
        info(QStringLiteral("Остаток"), amounts.balance());
    // Only this flag moves the balance into the sum, and it does so even when no information line
    // was shown.
    if (amounts.deductBalance) {
        s = Money::round(s - amounts.balance());
        line(QStringLiteral("Вычет остатка из з/п"), amounts.balance(), s);
    }

    double t = s;
    double m = 0;
    // An act has no materials: t stays the works sum, no materials lines appear, and m stays 0.
    const bool withMaterials = kind != DocumentKind::Act;
    if (withMaterials) {
        // The materials lines are the steps of the materials cost itself, so
        // that they end where the totals' materials do.
        const MaterialsTotals mt = EstimateTotals::computeMaterialsTotals(materials, koef);
        m = mt.base;
        out.append({QStringLiteral("Стоимость материалов"), format2n(m), QString()});
        for (const MaterialsStep &step : mt.steps) {
            m = Money::round(step.discount ? m - step.amount : m + step.amount);
            line(step.title, step.amount, m);
        }
        m = mt.total;
        t = Money::round(s + m);
        out.append({QStringLiteral("Итого с материалами"), QString(), format2n(t)});
    }

    // Total discounts and then total increases act on works plus materials; VAT and overheads are
    // left for the last steps.
    for (const Coefficient &k : koef) {
        if (!k.applies(Target::Total, Direction::Discount))
            continue;
        const double c = change(k, t);
        t = Money::round(t - c);
        line(k.title, c, t);
    }
    for (const Coefficient &k : koef) {
        if (!k.applies(Target::Total, Direction::Increase) || k.isVat() || k.isOverheads())
            continue;
        const double c = change(k, t);
        t = Money::round(t + c);
        line(k.title, c, t);
    }
    // The materials come back out here, so overheads are a percentage of the works part only; m is
    // added back in the overheads and VAT lines.
    if (withMaterials)
        t = Money::round(t - m);

    double o = 0;
    for (const Coefficient &k : koef) {
        if (k.applies(Target::Total, Direction::Increase) && k.isOverheads()) {
            // Only the first overheads coefficient counts: 10 % of 5000 gives 500, and the line
            // shows 5500 plus the materials.
            o = Money::round(parseNumber(k.value) * t / 100);
            line(k.title, o, Money::round(Money::round(t + o) + (withMaterials ? m : 0)));
            break;
        }
    }
    for (const Coefficient &k : koef) {
        // Only the first VAT coefficient makes a line.
        if (!k.applies(Target::Total, Direction::Increase) || !k.isVat())
            continue;
        // The program adds the overheads before the materials come back.
        const double base = Money::round(Money::round(t + o) + (withMaterials ? m : 0));
        const double v = parseNumber(k.value);
        // Both modes show the grand total the totals arrive at.
        if (k.vatMode == Coefficient::VatMode::AddedOnTop) {
            // VAT added on top: 20 % of 1000 adds 200, giving 1200.
            const double vat = Money::round(v * base / 100);
            line(k.title, vat, Money::round(base + vat));
        } else {
            // VAT already included is taken out of the base: 20 % in 1200 is 1200 − 1200/1,2 =
            // 200, and the total stays 1200.
            line(k.title, Money::round(base - base / (v / 100 + 1)), base);
        }
        break;
    }
    return out;
}

} // namespace ruvo
