/*
 * Reads legacy binary Excel workbooks into a Workbook, first with the freexl library, which yields
 * only values, and otherwise through LibreOffice conversion to xlsx. workbookStream digs the
 * workbook stream out of a compound file by hand, and formulaRecords scans that stream for formula
 * records. load uses the two helpers to choose between the built-in reader and conversion, and
 * convertible to decide whether a failed built-in read is worth converting. When both routes fail,
 * the error reports both reasons. read uses the built-in reader alone and has no fallback.
 */
#include "office/XlsReader.h"

#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "office/Workbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <freexl.h>

namespace ruvo::office {

namespace {

// Owns a freexl handle and closes it on every return or throw out of readValues; the handle must
// be reset to null when opening fails.
struct Handle
{
    const void *h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

Error xlsError(const QString &path, const QString &what)
{
    return Error(
        ErrorCode::Document,
        QStringLiteral("Файл «%1» не читается: %2.").arg(QFileInfo(path).fileName(), what));
}

// Turns freexl's ISO date text into dd.MM.yyyy form and appends whatever follows the tenth
// character, such as a time, unchanged. Text whose first ten characters are not a valid date comes
// back as it was.
QString dateText(const char *iso)
{
    const QString s = QString::fromUtf8(iso);
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        return s;
    return s.size() > 10 ? d.toString(u"dd.MM.yyyy") + s.mid(10) : d.toString(u"dd.MM.yyyy");
}

// The stream of a compound file that holds the workbook ("Workbook", or
// "Book" of the older format); empty when the file is not laid out as one.
QByteArray workbookStream(const QByteArray &file)
{
    // Reads out of range give 0 here but 0xFFFFFFFF in u32, so a truncated header fails the shift
    // test and sector numbers fall outside sectorCount.
    const auto u16 = [&](qint64 at) -> quint32 {
        return at >= 0 && at + 2 <= file.size() ? qFromLittleEndian<quint16>(file.constData() + at)
                                                : 0;
    };
    const auto u32 = [&](qint64 at) -> quint32 {
        return at >= 0 && at + 4 <= file.size() ? qFromLittleEndian<quint32>(file.constData() + at)
                                                : 0xFFFFFFFFu;
    };
    // Files shorter than one 512-byte header, or without the expected eight-byte signature, are
    // not treated as compound files.
    if (file.size() < 512 || !file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return {};
    const int shift = int(u16(0x1E));
    const int miniShift = int(u16(0x20));
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return {};
    // A shift of 9 gives 512-byte sectors and a shift of 12 gives 4096-byte ones. sector() places
    // sector n at (n+1)*sectorSize, because the first sectorSize bytes hold the header, and it
    // returns -1 for numbers past sectorCount.
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectorCount = (file.size() - sectorSize) / sectorSize + 1;
    const auto sector = [&](quint32 n) -> qint64 {
        return n < sectorCount ? (qint64(n) + 1) * sectorSize : -1;
    };

    // The allocation table, from the sector list in the header and its continuation.
    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i)
        fatSectors.append(u32(0x4C + i * 4));
    quint32 next = u32(0x44);
    // Each continuation sector gives sectorSize/4-1 entries, and its last four bytes name the next
    // sector. guard caps the walk at sectorCount steps, so a chain that loops back still ends.
    for (qint64 guard = 0; next < sectorCount && guard < sectorCount; ++guard) {
        const qint64 at = sector(next);
        for (qint64 i = 0; i < sectorSize / 4 - 1; ++i)
            fatSectors.append(u32(at + i * 4));
        next = u32(at + sectorSize - 4);
    }
    std::vector<quint32> fat;
    for (quint32 s : std::as_const(fatSectors)) {
        const qint64 at = sector(s);
        if (at < 0)
            continue;
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            fat.push_back(u32(at + i * 4));
    }
    const auto chain = [&](quint32 start, const std::vector<quint32> &table) {
        std::vector<quint32> out;
        // The walk ends at any number outside the table, which covers end-of-chain markers, and
        // the size check stops a cyclic chain after table.size()+1 entries.
        for (quint32 n = start; n < table.size() && out.size() <= table.size(); n = table[n])
            out.push_back(n);
        return out;
    };
    const auto readChain = [&](quint32 start) {
        QByteArray out;
        for (quint32 n : chain(start, fat)) {
            const qint64 at = sector(n);
            // A chain that runs past the end of the file is cut at its last whole sector.
            if (at < 0 || at + sectorSize > file.size())
                break;
            out.append(file.constData() + at, sectorSize);
        }
        return out;
    };

    const QByteArray directory = readChain(u32(0x30));
    QByteArray mini;
    // Directory entries are 128 bytes each. The name is UTF-16 at the entry's start, and nameBytes
    // counts the terminator: "Workbook" has nameBytes 18, which gives 18/2-1 = 8 characters.
    for (qint64 e = 0; e + 128 <= directory.size(); e += 128) {
        const char *entry = directory.constData() + e;
        const quint16 nameBytes = qFromLittleEndian<quint16>(entry + 0x40);
        const quint8 type = quint8(entry[0x42]);
        const quint32 start = qFromLittleEndian<quint32>(entry + 0x74);
        const quint32 size = qFromLittleEndian<quint32>(entry + 0x78);
        // mini is only filled once this entry has been seen. A small workbook stream listed before
        // the root entry finds mini empty, and its read stops at once.
        if (type == 5) { // the root: its stream holds the small streams
            mini = readChain(start);
            continue;
        }
        if (type != 2 || nameBytes < 2 || nameBytes > 64)
            continue;
        const QString name
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), nameBytes / 2 - 1);
        if (name.compare(u"Workbook", Qt::CaseInsensitive) != 0
            && name.compare(u"Book", Qt::CaseInsensitive) != 0)
            continue;
        // Streams at or above the limit live in ordinary sectors. Smaller ones live in 64-byte
        // blocks of the root's stream, and the mini allocation table maps those blocks. left(size)
        // drops the padding of the last sector or block.
        if (size >= u32(0x38)) // not below the small-stream limit
            return readChain(start).left(size);
        std::vector<quint32> miniFat;
        for (quint32 n : chain(u32(0x3C), fat)) {
            const qint64 at = sector(n);
            for (qint64 i = 0; at >= 0 && i < sectorSize / 4; ++i)
                miniFat.push_back(u32(at + i * 4));
        }
        QByteArray out;
        for (quint32 n : chain(start, miniFat)) {
            const qint64 at = qint64(n) << miniShift;
            if (at + 64 > mini.size())
                break;
            out.append(mini.constData() + at, 64);
        }
        return out.left(size);
    }
    return {};
}

// Fills the workbook by the built-in reader; the reason when it cannot.
QString readValues(const QString &path, Workbook &book, qint64 maxCells = 0)
{
    Handle handle;
    const QByteArray native = QFile::encodeName(path);
    // freexl_open takes the path in the local 8-bit encoding, which is why QFile::encodeName is
    // used.
    const int rc = freexl_open(native.constData(), &handle.h);
    if (rc != FREEXL_OK) {
        handle.h = nullptr;
        return QStringLiteral("это не книга Excel или файл повреждён (код %1)").arg(rc);
    }
    unsigned int info = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK
        && info == FREEXL_BIFF_OBFUSCATED)
        return QStringLiteral("файл защищён паролем");
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK
        || sheetCount == 0)
        return QStringLiteral("в книге нет листов");

    qint64 filled = 0;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char *utf8 = nullptr;
        QString name;
        if (freexl_get_worksheet_name(handle.h, quint16(s), &utf8) == FREEXL_OK && utf8)
            name = QString::fromUtf8(utf8);
        // An empty name, or one already used in the book, becomes "Лист" followed by the 1-based
        // sheet position. For example, a second sheet with the same name as the first becomes
        // Лист2.
        if (name.isEmpty() || book.sheet(name))
            name = QStringLiteral("Лист%1").arg(s + 1);
        Worksheet *ws = book.addSheet(name);
        if (freexl_select_active_worksheet(handle.h, quint16(s)) != FREEXL_OK)
            return QStringLiteral("лист %1 не читается").arg(s + 1);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle.h, &rows, &cols) != FREEXL_OK)
            return QStringLiteral("лист %1 не читается").arg(s + 1);
        // Rows and columns beyond the sheet's limits are ignored, not reported.
        rows = std::min<unsigned int>(rows, CellRef::MaxRow);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols && c < CellRef::MaxColumn; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle.h, r, c, &v) != FREEXL_OK)
                    continue;
                const int row = int(r) + 1, col = int(c) + 1;
                // Only non-empty cells count toward the limit, and 0 means no limit. With maxCells
                // 3, the fourth non-empty cell throws. The throw leaves load straight away, so no
                // conversion is tried.
                if (v.type != FREEXL_CELL_NULL && maxCells > 0 && ++filled > maxCells)
                    throw Error(ErrorCode::Document, Workbook::tooManyCellsMessage(maxCells));
                switch (v.type) {
                case FREEXL_CELL_INT:
                    ws->setNumber(row, col, v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    ws->setNumber(row, col, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    // Empty text is skipped, so no cell is created for it.
                    if (v.value.text_value && *v.value.text_value)
                        ws->setText(row, col, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value)
                        ws->setText(row, col, dateText(v.value.text_value));
                    break;
                default:
                    break;
                }
            }
        }
    }
    return {};
}

