#pragma once

#include "office/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace ruvo {

namespace office {
class Worksheet;
}

// The active sheet of a spreadsheet file as the imports read it: every cell
// a trimmed text (numbers in the general form with a decimal comma, dates
// as dd.MM.yyyy), rows up to the last one holding a non-empty cell.
class SpreadsheetTable
{
public:
    struct Cell
    {
        int row = 0; // 1-based; 0 when not found
        int column = 0;
        bool found() const { return row > 0; }
    };

    SpreadsheetTable() = default;

    // .xlsx/.xlsm and .xls by our workbook layer, .ods through LibreOffice,
    // .csv (";", "," or tab separated). A failure says why for the user; a
    // cancelled outcome once `cancelled` turned true.
    static Expected<SpreadsheetTable> read(const QString &path,
                                           const std::atomic_bool *cancelled = nullptr);
    static SpreadsheetTable fromSheet(const office::Worksheet &sheet);
    // Row 1 first; cells are trimmed here.
    static SpreadsheetTable fromRows(const QList<QStringList> &rows);
    // The cells of a text file of comma, semicolon or tab separated values.
    static SpreadsheetTable fromCsv(const QByteArray &data);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columns; }
    // Empty outside the table.
    QString text(int row, int column) const;

    // The first cell, row by row and left to right, whose lower-cased text
    // contains `word` (already lower-case).
    Cell find(const QString &word) const;

    // Rows (1-based, ascending) holding a formula whose value the file does
    // not keep and the workbook engine could not compute: its text is empty.
    const QList<int> &uncomputedRows() const { return m_uncomputedRows; }

    // The file types the imports open, for a file dialog.
    static QString fileFilter();

private:
    void add(QStringList cells);

    std::vector<QStringList> m_rows;
    int m_columns = 0;
    QList<int> m_uncomputedRows;
};

} // namespace ruvo
