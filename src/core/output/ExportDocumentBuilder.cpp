#include "core/output/ExportDocumentBuilder.h"

#include "core/common/NumberText.h"
#include "core/data/SqliteDatabase.h"
#include "core/estimate/KoefRow.h"

namespace ruvo {

ExportDocument exportDocumentFrom(const DocumentParams &p, const QList<EstimateRow> &rows,
                                  SqliteDatabase &db, const StartupSettings &settings)
{
    ExportDocument d;
    d.kind = p.documentKind();
    d.templateIndex = d.kind == DocumentKind::Smeta ? p.shablon : 0;
    d.numberPrefix = p.numberPrefix;
    d.number = p.number;
    d.date = p.date;
    d.headings = HeadingTexts::fromSettings(settings);
    d.totalLabel = EstimateTotals::totalLabel(d.kind);
    d.currency = TInWord::currencyAt(p.currency);
    d.customer = p.customer;
    d.customerAddLegal = false; // the legal data live in the cash database
    d.object = p.object;
    d.contractor = p.contractor;
    d.nameOfWorks = p.nameWork;
    d.rows = rows;
    d.koef = KoefRow::readAll(db);
    const QueryResult m = db.query(QStringLiteral("SELECT * FROM materials WHERE 1"));
    for (qsizetype i = 0; i < m.size(); ++i) {
        d.materials.append(
            {m.value(i, QStringLiteral("_id")), m.value(i, QStringLiteral("namemat")),
             m.value(i, QStringLiteral("edizm")), m.value(i, QStringLiteral("kolvo")),
             m.value(i, QStringLiteral("price")), m.value(i, QStringLiteral("summa")),
             m.value(i, QStringLiteral("note")) == u"z"});
    }
    d.amounts = p.amounts();
    d.advanceComment = p.komAva;
    d.liftPrice = p.podCena;
    d.liftQuantity = p.podTonn;
    d.liftFloors = p.podEtazh;
    d.liftUnit = p.tonn;
    d.purchasePercent = p.spinZakupka;
    d.purchaseAuto = p.zakupkaAuto;
    d.receiptsLabel = formatFixed(p.cheki, 2);
    d.incomeComment = p.komPrihod;
    d.wagesComment = p.komZarplata;
    d.otherComment = p.komPro;
    d.commentOn = p.checkKomVse;
    d.comment = p.komVse;
    d.compiledBy = {p.checkSostavil, p.sostavil};
    d.checkedBy = {p.checkProveril, p.proveril};
    return d;
}

} // namespace ruvo
