/*
 * Lays out preview pages in one column inside a scroll area, scaled by a set zoom or fitted to the
 * widest page, and paints only the pages in sight. relayout() turns paper sizes in points into
 * pixel rectangles, sets the scroll ranges and drops cached images; it runs on each new page set,
 * zoom change and resize. Painting keeps up to kKeptPages rendered pages as images and paints very
 * large ones straight into the view. Scrolling updates the current page except while goToPage()
 * sets the scroll itself.
 */
#include "ui/office/PageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace ruvo::ui {

namespace {

constexpr int kGap = 12; // desk around and between the pages, in pixels
constexpr int kKeptPages = 12; // drawn pages kept while scrolling
// Pages bigger than this (pixels) at a high zoom are drawn straight into the
// view, only the part in sight, not kept as pictures.
constexpr qint64 kKeptPixels = 4'000'000;

} // namespace

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(true);
    QPalette desk = viewport()->palette();
    desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(desk);
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
}

void PageView::setPages(const PreviewPages &pages)
{
    m_pages = pages;
    // Reset to -1 so the following call always emits currentPageChanged, even for page 0; with no
    // rects goToPage() would return without a signal, hence setCurrent() directly.
    m_current = -1;
    relayout();
    if (m_rects.isEmpty())
        setCurrent(0);
    else
        goToPage(0);
}

qreal PageView::pixelsPerPoint() const
{
    // A point is 1/72 inch, so at zoom 1 on a 96 dpi screen a 595-point wide page is about 793
    // pixels.
    return m_zoom * logicalDpiY() / 72.0;
}

void PageView::relayout()
{
    const int count = m_pages.count();
    if (m_fitWidth && count > 0) {
        qreal widest = 0;
        for (int i = 0; i < count; ++i)
            widest = std::max(widest, m_pages.paper(i).width());
        const int room = viewport()->width() - 2 * kGap;
        if (widest > 0 && room > 0)
            m_zoom = std::clamp(room / (widest * logicalDpiX() / 72.0), 0.1, 8.0);
    }
    const qreal k = pixelsPerPoint();
    m_rects.clear();
    int width = 0, y = kGap;
    for (int i = 0; i < count; ++i) {
        const QSizeF paper = m_pages.paper(i) * k;
        // Sizes are rounded and at least one pixel, so a zero-sized paper still gets a rectangle.
        const QSize size(std::max(1, int(std::lround(paper.width()))),
                         std::max(1, int(std::lround(paper.height()))));
        m_rects.append(QRect(QPoint(kGap, y), size));
        y += size.height() + kGap;
        width = std::max(width, size.width() + 2 * kGap);
    }
    m_content = QSize(width, y);
    // Pages narrower than the view stand in its middle.
    for (QRect &r : m_rects)
        r.moveLeft(std::max(kGap, (std::max(width, viewport()->width()) - r.width()) / 2));
    // Cached images were drawn at the old size, so each relayout drops them.
    m_drawn.clear();
    horizontalScrollBar()->setRange(0, std::max(0, m_content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, m_content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

int PageView::pageAtScroll() const
{
    if (m_rects.isEmpty())
        return 0;
    // The last page whose top has come into the upper part of the view.
    const int line = verticalScrollBar()->value() + std::min(viewport()->height() / 3, 200);
    int page = 0;
    for (int i = 0; i < m_rects.size() && m_rects.at(i).top() <= line; ++i)
        page = i;
    return page;
}

void PageView::goToPage(int page)
{
    if (page < 0 || page >= m_rects.size())
        return;
    // The last pages may not reach the top of the view: they still count as
    // the page gone to.
    m_jumping = true;
    verticalScrollBar()->setValue(m_rects.at(page).top() - kGap);
    m_jumping = false;
    setCurrent(page);
}

void PageView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

void PageView::setZoomFactor(qreal zoom)
{
    // Taken before relayout so the view comes back to the same page at the new scale.
    const int page = currentPage();
    m_fitWidth = false;
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    relayout();
    goToPage(page);
}

void PageView::fitToWidth()
{
    const int page = currentPage();
    m_fitWidth = true;
    relayout();
    goToPage(page);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_jumping)
        setCurrent(pageAtScroll());
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect seen = event->rect().translated(offset);
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect r = m_rects.at(i);
        if (!r.intersects(seen))
            continue;
        // Counted in device pixels: a 1600 by 2260 page is 3.6 million at ratio 1 and is cached,
        // but 14.5 million at ratio 2 and is painted clipped on each paint.
        if (qint64(r.width()) * r.height() * ratio * ratio > kKeptPixels) {
            painter.save();
            painter.setClipRect(r.intersected(seen).translated(-offset));
            m_pages.paint(painter, i, QRectF(r.translated(-offset)));
            painter.restore();
            continue;
        }
        auto found = m_drawn.constFind(i);
        if (found == m_drawn.cend()) {
            // A full cache is dropped whole rather than one entry at a time, so it never holds
            // more than kKeptPages images.
            if (m_drawn.size() >= kKeptPages)
                m_drawn.clear();
            QImage image(r.size() * ratio, QImage::Format_RGB32);
            // The image has the device's pixel count but the logical size of r, so it draws sharp
            // on high-density screens.
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter p(&image);
            m_pages.paint(p, i, QRectF(QPointF(), QSizeF(r.size())));
            p.end();
            found = m_drawn.insert(i, image);
        }
        painter.drawImage(r.topLeft() - offset, *found);
    }
}

} // namespace ruvo::ui
