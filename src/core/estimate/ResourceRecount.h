#pragma once

#include "core/estimate/EstimateChange.h"

#include <QList>

namespace ruvo {

class EstimateGrid;
class SqliteDatabase;

namespace ResourceRecount {

// Recounts the estimate's materials that the resources of the given rates
// name: a material's quantity is the sum, over every position whose rate has
// a resource of that name, of the position's quantity times the norm; that
// exact need is kept in "reserve", and with `wholePacks` a material counted
// in pieces is listed rounded up to whole ones (EstimateMaterials). A
// material already listed keeps its row (the lowest "_id" when the name is
// listed twice); one not listed is added. One transaction; the positions are
// read once, whatever their number.
void recount(SqliteDatabase &price, SqliteDatabase &smeta, const EstimateGrid &grid,
             const QList<RateResourceKey> &rates, bool wholePacks = true);

} // namespace ResourceRecount
} // namespace ruvo
