#pragma once

#include "office/Outcome.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace ruvo {

namespace office {
class Worksheet;
}

// One row of a spreadsheet file as the imports read it: its filled cells,
// trimmed, columns ascending.
struct SheetRow
{
    int number = 0; // 1-based
    std::vector<std::pair<int, QString>> cells;
    // A formula the workbook engine could not compute: its cell is left out.
    bool uncomputed = false;

    // Empty when the row has no such cell.
    QString text(int column) const;
};

// Takes the rows of a file as they are read.
class SheetRowSink
{
public:
    virtual ~SheetRowSink() = default;
    // False stops the reading.
    virtual bool row(const SheetRow &row) = 0;
    // The rows given so far are void: the file is given again from its start.
    virtual void restart() = 0;
};

// The active sheet of a spreadsheet file as the imports read it: every cell
// a trimmed text (numbers in the general form with a decimal comma, dates
// as dd.MM.yyyy), rows up to the last one holding a non-empty cell. Only
// filled cells are kept: a price list whose rows carry a formatted last
// column costs what its values cost.
class SpreadsheetTable
{
public:
    struct Cell
    {
        int row = 0; // 1-based; 0 when not found
        int column = 0;
        bool found() const { return row > 0; }
    };

    // What an import reads at most: a million-row price list with six
    // filled columns, and the rows a sheet can hold.
    static constexpr qint64 MaxCells = 6'000'000;
    static constexpr int MaxRows = 1'048'576;

    SpreadsheetTable() = default;

    // .xlsx/.xlsm and .xls by our workbook layer, .ods through LibreOffice,
    // .csv (";", "," or tab separated). A failure says why for the user; a
    // cancelled outcome once `cancelled` turned true.
    static Expected<SpreadsheetTable> read(const QString &path,
                                           const std::atomic_bool *cancelled = nullptr);
    // The rows of the file as read(path) gives them, handed over as they are
    // read: an xlsx sheet or a CSV file of a million rows is never held whole.
    // Rows without a filled cell are left out, except one whose formula could
    // not be computed. A failure says why for the user.
    // What the sink throws passes on.
    static Outcome readRows(const QString &path, SheetRowSink &sink,
                            const std::atomic_bool *cancelled = nullptr);
    static SpreadsheetTable fromSheet(const office::Worksheet &sheet);
    // Row 1 first; cells are trimmed here.
    static SpreadsheetTable fromRows(const QList<QStringList> &rows);
    // The cells of a text file of comma, semicolon or tab separated values,
    // read piece by piece; refused past MaxCells filled cells or MaxRows rows.
    static Expected<SpreadsheetTable> fromCsv(QIODevice &device, const QString &fileName,
                                              const std::atomic_bool *cancelled = nullptr,
                                              qint64 maxCells = MaxCells);
    static Expected<SpreadsheetTable> fromCsv(const QByteArray &data);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }
    // Empty outside the table.
    QString text(int row, int column) const;

    // The first cell, row by row and left to right, whose lower-cased text
    // contains `word` (already lower-case).
    Cell find(const QString &word) const;

    // Rows (1-based, ascending) holding a formula whose value the file does
    // not keep and the workbook engine could not compute: its text is empty.
    const QList<int> &uncomputedRows() const { return m_uncomputedRows; }

    // Hands the rows to `sink` as readRows() would; false when it stopped them.
    bool giveRows(SheetRowSink &sink) const;

    // The file types the imports open, for a file dialog.
    static QString fileFilter();

private:
    static Outcome csvRows(QIODevice &device, const QString &fileName,
                           const std::atomic_bool *cancelled, qint64 maxCells, SheetRowSink &sink);

    struct Entry
    {
        int column;
        QString text;
    };
    struct RowSpan
    {
        int number; // 1-based
        size_t first; // index of its first cell in m_cells
    };
    // Appends row `number` (greater than any before); cells are trimmed here
    // and empty ones dropped.
    void addRow(int number, QStringList cells);
    void addCell(int number, int column, QString text);
    const RowSpan *findRow(int number) const;
    size_t rowEnd(const RowSpan &row) const;

    std::vector<Entry> m_cells; // filled cells, row by row, columns ascending
    std::vector<RowSpan> m_spans; // rows holding a filled cell, ascending
    int m_rowCount = 0;
    int m_columns = 0;
    QList<int> m_uncomputedRows;
};

} // namespace ruvo
