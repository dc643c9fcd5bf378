/*
 * Opens an xlsx workbook for a screen or a printer and flattens its visible sheets into one
 * numbered list of pages. open loads the book into m_book and builds one PageLayout per printed
 * sheet. For each page it records the sheet, the index of its layout and the page number within
 * that sheet. paper and paint then look a page up by its place in that list. The workbook lives as
 * long as the object, so the sheet pointers kept in m_pages stay usable.
 */
#include "office/PrintedPages.h"

#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/FontModel.h"
#include "office/SheetPainter.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"

#include <QFileInfo>
#include <QPainter>

namespace ruvo::office {

PrintedPages::PrintedPages() : m_book(std::make_unique<Workbook>()) { }

PrintedPages::~PrintedPages() = default;

std::shared_ptr<const PrintedPages> PrintedPages::open(const QString &path, QString *why)
{
    // A refusal returns a null pointer and fills why only when the caller passed one. A missing
    // file or a book with nothing to print throws instead.
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::shared_ptr<const PrintedPages>();
    };
    if (DocumentConverter::sheetsThroughOffice())
        return refuse(QStringLiteral("выбран PDF через LibreOffice"));
    if (QFileInfo(path).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("файл не в формате xlsx"));
    if (!FontModel::available())
        return refuse(QStringLiteral("нет шрифтов без графического приложения"));
    if (!QFileInfo(path).isFile())
        throw Error(ErrorCode::File,
                    QStringLiteral("Файл «%1» не найден.").arg(QFileInfo(path).fileName()));
    // The constructor is private, which std::make_shared cannot reach, so the object is built with
    // new.
    std::shared_ptr<PrintedPages> pages(new PrintedPages);
    pages->m_book->load(path);
    const QString unsupported = SheetPainter::unsupported(*pages->m_book);
    if (!unsupported.isEmpty())
        return refuse(unsupported);
    for (int i = 0; i < pages->m_book->sheetCount(); ++i) {
        const Worksheet *sheet = pages->m_book->sheet(i);
        // Hidden sheets do not print, as in the renderer's PDF.
        if (!sheet->state.isEmpty() && sheet->state != u"visible")
            continue;
        PageLayout layout = PageLayout::of(*sheet);
        // index is the position the layout will take once it is appended below, so each page of
        // this sheet points at it.
        const int index = int(pages->m_layouts.size());
        for (int p = 0; p < layout.pages.size(); ++p)
            pages->m_pages.append({sheet, index, p});
        pages->m_layouts.append(std::move(layout));
    }
    // A sheet with no pages still appends a layout. Only a book whose visible sheets all yield
    // zero pages is refused, as SheetPainter::pdf refuses it.
    if (pages->m_pages.isEmpty())
        throw Error(ErrorCode::Document, QStringLiteral("В книге нечего печатать."));
    return pages;
}

QSizeF PrintedPages::paper(int page) const
{
    return m_layouts.at(m_pages.at(page).layout).paper;
}

void PrintedPages::paint(QPainter &painter, int page) const
{
    const Page &p = m_pages.at(page);
    // page + 1 is the number that &P prints and count() the total that &N prints, both counted
    // across every sheet of the book.
    SheetPainter::paintPage(painter, *p.sheet, m_layouts.at(p.layout), p.index, page + 1, count());
}

} // namespace ruvo::office
