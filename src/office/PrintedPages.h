#pragma once

#include "office/PageLayout.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;

namespace ruvo::office {

class Workbook;
class Worksheet;

// The printed pages of a workbook, drawn one at a time by the program's own
// painter onto a screen or a printer: the same pages, in the same order and
// numbering, as the PDF the renderer writes.
class PrintedPages
{
public:
    ~PrintedPages();
    PrintedPages(const PrintedPages &) = delete;
    PrintedPages &operator=(const PrintedPages &) = delete;

    // The book at `path` when the program draws it itself. Null, and the
    // reason in `why`, when «PDF через LibreOffice» is set, no fonts can be
    // had, or the book holds what the painter does not draw: the office
    // makes a PDF then. Throws Error when the file cannot be read or has
    // nothing to print. May run on a thread of its own.
    static std::shared_ptr<const PrintedPages> open(const QString &path, QString *why = nullptr);

    int count() const { return int(m_pages.size()); }
    // The paper of the page, in points.
    QSizeF paper(int page) const;
    // Page `page` (0-based) onto a painter whose unit is one point of
    // paper, origin at the paper's top left corner.
    void paint(QPainter &painter, int page) const;

private:
    PrintedPages();

    struct Page
    {
        const Worksheet *sheet;
        int layout; // into m_layouts
        int index; // page of that sheet
    };
    std::unique_ptr<Workbook> m_book;
    QList<PageLayout> m_layouts;
    QList<Page> m_pages;
};

} // namespace ruvo::office
