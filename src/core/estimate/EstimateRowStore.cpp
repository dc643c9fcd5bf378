/*
 * Keeps each grid row as one packed byte array holding every cell plus the brigade factor, each
 * written as a varint length followed by its UTF-8 bytes. set, insert and append pack an
 * EstimateRow; appendUtf8 copies file bytes in as they are. Reads decode a whole row, only the
 * fields in a bit mask, or a single field. A "№" equal to index+1 is stored empty and rebuilt on
 * read, so after rows shift only stored numbers need clearing, which resetOrdinals does.
 */
#include "core/estimate/EstimateRowStore.h"

#include <algorithm>

namespace ruvo {

namespace {

void putLength(QByteArray &out, qsizetype length)
{
    // Writes the length seven bits at a time, low bits first, with the high bit set on every byte
    // but the last: 300 becomes 0xAC 0x02.
    auto n = quint64(length);
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

int lengthBytes(qsizetype length)
{
    // Counts the bytes putLength will write, so callers can reserve exactly: 127 takes one byte,
    // 128 takes two.
    int n = 1;
    for (auto v = quint64(length); v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// Reads a length at `pos` and moves past it.
qsizetype takeLength(const char *data, qsizetype &pos)
{
    // Reassembles the groups putLength wrote; it reads until a byte without the high bit, so
    // `data` must hold a complete length at `pos`.
    quint64 n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = quint8(data[pos++]);
        n |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return qsizetype(n);
        shift += 7;
    }
}

QByteArrayView fieldOf(const QByteArray &packed, int field)
{
    const char *data = packed.constData();
    qsizetype pos = 0;
    // Skips the length and bytes of each earlier field; the loop has no end of its own, so `field`
    // must be below the packed row's field count.
    for (int f = 0;; ++f) {
        const qsizetype length = takeLength(data, pos);
        if (f == field)
            return QByteArrayView(data + pos, length);
        pos += length;
    }
}

QString textOf(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

bool isOrdinal(const QString &text, int n)
{
    // True only when the text is exactly the decimal digits of n: for 12, "12" matches, "012"
    // fails because a digit is left once n reaches 0, and "2" fails because n stays 1.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (n == 0 || text.at(i).unicode() != u'0' + n % 10)
            return false;
        n /= 10;
    }
    return n == 0 && !text.isEmpty();
}

} // namespace

QByteArray EstimateRowStore::pack(const EstimateRow &row, int index)
{
    QByteArray out;
    QByteArray utf8[FieldCount];
    qsizetype total = 0;
    for (int f = 0; f < FieldCount; ++f) {
        const QString &text = f == FactorField ? row.brigadeFactor : row.cell(f);
        // The ordinal of the row's own position is stored with zero length; any other "№" text is
        // kept.
        if (f == colNumDoc && isOrdinal(text, index + 1))
            continue;
        utf8[f] = text.toUtf8();
    }
    // Sizes the buffer from the encoded fields first, so one allocation fits exactly.
    for (const QByteArray &bytes : utf8)
        total += bytes.size() + lengthBytes(bytes.size());
    out.reserve(total);
    for (const QByteArray &bytes : utf8) {
        putLength(out, bytes.size());
        out.append(bytes);
    }
    return out;
}

EstimateRow EstimateRowStore::at(int index) const
{
    EstimateRow row;
    decode(index, row);
    return row;
}

void EstimateRowStore::decode(int index, EstimateRow &row) const
{
    decode(index, row, allFields);
}

void EstimateRowStore::decode(int index, EstimateRow &row, quint32 fields) const
{
    const QByteArray &packed = m_rows.at(index);
    const char *data = packed.constData();
    qsizetype pos = 0;
    for (int f = 0; f < FieldCount; ++f) {
        const qsizetype length = takeLength(data, pos);
        QString text;
        if (fields & (1u << f))
            text = textOf(QByteArrayView(data + pos, length));
        pos += length;
        // With bit 0 of `fields` set, an empty "№" reads as index+1. Fields outside the mask are
        // written as empty, replacing whatever `row` held.
        if (f == colNumDoc && text.isEmpty() && (fields & 1u))
            text = QString::number(index + 1);
        (f == FactorField ? row.brigadeFactor : row.cell(f)) = std::move(text);
    }
}

QString EstimateRowStore::field(int index, int field) const
{
    QString text = textOf(fieldBytes(index, field));
    if (field == colNumDoc && text.isEmpty())
        return QString::number(index + 1);
    return text;
}

QByteArrayView EstimateRowStore::fieldBytes(int index, int field) const
{
    return fieldOf(m_rows.at(index), field);
}

void EstimateRowStore::set(int index, const EstimateRow &row)
{
    m_rows[index] = pack(row, index);
}

void EstimateRowStore::setField(int index, int field, const QString &text)
{
    // Decodes the whole row, changes one field and repacks it at the same index.
    EstimateRow row = at(index);
    (field == FactorField ? row.brigadeFactor : row.cell(field)) = text;
    set(index, row);
}

void EstimateRowStore::insert(int index, const QList<EstimateRow> &rows)
{
    QList<QByteArray> packed;
    packed.reserve(rows.size());
    // Each row is packed against the index it will occupy, so its ordinal is judged there.
    for (qsizetype i = 0; i < rows.size(); ++i)
        packed.append(pack(rows.at(i), index + int(i)));
    // Opens a gap of empty arrays and moves the packed rows into it.
    m_rows.insert(index, packed.size(), QByteArray());
    std::move(packed.begin(), packed.end(), m_rows.begin() + index);
}

void EstimateRowStore::append(const EstimateRow &row)
{
    m_rows.append(pack(row, size()));
}

void EstimateRowStore::appendUtf8(const QByteArrayView (&fields)[FieldCount])
{
    // A row read from a file is kept for long: no slack beyond its bytes.
    qsizetype total = 0;
    for (const QByteArrayView &f : fields)
        total += f.size() + lengthBytes(f.size());
    QByteArray out;
    out.reserve(total);
    for (const QByteArrayView &f : fields) {
        putLength(out, f.size());
        out.append(f);
    }
    m_rows.append(std::move(out));
}

void EstimateRowStore::remove(int index)
{
    m_rows.removeAt(index);
}

void EstimateRowStore::move(int from, int to)
{
    m_rows.move(from, to);
}

void EstimateRowStore::resetOrdinals(int from)
{
    // Clears every stored "№" from `from` on, with a negative start counting as 0, so each of
    // those rows then reads its current index+1.
    for (int i = std::max(from, 0); i < size(); ++i) {
        // A kept "№" text makes the first length non-zero.
        if (m_rows.at(i).at(0) != 0)
            setField(i, colNumDoc, QString());
    }
}

QList<EstimateRow> EstimateRowStore::toList() const
{
    QList<EstimateRow> rows;
    rows.reserve(size());
    for (int i = 0; i < size(); ++i)
        rows.append(at(i));
    return rows;
}

qint64 EstimateRowStore::heapBytes() const
{
    // An estimate: the list's slots, plus each row's capacity, one terminating byte and 16 more
    // bytes per row.
    qint64 bytes = m_rows.capacity() * qint64(sizeof(QByteArray));
    for (const QByteArray &row : m_rows)
        bytes += row.capacity() + 1 + 16;
    return bytes;
}

} // namespace ruvo
