#pragma once

#include "core/rooms/SchemeRows.h"

#include <array>

namespace ruvo {

// The seven quantities of one scheme, in doubles; rounding is left to the
// display and the stored texts.
struct SchemeResults
{
    std::array<double, SchemeQuantityCount> values {};

    double operator[](SchemeQuantity q) const { return values[size_t(q)]; }
    double &operator[](SchemeQuantity q) { return values[size_t(q)]; }
    SchemeResults &operator+=(const SchemeResults &other);
};

// The calculations of the scheme editor, over the stored rows of one scheme
// (the rows bearing its name, in stored order). Every step is held within
// 0 to 100 000, as the result boxes hold it.
namespace SchemeCalculation {

// Floor area, perimeter at the ceiling and perimeter at the floor.
void floor(const QList<SchemeRow> &rows, SchemeResults &out);
// Wall area, slopes, window area and plasterboard area (always 0).
void walls(const QList<SchemeRow> &rows, SchemeResults &out);
SchemeResults all(const QList<SchemeRow> &rows);

} // namespace SchemeCalculation

// A scheme's name with its quantities.
struct NamedSchemeResults
{
    QString name;
    SchemeResults results;
};

// The schemes of a whole table in tab order, named and computed as the
// editor loads them (splitSchemes).
QList<NamedSchemeResults> calculateSchemes(const QList<SchemeRow> &rows);

} // namespace ruvo
