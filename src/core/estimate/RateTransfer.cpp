/*
 * Carries one catalogue row into the estimate grid and tells the caller what to do next. transfer
 * picks the target row, then writes either a rate's cells or a sub-kind's heading cells. The
 * Result's change flags ask for recalculation, editQuantity asks for the quantity editor after a
 * rate, and rateKey and resursTable are filled only when the written row holds both.
 */
#include "core/estimate/RateTransfer.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/SectionNumbering.h"

namespace ruvo::RateTransfer {

Result transfer(EstimateGrid &grid, const CatalogueRow &row, const QString &resursTable)
{
    Result r;
    const CatalogueRowKind kind = catalogueRowKind(row);
    if (kind == CatalogueRowKind::WorkKind)
        return r;
    // The current row is reused only when it exists and its name is empty; otherwise a row is
    // appended untracked and becomes the target through currentRow().
    if (grid.rowCount() == 0 || !grid.hasCurrentRow()
        || !grid.row(grid.currentRow()).name().isEmpty())
        grid.appendRow(UndoMode::Untracked);
    const int target = grid.currentRow();
    r.row = target;
    r.change.done = true;
    r.change.modified = true;

    if (kind == CatalogueRowKind::Rate) {
        // The number cell is the 1-based position, so the row at index 3 gets "4".
        grid.setCell(target, colNumDoc, QString::number(target + 1));
        grid.setCell(target, colNumRasDoc, row.edras);
        grid.setCell(target, colNameRabDoc, row.nameras);
        grid.setCell(target, colEdIzmDoc, row.edizm);
        grid.setCell(target, colKolvoDoc, QString());
        grid.setCell(target, colSumDoc, QString());
        grid.setCell(target, colidRasDoc, row.rec);
        grid.setCell(target, colNamePrice, resursTable);
        // A price that is empty, zero or not a number leaves the cell as it was.
        const QString price = CatalogueEditing::positionPrice(row.price);
        if (!price.isEmpty())
            grid.setCell(target, colPriceDoc, price);
        grid.selectCell(target, colKolvoDoc);
        r.editQuantity = true;
    } else {
        // When more section headings exist than section totals, nothing is written: the change
        // asks only for recalculation, and an appended row stays empty.
        if (!grid.sectionCounts().sectionsClosed()) {
            r.change.modified = false;
            r.change.recalc = true;
            return r;
        }
        grid.setCell(target, colNumDoc, QString::number(target + 1));
        for (int c : {int(colNumRasDoc), int(colEdIzmDoc), int(colKolvoDoc), int(colSumDoc),
                      int(colNamePrice)})
            grid.setCell(target, c, QString());
        grid.setCell(target, colNameRabDoc, row.nameras);
        grid.setCell(target, colidRasDoc, row.rec);
        // Renumbering runs after the name is set, so the new heading gets its section number from
        // its place among the others.
        grid.renumberSections();
        grid.selectCell(target, colNameRabDoc);
    }
    r.change.recalc = true;
    // The key and table are read back from the written row, not from the catalogue row; if either
    // is empty, both stay empty in the Result.
    if (!grid.row(target).rateKey().isEmpty() && !grid.row(target).resourceTable().isEmpty()) {
        r.rateKey = grid.row(target).rateKey();
        r.resursTable = grid.row(target).resourceTable();
    }
    return r;
}

} // namespace ruvo::RateTransfer
