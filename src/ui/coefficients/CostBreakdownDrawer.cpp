#include "ui/coefficients/CostBreakdownDrawer.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ruvo {

CostBreakdownDrawer::CostBreakdownDrawer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiViewKoef"));
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("StringGridKoef"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Расшифровка"), QStringLiteral("Знач."), QStringLiteral("Сумма")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

void CostBreakdownDrawer::setLines(const QList<CostBreakdownLine> &lines)
{
    m_grid->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const CostBreakdownLine &l = lines.at(i);
        const QString cells[] = {l.title, l.value, l.sum};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
    }
}

} // namespace ruvo
