/*
 * Forwards count, paper and paint to whichever source it holds: the shared PrintedPages first,
 * otherwise the QPdfDocument. A default-constructed object has no pages. paint gives both sources
 * one contract, filling target with white and then stretching the page over it.
 */
#include "ui/office/PreviewPages.h"

#include "office/PrintedPages.h"

#include <QPainter>
#include <QPdfDocument>
#include <QRectF>
#include <algorithm>

namespace ruvo::ui {

PreviewPages::PreviewPages(std::shared_ptr<const office::PrintedPages> drawn)
    : m_drawn(std::move(drawn))
{ }

PreviewPages::PreviewPages(QPdfDocument *pdf) : m_pdf(pdf) { }

int PreviewPages::count() const
{
    if (m_drawn)
        return m_drawn->count();
    return m_pdf ? m_pdf->pageCount() : 0;
}

QSizeF PreviewPages::paper(int page) const
{
    if (m_drawn)
        return m_drawn->paper(page);
    return m_pdf ? m_pdf->pagePointSize(page) : QSizeF();
}

void PreviewPages::paint(QPainter &painter, int page, const QRectF &target) const
{
    painter.fillRect(target, Qt::white);
    const QSizeF points = paper(page);
    if (points.isEmpty())
        return;
    if (m_drawn) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(target.topLeft());
        // Maps page points onto target; a 595 pt wide page on a 1190 px target is scaled by 2. The
        // clip keeps drawing on the paper.
        painter.scale(target.width() / points.width(), target.height() / points.height());
        painter.setClipRect(QRectF(QPointF(), points));
        m_drawn->paint(painter, page);
        painter.restore();
        return;
    }
    // A PDF page is a picture at the device's resolution, capped so that a
    // poster page cannot exhaust memory.
    const QRectF device = painter.deviceTransform().mapRect(target);
    // The longer device side is capped at 6000 px. A 12000×8000 rect gives cap 0.5 and renders at
    // 6000×4000, which drawImage stretches back over target.
    const qreal cap = 6000.0 / std::max(device.width(), device.height());
    const QSize pixels = (device.size() * std::min<qreal>(1.0, cap)).toSize();
    const QImage image = m_pdf->render(page, pixels);
    if (!image.isNull())
        painter.drawImage(target, image);
}

} // namespace ruvo::ui
