/*
 * Sets a solid fill from one colour, and hashes styles field by field. Each qHash feeds its result
 * into the next as the seed, so two styles that compare equal always get the same hash.
 */
#include "office/CellStyle.h"

#include <QHashFunctions>

namespace ruvo::office {

void CellStyle::setFillColor(const Color &c)
{
    if (!c.isSet()) {
        // An unset colour resets the whole fill to its defaults, which means pattern "none" and no
        // colours.
        fill = Fill();
        return;
    }
    // The colour becomes the foreground of a "solid" pattern. The background is cleared and then
    // given indexed entry 64.
    fill.pattern = QStringLiteral("solid");
    fill.fg = c;
    fill.bg = Color();
    fill.bg.kind = Color::Kind::Indexed;
    fill.bg.index = 64;
}

size_t qHash(const CellStyle::Font &f, size_t seed)
{
    return qHashMulti(seed, f.name, f.size, f.bold, f.italic, f.strike, int(f.underline), f.color,
                      f.vertAlign, f.family, f.charset);
}

size_t qHash(const CellStyle::Fill &f, size_t seed)
{
    return qHashMulti(seed, f.pattern, f.fg, f.bg, f.gradient);
}

static size_t hashEdge(const CellStyle::Edge &e, size_t seed)
{
    return qHashMulti(seed, int(e.line), e.color);
}

size_t qHash(const CellStyle::Borders &b, size_t seed)
{
    // Each edge chains its hash into the next in a fixed order (left, right, top, bottom,
    // diagonal), so the side an edge is on counts.
    seed = hashEdge(b.left, seed);
    seed = hashEdge(b.right, seed);
    seed = hashEdge(b.top, seed);
    seed = hashEdge(b.bottom, seed);
    seed = hashEdge(b.diagonal, seed);
    return qHashMulti(seed, b.diagonalUp, b.diagonalDown);
}

size_t qHash(const CellStyle &s, size_t seed)
{
    // shrinkToFit and hidden are left out of the hash. Styles that differ only there share a hash
    // but still compare unequal.
    return qHashMulti(seed, s.font, s.fill, s.borders, int(s.horizontal), int(s.vertical), s.wrap,
                      s.indent, s.rotation, s.numberFormat, s.locked, s.xfId);
}

} // namespace ruvo::office
