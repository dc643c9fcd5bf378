#pragma once

#include "office/Outcome.h"

#include <QAbstractTableModel>

namespace ruvo {

class EstimateSession;

// The brigade grid (StringGridBrig) over the session's brigade rows. Typing
// goes through the session, which keeps k with the estimate row.
class BrigadeModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BrigadeModel(EstimateSession &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The session's rows changed: the same rows are redrawn, others reset.
    void refresh();

signals:
    // A typed value was not taken; the row stays as it was.
    void refused(const Outcome &outcome);

private:
    EstimateSession &m_session;
    int m_rows = 0;
};

} // namespace ruvo
