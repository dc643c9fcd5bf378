#pragma once

#include "core/catalogue/CatalogueRow.h"
#include "core/catalogue/RateCatalogue.h"
#include "office/Error.h"

#include <QAbstractTableModel>
#include <memory>

namespace ruvo {

class CatalogueStore;

// The rows of the catalogue grid `StringGridRas`: number, name, unit, price,
// Rec, koef, id and the brigade price, drawn by the row kind. A catalogue is
// read as the grid scrolls to its end; whatever needs every row (editing, the
// search, the last row) reads the rest first.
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

    // Rows read so far at a time.
    static constexpr int kBatch = 256;

    void setRows(QList<CatalogueRow> rows);
    // Shows `first` and then the rows `cursor` gives from `catalogue`.
    void setSource(QList<CatalogueRow> first, CatalogueStore *catalogue,
                   std::unique_ptr<CatalogueCursor> cursor);
    // Every row: what was not read yet is read first.
    const QList<CatalogueRow> &rows();
    QList<CatalogueRow> &rowsForEdit();
    void fetchAll();
    // Reads on until row `row` is read or the catalogue ends.
    void fetchUpTo(int row);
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
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static QString cellText(const CatalogueRow &row, int column);

signals:
    // A finished edit of a cell (the catalogue-changed flag).
    void cellEdited(int row, int column);
    // Reading further rows failed; the rows read so far stay.
    void fetchFailed(const ruvo::Error &error);

private:
    void fetch(int count);

    QList<CatalogueRow> m_rows;
    CatalogueStore *m_catalogue = nullptr;
    std::unique_ptr<CatalogueCursor> m_cursor;
    bool m_editable = false;
    bool m_brigadeView = false;
};

} // namespace ruvo
