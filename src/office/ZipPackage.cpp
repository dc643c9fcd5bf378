/*
 * Reads and writes zip packages through libzip. ZipReader opens an archive from a file or from
 * memory, lists its file entries, and hands out ZipEntryStream devices. Each stream enforces a
 * per-part size limit and a whole-archive unpacked limit, and checks the entry's CRC-32 when it
 * ends; all streams of one reader share its running total. ZipPackage::read loads every part into
 * a map under those limits. ZipPackage::write builds a deflated archive in memory with a fixed
 * entry time, so equal input gives equal bytes.
 */
#include "office/ZipPackage.h"

#include "office/Error.h"

#include <QFile>
#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <zip.h>

namespace ruvo::office {

namespace {

// 1 January 1980, 00:00 local time: the first moment an entry's DOS date holds.
time_t earliestEntryTime()
{
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies, since DOS dates hold
    // local time.
    std::tm t {};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

QString zipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

Error notAPackage(const QString &detail)
{
    return Error(ErrorCode::Document,
                 QStringLiteral("Файл повреждён или не является документом Office Open XML (%1).")
                     .arg(detail));
}

quint32 crc32Update(quint32 crc, const char *data, qint64 size)
{
    // Builds the table for the reflected CRC-32 polynomial used by the zip format, once, on first
    // call. The inversions on entry and exit make the function chainable: starting from 0 and
    // feeding chunks in order gives the checksum of their concatenation.
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc ^= 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

Error tooBigError()
{
    return Error(ErrorCode::Document,
                 QStringLiteral("Файл распаковывается в слишком большой объём и не будет открыт."));
}

struct ZipCloser
{
    // zip_discard closes the archive without writing anything back.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct FileCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

QMap<QString, QByteArray> ZipPackage::read(const QByteArray &data, qint64 maxPartSize,
                                           qint64 maxTotalSize, int maxEntries)
{
    ZipReader zip(data, maxPartSize, maxTotalSize, maxEntries);
    QMap<QString, QByteArray> parts;
    // All parts are read through one reader, so maxTotalSize bounds their sum. Any limit or
    // checksum failure throws out of zip.read.
    for (const QString &name : zip.names()) {
        // A name the archive holds twice is read as the stream reader sees it: the first.
        if (!parts.contains(name))
            parts.insert(name, zip.read(name));
    }
    return parts;
}

struct ZipReader::Private
{
    std::unique_ptr<zip_t, ZipCloser> archive;
    QStringList names;
    // Archive index of each entry in names, in the same order; directories appear in neither list.
    QList<zip_uint64_t> indexes;
    qint64 maxPartSize = 0;
    qint64 maxTotalSize = 0;
    qint64 total = 0; // unpacked so far, over all parts

    // Takes over `source`, made with `error`; throws for a source not made.
    void open(zip_source_t *source, zip_error_t &error, int maxEntries)
    {
        if (!source) {
            const QString msg = zipMessage(&error);
            zip_error_fini(&error);
            throw notAPackage(msg);
        }
        // On success the archive owns the source; on failure the source stays with the caller,
        // which is why it is freed below.
        archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!archive) {
            zip_source_free(source);
            const QString msg = zipMessage(&error);
            zip_error_fini(&error);
            throw notAPackage(msg);
        }
        zip_error_fini(&error);
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        // The count is checked before any name is read, and directory entries count towards it.
        if (count < 0 || count > maxEntries)
            throw notAPackage(QStringLiteral("слишком много частей"));
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
            if (!name)
                throw notAPackage(QString::fromLocal8Bit(zip_strerror(archive.get())));
            const QString n = QString::fromUtf8(name);
            // Entries ending in "/" are directories and get no part.
            if (n.endsWith(u'/'))
                continue;
            names.append(n);
            indexes.append(zip_uint64_t(i));
        }
    }
};

struct ZipEntryStream::Private
{
    std::unique_ptr<zip_file_t, FileCloser> file;
    QString name;
    // Points at the owning reader's total, so the stream must not outlive that reader.
    qint64 *total = nullptr;
    qint64 maxPartSize = 0;
    qint64 maxTotalSize = 0;
    qint64 size = 0;
    quint32 crc = 0;
    bool checkCrc = false;
    quint32 expectedCrc = 0;
    bool ended = false;
    std::optional<Error> error;
};

ZipEntryStream::ZipEntryStream(std::unique_ptr<Private> p) : d(std::move(p)) { }

ZipEntryStream::~ZipEntryStream() = default;

qint64 ZipEntryStream::readData(char *data, qint64 maxSize)
{
    // Errors are sticky: once one is stored, every later read returns -1 with the same message.
    if (d->error)
        return -1;
    if (d->ended || maxSize <= 0)
        return 0;
    const zip_int64_t n = zip_fread(d->file.get(), data, zip_uint64_t(maxSize));
    if (n < 0) {
        d->error = notAPackage(QStringLiteral("%1: %2").arg(
            d->name, QString::fromLocal8Bit(zip_file_strerror(d->file.get()))));
        setErrorString(d->error->message());
        return -1;
    }
    if (n == 0) {
        d->ended = true;
        // A declared size smaller than the data stops the read early; the checksum tells.
        if (d->checkCrc && d->crc != d->expectedCrc) {
            d->error
                = notAPackage(QStringLiteral("%1: контрольная сумма не сходится").arg(d->name));
            setErrorString(d->error->message());
            return -1;
        }
        return 0;
    }
    d->size += n;
    *d->total += n;
    // Limits are checked against bytes actually unpacked, not only against the size declared at
    // open. For example, with maxTotalSize 100 and 90 bytes already read by earlier streams, a
    // 20-byte chunk raises the total to 110 and fails, even when this part is small.
    if (d->size > d->maxPartSize || *d->total > d->maxTotalSize) {
        d->error = tooBigError();
        setErrorString(d->error->message());
        return -1;
    }
    // The checksum covers only the bytes handed to the caller, in order.
    d->crc = crc32Update(d->crc, data, n);
    return n;
}

void ZipEntryStream::finish()
{
    // Reads to the end of the entry so the size limits and checksum are checked, then throws any
    // stored error; read() on its own only returns -1.
    char buffer[65536];
    while (!d->error && !d->ended)
        readData(buffer, sizeof buffer);
    if (d->error)
        throw *d->error;
}

ZipReader::ZipReader(const QString &path, qint64 maxPartSize, qint64 maxTotalSize, int maxEntries)
    : d(std::make_unique<Private>())
{
    d->maxPartSize = maxPartSize;
    d->maxTotalSize = maxTotalSize;
    zip_error_t error;
    zip_error_init(&error);
    d->open(zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error), error,
            maxEntries);
}

ZipReader::ZipReader(const QByteArray &data, qint64 maxPartSize, qint64 maxTotalSize,
                     int maxEntries)
    : d(std::make_unique<Private>())
{
    d->maxPartSize = maxPartSize;
    d->maxTotalSize = maxTotalSize;
    // 22 bytes is the size of the smallest end-of-central-directory record, so shorter data cannot
    // be an archive.
    if (data.size() < 22 || !data.startsWith("PK"))
        throw notAPackage(QStringLiteral("это не zip-архив"));
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source is created without taking ownership, so data must stay alive as long as
    // the reader.
    d->open(zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error), error,
            maxEntries);
}

ZipReader::~ZipReader() = default;

const QStringList &ZipReader::names() const
{
    return d->names;
}

std::unique_ptr<ZipEntryStream> ZipReader::open(const QString &name)
{
    // A name listed twice resolves to its first entry.
    const qsizetype at = d->names.indexOf(name);
    if (at < 0)
        throw notAPackage(QStringLiteral("нет части %1").arg(name));
    const zip_uint64_t index = d->indexes.at(at);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d->archive.get(), index, 0, &st) != 0)
        throw notAPackage(QString::fromLocal8Bit(zip_strerror(d->archive.get())));
    // The declared size is checked against the per-part limit and the rest of the total budget
    // before anything is unpacked. For example, with 30 of 100 bytes left, a part declaring 40
    // bytes is refused here.
    if ((st.valid & ZIP_STAT_SIZE)
        && (st.size > zip_uint64_t(d->maxPartSize) || qint64(st.size) > d->maxTotalSize - d->total))
        throw tooBigError();
    auto p = std::make_unique<ZipEntryStream::Private>();
    p->file.reset(zip_fopen_index(d->archive.get(), index, 0));
    if (!p->file)
        throw notAPackage(QStringLiteral("%1: %2").arg(
            name, QString::fromLocal8Bit(zip_strerror(d->archive.get()))));
    p->name = name;
    p->total = &d->total;
    p->maxPartSize = d->maxPartSize;
    p->maxTotalSize = d->maxTotalSize;
    // When the archive records no CRC, the end-of-stream check is skipped.
    p->checkCrc = st.valid & ZIP_STAT_CRC;
    p->expectedCrc = st.crc;
    std::unique_ptr<ZipEntryStream> stream(new ZipEntryStream(std::move(p)));
    // Opened Unbuffered, so QIODevice does not read ahead into its own buffer and every read goes
    // straight to readData.
    stream->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return stream;
}

