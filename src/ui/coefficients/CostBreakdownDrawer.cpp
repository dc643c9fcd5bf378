/*
 * Makes a framed panel with a title, a close button and a three-column read-only table, and lays
 * it over the left part of a table view. setLines fills the table. attachTo reparents the panel to
 * the view's parent and calls place whenever the view is resized or moved or its header changes.
 * place works out the panel's rectangle from the view's geometry and the kept column's position.
 * The view is held through guarded pointers, so place does nothing once the view is gone.
 */
#include "ui/coefficients/CostBreakdownDrawer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

namespace {
// Upper bound of the panel's width, in pixels.
constexpr int kWidest = 420;
// Narrower it could not show its three columns.
constexpr int kNarrowest = 260;
} // namespace

CostBreakdownDrawer::CostBreakdownDrawer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MultiViewKoef"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *title = new QLabel(QStringLiteral("Детализация расходов/коэффициентов"), this);
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("btnCloseKoef"));
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setToolTip(QStringLiteral("Закрыть"));
    m_closeButton->setAutoRaise(true);
    // Closing only hides the panel; its lines and its attachment stay.
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(4, 0, 0, 0);
    head->addWidget(title, 1);
    head->addWidget(m_closeButton);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("StringGridKoef"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Расшифровка"), QStringLiteral("Знач."), QStringLiteral("Сумма")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    // The title column takes the spare width; the value and sum columns keep their header size.
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(head);
    layout->addWidget(m_grid);
}

void CostBreakdownDrawer::setLines(const QList<CostBreakdownLine> &lines)
{
    // Rows beyond the new count are dropped. Each cell gets a new item, and the numbers are
    // aligned right.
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

void CostBreakdownDrawer::attachTo(QTableView *view, int keptColumn)
{
    m_view = view;
    m_viewObject = view;
    m_keptColumn = keptColumn;
    // With the view's parent as its own, the panel's geometry is in the same coordinates as the
    // view's, which place copies.
    setParent(view->parentWidget());
    view->installEventFilter(this);
    // Column width changes move the kept column without resizing the view, so the header's signals
    // are needed as well.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CostBreakdownDrawer::place);
    connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &CostBreakdownDrawer::place);
    place();
}

void CostBreakdownDrawer::place()
{
    if (!m_view)
        return;
    const QRect area = m_view->geometry();
    const int kept = m_view->columnViewportPosition(m_keptColumn) + m_view->frameWidth();
    // Example: kept 500 in a view 800 wide gives 420, kept 150 gives 260 and covers part of the
    // kept column, and a view 200 wide gives 200.
    const int w = std::min(std::max(std::min(kWidest, kept), kNarrowest), area.width());
    setGeometry(area.x(), area.y(), w, area.height());
    // Raised only when shown, so it stays above the view after the view is laid out again.
    if (isVisible())
        raise();
}

bool CostBreakdownDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as QObjects: while the view is being destroyed it is no longer
    // a QTableView, and reading the guarded pointer as one is undefined.
    if (watched == m_viewObject
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    // The event always goes on; the panel only watches.
    return QFrame::eventFilter(watched, event);
}

} // namespace ruvo
