#include "core/estimate/SectionNumbering.h"

#include "core/common/TextUtil.h"

#include <QStringMatcher>

namespace ruvo {

namespace {

const QString kEightBlanks(8, QLatin1Char(' '));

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
        return trimLow(name.mid(6));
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
        own.remove(own.indexOf(u'§'), 1);
        return trimLow(own);
    }
    return tailFrom(name, p + 3);
}

} // namespace

ChangedRange renumberSections(QList<EstimateRow> &rows)
{
    ChangedRange changed;
    static const QStringMatcher totalWord(u"итого", Qt::CaseInsensitive);
    int n = 0;
    int m = 0;
    bool closesSection = false;
    const int count = int(rows.size());
    for (int i = 0; i < count; ++i) {
        const EstimateRow &row = rows.at(i);
        const QString &name = row.name();
        const bool isTotal = totalWord.indexIn(name) >= 0;
        QString next = name;
        if (row.rateNumber().isEmpty() && !name.isEmpty() && row.sum().isEmpty() && !isTotal) {
            if (next.startsWith(u"РАЗДЕЛ")) {
                ++n;
                next = QStringLiteral("РАЗДЕЛ ") + QString::number(n) + QStringLiteral(". ")
                    + upperText(sectionOwnText(next));
                closesSection = true;
                m = 0;
            }
            if (next.contains(u'§')) {
                ++m;
                next = kEightBlanks + QStringLiteral("§ ") + QString::number(n) + QLatin1Char('.')
                    + QString::number(m) + QStringLiteral(". ")
                    + upperText(subsectionOwnText(next));
                closesSection = false;
            }
            if (!next.contains(u'§') && !next.contains(u"РАЗДЕЛ ")) {
                ++n;
                next = QStringLiteral("РАЗДЕЛ ") + QString::number(n) + QStringLiteral(". ")
                    + upperText(next);
                closesSection = false;
            }
        } else if (isTotal) {
            if (closesSection) {
                next = QStringLiteral("Итого по разделу ") + QString::number(n);
            } else {
                next = kEightBlanks + QStringLiteral("Итого по § ") + QString::number(n)
                    + QLatin1Char('.') + QString::number(m);
                closesSection = true;
            }
        }
        if (next != name) {
            rows[i].cell(colNameRabDoc) = next;
            changed.add(i);
        }
    }
    return changed;
}

SectionCounts countSections(const QList<EstimateRow> &rows)
{
    SectionCounts c;
    for (const EstimateRow &row : rows) {
        const QString &name = row.name();
        if (name.contains(u"РАЗДЕЛ "))
            ++c.sectionHeadings;
        if (name.contains(u"Итого по разделу"))
            ++c.sectionTotals;
        const bool subTotal = name.contains(u"Итого по §");
        if (subTotal)
            ++c.subsectionTotals;
        else if (name.contains(u'§'))
            ++c.subsectionHeadings;
    }
    return c;
}

} // namespace ruvo
