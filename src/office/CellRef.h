#pragma once

#include <QString>
#include <QStringView>

namespace ruvo::office {

// A cell position, 1-based like the spreadsheet's own row and column numbers.
struct CellRef
{
    int row = 0;
    int column = 0;

    static constexpr int MaxRow = 1048576;
    static constexpr int MaxColumn = 16384;

    bool isValid() const { return row >= 1 && row <= MaxRow && column >= 1 && column <= MaxColumn; }

    // "B7" (also "$B$7"); an invalid CellRef when the text is not a cell name.
    static CellRef fromName(QStringView name);
    QString name() const;

    static QString columnName(int column);
    // Column number of "A".."XFD", 0 when the text is not a column name.
    static int columnFromName(QStringView letters);

    friend bool operator==(const CellRef &, const CellRef &) = default;
};

} // namespace ruvo::office
