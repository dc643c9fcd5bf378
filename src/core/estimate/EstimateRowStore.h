#pragma once

#include "core/estimate/EstimateRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace ruvo {

// The rows of an estimate held compactly: each row is one UTF-8 byte string
// of its cells and brigade k, each field preceded by its length. A million
// positions then take a fraction of what as many EstimateRow values would;
// texts are decoded when a row is asked for. "№" is kept only when it is not
// the row's ordinal, which every change of rows makes it again.
class EstimateRowStore
{
public:
    // Fields of a packed row: the grid's columns, then the brigade k.
    static constexpr int FieldCount = EstimateColumnCount + 1;
    static constexpr int FactorField = EstimateColumnCount;

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void clear() { m_rows.clear(); }
    void reserve(int count) { m_rows.reserve(count); }

    // The row at `index`, "№" its ordinal unless another text was written.
    EstimateRow at(int index) const;
    // The same into `row`, whose texts are replaced.
    void decode(int index, EstimateRow &row) const;
    // Only the fields whose bits are set in `fields` (bit n for field n);
    // the others are left empty.
    void decode(int index, EstimateRow &row, quint32 fields) const;
    static constexpr quint32 allFields = (1u << FieldCount) - 1;
    // One cell (column) or the brigade k (FactorField) without the rest.
    QString field(int index, int field) const;
    // The UTF-8 of one field, valid until the row changes.
    QByteArrayView fieldBytes(int index, int field) const;

    void set(int index, const EstimateRow &row);
    void setField(int index, int field, const QString &text);
    void insert(int index, const QList<EstimateRow> &rows);
    void append(const EstimateRow &row);
    // A row given as the UTF-8 of its fields (a null or empty view is an
    // empty text), as a file holds them.
    void appendUtf8(const QByteArrayView (&fields)[FieldCount]);
    void remove(int index);
    void move(int from, int to);
    // Drops every "№" text kept from `from` on: each reads as its ordinal.
    void resetOrdinals(int from);

    QList<EstimateRow> toList() const;

    // The bytes the rows take on the heap, roughly (for tests and benches).
    qint64 heapBytes() const;

private:
    static QByteArray pack(const EstimateRow &row, int index);
    QList<QByteArray> m_rows;
};

} // namespace ruvo
