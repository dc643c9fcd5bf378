// The import's sheet stream on hostile packages: a sheet is read row by row,
// refused, or handed to the workbook reader, never more.
#include "PackageInput.h"

#include "office/Error.h"
#include "office/SheetStreamReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QByteArray package = ruvo::fuzz::packageFrom(input);
        int previous = 0;
        // A small limit, so that a fuzzed sheet reaches the refusal too.
        ruvo::office::SheetStreamReader::read(
            package, 2000, [&](const ruvo::office::StreamedRow &row) {
                // Rows come once each, in order, with their cells in order.
                if (row.number <= previous || row.cells.empty())
                    __builtin_trap();
                previous = row.number;
                for (size_t c = 1; c < row.cells.size(); ++c) {
                    if (row.cells[c - 1].column >= row.cells[c].column)
                        __builtin_trap();
                }
                return true;
            });
    } catch (const ruvo::Error &) { }
    return 0;
}
