#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

namespace ruvo {

// Columns of the estimate grid, in grid order.
enum EstimateColumn : int {
    colNumDoc = 0, // ordinal, 1 to N
    colNumRasDoc, // rate number
    colNameRabDoc, // name, or heading / total text
    colEdIzmDoc, // unit
    colKolvoDoc, // quantity
    colPriceDoc, // unit price
    colSumDoc, // position sum, or section sum on a total row
    colidRasDoc, // hidden: catalogue rate key
    colidDoc, // hidden: row key in the estimate file
    colNamePrice, // hidden: resource table of the rate's catalogue
    colSelect, // hidden: "sel" when marked for cut or copy
};
constexpr int EstimateColumnCount = 11;

// What a row is, read from its cells every time; never stored.
enum class RowKind {
    Empty, // empty name, nothing else
    Position, // a work position (anything not covered below)
    SectionHeading, // "РАЗДЕЛ n. NAME"
    SubsectionHeading, // "        § n.m. NAME"
    UnnamedHeading, // a bare name; becomes a section at the next renumbering
    SectionTotal, // "Итого по разделу n"
    SubsectionTotal, // "        Итого по § n.m"
};

// The kinds renumbering gives a number and a form.
inline bool isHeadingKind(RowKind kind)
{
    return kind == RowKind::SectionHeading || kind == RowKind::SubsectionHeading
        || kind == RowKind::UnnamedHeading;
}

inline bool isTotalKind(RowKind kind)
{
    return kind == RowKind::SectionTotal || kind == RowKind::SubsectionTotal;
}

// One row of the estimate grid. Every number is kept as its displayed text.
struct EstimateRow
{
    std::array<QString, EstimateColumnCount> cells;
    // The position's own brigade coefficient "k" (stored as KoefBrig): it
    // travels with the row, so inserting or moving rows keeps it in place.
    QString brigadeFactor;

    const QString &cell(int column) const { return cells[size_t(column)]; }
    QString &cell(int column) { return cells[size_t(column)]; }

    const QString &name() const { return cells[colNameRabDoc]; }
    const QString &rateNumber() const { return cells[colNumRasDoc]; }
    const QString &unit() const { return cells[colEdIzmDoc]; }
    const QString &quantity() const { return cells[colKolvoDoc]; }
    const QString &price() const { return cells[colPriceDoc]; }
    const QString &sum() const { return cells[colSumDoc]; }
    const QString &rateKey() const { return cells[colidRasDoc]; }
    const QString &rowKey() const { return cells[colidDoc]; }
    const QString &resourceTable() const { return cells[colNamePrice]; }

    bool isMarked() const { return cells[colSelect] == markText(); }
    // Both keys that the resource update of a position needs.
    bool hasResourceKeys() const
    {
        return !cells[colidRasDoc].isEmpty() && !cells[colNamePrice].isEmpty();
    }

    RowKind kind() const;
    // A total in the sense of the sums and of editing: "Итого" as written in
    // the name. Unlike isTotalKind(kind()), "итого" in lower case is not one.
    bool isTotalRow() const;

    bool operator==(const EstimateRow &other) const = default;

    static QString markText() { return QStringLiteral("sel"); }
    static QString header(int column);
    static bool isVisibleColumn(int column);
    // "№" and "Сумма" are never typed into.
    static bool isReadOnlyColumn(int column);
};

} // namespace ruvo

Q_DECLARE_TYPEINFO(ruvo::EstimateRow, Q_RELOCATABLE_TYPE);
