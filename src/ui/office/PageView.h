#pragma once

#include "ui/office/PreviewPages.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>

namespace ruvo::ui {

// The pages of a preview one below the other on a grey desk, scrolled and
// zoomed; only the pages in sight are drawn.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setPages(const PreviewPages &pages);
    const PreviewPages &pages() const { return m_pages; }

    // The page at the top of the view, or the one last gone to, 0-based.
    int currentPage() const { return m_current; }
    void goToPage(int page);

    // 1: a point of paper is a point of the screen.
    qreal zoomFactor() const { return m_zoom; }
    void setZoomFactor(qreal zoom);
    // The widest page fills the view's width, now and when the view resizes.
    void fitToWidth();

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Pixels per point of paper at the present zoom.
    qreal pixelsPerPoint() const;
    void relayout();
    int pageAtScroll() const;
    void setCurrent(int page);

    PreviewPages m_pages;
    qreal m_zoom = 1;
    bool m_fitWidth = true;
    QList<QRect> m_rects;
    QSize m_content;
    QHash<int, QImage> m_drawn; // pages drawn at the present zoom
    int m_current = 0;
    bool m_jumping = false;
};

} // namespace ruvo::ui
