#pragma once

#include "core/estimate/MaterialLine.h"

#include <QAbstractTableModel>

namespace ruvo {

class CatalogueStore;

// The estimate's materials on the catalogue grid's "Материалы" tab. Every
// finished edit is written to the working copy at once.
class EstimateMaterialsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        UnitColumn,
        QuantityColumn,
        PriceColumn,
        IdColumn,
        SumColumn,
        NoteColumn,
        SpareColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setStore(CatalogueStore *store) { m_store = store; }
    void reload();
    void clear();
    const QList<EstimateMaterial> &rows() const { return m_rows; }
    const EstimateMaterial &row(int index) const { return m_rows.at(index); }
    // A new empty record at `at` (the end when out of range); returns the row.
    int insertEmpty(int at);
    void removeRow(int at);
    // Fills the row, keeping its "_id", and writes it.
    bool replaceRow(int at, const EstimateMaterial &row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // A row was written: the totals and the document follow.
    void edited();
    // A value was not taken; `why` says which.
    void refused(const QString &why);
    void failed(const QString &message);

private:
    CatalogueStore *m_store = nullptr;
    QList<EstimateMaterial> m_rows;
};

} // namespace ruvo
