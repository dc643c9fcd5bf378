/*
 * Builds the rows and coefficients that tests need through small inline helpers that start from a
 * default object. The row builders fill only the cells a case needs. The heading and total
 * builders write the texts renumbering produces, with subsections indented by eight spaces. The
 * list helpers read names and "№" ordinals back from rows or a grid. The coefficient builders
 * chain: percent and factor fix the form, overheads and vat fix an increase on the total, and
 * switchedOff clears checked on a copy.
 */
#pragma once

#include "core/coefficients/Coefficient.h"
#include "core/common/NumberText.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateRow.h"

#include <QStringList>

// The rows and coefficients tests build, named by what they are rather than
// by their stored texts.
namespace ruvo::test {

// A position with a rate number and a sum.
inline EstimateRow position(const QString &name, const QString &sum = QStringLiteral("100"),
                            const QString &rate = QStringLiteral("1-1"))
{
    EstimateRow row;
    // The default rate "1-1" and sum "100" make the row a position. Even an empty name with a sum
    // yields RowKind::Position in the kind tests.
    row.cell(colNumRasDoc) = rate;
    row.cell(colNameRabDoc) = name;
    row.cell(colSumDoc) = sum;
    return row;
}

// A position as the grid holds it after typing: its sum is the rounded
// product of quantity and price.
inline EstimateRow pricedPosition(const QString &rate, const QString &name, const QString &unit,
                                  const QString &quantity, const QString &price)
{
    EstimateRow row;
    row.cell(colNumRasDoc) = rate;
    row.cell(colNameRabDoc) = name;
    row.cell(colEdIzmDoc) = unit;
    row.cell(colKolvoDoc) = quantity;
    row.cell(colPriceDoc) = price;
    // The sum is written only when both quantity and price are given. Otherwise the sum cell stays
    // as a default row leaves it. For example, quantity "3" and price "140" give the product 420,
    // formatted with no decimals.
    if (!quantity.isEmpty() && !price.isEmpty())
        row.cell(colSumDoc) = formatFixed(parseNumber(quantity) * parseNumber(price), 0);
    return row;
}

// A row with only a name (and maybe a sum): a heading or a total.
inline EstimateRow named(const QString &name, const QString &sum = {})
{
    EstimateRow row;
    row.cell(colNameRabDoc) = name;
    // The sum cell is assigned even when sum is empty. Passing a sum such as "5" turns a heading
    // name into a position.
    row.cell(colSumDoc) = sum;
    return row;
}

// Headings and totals as renumbering writes them.
inline EstimateRow sectionHeading(int number, const QString &title)
{
    // For example, sectionHeading(1, "А") gives "РАЗДЕЛ 1. А", which RowText classes as having
    // both the section word and a label.
    return named(QStringLiteral("РАЗДЕЛ %1. %2").arg(number).arg(title));
}

inline EstimateRow sectionTotal(int number)
{
    return named(QStringLiteral("Итого по разделу %1").arg(number));
}

inline EstimateRow subsectionHeading(const QString &number, const QString &title)
{
    // The two-argument arg fills %1 and %2 in one pass, so a "%" in the number cannot be read as a
    // marker for the title. For example, ("1.1", "Б") gives eight spaces and then "§ 1.1. Б".
    return named(QString(8, QLatin1Char(' ')) + QStringLiteral("§ %1. %2").arg(number, title));
}

inline EstimateRow subsectionTotal(const QString &number)
{
    // For example, subsectionTotal("2.1") gives eight spaces followed by "Итого по § 2.1", a
    // SubsectionTotal that isTotalRow accepts.
    return named(QString(8, QLatin1Char(' ')) + QStringLiteral("Итого по § %1").arg(number));
}

inline QList<EstimateRow> namedRows(const QStringList &names)
{
    QList<EstimateRow> rows;
    for (const QString &n : names)
        rows.append(named(n));
    return rows;
}

inline QStringList namesOf(const QList<EstimateRow> &rows)
{
    QStringList names;
    for (const EstimateRow &r : rows)
        names.append(r.name());
    return names;
}

// Reads through grid.rows(), so it sees the rows as the grid currently decodes them.
inline QStringList namesOf(const EstimateGrid &grid)
{
    return namesOf(grid.rows());
}

// Collects each row's "№" cell, for comparison with sequence(n) after renumbering.
inline QStringList ordinalsOf(const EstimateGrid &grid)
{
    QStringList nums;
    for (const EstimateRow &r : grid.rows())
        nums.append(r.cell(colNumDoc));
    return nums;
}

// Gives "1" through count, for example "1", "2", "3" for 3. A count of zero or less gives an empty
// list.
inline QStringList sequence(int count)
{
    QStringList s;
    for (int i = 1; i <= count; ++i)
        s.append(QString::number(i));
    return s;
}

// A switched-on coefficient.
inline Coefficient coefficient(Coefficient::Target target, Coefficient::Direction direction,
                               Coefficient::Form form, const QString &title, const QString &value)
{
    Coefficient k;
    // Every built coefficient starts switched on, so it counts in the totals unless switchedOff is
    // applied.
    k.checked = true;
    k.title = title;
    k.value = value;
    k.target = target;
    k.direction = direction;
    k.form = form;
    return k;
}

inline Coefficient percent(Coefficient::Target target, Coefficient::Direction direction,
                           const QString &title, const QString &value)
{
    return coefficient(target, direction, Coefficient::Form::Percent, title, value);
}

inline Coefficient factor(Coefficient::Target target, Coefficient::Direction direction,
                          const QString &title, const QString &value)
{
    return coefficient(target, direction, Coefficient::Form::Factor, title, value);
}

// The totals know these two by their titles.
inline Coefficient overheads(const QString &value,
                             const QString &title = QStringLiteral("Накладные расходы, %"))
{
    return percent(Coefficient::Target::Total, Coefficient::Direction::Increase, title, value);
}

inline Coefficient vat(const QString &value, Coefficient::VatMode mode,
                       const QString &title = QStringLiteral("НДС, %"))
{
    Coefficient k
        = percent(Coefficient::Target::Total, Coefficient::Direction::Increase, title, value);
    // The VAT mode selects between adding on top and counting inside the total. With the same
    // figures, the totals test gets 1920 for AddedOnTop and 1600 for Included.
    k.vatMode = mode;
    return k;
}

// Takes the coefficient by value, so the caller's object stays checked and only the returned copy
// is off.
inline Coefficient switchedOff(Coefficient k)
{
    k.checked = false;
    return k;
}

} // namespace ruvo::test
