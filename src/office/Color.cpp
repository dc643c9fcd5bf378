/*
 * Builds RGB colours from packed numbers or hex text, always with alpha FF, and prints and hashes
 * them.
 */
#include "office/Color.h"

#include <QHashFunctions>

namespace ruvo::office {

Color Color::fromArgb(quint32 argb)
{
    Color c;
    c.kind = Kind::Rgb;
    // The input's top byte is dropped and FF put in its place: 0x00800080 and 0x12800080 both give
    // 0xFF800080.
    c.argb = 0xFF000000u | (argb & 0xFFFFFFu);
    return c;
}

Color Color::fromBgr(quint32 bgr)
{
    // The low and high bytes trade places: 0x00FF0000 becomes 0xFF0000FF.
    const quint32 r = bgr & 0xFF;
    const quint32 g = (bgr >> 8) & 0xFF;
    const quint32 b = (bgr >> 16) & 0xFF;
    return fromArgb((r << 16) | (g << 8) | b);
}

Color Color::fromHex(QStringView hex)
{
    // Only 6 or 8 digits are accepted; fromArgb drops the first byte of the 8-digit form.
    if (hex.size() != 6 && hex.size() != 8)
        return {};
    bool ok = false;
    const uint v = hex.toUInt(&ok, 16);
    return ok ? fromArgb(v) : Color();
}

QString Color::hex() const
{
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

size_t qHash(const Color &c, size_t seed)
{
    return qHashMulti(seed, int(c.kind), c.argb, c.index, c.tint);
}

} // namespace ruvo::office
