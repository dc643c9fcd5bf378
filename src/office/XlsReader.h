#pragma once

#include <QString>

namespace ruvo::office {

class Workbook;
struct ReadOptions;

// Old binary .xls workbooks.
class XlsReader
{
public:
    // Fills an empty workbook, by the built-in reader when it can read the file
    // whole, otherwise (formulas, older or unusual files) from the xlsx LibreOffice
    // makes of it when installed. Without LibreOffice a workbook with formulas
    // gives their values only. Throws Error saying which reading failed and why.
    static void load(const QString &path, Workbook &book, const ReadOptions &options);

    // The built-in reader alone: values only (texts, numbers, dates as dd.MM.yyyy
    // text). Throws Error.
    static void read(const QString &path, Workbook &book);

    // Whether the workbook stream of the file holds formula cells.
    static bool hasFormulas(const QString &path);
};

} // namespace ruvo::office
