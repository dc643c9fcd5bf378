/*
 * Gives the stock windows their registers, all resting on one Databases object. Each call builds a
 * fresh Warehouse or MaterialSales on the matching connection, or reads the estimate's materials
 * anew.
 */
#include "core/stock/StockRegisters.h"

#include "core/data/Databases.h"
#include "core/settings/OutputCheck.h"

namespace ruvo {

StockRegisters::StockRegisters(Databases &databases) : m_databases(databases) { }

const WorkPaths &StockRegisters::paths() const
{
    return m_databases.paths();
}

OutputCheck StockRegisters::outputCheck()
{
    return outputCheckFor(m_databases);
}

Warehouse StockRegisters::warehouse()
{
    return Warehouse(m_databases.materialLists().db());
}

MaterialSales StockRegisters::sales()
{
    return MaterialSales(m_databases.cashBook().db());
}

QList<EstimateMaterial> StockRegisters::estimateMaterials()
{
    return EstimateMaterials::read(m_databases.estimate().db());
}

} // namespace ruvo
