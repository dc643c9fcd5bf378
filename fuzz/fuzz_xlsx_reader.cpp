// The xlsx reader on hostile workbooks: a damaged file may only be refused
// with Error.
#include "PackageInput.h"

#include "office/Error.h"
#include "office/Workbook.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        ruvo::office::Workbook book;
        book.loadXlsx(ruvo::fuzz::packageFrom(input));
    } catch (const ruvo::Error &) { }
    return 0;
}
