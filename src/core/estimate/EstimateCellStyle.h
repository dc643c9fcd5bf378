#pragma once

#include "core/estimate/EstimateRow.h"

namespace ruvo {

// How a cell of the estimate grid is drawn: colours as ARGB, the alignment.
class EstimateCellStyle
{
public:
    enum Alignment { Left, Center, Right };

    static constexpr quint32 White = 0xFFFFFFFF;
    static constexpr quint32 Bisque = 0xFFFFE4C4; // the selected cell
    static constexpr quint32 ForestGreen = 0xFF228B22; // the selected cell during a drag
    static constexpr quint32 CornflowerBlue = 0xFF6495ED; // a marked row
    static constexpr quint32 LightGrey = 0xFFE7EAEE; // the "№" column
    static constexpr quint32 Black = 0xFF000000;
    static constexpr quint32 DarkCyan = 0xFF008B8B; // subsections
    static constexpr quint32 SteelBlue = 0xFF4682B4; // sections

    quint32 background = White;
    quint32 text = Black;
    Alignment alignment = Left;

    static EstimateCellStyle of(const EstimateRow &row, int column, bool selected, bool dragging);
};

} // namespace ruvo
