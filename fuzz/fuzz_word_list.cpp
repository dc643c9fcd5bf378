// The currency word list ("Key=form;form;..." lines, UTF-8 or the legacy
// code page) read from a file, then amounts spelled with it. A file that is
// not a word list may only be refused with Error.
#include "FuzzFolder.h"

#include "core/common/AmountInWords.h"
#include "office/Error.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path
        = ruvo::fuzz::writeInput(QStringLiteral("rub.lng"),
                                 QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ruvo::AmountInWords words;
    try {
        words.loadFromFile(path);
    } catch (const ruvo::Error &) {
        return 0;
    }
    for (const double value : {0.0, 1.0, 2.0, 5.0, 11.0, 21.0, 101.5, 1000.0, 2001.0, 1e6,
                               1234567890.12, -3.5, 999999999999.99}) {
        try {
            words.setValue(value);
        } catch (const ruvo::Error &) { }
    }
    return 0;
}
