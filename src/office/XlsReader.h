#pragma once

#include <QString>

namespace ruvo::office {

class Workbook;

// Old binary .xls workbooks, values only (texts, numbers, dates as dd.MM.yyyy text).
class XlsReader
{
public:
    // Fills an empty workbook; throws Error.
    static void read(const QString &path, Workbook &book);
};

} // namespace ruvo::office
