/*
 * Lays its columns out in one box layout that turns between left-to-right and top-to-bottom on
 * each resize, depending on whether the width holds the columns' minimum widths side by side.
 * sideBySideWidth and stackedHeight add up those minimums with margins and spacing. The size hints
 * and setFitHeight use these sums to ask the parent for the width, and resizeEvent chooses the
 * direction.
 */
#include "ui/common/ColumnsWidget.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace ruvo {

ColumnsWidget::ColumnsWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
}

void ColumnsWidget::addColumn(QLayout *column, int stretch)
{
    m_layout->addLayout(column, stretch);
    m_columns << column;
}

int ColumnsWidget::sideBySideWidth() const
{
    const QMargins m = m_layout->contentsMargins();
    // n columns have n − 1 gaps. Example: 3 columns of 200 with spacing 6 and margins 9 and 9 give
    // 18 + 12 + 600 = 630.
    int w = m.left() + m.right()
        + m_layout->spacing() * int(std::max<qsizetype>(0, m_columns.size() - 1));
    for (const QLayout *c : m_columns)
        w += c->minimumSize().width();
    return w;
}

int ColumnsWidget::stackedHeight() const
{
    const QMargins m = m_layout->contentsMargins();
    int h = m.top() + m.bottom()
        + m_layout->spacing() * int(std::max<qsizetype>(0, m_columns.size() - 1));
    for (const QLayout *c : m_columns)
        h += c->minimumSize().height();
    return h;
}

bool ColumnsWidget::wantsSideBySide() const
{
    // Only with a fit height, two or more columns, and a stacked height above that fit height.
    return m_fitHeight > 0 && m_columns.size() > 1 && stackedHeight() > m_fitHeight;
}

bool ColumnsWidget::setFitHeight(int height)
{
    const bool was = wantsSideBySide();
    m_fitHeight = height;
    // The geometry is updated only when the wish for side by side flips.
    if (wantsSideBySide() == was)
        return false;
    updateGeometry();
    return true;
}

QSize ColumnsWidget::minimumSizeHint() const
{
    const QMargins m = m_layout->contentsMargins();
    int widest = 0;
    for (const QLayout *c : m_columns)
        widest = std::max(widest, c->minimumSize().width());
    // The minimum width grows to the side-by-side width, so the parent gives that room and
    // resizeEvent sets left-to-right.
    if (wantsSideBySide())
        widest = sideBySideWidth() - m.left() - m.right();
    return QSize(widest + m.left() + m.right(), m_layout->minimumSize().height());
}

QSize ColumnsWidget::sizeHint() const
{
    const QMargins m = m_layout->contentsMargins();
    int w = m.left() + m.right()
        + m_layout->spacing() * int(std::max<qsizetype>(0, m_columns.size() - 1));
    int h = 0;
    for (const QLayout *c : m_columns) {
        const QSize s = c->sizeHint().expandedTo(c->minimumSize());
        w += s.width();
        h = std::max(h, s.height());
    }
    return QSize(w, h + m.top() + m.bottom());
}

void ColumnsWidget::resizeEvent(QResizeEvent *event)
{
    // With the example width of 630, a width of 630 stands the columns side by side and 629 stacks
    // them.
    const auto direction = event->size().width() >= sideBySideWidth() ? QBoxLayout::LeftToRight
                                                                      : QBoxLayout::TopToBottom;
    if (direction != m_layout->direction()) {
        m_layout->setDirection(direction);
        // Laid out at once: the layout has already placed the columns for
        // this size the old way.
        m_layout->activate();
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

} // namespace ruvo
