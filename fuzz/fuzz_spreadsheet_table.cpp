// The import's table on hostile files: a CSV of any bytes, and the same bytes
// as a workbook read for its values. Either is read or refused, never more.
#include "PackageInput.h"

#include "core/common/SpreadsheetTable.h"
#include "office/Error.h"
#include "office/Workbook.h"

#include <cstdint>

namespace {

void walk(const ruvo::SpreadsheetTable &table)
{
    table.find(QStringLiteral("цена"));
    for (int r = 1; r <= std::min(table.rowCount(), 64); ++r) {
        for (int c = 1; c <= std::min(table.columnCount(), 16); ++c)
            (void)table.text(r, c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto csv = ruvo::SpreadsheetTable::fromCsv(input))
        walk(*csv);
    try {
        ruvo::office::Workbook book;
        // A small limit, so that a fuzzed sheet reaches the refusal too.
        book.loadXlsx(ruvo::fuzz::packageFrom(input), {true, 2000});
        walk(ruvo::SpreadsheetTable::fromSheet(*book.activeSheet()));
    } catch (const ruvo::Error &) { }
    return 0;
}
