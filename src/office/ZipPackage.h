#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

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

// One part of a ZipReader read as it is unpacked. A read past the limits, a
// damaged entry or a wrong checksum fails the read; finish() then throws it.
class ZipEntryStream : public QIODevice
{
public:
    ~ZipEntryStream() override;
    bool isSequential() const override { return true; }
    // Reads what is left and throws the Error that stopped the reading, if any.
    void finish();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class ZipReader;
    struct Private;
    explicit ZipEntryStream(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// A package read part by part, so that a big part need not be held whole;
// the limits of ZipPackage::read hold for what is read of it.
class ZipReader
{
public:
    // Throws Error for what is not a zip.
    ZipReader(const QString &path, qint64 maxPartSize, qint64 maxTotalSize, int maxEntries = 20000);
    // `data` is not copied and must outlive the reader.
    ZipReader(const QByteArray &data, qint64 maxPartSize, qint64 maxTotalSize,
              int maxEntries = 20000);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // File entries, in the archive's order.
    const QStringList &names() const;
    // A part whole; throws Error.
    QByteArray read(const QString &name);
    // A part to be read as it unpacks; throws Error when it cannot be opened.
    std::unique_ptr<ZipEntryStream> open(const QString &name);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ruvo::office
