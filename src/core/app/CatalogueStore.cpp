/*
 * Gives the catalogue windows one object for rate catalogues, their resources, the materials
 * lists, the stock and the open estimate's materials. Each method forwards to a storage helper and
 * passes it the matching connection from the shared Databases. Rates, copies and resources use the
 * catalogue connection. Lists and stock use the materials-list connection, and estimate materials
 * use the estimate connection. The store keeps only a reference and no state between calls, so
 * every result comes straight from the database at call time.
 */
#include "core/app/CatalogueStore.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/data/Databases.h"
#include "core/estimate/BrigadeView.h"
#include "core/stock/Warehouse.h"

namespace ruvo {

// Only a reference is stored; the Databases object must outlive the store.
CatalogueStore::CatalogueStore(Databases &databases) : m_databases(databases) { }

const WorkPaths &CatalogueStore::paths() const
{
    return m_databases.paths();
}

// The cursor keeps its own position between calls; each call reads up to `count` further rows
// through the catalogue connection.
QList<CatalogueRow> CatalogueStore::nextRates(CatalogueCursor &cursor, int count)
{
    return cursor.next(m_databases.catalogue().db(), count);
}

CatalogueRead CatalogueStore::readHeadings(const RateCatalogue &catalogue)
{
    return catalogue.readHeadings(m_databases.catalogue().db());
}

// The return value is the number of rows the helper changed, passed back unaltered.
int CatalogueStore::fillBrigadePrices(const QString &priceColumn, const QString &defaultFactor)
{
    return fillCatalogueBrigadePrices(m_databases.catalogue().db(), priceColumn, defaultFactor);
}

void CatalogueStore::writeRates(const QString &table, const QString &priceColumn,
                                const QList<CatalogueRow> &rows, bool linkShown)
{
    CatalogueEditing::writeRates(m_databases.catalogue().db(), table, priceColumn, rows, linkShown);
}

bool CatalogueStore::hasResources(const QString &resursTable)
{
    return CatalogueEditing::hasResources(m_databases.catalogue().db(), resursTable);
}

// The connection is closed and reopened only after the clearing call returns; if clearing throws,
// the reopen does not happen and the Error reaches the caller.
void CatalogueStore::clearCatalogue(const QString &table, const QString &resursTable)
{
    CatalogueEditing::clearCatalogue(m_databases.catalogue().db(), table, resursTable);
    // Reopening the file is what lets the emptied catalogue shrink on disk, as the header notes.
    m_databases.catalogue().close();
    m_databases.catalogue().open();
}

RateList CatalogueStore::readRateList(const RateCatalogue &catalogue)
{
    return RateListExport::read(m_databases.catalogue().db(), catalogue);
}

// The count returned is whatever the copy helper reports for the rows copied between the two local
// catalogues.
int CatalogueStore::copyLocal(CatalogueCopy::Catalogue from, CatalogueCopy::Catalogue to)
{
    return CatalogueCopy::copyLocal(m_databases.catalogue().db(), from, to);
}

// Only reads and returns rows; sending them to the server is left to the caller.
QList<CatalogueRow> CatalogueStore::rowsForServer(CatalogueCopy::Catalogue from,
                                                  const QString &priceColumn)
{
    return CatalogueCopy::rowsForServer(m_databases.catalogue().db(), from, priceColumn);
}

void CatalogueStore::replaceLocalByRows(CatalogueCopy::Catalogue to, const QString &priceColumn,
                                        const QList<CatalogueRow> &rows)
{
    CatalogueCopy::replaceLocalByRows(m_databases.catalogue().db(), to, priceColumn, rows);
}

// Passes the factor through unchanged; how source prices become target prices is decided by the
// recalculation helper.
int CatalogueStore::recalculate(const QString &table, const QString &sourceColumn,
                                const QString &targetColumn, double factor)
{
    return CatalogueCopy::recalculate(m_databases.catalogue().db(), table, sourceColumn,
                                      targetColumn, factor);
}

void CatalogueStore::clearServerResources()
{
    // Runs a plain DELETE with no WHERE clause, so every row of "resurs_s" goes in one statement.
    m_databases.catalogue().db().exec(QStringLiteral("DELETE FROM resurs_s"));
}

QList<ResourceRow> CatalogueStore::resources(const QString &table, const QString &rateKey)
{
    return Resources::read(m_databases.catalogue().db(), table, rateKey);
}

// Returns the key the helper reports for the row, which the other resource methods then take as
// `rateKey`.
QString CatalogueStore::ensureRateKey(const QString &catalogueTable, const QString &rowId)
{
    return Resources::ensureRateKey(m_databases.catalogue().db(), catalogueTable, rowId);
}

QString CatalogueStore::addEmptyResource(const QString &table, const QString &rateKey)
{
    return Resources::addEmpty(m_databases.catalogue().db(), table, rateKey);
}

// `emptyRowId` is passed through so the helper can use an existing empty resource row as it
// decides.
Resources::AddedResource CatalogueStore::addResourceFromMaterial(const QString &table,
                                                                 const QString &rateKey,
                                                                 const MaterialListRow &material,
                                                                 const QString &emptyRowId)
{
    return Resources::addFromMaterial(m_databases.catalogue().db(), table, rateKey, material,
                                      emptyRowId);
}

void CatalogueStore::updateResource(const QString &table, const ResourceRow &row)
{
    Resources::update(m_databases.catalogue().db(), table, row);
}

void CatalogueStore::removeResource(const QString &table, const QString &id)
{
    Resources::remove(m_databases.catalogue().db(), table, id);
}

void CatalogueStore::clearResources(const QString &table)
{
    Resources::clear(m_databases.catalogue().db(), table);
}

// `condition` is handed to the list reader as given; the store neither checks nor changes it.
QList<MaterialListRow> CatalogueStore::materialList(const QString &table, const QString &condition)
{
    return MaterialLists::read(m_databases.materialLists().db(), table, condition);
}

void CatalogueStore::writeMaterialList(const QString &table, const QList<MaterialListRow> &rows)
{
    MaterialLists::write(m_databases.materialLists().db(), table, rows);
}

void CatalogueStore::clearMaterialList(const QString &table)
{
    MaterialLists::clear(m_databases.materialLists().db(), table);
}

// A Warehouse is built over the materials-list connection on each call and dropped after reading
// its lines.
QList<StockLine> CatalogueStore::stockLines()
{
    return Warehouse(m_databases.materialLists().db()).lines();
}

// Estimate materials come from the estimate connection, separate from the catalogue and the lists.
QList<EstimateMaterial> CatalogueStore::estimateMaterials()
{
    return EstimateMaterials::read(m_databases.estimate().db());
}

QString CatalogueStore::insertEmptyEstimateMaterial()
{
    return EstimateMaterials::insertEmpty(m_databases.estimate().db());
}

void CatalogueStore::removeEstimateMaterial(const QString &id)
{
    EstimateMaterials::remove(m_databases.estimate().db(), id);
}

// `row` may be changed by the update, and on refusal the reason is written through `why`, both as
// the helper does.
bool CatalogueStore::updateEstimateMaterial(EstimateMaterial &row, QString *why)
{
    return EstimateMaterials::update(m_databases.estimate().db(), row, why);
}

bool CatalogueStore::applyWholePacks(bool wholePacks)
{
    return EstimateMaterials::applyWholePacks(m_databases.estimate().db(), wholePacks);
}

// The material row is added to the estimate database; `customers` is forwarded to the helper
// unchanged.
MaterialLists::AddResult CatalogueStore::addToEstimate(const MaterialListRow &row, bool customers)
{
    return MaterialLists::addToEstimate(m_databases.estimate().db(), row, customers);
}

} // namespace ruvo
