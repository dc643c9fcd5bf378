#pragma once

#include <QString>
#include <QtGlobal>

namespace ruvo::office {

// A colour as a spreadsheet stores it: an explicit RGB, a theme slot, an indexed
// palette entry, or "automatic".
struct Color
{
    enum class Kind : quint8 { None, Rgb, Theme, Indexed, Auto };

    Kind kind = Kind::None;
    quint32 argb = 0; // Rgb: 0xAARRGGBB, alpha always FF
    int index = 0; // Theme or Indexed
    double tint = 0;

    // 0xFF800080 as the layouts write it; the alpha byte is ignored (opaque).
    static Color fromArgb(quint32 argb);
    // The spreadsheet's decimal colour number, 0x00BBGGRR.
    static Color fromBgr(quint32 bgr);
    // "FF800080" or "800080"; None when the text is not hexadecimal.
    static Color fromHex(QStringView hex);

    bool isSet() const { return kind != Kind::None; }
    QString hex() const; // "FF800080"

    friend bool operator==(const Color &, const Color &) = default;
};

size_t qHash(const Color &c, size_t seed = 0);

} // namespace ruvo::office
