#pragma once

namespace ruvo {

// Told about each row-level change of an EstimateGrid before and after it
// happens, in the order a QAbstractItemModel needs for its begin/end calls.
class EstimateGridObserver
{
public:
    virtual ~EstimateGridObserver() = default;

    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted() = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved() = 0;
    // `to` is the row's index after the move. For beginMoveRows the
    // destination is `to + 1` when moving down and `to` when moving up.
    virtual void rowAboutToBeMoved(int from, int to) = 0;
    virtual void rowMoved() = 0;
    virtual void aboutToReset() = 0;
    virtual void resetDone() = 0;
    // Cell texts of rows first..last changed (no row added or removed).
    virtual void cellsChanged(int first, int last) = 0;
};

} // namespace ruvo
