// The docx filler on hostile documents: reading, filling a placeholder that
// may be split over runs, and writing back. A damaged file may only be
// refused with Error.
#include "PackageInput.h"

#include "office/DocxDocument.h"
#include "office/Error.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        ruvo::office::DocxDocument doc;
        doc.loadData(ruvo::fuzz::packageFrom(input));
        doc.plainText(200);
        doc.replace({{QStringLiteral("[Заказчик]"), QStringLiteral("ООО «Ромашка»\nстрока 2")},
                     {QStringLiteral("<<"), QStringLiteral("&amp;")}});
        doc.toData();
    } catch (const ruvo::Error &) { }
    return 0;
}
