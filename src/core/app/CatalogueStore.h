#pragma once

#include "core/catalogue/CatalogueCopy.h"
#include "core/catalogue/CatalogueImport.h"
#include "core/catalogue/MaterialLists.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/catalogue/Resources.h"
#include "core/estimate/MaterialLine.h"
#include "core/output/RateListExport.h"

#include <QList>
#include <QString>

namespace ruvo {

class Databases;
class WorkPaths;
struct StockLine;

// What the catalogue windows read and write: the rate catalogues with their
// resources ("price.db"), the materials lists and the stock beside them,
// and the open estimate's materials. The windows hold this in place of the
// databases; every operation throws Error as the storage layer does.
class CatalogueStore
{
public:
    explicit CatalogueStore(Databases &databases);

    const WorkPaths &paths() const;
    // The companion hand-over still takes the databases whole.
    Databases &databases() { return m_databases; }

    // Rates.
    QList<CatalogueRow> nextRates(CatalogueCursor &cursor, int count);
    CatalogueRead readHeadings(const RateCatalogue &catalogue);
    // Brigade prices of "price1" filled where missing; the rows changed.
    int fillBrigadePrices(const QString &priceColumn, const QString &defaultFactor);
    void writeRates(const QString &table, const QString &priceColumn,
                    const QList<CatalogueRow> &rows, bool linkShown);
    bool hasResources(const QString &resursTable);
    // Empties a catalogue and its resources; the file is opened anew so it
    // shrinks on disk.
    void clearCatalogue(const QString &table, const QString &resursTable);
    RateList readRateList(const RateCatalogue &catalogue);

    // Copying and recalculation.
    int copyLocal(CatalogueCopy::Catalogue from, CatalogueCopy::Catalogue to);
    QList<CatalogueRow> rowsForServer(CatalogueCopy::Catalogue from, const QString &priceColumn);
    void replaceLocalByRows(CatalogueCopy::Catalogue to, const QString &priceColumn,
                            const QList<CatalogueRow> &rows);
    int recalculate(const QString &table, const QString &sourceColumn, const QString &targetColumn,
                    double factor);

    // Imports run as a CatalogueImportJob, through a connection of their own.
    // The resources kept for the server's catalogue ("resurs_s"): gone with
    // the rates they referred to.
    void clearServerResources();

    // Resources of a rate.
    QList<ResourceRow> resources(const QString &table, const QString &rateKey);
    QString ensureRateKey(const QString &catalogueTable, const QString &rowId);
    QString addEmptyResource(const QString &table, const QString &rateKey);
    Resources::AddedResource addResourceFromMaterial(const QString &table, const QString &rateKey,
                                                     const MaterialListRow &material,
                                                     const QString &emptyRowId);
    void updateResource(const QString &table, const ResourceRow &row);
    void removeResource(const QString &table, const QString &id);
    void clearResources(const QString &table);

    // Materials lists and the stock.
    QList<MaterialListRow> materialList(const QString &table, const QString &condition);
    void writeMaterialList(const QString &table, const QList<MaterialListRow> &rows);
    void clearMaterialList(const QString &table);
    QList<StockLine> stockLines();

    // The estimate's materials.
    QList<EstimateMaterial> estimateMaterials();
    QString insertEmptyEstimateMaterial();
    void removeEstimateMaterial(const QString &id);
    bool updateEstimateMaterial(EstimateMaterial &row, QString *why);
    bool applyWholePacks(bool wholePacks);
    MaterialLists::AddResult addToEstimate(const MaterialListRow &row, bool customers);

private:
    Databases &m_databases;
};

} // namespace ruvo
