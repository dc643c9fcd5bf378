#pragma once

#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateGridObserver.h"

#include <QAbstractTableModel>

namespace ruvo {

// The estimate grid `StringGridDoc` as a table model over the core row list.
// Every edit goes through the core; the model only mirrors its changes.
class EstimateModel : public QAbstractTableModel, public EstimateGridObserver
{
    Q_OBJECT
public:
    explicit EstimateModel(EstimateGrid &grid, QObject *parent = nullptr);
    ~EstimateModel() override;

    EstimateGrid &grid() { return m_grid; }
    void setDragging(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // A user edit went through the core; the window follows it up.
    void edited(const ruvo::EstimateChange &change);

private:
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void rowAboutToBeMoved(int from, int to) override;
    void rowMoved() override;
    void aboutToReset() override;
    void resetDone() override;
    void cellsChanged(int first, int last) override;

    EstimateGrid &m_grid;
    bool m_dragging = false;
};

} // namespace ruvo
