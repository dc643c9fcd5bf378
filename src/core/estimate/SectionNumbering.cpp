#include "core/estimate/SectionNumbering.h"

#include "core/common/TextUtil.h"
#include "core/estimate/RowText.h"

namespace ruvo {

namespace {

const QString kIndent(RowText::subsectionIndent, QLatin1Char(' '));

// The text from the 1-based position `pos1` to the end.
QString tailFrom(const QString &text, qsizetype pos1)
{
    return pos1 <= 1 ? text : text.mid(pos1 - 1);
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0xA0;
}

// The heading's own text after "РАЗДЕЛ n.". The usual form drops everything
// up to the blank after the first point; when there is no point, or no blank
// after it, that would eat letters of the user's name, so the name is then
// taken whole.
QString sectionOwnText(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.')); // 0-based; p = dot + 1
    if (dot < 0)
        return trimLow(name.mid(RowText::sectionWord.size()));
    if (dot + 1 < name.size() && !isBlank(name.at(dot + 1)))
        return name.mid(dot + 1);
    return tailFrom(name, dot + 3);
}

// The same for "§ n.m."; without ". " the name is the text around the "§".
QString subsectionOwnText(const QString &name)
{
    const qsizetype p = name.indexOf(QStringLiteral(". ")); // 0-based; p1 = p + 1
    if (p < 0) {
        QString own = name;
        own.remove(own.indexOf(RowText::subsectionSign), 1);
        return trimLow(own);
    }
    return tailFrom(name, p + 3);
}

} // namespace

ChangedRange renumberSections(QList<EstimateRow> &rows)
{
    return renumberSections(
        int(rows.size()), [&rows](int i) { return rows.at(i); },
        [&rows](int i, const QString &name) { rows[i].cell(colNameRabDoc) = name; });
}

ChangedRange renumberSections(int count, const std::function<EstimateRow(int)> &rowAt,
                              const std::function<void(int, const QString &)> &setName)
{
    ChangedRange changed;
    int n = 0;
    int m = 0;
    bool closesSection = false;
    for (int i = 0; i < count; ++i) {
        const EstimateRow row = rowAt(i);
        const QString &name = row.name();
        const RowKind kind = row.kind();
        QString next = name;
        // Each step reads the text the step before it wrote.
        if (isHeadingKind(kind)) {
            if (RowText::startsWithSectionWord(next)) {
                ++n;
                next = RowText::sectionLabel + QString::number(n) + QStringLiteral(". ")
                    + upperText(sectionOwnText(next));
                closesSection = true;
                m = 0;
            }
            if (RowText::hasSubsectionSign(next)) {
                ++m;
                next = kIndent + RowText::subsectionLabel + QString::number(n) + QLatin1Char('.')
                    + QString::number(m) + QStringLiteral(". ")
                    + upperText(subsectionOwnText(next));
                closesSection = false;
            }
            if (!RowText::hasSubsectionSign(next) && !RowText::hasSectionLabel(next)) {
                ++n;
                next = RowText::sectionLabel + QString::number(n) + QStringLiteral(". ")
                    + upperText(next);
                closesSection = false;
            }
        } else if (isTotalKind(kind)) {
            if (closesSection) {
                next = RowText::sectionTotalLabel + QString::number(n);
            } else {
                next = kIndent + RowText::subsectionTotalLabel + QString::number(n)
                    + QLatin1Char('.') + QString::number(m);
                closesSection = true;
            }
        }
        if (next != name) {
            setName(i, next);
            changed.add(i);
        }
    }
    return changed;
}

SectionCounts countSections(const QList<EstimateRow> &rows)
{
    return countSections(int(rows.size()), [&rows](int i) { return rows.at(i).name(); });
}

SectionCounts countSections(int count, const std::function<QString(int)> &nameAt)
{
    SectionCounts c;
    for (int i = 0; i < count; ++i) {
        const QString name = nameAt(i);
        if (RowText::hasSectionLabel(name))
            ++c.sectionHeadings;
        if (RowText::hasSectionTotalText(name))
            ++c.sectionTotals;
        if (RowText::hasSubsectionTotalText(name))
            ++c.subsectionTotals;
        else if (RowText::hasSubsectionSign(name))
            ++c.subsectionHeadings;
    }
    return c;
}

} // namespace ruvo
