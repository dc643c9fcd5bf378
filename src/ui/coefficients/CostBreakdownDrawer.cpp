#include "ui/coefficients/CostBreakdownDrawer.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ruvo {

CostBreakdownDrawer::CostBreakdownDrawer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiViewKoef"));
    StringGridKoef = new QTableWidget(0, 3, this);
    StringGridKoef->setObjectName(QStringLiteral("StringGridKoef"));
    StringGridKoef->setHorizontalHeaderLabels(
        {QStringLiteral("Расшифровка"), QStringLiteral("Знач."), QStringLiteral("Сумма")});
    StringGridKoef->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridKoef->verticalHeader()->setVisible(false);
    StringGridKoef->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StringGridKoef);
}

void CostBreakdownDrawer::setLines(const QList<CostBreakdownLine> &lines)
{
    StringGridKoef->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const CostBreakdownLine &l = lines.at(i);
        const QString cells[] = {l.title, l.value, l.sum};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGridKoef->setItem(i, c, item);
        }
    }
}

} // namespace ruvo
