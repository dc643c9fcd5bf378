/*
 * Builds and names cell rectangles on top of CellRef's own parsing and naming. Its constructor
 * sorts rows and columns separately, so any two opposite corners give the same range.
 */
#include "office/CellRange.h"

#include <algorithm>

namespace ruvo::office {

// Corners C1 and A3 give first A1 and last C3: the minimum and maximum are taken per coordinate,
// not per corner.
CellRange::CellRange(CellRef a, CellRef b)
    : first {std::min(a.row, b.row), std::min(a.column, b.column)}, last {std::max(a.row, b.row),
                                                                          std::max(a.column,
                                                                                   b.column)}
{ }

CellRange CellRange::fromName(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0) {
        const CellRef c = CellRef::fromName(name);
        // Without a colon the text must be one cell, which gives a one-cell range; otherwise the
        // result is a default range, which isValid rejects.
        return c.isValid() ? CellRange(c, c) : CellRange();
    }
    const CellRef a = CellRef::fromName(name.left(colon));
    const CellRef b = CellRef::fromName(name.mid(colon + 1));
    if (!a.isValid() || !b.isValid())
        return {};
    return CellRange(a, b);
}

QString CellRange::name() const
{
    // A one-cell range prints as "B2", not "B2:B2".
    if (first == last)
        return first.name();
    return first.name() + u':' + last.name();
}

} // namespace ruvo::office
