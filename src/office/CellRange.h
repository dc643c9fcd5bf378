#pragma once

#include "office/CellRef.h"

namespace ruvo::office {

// A rectangle of cells given by two corners (normalised so that first is top-left).
struct CellRange
{
    CellRef first;
    CellRef last;

    CellRange() = default;
    CellRange(CellRef a, CellRef b);
    CellRange(int row1, int column1, int row2, int column2)
        : CellRange(CellRef {row1, column1}, CellRef {row2, column2})
    { }

    // "A1:C3" or a single "B2"; invalid when the text is neither.
    static CellRange fromName(QStringView name);
    QString name() const;

    bool isValid() const { return first.isValid() && last.isValid(); }
    bool contains(CellRef c) const
    {
        return c.row >= first.row && c.row <= last.row && c.column >= first.column
            && c.column <= last.column;
    }
    bool intersects(const CellRange &o) const
    {
        return first.row <= o.last.row && o.first.row <= last.row && first.column <= o.last.column
            && o.first.column <= last.column;
    }
    int rowCount() const { return last.row - first.row + 1; }
    int columnCount() const { return last.column - first.column + 1; }

    friend bool operator==(const CellRange &, const CellRange &) = default;
};

} // namespace ruvo::office
