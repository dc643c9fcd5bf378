#pragma once

#include <QByteArray>

namespace ruvo::office {

class Workbook;

// Writes a workbook as an xlsx package (cached values as they stand).
class XlsxWriter
{
public:
    static QByteArray write(Workbook &book, int compressionLevel = 6);
};

} // namespace ruvo::office
