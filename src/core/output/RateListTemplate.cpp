/*
 * Builds the rate-list template in code and writes it into a folder only when the file is not
 * already there. build lays out the one sheet: column widths, the title and merged date cell in
 * row 1, the bold heads in row 2 and the page setup from SheetCells. xlsx serialises a fresh
 * workbook built that way. writeIfMissing passes xlsx to DocumentTemplates as a callback together
 * with the file name.
 */
#include "core/output/RateListTemplate.h"

#include "core/output/DocumentTemplates.h"
#include "core/output/SheetCells.h"

#include "office/Error.h"
#include "office/Range.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFile>

namespace ruvo::RateListTemplate {

using office::Color;
using office::HAlign;
using office::Range;
using office::VAlign;

QString fileName()
{
    return QStringLiteral("Шаблон Расценки.xlsx");
}

void build(office::Workbook &book)
{
    office::Worksheet &s = *book.sheet(0);
    s.setName(QStringLiteral("Расценки"));
    // Five widths for four heads: column E is sized ahead for the quantity column RateListExport
    // adds when the list has resources.
    const double widths[] = {15, 47, 9, 12, 10};
    for (int c = 1; c <= 5; ++c)
        s.setColumnWidth(c, widths[c - 1]);

    s.setText(1, 1, QStringLiteral("Прайс-лист"));
    s.range(1, 1, 1, 1)
        .setBold()
        .setFontSize(12)
        .setFontColor(Color::fromArgb(0xFF1F3864))
        .setVerticalAlignment(VAlign::Center);
    // B1 to D1 form the right-aligned italic date cell that RateListExport fills.
    s.range(1, 2, 1, 4)
        .merge()
        .setItalic()
        .setHorizontalAlignment(HAlign::Right)
        .setVerticalAlignment(VAlign::Center);
    s.setRowHeight(1, 24);

    const QStringList heads = {QStringLiteral("Шифр"), QStringLiteral("Наименование работ"),
                               QStringLiteral("Ед. изм."), QStringLiteral("Цена")};
    for (int c = 1; c <= heads.size(); ++c)
        s.setText(2, c, heads.at(c - 1));
    s.range(2, 1, 2, 4)
        .setBold()
        .setWrapText()
        .setHorizontalAlignment(HAlign::Center)
        .setVerticalAlignment(VAlign::Center)
        .setInteriorColor(Color::fromArgb(0xFFDDE4EE))
        .setBorders(Range::Continuous, Range::Medium);
    s.setRowHeight(2, 27);

    SheetCells::a4PageSetup(s);
}

QByteArray xlsx()
{
    office::Workbook book;
    build(book);
    return book.toXlsx();
}

bool writeIfMissing(const QString &shFolder, QString *error)
{
    const QString cause
        = DocumentTemplates::writeIfMissing(shFolder, fileName(), [] { return xlsx(); });
    // On success, error is left as it was.
    if (error && !cause.isEmpty())
        *error = cause;
    return cause.isEmpty();
}

} // namespace ruvo::RateListTemplate
