/*
 * Presents the estimate's material rows, held in `m_rows`, as a table. `reload` reads the rows
 * from the store, and each edit goes to the store first. `m_rows` changes only after the store
 * accepts the edit, so the table stays in step with what was stored. A store `Error` is emitted as
 * `failed`, and a rejection with a reason as `refused`. `setData` builds an edited copy of the row
 * and passes it through `replaceRow`. Without a store, every edit does nothing and `reload` yields
 * an empty table.
 */
#include "ui/catalogue/EstimateMaterialsModel.h"

#include "core/app/CatalogueStore.h"
#include "office/Error.h"
#include "ui/common/GridFont.h"

#include <QColor>
#include <QFont>

namespace ruvo {

// Clears the rows before the read, so a failed read leaves an empty table. `failed` is emitted
// only after `endResetModel`, once views see the finished reset.
void EstimateMaterialsModel::reload()
{
    beginResetModel();
    m_rows.clear();
    QString failure;
    if (m_store) {
        try {
            m_rows = m_store->estimateMaterials();
        } catch (const Error &e) {
            failure = e.message();
        }
    }
    endResetModel();
    if (!failure.isEmpty())
        emit failed(failure);
}

void EstimateMaterialsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Asks the store for a new empty row to get its id, then inserts it locally. An out-of-range `at`
// appends: with 5 rows, `at` = -1 or 9 becomes 5. Returns the row's index, or -1 with no store or
// on failure. Unlike removal and replacement, it emits no `edited`.
int EstimateMaterialsModel::insertEmpty(int at)
{
    if (!m_store)
        return -1;
    EstimateMaterial row;
    try {
        row.id = m_store->insertEmptyEstimateMaterial();
    } catch (const Error &e) {
        emit failed(e.message());
        return -1;
    }
    if (at < 0 || at > m_rows.size())
        at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.insert(at, row);
    endInsertRows();
    return at;
}

// Out-of-range indexes and a missing store are ignored; the local row is removed only after the
// store has deleted it.
void EstimateMaterialsModel::removeRow(int at)
{
    if (!m_store || at < 0 || at >= m_rows.size())
        return;
    try {
        m_store->removeEstimateMaterial(m_rows.at(at).id);
    } catch (const Error &e) {
        emit failed(e.message());
        return;
    }
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
    emit edited();
}

// Writes the given row under the existing row's id, whatever id the argument carries. When the
// store declines, `refused` carries its reason and `m_rows` keeps the old values.
bool EstimateMaterialsModel::replaceRow(int at, const EstimateMaterial &row)
{
    if (!m_store || at < 0 || at >= m_rows.size())
        return false;
    EstimateMaterial written = row;
    written.id = m_rows.at(at).id;
    QString why;
    try {
        if (!m_store->updateEstimateMaterial(written, &why)) {
            emit refused(why);
            return false;
        }
    } catch (const Error &e) {
        emit failed(e.message());
        return false;
    }
    m_rows[at] = written;
    // Signals every column of the row, since any field of `written` may differ.
    emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
    emit edited();
    return true;
}

int EstimateMaterialsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EstimateMaterialsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Display and edit roles return the same field values. Rows past the end and unlisted roles return
// an empty variant.
QVariant EstimateMaterialsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const EstimateMaterial &r = m_rows.at(index.row());
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (col) {
        case NameColumn:
            return r.name;
        case UnitColumn:
            return r.unit;
        case QuantityColumn:
            return r.quantity;
        case PriceColumn:
            return r.price;
        case IdColumn:
            return r.id;
        case SumColumn:
            return r.sum;
        case NoteColumn:
            return r.note;
        }
        return {};
    case Qt::ToolTipRole:
        // The tooltip appears only when the norm-based need is known and differs from the quantity
        // entered.
        if (col == QuantityColumn && !r.need.isEmpty() && r.need != r.quantity)
            return QStringLiteral("Потребность по нормам: ") + r.need;
        return {};
    case Qt::FontRole: {
        QFont f = gridFont();
        // Customer's rows are green and italic, except in the price and sum columns.
        f.setItalic(r.isCustomers() && col != PriceColumn && col != SumColumn);
        return f;
    }
    case Qt::ForegroundRole:
        return r.isCustomers() ? QColor(0x00, 0x80, 0x00) : QColor(Qt::black);
    case Qt::TextAlignmentRole:
        if (col == UnitColumn || col == QuantityColumn)
            return int(Qt::AlignCenter);
        if (col == PriceColumn || col == SumColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Only the five visible columns have a caption; the id and note columns get none.
QVariant EstimateMaterialsModel::headerData(int section, Qt::Orientation orientation,
                                            int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Наименование материала");
    case UnitColumn:
        return QStringLiteral("Ед. изм.");
    case QuantityColumn:
        return QStringLiteral("Кол-во");
    case PriceColumn:
        return QStringLiteral("Цена");
    case SumColumn:
        return QStringLiteral("Сумма");
    }
    return {};
}

Qt::ItemFlags EstimateMaterialsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Columns numbered up to `PriceColumn` are editable, but `setData` writes only the name, unit,
    // quantity and price columns.
    if (index.column() <= PriceColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

// Takes every value as text and stores it unparsed in the matching field. The change reaches
// `m_rows` only through `replaceRow`, so a refusal by the store leaves the cell unchanged.
bool EstimateMaterialsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    EstimateMaterial row = m_rows.at(index.row());
    const QString text = value.toString();
    switch (index.column()) {
    case NameColumn:
        row.name = text;
        break;
    case UnitColumn:
        row.unit = text;
        break;
    case QuantityColumn:
        row.quantity = text;
        break;
    case PriceColumn:
        row.price = text;
        break;
    default:
        return false;
    }
    return replaceRow(index.row(), row);
}

} // namespace ruvo
