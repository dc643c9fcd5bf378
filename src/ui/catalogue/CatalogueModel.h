#pragma once

#include "core/catalogue/CatalogueRow.h"

#include <QAbstractTableModel>

namespace ruvo {

// The rows of the catalogue grid `StringGridRas`: number, name, unit, price,
// Rec, koef, id and the brigade price, drawn by the row kind.
class CatalogueModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        NumberColumn,
        NameColumn,
        UnitColumn,
        PriceColumn,
        RecColumn,
        CoefficientColumn,
        IdColumn,
        BrigadePriceColumn,
        ColumnCount
    };

    explicit CatalogueModel(QObject *parent = nullptr);

    void setRows(QList<CatalogueRow> rows);
    const QList<CatalogueRow> &rows() const { return m_rows; }
    QList<CatalogueRow> &rowsForEdit() { return m_rows; }
    const CatalogueRow &row(int r) const { return m_rows.at(r); }
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    void setBrigadeView(bool on);
    bool brigadeView() const { return m_brigadeView; }

    // Row operations of the edit mode.
    void insertEmptyRow(int at);
    void appendEmptyRow();
    void removeRowAt(int r);
    // Column 0 changed for every row (after renumbering).
    void numbersChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    static QString cellText(const CatalogueRow &row, int column);

signals:
    // A finished edit of a cell (the catalogue-changed flag).
    void cellEdited(int row, int column);

private:
    QList<CatalogueRow> m_rows;
    bool m_editable = false;
    bool m_brigadeView = false;
};

} // namespace ruvo
