/*
 * Backs the catalogue grid with a row list that grows on demand. setSource installs the first rows
 * together with a store and a cursor. fetch then pulls further batches from the store through that
 * cursor when the view asks (fetchMore), when a row past the end is wanted (fetchUpTo) or when
 * every row is needed (rows, rowsForEdit, fetchAll). The cursor is dropped once it reaches its end
 * or a read fails, which stops all later fetching. data picks fonts, colours and hidden cells by
 * row kind, and the brigade-view flag changes the headers, the price background and which price
 * column is editable.
 */
#include "ui/catalogue/CatalogueModel.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueEditing.h"
#include "ui/common/GridFont.h"

#include <QColor>
#include <QFont>

namespace ruvo {

CatalogueModel::CatalogueModel(QObject *parent) : QAbstractTableModel(parent) { }

void CatalogueModel::setRows(QList<CatalogueRow> rows)
{
    // With no store and no cursor, nothing more is ever fetched for these rows.
    setSource(std::move(rows), nullptr, nullptr);
}

void CatalogueModel::setSource(QList<CatalogueRow> first, CatalogueStore *catalogue,
                               std::unique_ptr<CatalogueCursor> cursor)
{
    // A full reset, since the rows, their source and the cursor change together.
    beginResetModel();
    m_rows = std::move(first);
    m_catalogue = catalogue;
    m_cursor = std::move(cursor);
    endResetModel();
}

const QList<CatalogueRow> &CatalogueModel::rows()
{
    fetchAll();
    return m_rows;
}

// Returns a reference into m_rows; changes made through it send no model signals.
QList<CatalogueRow> &CatalogueModel::rowsForEdit()
{
    fetchAll();
    return m_rows;
}

void CatalogueModel::fetchAll()
{
    // -1 is the count fetchAll passes on to nextRates for reading the rest.
    fetch(-1);
}

// Reads at least one batch. With 10 rows read and row 300 wanted it asks for max(256, 300 + 1 -
// 10) = 291 rows; for row 20 it asks for 256. A row already read triggers no read.
void CatalogueModel::fetchUpTo(int row)
{
    if (row >= m_rows.size())
        fetch(std::max(kBatch, row + 1 - int(m_rows.size())));
}

bool CatalogueModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the root can fetch more, and only while a cursor exists that is not at its end.
    return !parent.isValid() && m_cursor && !m_cursor->atEnd();
}

void CatalogueModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetch(kBatch);
}

void CatalogueModel::fetch(int count)
{
    // Nothing is read without a store and a live cursor, so rows given to setRows never grow.
    if (!m_cursor || m_cursor->atEnd() || !m_catalogue)
        return;
    QList<CatalogueRow> more;
    try {
        more = m_catalogue->nextRates(*m_cursor, count);
    } catch (const Error &e) {
        // Asked again on every scroll, a failing read would fail every time.
        m_cursor.reset();
        emit fetchFailed(e);
        return;
    }
    // A cursor at its end is dropped, so canFetchMore turns false without asking the store again.
    if (m_cursor->atEnd())
        m_cursor.reset();
    if (more.isEmpty())
        return;
    // New rows go at the end as one insertion: with 256 rows present and 100 read, rows 256 to 355
    // are inserted.
    const int from = int(m_rows.size());
    beginInsertRows({}, from, from + int(more.size()) - 1);
    m_rows.append(std::move(more));
    endInsertRows();
}

