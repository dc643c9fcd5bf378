#pragma once

#include "office/CellRange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo::office {

class Workbook;
class Worksheet;

// A table of a worksheet (a part "xl/tables/tableN.xml" the sheet refers to),
// as far as formulas name it: "Table1[Column]", "[@Column]", "Table1[#Totals]".
struct SheetTable
{
    QString name; // the name formulas use
    Worksheet *sheet = nullptr;
    CellRange area; // header and totals rows included
    int headerRows = 1;
    int totalsRows = 0;
    bool filter = false; // has a filter of its own, which may hide rows
    QStringList columns;

    // The tables of every worksheet, read from the parts the workbook keeps.
    static QList<SheetTable> readAll(Workbook &book);

    // The cells a bracketed part ("[Column]", "[[#This Row],[A]:[B]]",
    // "[#Totals]", "[@A]") names, for a formula in row `row` (0: none).
    // `error` is the spreadsheet's error when it names no cells (a totals row
    // the table has not, a row outside the table); nullopt when the part is not
    // understood (an unknown column, a form not read here).
    struct Area
    {
        CellRange range;
        QString error;
    };
    std::optional<Area> resolve(QStringView spec, int row) const;
};

} // namespace ruvo::office
