#pragma once

#include "core/coefficients/CostBreakdown.h"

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
    QTableWidget *grid() const { return StringGridKoef; }

private:
    QTableWidget *StringGridKoef = nullptr;
};

} // namespace ruvo
