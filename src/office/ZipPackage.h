#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace ruvo::office {

// Zip containers of office files, entirely in memory.
class ZipPackage
{
public:
    // Every file entry by name. Refuses (Error) what is not a zip, a damaged
    // entry, and anything that would unpack beyond the limits — whatever sizes
    // the archive declares.
    static QMap<QString, QByteArray> read(const QByteArray &data, qint64 maxPartSize,
                                          qint64 maxTotalSize, int maxEntries = 20000);

    // Entries in the given order; `compressionLevel` 1 (fast) to 9 (small).
    static QByteArray write(const QList<QPair<QString, QByteArray>> &entries,
                            int compressionLevel = 6);
};

} // namespace ruvo::office
