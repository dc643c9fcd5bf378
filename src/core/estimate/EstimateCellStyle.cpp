#include "core/estimate/EstimateCellStyle.h"

#include "core/common/TextUtil.h"
#include "core/estimate/RowText.h"

namespace ruvo {

EstimateCellStyle EstimateCellStyle::of(const EstimateRow &row, int column, bool selected,
                                        bool dragging)
{
    EstimateCellStyle style;
    if (selected)
        style.background = dragging ? ForestGreen : Bisque;
    if (row.isMarked())
        style.background = CornflowerBlue;
    if (column == colNumDoc)
        style.background = LightGrey;

    if (column == colEdIzmDoc)
        style.alignment = Center;
    else if (column >= colKolvoDoc && column <= colSumDoc)
        style.alignment = Right;

    // Headings and totals stand out by their name; the name cell only when
    // the row is not a position, the sum cell always.
    const bool nameCell = column == colNameRabDoc && trimLow(row.rateNumber()).isEmpty()
        && trimLow(row.unit()).isEmpty();
    if (nameCell || column == colSumDoc) {
        const QString &name = row.name();
        if (RowText::hasSubsectionLabel(name))
            style.text = DarkCyan;
        const bool sectionTotal = RowText::hasSectionTotalLabel(name);
        if (RowText::hasSectionLabel(name) || sectionTotal) {
            style.text = SteelBlue;
            if (sectionTotal)
                style.alignment = Center;
        }
    }
    return style;
}

} // namespace ruvo
