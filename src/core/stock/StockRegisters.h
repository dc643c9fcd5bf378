#pragma once

#include "core/estimate/MaterialLine.h"
#include "core/stock/MaterialSales.h"
#include "core/stock/Warehouse.h"

#include <QList>

namespace ruvo {

class Databases;
class OutputCheck;
class WorkPaths;

// The warehouse and the sales of a working folder as their windows reach
// them. A database is opened when it is first needed; the accessors throw
// Error when it cannot be.
class StockRegisters
{
public:
    explicit StockRegisters(Databases &databases);

    const WorkPaths &paths() const;
    // Where an export of the warehouse must not go.
    OutputCheck outputCheck();

    Warehouse warehouse();
    MaterialSales sales();
    // The materials of the estimate being worked on.
    QList<EstimateMaterial> estimateMaterials();

private:
    Databases &m_databases;
};

} // namespace ruvo
