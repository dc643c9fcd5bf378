#include "core/output/ExportDocumentBuilder.h"

#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/LocalSheetLayout.h"

namespace ruvo {

ExportDocument exportDocumentFrom(const DocumentParams &p, const QList<EstimateRow> &rows,
                                  SqliteDatabase &db, const HeadingTexts &headings)
{
    ExportDocument d;
    d.kind = p.kind;
    d.templateIndex = d.kind == DocumentKind::Estimate ? p.templateIndex : 0;
    d.numberPrefix = p.numberPrefix;
    d.number = p.number;
    d.date = p.date;
    d.headings = headings;
    d.totalLabel = EstimateTotals::totalLabel(d.kind);
    d.currency = AmountInWords::currencyAt(p.currency);
    d.customer = p.customer;
    d.customerAddLegal = false; // the legal data live in the cash database
    d.object = p.object;
    d.contractor = p.contractor;
    d.nameOfWorks = p.nameOfWorks;
    d.rows = rows;
    d.koef = CoefficientSet::readAll(db);
    const QueryResult m = db.query(QStringLiteral("SELECT * FROM materials WHERE 1"));
    for (qsizetype i = 0; i < m.size(); ++i) {
        d.materials.append(
            {m.value(i, QStringLiteral("_id")), m.value(i, QStringLiteral("namemat")),
             m.value(i, QStringLiteral("edizm")), m.value(i, QStringLiteral("kolvo")),
             m.value(i, QStringLiteral("price")), m.value(i, QStringLiteral("summa")),
             m.value(i, QStringLiteral("note")) == u"z"});
    }
    d.amounts = p.amounts();
    d.advanceComment = p.advanceComment;
    d.liftPrice = p.liftPrice;
    d.liftQuantity = p.liftQuantity;
    d.liftFloors = p.liftFloors;
    d.liftUnit = p.liftUnit;
    d.purchasePercent = p.purchasePercent;
    d.purchaseAuto = p.purchaseAuto;
    d.receiptsLabel = formatFixed(p.receipts, 2);
    d.incomeComment = p.incomeComment;
    d.wagesComment = p.wagesComment;
    d.otherComment = p.otherComment;
    d.commentOn = p.generalCommentOn;
    d.comment = p.generalComment;
    d.compiledBy = {p.compiledByOn, p.compiledBy};
    d.checkedBy = {p.checkedByOn, p.checkedBy};
    d.totalInWords = p.totalInWords;
    return d;
}

ResourceLookup resourcesFrom(std::shared_ptr<SqliteDatabase> catalogue)
{
    return [catalogue](const QString &table, const QString &key) {
        QList<ExportResource> list;
        // The table name comes from the file: only known resource tables.
        if (!catalogue || !isResourceTable(table) || !catalogue->tableExists(table))
            return list;
        const QueryResult q = catalogue->query(
            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ras=?"), {key});
        for (qsizetype i = 0; i < q.size(); ++i)
            list.append({q.value(i, QStringLiteral("name")), q.value(i, QStringLiteral("edizm")),
                         q.value(i, QStringLiteral("cena")), q.value(i, QStringLiteral("norma"))});
        return list;
    };
}

} // namespace ruvo