void CatalogueModel::setBrigadeView(bool on)
{
    m_brigadeView = on;
    // The two price headers change title with the view, so every section is reported changed.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void CatalogueModel::insertEmptyRow(int at)
{
    // Out-of-range positions clamp: -3 inserts at the top, and a position past the end appends.
    at = std::clamp(at, 0, int(m_rows.size()));
    beginInsertRows({}, at, at);
    m_rows.insert(at, CatalogueRow {});
    endInsertRows();
}

void CatalogueModel::appendEmptyRow()
{
    insertEmptyRow(int(m_rows.size()));
}

void CatalogueModel::removeRowAt(int r)
{
    // Rows outside the list are ignored.
    if (r < 0 || r >= m_rows.size())
        return;
    beginRemoveRows({}, r, r);
    m_rows.removeAt(r);
    endRemoveRows();
}

void CatalogueModel::numbersChanged()
{
    // Only column 0, the number, is reported for every row; an empty list sends nothing because
    // its last index would be -1.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::DisplayRole});
}

int CatalogueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CatalogueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Maps each column to its raw field; ColumnCount or any other value gives an empty string.
QString CatalogueModel::cellText(const CatalogueRow &row, int column)
{
    switch (column) {
    case NumberColumn:
        return row.edras;
    case NameColumn:
        return row.nameras;
    case UnitColumn:
        return row.edizm;
    case PriceColumn:
        return row.price;
    case RecColumn:
        return row.rec;
    case CoefficientColumn:
        return row.koef;
    case IdColumn:
        return row.id;
    case BrigadePriceColumn:
        return row.link;
    }
    return QString();
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CatalogueRow &row = m_rows.at(index.row());
    const int col = index.column();
    // The row kind decides what is hidden, the font and the colour for the roles below.
    const CatalogueRowKind kind = catalogueRowKind(row);
    switch (role) {
    case Qt::DisplayRole: {
        // The sub-kind marker is never shown; headings show no price.
        if (col == UnitColumn && isSubKindUnit(row.edizm))
            return QString();
        if (kind != CatalogueRowKind::Rate && (col == PriceColumn || col == BrigadePriceColumn))
            return QString();
        return cellText(row, col);
    }
    // Editing always sees the raw text, including what the display hides.
    case Qt::EditRole:
        return cellText(row, col);
    case Qt::FontRole: {
        QFont f = gridFont();
        if (kind == CatalogueRowKind::WorkKind) {
            f.setBold(true);
            f.setUnderline(true);
        } else if (kind == CatalogueRowKind::SubKind) {
            f.setBold(true);
        }
        return f;
    }
    case Qt::ForegroundRole:
        if (kind == CatalogueRowKind::WorkKind)
            return QColor(0x69, 0x69, 0x69);
        if (kind == CatalogueRowKind::SubKind)
            return QColor(0x2F, 0x4F, 0x4F);
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        // The client-price column is tinted only in brigade view.
        if (m_brigadeView && col == PriceColumn)
            return QColor(0xF5, 0xF5, 0xDC);
        return {};
    case Qt::TextAlignmentRole:
        if (col == UnitColumn)
            return int(Qt::AlignCenter);
        if (col == PriceColumn || col == CoefficientColumn || col == BrigadePriceColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return col == NameColumn ? row.nameras : QVariant();
    }
    return {};
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NumberColumn:
        return QStringLiteral("№ рас.");
    case NameColumn:
        return QStringLiteral("Наименование работ");
    case UnitColumn:
        return QStringLiteral("Ед. изм.");
    case PriceColumn:
        // In brigade view the two price columns swap titles: PriceColumn becomes the client price
        // and BrigadePriceColumn the plain price.
        return m_brigadeView ? QStringLiteral("Цена для кл.") : QStringLiteral("Цена");
    case RecColumn:
        return QStringLiteral("Rec");
    case CoefficientColumn:
        return QStringLiteral("koef");
    case IdColumn:
        return QStringLiteral("id");
    case BrigadePriceColumn:
        return m_brigadeView ? QStringLiteral("Цена") : QStringLiteral("Для бриг.");
    }
    return {};
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Outside edit mode every cell keeps the base flags.
    if (!m_editable)
        return f;
    const int col = index.column();
    // Name, unit and price are editable; the brigade price is editable only in brigade view, where
    // its column is shown.
    if (col == NameColumn || col == UnitColumn || col == PriceColumn
        || (m_brigadeView && col == BrigadePriceColumn))
        f |= Qt::ItemIsEditable;
    return f;
}

bool CatalogueModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    CatalogueRow &row = m_rows[index.row()];
    const QString text = value.toString();
    switch (index.column()) {
    case NameColumn:
        row.nameras = text;
        break;
    case UnitColumn:
        row.edizm = text;
        break;
    case PriceColumn:
        row.price = text;
        break;
    // A new brigade price also recomputes koef from the price and the brigade price; an empty
    // result from brigadeKoef leaves koef as it was.
    case BrigadePriceColumn: {
        row.link = text;
        const QString k = CatalogueEditing::brigadeKoef(row.price, row.link);
        if (!k.isEmpty())
            row.koef = k;
        break;
    }
    default:
        // Number, Rec, koef and id are not set here.
        return false;
    }
    // The whole row is reported, because koef can change along with the brigade price.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    // Sent after the row is updated, so listeners read the new values.
    emit cellEdited(index.row(), index.column());
    return true;
}

} // namespace ruvo
