#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace ruvo::office {

class ZipReader;

// One row of a sheet as an import reads it: the cells holding a value,
// columns ascending, each as Worksheet::text() shows it.
struct StreamedRow
{
    struct Cell
    {
        int column;
        QString text;
    };
    int number = 0; // 1-based
    std::vector<Cell> cells;
};

// Reads the active worksheet of an xlsx package row by row as it unpacks,
// without a workbook in memory: what a price list of a million rows needs.
// The package limits of the workbook reader hold, and past `maxCells`
// filled cells the sheet is refused as the workbook reader refuses it.
class SheetStreamReader
{
public:
    enum class Result {
        Done,
        Stopped, // the handler asked to stop
        // A sheet this reader does not take (rows out of order, formulas
        // without their values): read it with the workbook reader instead.
        NeedsWorkbook,
    };
    // Returns false to stop the reading.
    using RowHandler = std::function<bool(const StreamedRow &)>;

    // Throws Error, the message as the workbook reader words it.
    static Result read(const QString &path, qint64 maxCells, const RowHandler &onRow);
    static Result read(const QByteArray &data, qint64 maxCells, const RowHandler &onRow);
    static Result read(ZipReader &zip, qint64 maxCells, const RowHandler &onRow);
};

} // namespace ruvo::office
