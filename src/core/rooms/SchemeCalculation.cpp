/*
 * Turns the stored rows of room schemes into their quantities. parse reads the rows once into
 * wall, door and window parts, seven corrections and a wall count. floorOf and wallsOf then
 * compute their quantities from that same parse, each applying its quantity's correction. Every
 * running sum is held between 0 and maxResult, so no step can go below zero or past what a result
 * box shows.
 */
#include "core/rooms/SchemeCalculation.h"

#include <QHash>
#include <algorithm>

namespace ruvo {

using SchemeText::isSet;
using SchemeText::value;

// Adds quantity by quantity and holds each sum to 0..maxResult, so totals over many schemes stop
// at the box limit.
SchemeResults &SchemeResults::operator+=(const SchemeResults &other)
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::clamp(values[i] + other.values[i], 0.0, SchemeText::maxResult);
    return *this;
}

namespace {

// What a result box does with every value put into it.
double held(double v)
{
    return std::clamp(v, 0.0, SchemeText::maxResult);
}

// A row as the calculations need it, read once.
struct Part
{
    enum Kind { Wall, Door, Window } kind;
    int wall; // 1-based
    bool first; // L1 / line 1
    double width, height;
    bool slopes, sill, balcony;
};

struct Correction
{
    bool minus = false;
    double amount = 0;
    bool found = false;
};

struct Parsed
{
    QList<Part> parts; // stored order
    std::array<Correction, SchemeQuantityCount> corrections {};
    int wallCount = -1; // from the header; -1 without one
    int wallRows = 0;
};

// The number after "Стена L", or 0 for any other text; parse skips a row whose number is not
// positive.
int wallOf(const QString &stena)
{
    static const QString prefix = QStringLiteral("Стена L");
    if (!stena.startsWith(prefix))
        return 0;
    return QStringView(stena).mid(prefix.size()).toInt();
}

// Walls, doors and windows keep their stored order. A quantity takes the first correction row
// bearing its key; without one it takes the correction row at its place, e.g. the third correction
// row for quantity 2, with "-" in type as the sign.
Parsed parse(const QList<SchemeRow> &rows)
{
    Parsed p;
    p.parts.reserve(rows.size());
    std::array<const SchemeRow *, SchemeQuantityCount> byPlace {};
    int place = 0;
    for (const SchemeRow &r : rows) {
        const SchemeRowType t = r.rowType();
        if (t.kind == SchemeRowKind::Correction) {
            // By key; a row without a known key counts by its place, as
            // loading reads the seven rows.
            int q = 0;
            while (q < SchemeQuantityCount
                   && r.height != SchemeText::correctionKey(SchemeQuantity(q)))
                ++q;
            // Only the first seven correction rows have a place; keyed or not, each is recorded
            // here.
            if (place < SchemeQuantityCount && !byPlace[size_t(place)])
                byPlace[size_t(place)] = &r;
            ++place;
            // A second row with the same key is ignored.
            if (q < SchemeQuantityCount && !p.corrections[size_t(q)].found)
                p.corrections[size_t(q)] = {t.minus, value(r.width), true};
            continue;
        }
        if (t.kind == SchemeRowKind::WallCount) {
            // As the wall count box holds it.
            if (p.wallCount < 0)
                p.wallCount = std::clamp(r.stena.toInt(), 1, SchemeText::maxWalls);
            continue;
        }
        const int wall = wallOf(r.stena);
        if (wall <= 0 || r.type.size() < 2)
            continue;
        Part part {Part::Wall,
                   wall,
                   false,
                   SchemeText::size(r.width),
                   SchemeText::size(r.height),
                   isSet(r.otkos),
                   isSet(r.sill),
                   isSet(r.bblock)};
        switch (t.kind) {
        case SchemeRowKind::Wall:
            part.first = t.line == 1;
            ++p.wallRows;
            break;
        case SchemeRowKind::Door:
            part.kind = Part::Door;
            break;
        case SchemeRowKind::Window:
            part.kind = Part::Window;
            break;
        // Rows of any other kind are dropped.
        default:
            continue;
        }
        p.parts.append(part);
    }
    for (int q = 0; q < SchemeQuantityCount; ++q) {
        Correction &c = p.corrections[size_t(q)];
        if (!c.found && byPlace[size_t(q)])
            c = {byPlace[size_t(q)]->type == QLatin1String("-"), value(byPlace[size_t(q)]->width),
                 true};
        // Quantities with no row keep an amount of 0; found amounts are held to 0..maxCorrection.
        c.amount = std::clamp(c.amount, 0.0, SchemeText::maxCorrection);
    }
    if (p.wallCount < 0) {
        p.wallCount = p.wallRows;
    } else {
        // Rows of walls beyond the count have no frame to show them.
        p.parts.removeIf([&p](const Part &part) { return part.wall > p.wallCount; });
    }
    return p;
}

// Applies the sign and then holds the result, e.g. 10 with a minus correction of 12 gives 0, not
// -2.
double corrected(const Parsed &p, SchemeQuantity q, double v)
{
    const Correction &c = p.corrections[size_t(q)];
    return held(c.minus ? v - c.amount : v + c.amount);
}

// Ceiling perimeter sums the lengths of all wall rows; floor perimeter subtracts every door width.
// Floor area is computed only for exactly four walls, all measured: the mean of L1 and L3 times
// the mean of L2 and L4, e.g. L1 4, L3 4.2, L2 3, L4 3.2 give 4.1 × 3.1 = 12.71.
void floorOf(const Parsed &p, SchemeResults &out)
{
    double ceiling = 0;
    double doorWidths = 0;
    std::array<double, 5> lengths {}; // L1 to L4
    for (const Part &part : p.parts) {
        if (part.kind == Part::Wall) {
            ceiling = held(ceiling + part.width);
            // Indexed by wall number, so index 0 stays unused; a later row of the same wall
            // overwrites the length.
            if (part.wall <= 4)
                lengths[size_t(part.wall)] = part.width;
        } else if (part.kind == Part::Door) {
            doorWidths += part.width;
        }
    }
    double area = 0;
    if (p.wallCount == 4 && lengths[1] != 0 && lengths[2] != 0 && lengths[3] != 0
        && lengths[4] != 0)
        area = held(((lengths[1] + lengths[3]) / 2) * ((lengths[2] + lengths[4]) / 2));
    out[SchemeQuantity::FloorArea] = corrected(p, SchemeQuantity::FloorArea, area);
    out[SchemeQuantity::CeilingPerimeter] = corrected(p, SchemeQuantity::CeilingPerimeter, ceiling);
    out[SchemeQuantity::FloorPerimeter]
        = corrected(p, SchemeQuantity::FloorPerimeter, held(ceiling - doorWidths));
}

void wallsOf(const Parsed &p, SchemeResults &out)
{
    // A balcony window pairs with the balcony door of its own wall.
    QHash<int, double> balconyDoor;
    double doorArea = 0;
    double doorSlopes = 0;
    double firstHeight = 0;
    bool firstSeen = false;
    for (const Part &d : p.parts) {
        // The height of the first line-1 wall row stands in for walls of height 0.
        if (d.kind == Part::Wall && d.first && !firstSeen) {
            firstHeight = d.height;
            firstSeen = true;
        }
        if (d.kind != Part::Door)
            continue;
        doorArea = held(doorArea + d.width * d.height);
        if (d.slopes) {
            doorSlopes = held(doorSlopes + d.width + 2 * d.height);
            if (d.balcony) {
                doorSlopes = held(doorSlopes - d.height);
                // A later balcony door on the same wall replaces the height.
                balconyDoor.insert(d.wall, d.height);
            }
        }
    }
    double windowArea = 0;
    double windowSlopes = 0;
    for (const Part &w : p.parts) {
        if (w.kind != Part::Window)
            continue;
        windowArea = held(windowArea + w.width * w.height);
        if (w.slopes) {
            windowSlopes = held(windowSlopes + 2 * w.width + 2 * w.height);
            if (w.sill)
                windowSlopes = held(windowSlopes - w.width);
            if (w.balcony)
                windowSlopes = held(windowSlopes + balconyDoor.value(w.wall) - 2 * w.height);
        }
    }
    // The corrected window area is the one taken off the wall area below; the door area goes
    // uncorrected.
    windowArea = corrected(p, SchemeQuantity::WindowArea, windowArea);
    out[SchemeQuantity::WindowArea] = windowArea;
    out[SchemeQuantity::Slopes]
        = corrected(p, SchemeQuantity::Slopes, held(doorSlopes + windowSlopes));

    double area = 0;
    for (const Part &w : p.parts) {
        if (w.kind == Part::Wall)
            area = held(area + w.width * (w.height == 0 ? firstHeight : w.height));
    }
    // Two held steps, so the wall area stops at 0 after windows before doors are taken off.
    area = held(held(area - windowArea) - doorArea);
    out[SchemeQuantity::WallArea] = corrected(p, SchemeQuantity::WallArea, area);
    // What the plasterboard area should measure is not settled: it stays 0.
    out[SchemeQuantity::PlasterboardArea] = 0;
}

} // namespace

namespace SchemeCalculation {

// Each of these parses the rows itself; all parses once for both.
void floor(const QList<SchemeRow> &rows, SchemeResults &out)
{
    floorOf(parse(rows), out);
}

void walls(const QList<SchemeRow> &rows, SchemeResults &out)
{
    wallsOf(parse(rows), out);
}

SchemeResults all(const QList<SchemeRow> &rows)
{
    const Parsed p = parse(rows);
    SchemeResults r;
    floorOf(p, r);
    wallsOf(p, r);
    return r;
}

} // namespace SchemeCalculation

// One result per scheme, named and ordered as splitSchemes returns them.
QList<NamedSchemeResults> calculateSchemes(const QList<SchemeRow> &rows)
{
    QList<NamedSchemeResults> out;
    for (const StoredScheme &s : splitSchemes(rows))
        out.append({s.name, SchemeCalculation::all(s.rows)});
    return out;
}

} // namespace ruvo
