#include "ui/common/ColumnsWidget.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>

namespace ruvo {

ColumnsWidget::ColumnsWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
}

void ColumnsWidget::addColumn(QLayout *column)
{
    m_layout->addLayout(column, 1);
    m_columns << column;
}

int ColumnsWidget::sideBySideWidth() const
{
    const QMargins m = m_layout->contentsMargins();
    int w = m.left() + m.right() + m_layout->spacing() * int(std::max<qsizetype>(0, m_columns.size() - 1));
    for (const QLayout *c : m_columns)
        w += c->minimumSize().width();
    return w;
}

QSize ColumnsWidget::minimumSizeHint() const
{
    const QMargins m = m_layout->contentsMargins();
    int widest = 0;
    for (const QLayout *c : m_columns)
        widest = std::max(widest, c->minimumSize().width());
    return QSize(widest + m.left() + m.right(), m_layout->minimumSize().height());
}

QSize ColumnsWidget::sizeHint() const
{
    const QMargins m = m_layout->contentsMargins();
    int w = m.left() + m.right() + m_layout->spacing() * int(std::max<qsizetype>(0, m_columns.size() - 1));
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
    const auto direction = event->size().width() >= sideBySideWidth() ? QBoxLayout::LeftToRight
                                                                      : QBoxLayout::TopToBottom;
    if (direction != m_layout->direction()) {
        m_layout->setDirection(direction);
        updateGeometry();
    }
    QWidget::resizeEvent(event);
}

} // namespace ruvo