// FORMULA records of any version of the format in a workbook stream: records
// are a type and a length, then the data.
bool formulaRecords(const QByteArray &stream)
{
    // A record whose length runs past the end simply ends the scan. An empty stream, which is what
    // a non-compound file gives, finds nothing.
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (type == 0x0006 || type == 0x0206 || type == 0x0406)
            return true;
        at += 4 + length;
    }
    return false;
}

// A workbook LibreOffice may read where the built-in reader cannot: a compound
// file with a workbook stream, an old one without the container (its first record
// starts a workbook), or a page or XML another program saved as .xls. Anything
// else it would import as plain text.
bool convertible(const QByteArray &data, const QByteArray &stream)
{
    // A workbook stream found in the compound file is enough. Otherwise only the first two bytes,
    // read as a record type, or text starting with '<', either bare or after the given three-byte
    // prefix, qualify.
    if (!stream.isEmpty())
        return true;
    if (data.size() >= 2) {
        const quint16 first = qFromLittleEndian<quint16>(data.constData());
        if (first == 0x0009 || first == 0x0209 || first == 0x0409 || first == 0x0809)
            return true;
    }
    const QByteArray text = data.left(512).trimmed();
    return text.startsWith('<') || text.startsWith("\xEF\xBB\xBF<");
}

} // namespace

