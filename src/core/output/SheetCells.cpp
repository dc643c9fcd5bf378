#include "core/output/SheetCells.h"

#include "core/common/NumberText.h"
#include "office/CellRef.h"
#include "office/Worksheet.h"

namespace ruvo::SheetCells {

QString ref(int column, int row)
{
    return office::CellRef::columnName(column) + QString::number(row);
}

QString operand(const QString &numberText)
{
    double v = 0;
    if (!tryParseNumber(numberText, &v))
        return QStringLiteral("0");
    const QString text = formatGeneral(v);
    // A negative operand after "*" or "-" needs its brackets.
    return v < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

void putNumber(office::Worksheet &sheet, int row, int column, const QString &text)
{
    if (text.isEmpty())
        return;
    double v = 0;
    if (tryParseNumber(text, &v))
        sheet.setNumber(row, column, v);
    else
        sheet.setText(row, column, text);
}

void a4PageSetup(office::Worksheet &s)
{
    office::PageSetup &p = s.pageSetup();
    p.orientation = office::PageSetup::Orientation::Portrait;
    p.paperSize = 9;
    p.fitToPage = true;
    p.fitToWidth = 1;
    p.fitToHeight = 0;
    p.hasMargins = true;
    p.left = 0.6;
    p.right = 0.4;
    p.top = 0.5;
    p.bottom = 0.6;
    p.headerMargin = 0.3;
    p.footerMargin = 0.3;
    p.footer = QStringLiteral("&8&CСтраница &P из &N");
}

} // namespace ruvo::SheetCells
