#pragma once

#include "office/Cell.h"
#include "office/CellRange.h"
#include "office/CellStyle.h"
#include "office/PageSetup.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ruvo::office {

class Range;
class Workbook;

// One sheet of a workbook. Rows and columns are 1-based; heights are in points,
// column widths in the spreadsheet's character units.
class Worksheet
{
public:
    // Only rows that hold something are stored, in order: one cell at the
    // bottom edge of the sheet costs one row, not a million.
    struct Row
    {
        int number = 0; // 1-based
        double height = -1; // -1: default height
        bool customHeight = false;
        bool hidden = false;
        quint8 outlineLevel = 0;
        int style = -1; // row format, -1: none
        std::vector<Cell> cells; // sorted by column
    };
    struct Column
    {
        double width = -1; // -1: default width
        bool hidden = false;
        quint8 outlineLevel = 0;
        int style = -1;
    };

    Worksheet(Workbook *book, const QString &name);
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    Workbook *workbook() const { return m_book; }
    QString name() const { return m_name; }
    // Also renames the sheet in every formula and defined name of the workbook.
    void setName(const QString &name);

    // --- cells
    const Cell *cell(int row, int column) const;
    const Cell *cell(QStringView a1) const;
    Cell &cellAt(int row, int column); // created when missing
    // Number (double), text (QString), bool, error text; a formula gives its
    // cached value. Invalid for an empty cell.
    QVariant value(int row, int column) const;
    QVariant value(QStringView a1) const;
    // The value as text: numbers in the general form with a decimal comma, dates
    // (by the cell's format) as dd.MM.yyyy.
    QString text(int row, int column) const;
    // A cell's value as text() shows it, given its number format.
    static QString displayText(const Cell &cell, const QString &numberFormat, bool date1904);
    // "=СУММ(J5:J9)-J7" form; empty when the cell holds no formula.
    QString formula(int row, int column) const;
    QString storedFormula(int row, int column) const;

    void setValue(int row, int column, const QVariant &value);
    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString &text);
    // Local form ("=I12*1,2"); the value is computed when the workbook recalculates.
    void setFormula(int row, int column, QStringView localFormula);
    void setStoredFormula(int row, int column, const QString &fileFormula);
    void clearContents(int row, int column);

    const CellStyle &style(int row, int column) const;
    void setStyle(int row, int column, const CellStyle &style);

    Range range(int row1, int column1, int row2, int column2);
    Range range(const CellRange &area);
    Range range(QStringView a1); // "A1:C3" or "B2"; throws Error on a bad name

    // --- rows and columns
    double rowHeight(int row) const;
    void setRowHeight(int row, double points);
    bool hasCustomHeight(int row) const;
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    double defaultRowHeight() const { return m_defaultRowHeight; }
    double defaultColumnWidth() const;
    void setDefaultRowHeight(double points) { m_defaultRowHeight = points; }
    void setDefaultColumnWidth(double width) { m_defaultColumnWidth = width; }

    // Rows `count` inserted before `row`, or deleted from it. Cells, row heights,
    // merges, formulas of every sheet, defined names (print area) and drawing
    // anchors move as in a spreadsheet.
    void insertRows(int row, int count = 1);
    void deleteRows(int row, int count = 1);
    // Row `to` formatted as a row inserted below `from` is: its height, row
    // format and cell formats, no contents. Whatever `to` held goes. A block
    // inserted at once and formatted row by row with this ends as rows
    // inserted one at a time below each written row do, without moving every
    // formula of the workbook for each of them.
    void copyRowFormat(int from, int to);

    // --- merges
    const QList<CellRange> &mergedRanges() const { return m_merges; }
    // Replaces merges that overlap the area.
    void merge(const CellRange &area);
    // Removes every merge that overlaps the area.
    void unmerge(const CellRange &area);
    std::optional<CellRange> mergedAreaAt(int row, int column) const;

    // --- used range: from A1 to the last row and column holding a cell
    int lastRow() const;
    int lastColumn() const;
    CellRange usedRange() const;

    // --- printing
    PageSetup &pageSetup() { return m_page; }
    const PageSetup &pageSetup() const { return m_page; }
    void setPrintArea(const CellRange &area);
    void clearPrintArea();
    std::optional<CellRange> printArea() const;
    // Page breaks set by hand, each given by the last row of its page, in
    // order; rows inserted or deleted above a break move it with them.
    const QList<int> &rowBreaks() const { return m_rowBreaks; }
    void setRowBreaks(const QList<int> &lastRowsOfPages);

    // Heights of rows first..last fitted to their texts, merged cells aside.
    void autoFitRows(int first, int last);
    // Rows of the area fitted, then each merged area whose top-left cell lies in
    // it grows its first row until its text fits the merged width.
    void autoFit(const CellRange &area);
    // Height in points the text of the cell needs at the given width (characters).
    double requiredHeight(int row, int column, double widthChars) const;

    // Applies `change` to the format of every cell of the area (cells are created).
    void changeStyle(const CellRange &area, const std::function<void(CellStyle &)> &change);

    // Internal storage, for the reader, writer and evaluator: rows sorted by number.
    Row *findRow(int row);
    const Row *findRow(int row) const;
    Row &rowAt(int row); // created when missing; references to other rows may move
    std::vector<Row> &rows() { return m_rows; }
    const std::vector<Row> &rows() const { return m_rows; }
    std::vector<Column> &columns() { return m_columns; }
    const std::vector<Column> &columns() const { return m_columns; }
    QList<CellRange> &merges()
    {
        m_mergeIndexValid = false;
        return m_merges;
    }

    // Elements of the sheet part kept as read (name, XML text), written back in place.
    QList<QPair<QString, QString>> &rawElements() { return m_raw; }
    const QList<QPair<QString, QString>> &rawElements() const { return m_raw; }
    QString rootAttributes;
    QString sheetPrAttributes;
    QString sheetPrChildren; // tabColor, outlinePr
    QString partPath; // "xl/worksheets/sheet1.xml"
    QString relId; // id in the workbook's relationships
    int sheetId = 0;
    QString state; // "", "hidden", "veryHidden"
    QStringList anchoredParts; // drawings, VML and comments whose anchors follow rows
    double baseColumnWidth = 8;

private:
    quint32 newCellStyle(int row, int column) const;
    void moveRows(int at, int count);
    Row formatOfRow(int row) const;
    void giveRowFormat(int row, const Row &format);
    void buildMergeIndex() const;
    // Indexes into m_merges of the merges that may meet rows first..last.
    QList<int> mergesNear(int first, int last) const;

    Workbook *m_book;
    QString m_name;
    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    QList<CellRange> m_merges;
    // Merges by their first row, so that finding the merge of a cell does not
    // walk every merge of the sheet (exports merge on every row).
    mutable std::map<int, QList<int>> m_mergesByFirstRow;
    mutable int m_tallestMerge = 1;
    mutable bool m_mergeIndexValid = false;
    QList<QPair<QString, QString>> m_raw;
    QList<int> m_rowBreaks;
    PageSetup m_page;
    double m_defaultRowHeight = 12.75;
    double m_defaultColumnWidth = -1;
};

} // namespace ruvo::office
