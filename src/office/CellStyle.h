/*
 * Describes a cell format as plain values: font, fill, borders, alignment, number format and
 * protection, each with the default a new style starts with. Every nested struct compares member
 * by member. The qHash overloads let a whole style, or its font, fill or borders, serve as a hash
 * key.
 */
#pragma once

#include "office/Color.h"

#include <QString>

namespace ruvo::office {

// Kinds of border line. None, the first, is what a new Edge holds.
enum class BorderLine : quint8 {
    None,
    Thin,
    Medium,
    Dashed,
    Dotted,
    Thick,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantDashDot
};

// Horizontal alignment; a new style has General.
enum class HAlign : quint8 {
    General,
    Left,
    Center,
    Right,
    Fill,
    Justify,
    CenterContinuous,
    Distributed
};
// Vertical alignment starts at Bottom; a new font has no Underline.
enum class VAlign : quint8 { Bottom, Top, Center, Justify, Distributed };
enum class Underline : quint8 { None, Single, Double, SingleAccounting, DoubleAccounting };

// Everything a cell format holds; the workbook keeps each distinct one once.
struct CellStyle
{
    struct Font
    {
        // A new font is Arial at size 10, not bold, italic or struck through.
        QString name = QStringLiteral("Arial");
        double size = 10;
        bool bold = false;
        bool italic = false;
        bool strike = false;
        Underline underline = Underline::None;
        Color color;
        int family = 0; // 0: not written
        int charset = -1; // -1: not written
        QString scheme;
        QString vertAlign; // "superscript", "subscript" or empty

        friend bool operator==(const Font &, const Font &) = default;
    };
    struct Fill
    {
        // A fill starts with pattern "none"; setFillColor switches it to "solid".
        QString pattern = QStringLiteral("none");
        Color fg;
        Color bg;
        QString gradient; // a <gradientFill> as read, written back in place of the pattern

        friend bool operator==(const Fill &, const Fill &) = default;
    };
    struct Edge
    {
        BorderLine line = BorderLine::None;
        Color color;

        friend bool operator==(const Edge &, const Edge &) = default;
    };
    struct Borders
    {
        Edge left, right, top, bottom, diagonal;
        // Direction flags for the diagonal; that line's kind and colour are kept in `diagonal`.
        bool diagonalUp = false;
        bool diagonalDown = false;

        friend bool operator==(const Borders &, const Borders &) = default;
    };

    Font font;
    Fill fill;
    Borders borders;
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;
    bool shrinkToFit = false;
    int indent = 0;
    int rotation = 0;
    QString numberFormat = QStringLiteral("General"); // stored (file) form
    // Cells start locked and not hidden.
    bool locked = true;
    bool hidden = false;
    int xfId = 0; // named-style parent, kept as read

    // Gives a solid fill of this colour, or clears the fill when the colour is unset.
    void setFillColor(const Color &c);

    friend bool operator==(const CellStyle &, const CellStyle &) = default;
};

size_t qHash(const CellStyle::Font &f, size_t seed = 0);
size_t qHash(const CellStyle::Fill &f, size_t seed = 0);
size_t qHash(const CellStyle::Borders &b, size_t seed = 0);
// Equal values hash alike, so these serve as keys of QHash and QSet.
size_t qHash(const CellStyle &s, size_t seed = 0);

} // namespace ruvo::office
