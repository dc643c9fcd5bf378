#pragma once

#include "office/ZipPackage.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace ruvo::fuzz {

// A zip package from the fuzzer's bytes. Bytes that begin like a zip are taken
// as they are, so the archive layer is fuzzed too. Anything else is a list of
// parts, each introduced by a line "--- name", and is packed here: the
// mutations then reach the XML readers instead of failing the checksums.
inline QByteArray packageFrom(const QByteArray &input)
{
    if (input.startsWith("PK"))
        return input;
    QList<QPair<QString, QByteArray>> entries;
    const QByteArray marker("--- ");
    qsizetype pos = input.startsWith(marker) ? 0 : input.indexOf("\n" + marker);
    if (pos > 0)
        ++pos;
    while (pos >= 0 && pos < input.size()) {
        const qsizetype nameEnd = input.indexOf('\n', pos);
        if (nameEnd < 0)
            break;
        const QString name
            = QString::fromUtf8(input.mid(pos + marker.size(), nameEnd - pos - marker.size()));
        qsizetype next = input.indexOf("\n" + marker, nameEnd);
        const qsizetype end = next < 0 ? input.size() : next;
        entries.append({name, input.mid(nameEnd + 1, end - nameEnd - 1)});
        pos = next < 0 ? -1 : next + 1;
    }
    return office::ZipPackage::write(entries, 1);
}

} // namespace ruvo::fuzz
