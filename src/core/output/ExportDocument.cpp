/*
 * Derives export texts and lists from a document's fields: the kind's heading word, the title and
 * number lines with an optional prefix, the positions with brigade prices swapped in, and the
 * material lines.
 */
#include "core/output/ExportDocument.h"

#include "core/common/DateText.h"

namespace ruvo {

QString ExportDocument::kindText() const
{
    switch (kind) {
    case DocumentKind::Estimate:
        return QStringLiteral("СМЕТА");
    case DocumentKind::Act:
        return QStringLiteral("АКТ");
    case DocumentKind::Ks2Act:
        return QStringLiteral("АКТ КС-2");
    }
    return {};
}

QString ExportDocument::title() const
{
    QString t = kindText() + QStringLiteral(" № ");
    if (!numberPrefix.isEmpty())
        t += numberPrefix + QLatin1Char('-');
    // A prefix "Р" and number "12" give "СМЕТА № Р-12  от  " followed by the short date.
    return t + number + QStringLiteral("  от  ") + shortDate(date);
}

QString ExportDocument::numberLine() const
{
    QString t = QStringLiteral("№ ");
    if (!numberPrefix.isEmpty())
        t += numberPrefix + QLatin1Char('-');
    if (!number.isEmpty())
        return t + number + QStringLiteral("  от  ") + shortDate(date);
    // An empty number leaves just "№ от  " and the date, or "№ Р-от  " with a prefix.
    return t + QStringLiteral("от  ") + shortDate(date);
}

QList<EstimateRow> ExportDocument::pricedRows() const
{
    if (!brigade)
        return rows;
    QList<EstimateRow> out = rows;
    // The loop stops at the shorter list. A price is kept only when both rows have one, and the
    // sum always comes from the brigade row.
    for (qsizetype i = 0; i < out.size() && i < brigadeRows.size(); ++i) {
        EstimateRow &r = out[i];
        const EstimateRow &b = brigadeRows.at(i);
        r.cell(colPriceDoc) = !r.price().isEmpty() && !b.price().isEmpty() ? b.price() : QString();
        r.cell(colSumDoc) = b.sum();
    }
    return out;
}

QList<MaterialLine> ExportDocument::materialLines() const
{
    QList<MaterialLine> out;
    out.reserve(materials.size());
    for (const ExportMaterial &m : materials)
        out.append({m.id, m.name, m.quantity, m.price});
    return out;
}

} // namespace ruvo