bool XlsReader::hasFormulas(const QString &path)
{
    QFile file(path);
    // Gives false when the file cannot be opened, is not a compound file, or has no formula
    // record.
    return file.open(QIODevice::ReadOnly) && formulaRecords(workbookStream(file.readAll()));
}

void XlsReader::load(const QString &path, Workbook &book, const ReadOptions &options)
{
    const QString name = QFileInfo(path).fileName();
    QByteArray data;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw xlsError(path, file.errorString());
        data = file.readAll();
    }
    const QByteArray stream = workbookStream(data);
    const bool office = !DocumentConverter::program().isEmpty();
    QString problem;
    // With LibreOffice available, a workbook with formulas skips the built-in reader so that the
    // formulas survive conversion, and the book is not touched before loadXlsx.
    if (office && formulaRecords(stream)) {
        problem = QStringLiteral("в книге есть формулы, а оно даёт только их значения");
    } else {
        problem = readValues(path, book, options.maxCells);
        if (problem.isEmpty())
            return;
        // Data that would only import as plain text is reported with the built-in reader's reason
        // alone.
        if (!convertible(data, stream))
            throw xlsError(path, problem);
    }
    if (!office)
        throw Error(ErrorCode::Document,
                    QStringLiteral("Файл «%1» не читается: %2. LibreOffice, который читает и "
                                   "такие книги, не установлен.")
                        .arg(name, problem));
    const auto failed = [&](const QString &why) {
        return Error(ErrorCode::Document,
                     QStringLiteral("Файл «%1» не читается. Встроенное чтение: %2. LibreOffice: %3")
                         .arg(name, problem, why));
    };
    // xlsx is declared after dir, so it closes before the temporary folder and the converted file
    // in it are removed.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw failed(QStringLiteral("не удалось создать временную папку."));
    const ConversionResult converted
        = DocumentConverter::convert(path, dir.path(), QStringLiteral("xlsx"));
    if (converted.status != ConversionResult::Status::Ok) {
        const QString why = converted.errorText.isEmpty()
            ? QStringLiteral("преобразование не удалось.")
            : converted.errorText;
        throw failed(QStringLiteral("файл не преобразован в xlsx: %1").arg(why));
    }
    QFile xlsx(converted.outputPath);
    if (!xlsx.open(QIODevice::ReadOnly))
        throw failed(QStringLiteral("сделанная книга не открывается: %1.").arg(xlsx.errorString()));
    try {
        book.loadXlsx(xlsx.readAll(), options);
    } catch (const Error &e) {
        throw failed(QStringLiteral("сделанная книга не читается: %1").arg(e.message()));
    }
}

// Reads values only, with no cell limit and no LibreOffice fallback, so formulas arrive only as
// their cached values.
void XlsReader::read(const QString &path, Workbook &book)
{
    const QString problem = readValues(path, book);
    if (!problem.isEmpty())
        throw xlsError(path, problem);
}

} // namespace ruvo::office
