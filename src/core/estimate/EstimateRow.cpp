/*
 * Works out what a row is from its cells on every call, and supplies the column headers and which
 * columns are shown or typed into.
 */
#include "core/estimate/EstimateRow.h"

#include "core/estimate/RowText.h"

namespace ruvo {

RowKind EstimateRow::kind() const
{
    const QString &n = name();
    // Totals are tested first, so a total row keeps its kind even when its sum cell is filled.
    if (RowText::hasTotalWordAnyCase(n))
        return RowText::hasSubsectionSign(n) ? RowKind::SubsectionTotal : RowKind::SectionTotal;
    // A rate number or a sum makes the row a position whether or not it has a name; only bare rows
    // can be headings or empty.
    const bool bare = rateNumber().isEmpty() && sum().isEmpty();
    if (n.isEmpty())
        return bare ? RowKind::Empty : RowKind::Position;
    if (!bare)
        return RowKind::Position;
    if (RowText::startsWithSectionWord(n))
        return RowKind::SectionHeading;
    if (RowText::hasSubsectionSign(n))
        return RowKind::SubsectionHeading;
    // Renumbering leaves such a name alone, but every count and colour takes
    // it for a section heading.
    if (RowText::hasSectionLabel(n))
        return RowKind::SectionHeading;
    return RowKind::UnnamedHeading;
}

bool EstimateRow::isTotalRow() const
{
    return RowText::hasTotalWord(name());
}

QString EstimateRow::header(int column)
{
    static const char16_t *const headers[EstimateColumnCount]
        = {u"№",     u"№ рас.", u"Наименование работ", u"Ед. изм.", u"Кол-во", u"Цена", u"Сумма",
           u"idRas", u"idDoc",  u"NamePrice",          u"colSelect"};
    // An index outside the eleven columns gives an empty string.
    if (column < 0 || column >= EstimateColumnCount)
        return {};
    return QString::fromUtf16(headers[column]);
}

bool EstimateRow::isVisibleColumn(int column)
{
    return column >= colNumDoc && column <= colSumDoc;
}

bool EstimateRow::isReadOnlyColumn(int column)
{
    return column == colNumDoc || column == colSumDoc;
}

} // namespace ruvo
