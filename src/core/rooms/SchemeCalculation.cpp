#include "core/rooms/SchemeCalculation.h"

#include <QHash>
#include <algorithm>

namespace ruvo {

using SchemeText::isSet;
using SchemeText::value;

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

bool isWall(const SchemeRow &r)
{
    return r.type.size() > 1 && r.type.startsWith(u'L') && r.stena.startsWith(u"Стена L");
}

bool isDoor(const SchemeRow &r)
{
    return r.type.startsWith(u'D') && r.stena.startsWith(u"Стена L");
}

bool isWindow(const SchemeRow &r)
{
    return r.type.startsWith(u'W') && r.stena.startsWith(u"Стена L");
}

// The correction of `q`: its row by key, else the row at its place among
// the scheme's correction rows (as loading reads them).
double corrected(const QList<SchemeRow> &rows, SchemeQuantity q, double v)
{
    const QString key = SchemeText::correctionKey(q);
    const SchemeRow *byKey = nullptr;
    const SchemeRow *byPlace = nullptr;
    int place = 0;
    for (const SchemeRow &r : rows) {
        if (r.stena != QLatin1String("correct"))
            continue;
        if (!byKey && r.height == key)
            byKey = &r;
        if (place++ == int(q))
            byPlace = &r;
    }
    const SchemeRow *c = byKey ? byKey : byPlace;
    if (!c)
        return v;
    const double amount = std::clamp(value(c->width), 0.0, SchemeText::maxCorrection);
    return held(c->type == QLatin1String("-") ? v - amount : v + amount);
}

} // namespace

namespace SchemeCalculation {

void floor(const QList<SchemeRow> &rows, SchemeResults &out)
{
    double ceiling = 0;
    QHash<QString, double> lengths;
    int wallRows = 0;
    int wallCount = -1;
    double doorWidths = 0;
    for (const SchemeRow &r : rows) {
        if (isWall(r)) {
            ++wallRows;
            ceiling = held(ceiling + value(r.width));
            lengths.insert(r.type, value(r.width));
        } else if (isDoor(r)) {
            doorWidths += value(r.width);
        } else if (r.type == QLatin1String("countL") && wallCount < 0) {
            wallCount = r.stena.toInt();
        }
    }
    if (wallCount < 0)
        wallCount = wallRows;
    double area = 0;
    if (wallCount == 4) {
        const double l1 = lengths.value(QStringLiteral("L1")), l2 = lengths.value(QStringLiteral("L2"));
        const double l3 = lengths.value(QStringLiteral("L3")), l4 = lengths.value(QStringLiteral("L4"));
        if (l1 != 0 && l2 != 0 && l3 != 0 && l4 != 0)
            area = held(((l1 + l3) / 2) * ((l2 + l4) / 2));
    }
    out[SchemeQuantity::FloorArea] = corrected(rows, SchemeQuantity::FloorArea, area);
    out[SchemeQuantity::CeilingPerimeter] = corrected(rows, SchemeQuantity::CeilingPerimeter, ceiling);
    out[SchemeQuantity::FloorPerimeter]
        = corrected(rows, SchemeQuantity::FloorPerimeter, held(ceiling - doorWidths));
}

void walls(const QList<SchemeRow> &rows, SchemeResults &out)
{
    // A balcony window pairs with the balcony door of its own wall.
    QHash<QString, double> balconyDoor;
    double doorArea = 0;
    double doorSlopes = 0;
    for (const SchemeRow &r : rows) {
        if (!isDoor(r))
            continue;
        const double w = value(r.width), h = value(r.height);
        doorArea = held(doorArea + w * h);
        if (isSet(r.otkos)) {
            doorSlopes = held(doorSlopes + w + 2 * h);
            if (isSet(r.bblock)) {
                doorSlopes = held(doorSlopes - h);
                balconyDoor.insert(r.stena, h);
            }
        }
    }
    double windowArea = 0;
    double windowSlopes = 0;
    for (const SchemeRow &r : rows) {
        if (!isWindow(r))
            continue;
        const double w = value(r.width), h = value(r.height);
        windowArea = held(windowArea + w * h);
        if (isSet(r.otkos)) {
            windowSlopes = held(windowSlopes + 2 * w + 2 * h);
            if (isSet(r.sill))
                windowSlopes = held(windowSlopes - w);
            if (isSet(r.bblock))
                windowSlopes = held(windowSlopes + balconyDoor.value(r.stena) - 2 * h);
        }
    }
    windowArea = corrected(rows, SchemeQuantity::WindowArea, windowArea);
    out[SchemeQuantity::WindowArea] = windowArea;
    out[SchemeQuantity::Slopes]
        = corrected(rows, SchemeQuantity::Slopes, held(doorSlopes + windowSlopes));

    double firstHeight = 0;
    for (const SchemeRow &r : rows) {
        if (isWall(r) && r.type == QLatin1String("L1")) {
            firstHeight = value(r.height);
            break;
        }
    }
    double area = 0;
    for (const SchemeRow &r : rows) {
        if (!isWall(r))
            continue;
        const double h = value(r.height);
        area = held(area + value(r.width) * (h == 0 ? firstHeight : h));
    }
    area = held(held(area - windowArea) - doorArea);
    out[SchemeQuantity::WallArea] = corrected(rows, SchemeQuantity::WallArea, area);
    // What the plasterboard area should measure is not settled: it stays 0.
    out[SchemeQuantity::PlasterboardArea] = 0;
}

SchemeResults all(const QList<SchemeRow> &rows)
{
    SchemeResults r;
    floor(rows, r);
    walls(rows, r);
    return r;
}

} // namespace SchemeCalculation

QList<NamedSchemeResults> calculateSchemes(const QList<SchemeRow> &rows)
{
    int count = -1;
    QHash<QString, QList<SchemeRow>> byName;
    QHash<int, QString> nameAt;
    for (const SchemeRow &r : rows) {
        if (r.stena == QLatin1String("count") && count < 0) {
            count = int(value(r.width));
            continue;
        }
        if (r.name.isEmpty())
            continue;
        byName[r.name].append(r);
        if (r.stena == SchemeText::wallName(1) && r.type == QLatin1String("L1"))
            nameAt.insert(r.number.toInt(), r.name);
    }
    QList<NamedSchemeResults> out;
    for (int i = 1; i <= count; ++i) {
        const auto name = nameAt.constFind(i);
        if (name == nameAt.cend())
            continue;
        out.append({*name, SchemeCalculation::all(byName.value(*name))});
    }
    return out;
}

} // namespace ruvo
