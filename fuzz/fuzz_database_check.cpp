// A cash or people database that arrived from the file storage or the phone,
// checked before it may replace the local one. Whatever the bytes, the check
// answers or refuses with a message.
#include "FuzzFolder.h"

#include "core/data/DatabaseFileCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path
        = ruvo::fuzz::writeInput(QStringLiteral("arrived.db"),
                                 QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ruvo::checkDatabaseFile(path, ruvo::DatabaseFileKind::Parties);
    ruvo::checkDatabaseFile(path, ruvo::DatabaseFileKind::CashBook, QStringLiteral("fuzz-user"));
    return 0;
}
