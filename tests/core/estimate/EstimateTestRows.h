#pragma once

#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateRow.h"

#include <QStringList>

namespace ruvo::test {

// A position with a rate number and a sum.
inline EstimateRow position(const QString &name, const QString &sum = QStringLiteral("100"),
                            const QString &rate = QStringLiteral("1-1"))
{
    EstimateRow row;
    row.cell(colNumRasDoc) = rate;
    row.cell(colNameRabDoc) = name;
    row.cell(colSumDoc) = sum;
    return row;
}

// A row with only a name: a heading or a total.
inline EstimateRow named(const QString &name)
{
    EstimateRow row;
    row.cell(colNameRabDoc) = name;
    return row;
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

inline QStringList namesOf(const EstimateGrid &grid)
{
    return namesOf(grid.rows());
}

inline QStringList ordinalsOf(const EstimateGrid &grid)
{
    QStringList nums;
    for (const EstimateRow &r : grid.rows())
        nums.append(r.cell(colNumDoc));
    return nums;
}

inline QStringList sequence(int count)
{
    QStringList s;
    for (int i = 1; i <= count; ++i)
        s.append(QString::number(i));
    return s;
}

} // namespace ruvo::test