QByteArray ZipReader::read(const QString &name)
{
    const std::unique_ptr<ZipEntryStream> stream = open(name);
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const qint64 n = stream->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        content.append(buffer, qsizetype(n));
    }
    // A failed read only ends the loop above; finish() turns the stored error into an exception.
    stream->finish();
    return content;
}

QByteArray ZipPackage::write(const QList<QPair<QString, QByteArray>> &entries, int compressionLevel)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable buffer source that receives the archive.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Не удалось создать архив: %1.").arg(zipMessage(&error)));
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        const QString msg = zipMessage(&error);
        zip_error_fini(&error);
        throw Error(ErrorCode::Document, QStringLiteral("Не удалось создать архив: %1.").arg(msg));
    }
    zip_error_fini(&error);
    // Takes an extra reference so that zip_close, which releases the archive's source, leaves the
    // buffer readable; this is why both fail and the end of the function free it.
    zip_source_keep(buffer);

    // Discards the archive, frees the buffer and returns the error, naming the entry, for the
    // caller to throw.
    auto fail = [&](const QString &what) {
        const QString msg = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return Error(ErrorCode::Document,
                     QStringLiteral("Не удалось записать архив (%1): %2.").arg(what, msg));
    };
    for (const auto &[name, data] : entries) {
        // The entry data is not copied here, so it must stay valid until zip_close writes the
        // archive; entries outlives this call.
        zip_source_t *s
            = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s)
            throw fail(name);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), s,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(s);
            throw fail(name);
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                     zip_uint32_t(compressionLevel))
            != 0)
            throw fail(name);
        // The earliest time an entry can carry, as spreadsheet programs write
        // it: the same content gives the same bytes, whenever it is written.
        if (zip_file_set_mtime(archive, zip_uint64_t(index), earliestEntryTime(), 0) != 0)
            throw fail(name);
    }
    // libzip deflates and writes the entries here; before this call nothing has been compressed.
    if (zip_close(archive) != 0)
        throw fail(QStringLiteral("zip"));

    QByteArray out;
    // Reads the finished archive back from the kept buffer; a short read or an empty result throws
    // below.
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(qsizetype(size));
            const zip_int64_t n = zip_source_read(buffer, out.data(), zip_uint64_t(size));
            if (n != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (out.isEmpty())
        throw Error(ErrorCode::Document, QStringLiteral("Не удалось записать архив."));
    return out;
}

} // namespace ruvo::office
