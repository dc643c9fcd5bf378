#pragma once

#include <QSizeF>
#include <memory>

class QPainter;
class QPdfDocument;
class QRectF;

namespace ruvo::office {
class PrintedPages;
}

namespace ruvo::ui {

// The pages a preview shows and a printer gets: drawn by the program's own
// painter, or those of a PDF the office made when the program does not draw
// the sheet. Cheap to copy; the PDF document is not owned.
class PreviewPages
{
public:
    PreviewPages() = default;
    explicit PreviewPages(std::shared_ptr<const office::PrintedPages> drawn);
    explicit PreviewPages(QPdfDocument *pdf);

    int count() const;
    // The paper of the page, in points.
    QSizeF paper(int page) const;
    // The page stretched over `target` (in the painter's coordinates) on
    // white paper.
    void paint(QPainter &painter, int page, const QRectF &target) const;

private:
    std::shared_ptr<const office::PrintedPages> m_drawn;
    QPdfDocument *m_pdf = nullptr;
};

} // namespace ruvo::ui
