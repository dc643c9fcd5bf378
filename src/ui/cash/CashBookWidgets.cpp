/*
 * Small builders and cell accessors for the cash book window's buttons and table grids. Each
 * builder sets an object name and parents the widget. The grid builder also fixes headings, single
 * selection and row height. `enterMovesOn` hooks the grid's delegate so that committing an edit
 * with Enter moves to the next visible column. `cellText` and `setCell` hide the fact that a cell
 * may have no item.
 */
#include "ui/cash/CashBookWidgets.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace ruvo::cashwidgets {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    // The name is read as Latin-1, so it must be plain ASCII to come through unchanged.
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableWidget *grid(QWidget *parent, const char *name, const QStringList &heads)
{
    // Starts with no rows and one column per heading; rows are added by the window.
    auto *g = new QTableWidget(0, int(heads.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(heads);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

void enterMovesOn(QTableWidget *g, int last)
{
    // Hooks the delegate present now, so this must be called after any custom delegate is
    // installed on the grid.
    QObject::connect(g->itemDelegate(), &QAbstractItemDelegate::closeEditor, g,
                     [g, last](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                         // Enter commits with this hint; Escape, Tab and focus loss come with
                         // other hints and leave the cursor alone.
                         if (hint != QAbstractItemDelegate::SubmitModelCache)
                             return;
                         const int row = g->currentRow();
                         int column = g->currentColumn() + 1;
                         // Hidden columns are skipped: from column 2 with column 3 hidden and
                         // `last` 5, the cursor goes to column 4.
                         while (column <= last && g->isColumnHidden(column))
                             ++column;
                         // No current row, or nothing visible up to `last`, leaves the cursor
                         // where it is.
                         if (row < 0 || column > last)
                             return;
                         g->setCurrentCell(row, column);
                         // A cell that is not editable, or has no item, is only made current, not
                         // opened.
                         if (QTableWidgetItem *it = g->item(row, column);
                             it && (it->flags() & Qt::ItemIsEditable))
                             g->editItem(it);
                     });
}

QString cellText(const QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *it = g->item(row, column);
    // A cell that was never set has no item and reads as an empty string.
    return it ? it->text() : QString();
}

void setCell(QTableWidget *g, int row, int column, const QString &text, bool editable)
{
    auto *it = new QTableWidgetItem(text);
    // Items are editable by default; the flag is cleared only when asked.
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    // The grid takes ownership of the new item and deletes any item that was in the cell.
    g->setItem(row, column, it);
}

} // namespace ruvo::cashwidgets
