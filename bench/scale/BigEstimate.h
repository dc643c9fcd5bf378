#pragma once

#include <QString>

namespace ruvo::bench {

// Writes an estimate file of `positions` positions to `file`: sections of
// three subsections of twenty positions, each closed by its total, a few
// materials, and the ready coefficients switched on (an increase on works,
// a discount on materials, overheads and VAT added on top), so that every
// step of the totals and of the export has work to do.
void writeBigEstimate(const QString &file, int positions);

// The rows of such a file: positions plus headings and totals.
int bigEstimateRows(int positions);
// The positions that make about `rows` rows.
int positionsForRows(int rows);

} // namespace ruvo::bench
