#include "core/estimate/EstimateRow.h"

namespace ruvo {

RowKind EstimateRow::kind() const
{
    const QString &n = name();
    if (n.contains(u"итого", Qt::CaseInsensitive))
        return n.contains(u'§') ? RowKind::SubsectionTotal : RowKind::SectionTotal;
    const bool bare = rateNumber().isEmpty() && sum().isEmpty();
    if (n.isEmpty())
        return bare ? RowKind::Empty : RowKind::Position;
    if (!bare)
        return RowKind::Position;
    if (n.startsWith(u"РАЗДЕЛ"))
        return RowKind::SectionHeading;
    if (n.contains(u'§'))
        return RowKind::SubsectionHeading;
    // Renumbering leaves such a name alone, but every count and colour takes
    // it for a section heading.
    if (n.contains(u"РАЗДЕЛ "))
        return RowKind::SectionHeading;
    return RowKind::UnnamedHeading;
}

bool EstimateRow::isTotalRow() const
{
    return name().contains(u"Итого");
}

QString EstimateRow::header(int column)
{
    static const char16_t *const headers[EstimateColumnCount]
        = {u"№",     u"№ рас.", u"Наименование работ", u"Ед. изм.", u"Кол-во", u"Цена", u"Сумма",
           u"idRas", u"idDoc",  u"NamePrice",          u"colSelect"};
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
