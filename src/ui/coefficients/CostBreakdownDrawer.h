#pragma once

#include "core/estimate/CostBreakdown.h"

#include <QWidget>

class QTableWidget;

namespace ruvo {

// "Детализация расходов/коэффициентов": the read-only grid StringGridKoef.
class CostBreakdownDrawer : public QWidget
{
    Q_OBJECT
public:
    explicit CostBreakdownDrawer(QWidget *parent = nullptr);

    // MultiViewKoefShown: the lines computed when the panel slides in.
    void setLines(const QList<CostBreakdownLine> &lines);
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid = nullptr;
};

} // namespace ruvo
