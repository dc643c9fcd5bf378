#pragma once

#include "core/estimate/CostBreakdown.h"

#include <QFrame>
#include <QPointer>

class QTableView;
class QTableWidget;
class QToolButton;

namespace ruvo {

// "Детализация расходов/коэффициентов": the read-only grid StringGridKoef,
// slid in over the estimate grid with a button that closes it.
class CostBreakdownDrawer : public QFrame
{
    Q_OBJECT
public:
    explicit CostBreakdownDrawer(QWidget *parent = nullptr);

    // MultiViewKoefShown: the lines computed when the panel slides in.
    void setLines(const QList<CostBreakdownLine> &lines);
    QTableWidget *grid() const { return m_grid; }
    QToolButton *closeButton() const { return m_closeButton; }

    // Lies over the left part of `view` and follows it, leaving the columns
    // from `keptColumn` on in sight, and whatever lies below the view (the
    // totals) free.
    void attachTo(QTableView *view, int keptColumn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTableWidget *m_grid = nullptr;
    QToolButton *m_closeButton = nullptr;
    QPointer<QTableView> m_view;
    QPointer<QObject> m_viewObject; // the same view, for its event filter
    int m_keptColumn = 0;
};

} // namespace ruvo
