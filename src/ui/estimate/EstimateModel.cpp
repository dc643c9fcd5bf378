/*
 * A Qt table model that reads its rows and cells from an EstimateGrid and registers itself as that
 * grid's observer, so the grid's insert, remove, move and reset notices become the model's
 * matching begin and end calls. Edits from the view go to the grid's editCell, and the change it
 * returns is emitted as edited for the tab to follow up. Colours and alignment come from
 * EstimateCellStyle for each cell, with the grid's current cell, not the view's selection, and the
 * dragging flag deciding the selected look.
 */
#include "ui/estimate/EstimateModel.h"

#include "core/estimate/EstimateCellStyle.h"
#include "ui/common/GridFont.h"

#include <QColor>
#include <QFont>

namespace ruvo {

EstimateModel::EstimateModel(EstimateGrid &grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid)
{
    // The grid's row notices reach the overrides below only while this registration stands; the
    // destructor clears it again.
    m_grid.setObserver(this);
}

EstimateModel::~EstimateModel()
{
    m_grid.setObserver(nullptr);
}

void EstimateModel::setDragging(bool on)
{
    if (m_dragging == on)
        return;
    m_dragging = on;
    // The dragging flag enters every cell's style, but only the current row is repainted, and only
    // for its background.
    if (m_grid.hasCurrentRow())
        emit dataChanged(index(m_grid.currentRow(), 0),
                         index(m_grid.currentRow(), EstimateColumnCount - 1), {Qt::BackgroundRole});
}

int EstimateModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int EstimateModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : EstimateColumnCount;
}

QVariant EstimateModel::data(const QModelIndex &index, int role) const
{
    // A row past the grid's count gets no data rather than an out-of-range row lookup.
    if (!index.isValid() || index.row() >= m_grid.rowCount())
        return {};
    const EstimateRow &row = m_grid.row(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.cell(col);
    case Qt::ToolTipRole:
        return col == colNameRabDoc && !row.name().isEmpty() ? QVariant(row.name()) : QVariant();
    case Qt::FontRole: {
        return gridFont();
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::TextAlignmentRole: {
        // The selected cell is the grid's current cell; the view's own selection plays no part in
        // the colours.
        const bool selected = index.row() == m_grid.currentRow() && col == m_grid.currentColumn();
        const EstimateCellStyle s = EstimateCellStyle::of(row, col, selected, m_dragging);
        if (role == Qt::BackgroundRole)
            return QColor::fromRgba(s.background);
        if (role == Qt::ForegroundRole)
            return QColor::fromRgba(s.text);
        // Left, and any alignment not listed, falls through to left with vertical centring after
        // the switch.
        switch (s.alignment) {
        case EstimateCellStyle::Center:
            return int(Qt::AlignCenter);
        case EstimateCellStyle::Right:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case EstimateCellStyle::Left:
            break;
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    }
    return {};
}

QVariant EstimateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return EstimateRow::header(section);
    return {};
}

Qt::ItemFlags EstimateModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (EstimateGrid::isSelectableColumn(index.column()))
        f |= Qt::ItemIsSelectable;
    if (m_grid.isEditable(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool EstimateModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const EstimateChange change = m_grid.editCell(index.row(), index.column(), value.toString());
    // A refused value is told, though nothing changed.
    if (change.done || change.refused)
        emit edited(change);
    // The view hears false for a refused value, while edited still carries the refusal to the tab.
    return change.done;
}

void EstimateModel::rowsAboutToBeInserted(int first, int last)
{
    beginInsertRows({}, first, last);
}

void EstimateModel::rowsInserted()
{
    endInsertRows();
}

void EstimateModel::rowsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void EstimateModel::rowsRemoved()
{
    endRemoveRows();
}

void EstimateModel::rowAboutToBeMoved(int from, int to)
{
    // Qt wants the row before which the moved row lands, counted before the move: row 2 to row 5
    // passes 6, row 5 to row 2 passes 2.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void EstimateModel::rowMoved()
{
    endMoveRows();
}

void EstimateModel::aboutToReset()
{
    beginResetModel();
}

void EstimateModel::resetDone()
{
    endResetModel();
}

void EstimateModel::cellsChanged(int first, int last)
{
    // A reversed or out-of-range span emits nothing; a valid one marks whole rows across every
    // column and every role.
    if (first <= last && last < m_grid.rowCount())
        emit dataChanged(index(first, 0), index(last, EstimateColumnCount - 1));
}

} // namespace ruvo
