/*
 * Presents the session's brigade rows as an editable table. Each cell's text, editability and
 * header come from BrigadeRow, and this model adds alignment, colours and tool tips by column and
 * by row kind. Edits are handed to the session, and a failed edit is reported through refused
 * rather than applied. The row count is cached in m_rows and changes only through refresh(), which
 * must be called after the session's rows change. data() and flags() still check against the live
 * list in case it is shorter.
 */
#include "ui/estimate/BrigadeModel.h"

#include "core/app/EstimateSession.h"
#include "core/estimate/BrigadeView.h"

#include <QColor>

namespace ruvo {

namespace {

enum class BrigadeRowKind { Position, Subsection, Section };

// Non-position rows are told apart only by their name text. A name containing the section heading
// or section total marker is a section row; any other non-position row is a subsection.
BrigadeRowKind kindOf(const BrigadeRow &row)
{
    if (row.isPosition())
        return BrigadeRowKind::Position;
    const QString &name = row.name();
    if (name.contains(QStringLiteral("РАЗДЕЛ "))
        || name.contains(QStringLiteral("Итого по разделу ")))
        return BrigadeRowKind::Section;
    return BrigadeRowKind::Subsection;
}

const QColor kSubsection(0x00, 0x8B, 0x8B);
const QColor kSection(0x46, 0x82, 0xB4);

} // namespace

BrigadeModel::BrigadeModel(EstimateSession &session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{ }

int BrigadeModel::rowCount(const QModelIndex &parent) const
{
    // Reports the cached count, not the session's, so views see a new count only after refresh()
    // resets the model.
    return parent.isValid() ? 0 : m_rows;
}

int BrigadeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : BrigadeColumnCount;
}

QVariant BrigadeModel::data(const QModelIndex &index, int role) const
{
    const QList<BrigadeRow> &rows = m_session.brigadeRows();
    // The live list may be shorter than m_rows between a session change and refresh(); such rows
    // read as empty.
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const BrigadeRow &row = rows.at(index.row());
    const int col = index.column();
    const BrigadeRowKind kind = kindOf(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.cell(col);
    case Qt::TextAlignmentRole:
        switch (col) {
        case colEdIzmBrig:
        case colKoefBrig:
            return int(Qt::AlignCenter);
        case colKolvoBrig:
        case colPriceBrig:
        case colSumBrig:
        case colPriceBrigClient:
        case colSumBrigClient:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case colNameRabBrig:
            // Section total rows centre their name; every other row aligns it left.
            if (row.name().contains(QStringLiteral("Итого по разделу ")))
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::ForegroundRole:
        // Client price and sum columns are grey on every row. Section and subsection rows colour
        // only their name and brigade sum.
        if (col == colPriceBrigClient || col == colSumBrigClient)
            return QColor(0xA9, 0xA9, 0xA9);
        if ((col == colNameRabBrig || col == colSumBrig) && kind != BrigadeRowKind::Position)
            return kind == BrigadeRowKind::Section ? kSection : kSubsection;
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        if (col == colKoefBrig)
            return QColor(0xF5, 0xF5, 0xDC);
        if (col == colPriceBrigClient || col == colSumBrigClient)
            return QColor(0xF8, 0xF8, 0xFF);
        return {};
    case Qt::ToolTipRole:
        // Only editable cells get a tool tip: the k column explains the factor, any other editable
        // column says it is the brigade price.
        if (row.isEditable(col))
            return col == colKoefBrig
                ? QStringLiteral("Коэффициент: цена для бригады = цена для клиента × k")
                : QStringLiteral("Цена для бригады");
        return {};
    default:
        return {};
    }
}

QVariant BrigadeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return BrigadeRow::header(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BrigadeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QList<BrigadeRow> &rows = m_session.brigadeRows();
    if (index.isValid() && index.row() < rows.size()
        && rows.at(index.row()).isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool BrigadeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() rejects rows past the live list and uneditable cells, so the at() below is always in
    // range.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    // Retyping the same text is not sent to the session and returns false.
    if (text == m_session.brigadeRows().at(index.row()).cell(index.column()))
        return false;
    const Outcome done = m_session.editBrigadeCell(index.row(), index.column(), text);
    // When the session reports a failure, the view keeps the old text and the outcome goes out
    // through refused.
    if (done.isFailed()) {
        emit refused(done);
        return false;
    }
    return true;
}

void BrigadeModel::refresh()
{
    const int rows = int(m_session.brigadeRows().size());
    // A changed count needs a reset so views read rowCount() again. An equal count only marks
    // every cell changed, which keeps the view's current cell.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, BrigadeColumnCount - 1));
}

} // namespace ruvo
