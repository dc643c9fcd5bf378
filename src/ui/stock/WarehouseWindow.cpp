/*
 * The warehouse dialog keeps two lists, m_materials for the estimate grid on the left and m_lines
 * for the stock grid on the right, and rebuilds each grid from its list. prepare reloads both
 * lists from StockRegisters. A double click on an estimate row goes to receive, which either adds
 * a quantity to a matching stock line or stores a new line, and then reloads the stock. Typing in
 * the stock grid reaches stockEdited, which stores the cell through Warehouse::storeCell;
 * m_filling keeps the cellChanged signals raised by fillStock's own rebuilding from being stored
 * back. Delete, clear, import and export call the warehouse first and then reload or trim m_lines,
 * so the grid, the list and the total stay in step.
 */
#include "ui/stock/WarehouseWindow.h"

#include "core/common/DateText.h"
#include "core/common/NumberText.h"
#include "core/common/SpreadsheetTable.h"
#include "core/common/WorkPaths.h"
#include "core/settings/OutputCheck.h"
#include "core/stock/StockRegisters.h"
#include "office/FileWrite.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/common/GridFont.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"

#include <QAbstractItemDelegate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Backgrounds for the quantity cell, chosen in paintLimit by Stock::limitMark: the first for a
// line at its limit, the second for one below it.
const QColor kAtLimit(0xFA, 0xFA, 0xD2);
const QColor kBelowLimit(0xFF, 0xC0, 0xCB);

// Makes a grid with no rows and one column per heading, single-cell selection, fixed 22-pixel rows
// and no row numbers; edit triggers and row selection are left to each caller.
QTableWidget *grid(QWidget *parent, const char *name, const QStringList &heads)
{
    auto *g = new QTableWidget(0, int(heads.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(heads);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->verticalHeader()->hide();
    g->setWordWrap(false);
    g->setFont(gridFont());
    g->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    return g;
}

// A read-only cell is made by clearing ItemIsEditable; every alignment given is combined with
// vertical centring.
QTableWidgetItem *item(const QString &text, bool editable, Qt::Alignment align)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setTextAlignment(align | Qt::AlignVCenter);
    return it;
}

// A missing item yields an empty string, so callers can ask for any row, including -1 from
// currentRow, without a null check.
QString cellText(const QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *it = g->item(row, column);
    return it ? it->text() : QString();
}

// The name takes what the narrow number columns leave.
void fitColumns(QTableWidget *g)
{
    // In both grids column 4 is the sum, so it gets 90 pixels and the other number columns 65; the
    // hidden id and date columns get a width too but stay hidden.
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < g->columnCount(); ++c)
        g->setColumnWidth(c, c == 4 ? 90 : 65);
}

QAction *tool(QToolBar *bar, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    // The hint is both the action's text and its tooltip.
    QAction *a = bar->addAction(bar->style()->standardIcon(icon), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

} // namespace

WarehouseWindow::WarehouseWindow(std::unique_ptr<StockRegisters> stock, QWidget *parent)
    : QDialog(parent), m_stock(std::move(stock))
{
    setObjectName(QStringLiteral("TSkladMat"));
    setWindowTitle(QStringLiteral("Склад материалов"));
    setModal(true);
    // By default an exported workbook is opened through the desktop's handler for a local file
    // URL; setFileOpener can replace this.
    m_openFile = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    buildUi();
    resize(1300, 700);
}

WarehouseWindow::~WarehouseWindow() = default;

void WarehouseWindow::buildUi()
{
    // The splitter holds the estimate box and the stock box side by side; under it come the bottom
    // row (receipt date, sales button, total) and then the status label.
    auto *root = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);

    // The estimate's materials.
    auto *estimateBox = new QGroupBox(QStringLiteral("Материалы в смете"), split);
    auto *el = new QVBoxLayout(estimateBox);
    auto *estimateBar = new QToolBar(estimateBox);
    QAction *estFirst
        = tool(estimateBar, "spdFirstSmeta", QStringLiteral("Первая запись"), QStyle::SP_ArrowUp);
    QAction *estLast = tool(estimateBar, "spdLastSmeta", QStringLiteral("Последняя запись"),
                            QStyle::SP_ArrowDown);
    QAction *estFind = tool(estimateBar, "spdFindSmeta", QStringLiteral("Поиск по совпадению слов"),
                            QStyle::SP_FileDialogContentsView);
    el->addWidget(estimateBar);
    m_estimateGrid
        = grid(estimateBox, "GridSmeta",
               {QStringLiteral("Наименование материала"), QStringLiteral("Ед. изм."),
                QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма")});
    // The estimate grid can't be edited and selects whole rows; its five columns follow
    // EstimateColumn.
    m_estimateGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_estimateGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_estimateGrid->setToolTip(QStringLiteral("Двойной щелчок по материалу помещает его на склад"));
    el->addWidget(m_estimateGrid, 1);
    fitColumns(m_estimateGrid);
    // A double click on any cell of a row receives that row; the column is ignored.
    connect(m_estimateGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { receive(row); });
    connect(m_estimateGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The status line shows the current material's name and goes blank when the row is -1,
        // that is when no cell is current.
        m_status->setText(row >= 0 && row < m_materials.size() ? m_materials.at(row).name
                                                               : QString());
    });
    connect(estFirst, &QAction::triggered, this, [this] {
        // First and last do nothing on an empty grid.
        if (m_estimateGrid->rowCount())
            m_estimateGrid->setCurrentCell(0, EstName);
    });
    connect(estLast, &QAction::triggered, this, [this] {
        if (m_estimateGrid->rowCount())
            m_estimateGrid->setCurrentCell(m_estimateGrid->rowCount() - 1, EstName);
    });
    // The search dialog is made on first use and kept in m_estimateSearch through openSearch's
    // reference parameter.
    connect(estFind, &QAction::triggered, this,
            [this] { openSearch(m_estimateGrid, m_estimateSearch, QStringLiteral("GridSmeta")); });

    // The stock.
    auto *stockBox = new QGroupBox(QStringLiteral("Материалы на складе"), split);
    auto *sl = new QVBoxLayout(stockBox);
    auto *stockBar = new QToolBar(stockBox);
    QAction *clear = tool(stockBar, "spdClearSklad", QStringLiteral("Очистить склад"),
                          QStyle::SP_DialogDiscardButton);
    QAction *remove = tool(stockBar, "spdDelRow", QStringLiteral("Удалить выделенные строки"),
                           QStyle::SP_TrashIcon);
    QAction *first
        = tool(stockBar, "spdFirstSklad", QStringLiteral("Первая запись"), QStyle::SP_ArrowUp);
    QAction *last
        = tool(stockBar, "spdLastSklad", QStringLiteral("Последняя запись"), QStyle::SP_ArrowDown);
    QAction *find = tool(stockBar, "spdFindSklad", QStringLiteral("Поиск по совпадению слов"),
                         QStyle::SP_FileDialogContentsView);
    QAction *load = tool(stockBar, "spdLoadExcel", QStringLiteral("Загрузить склад из файла Excel"),
                         QStyle::SP_DialogOpenButton);
    QAction *send = tool(stockBar, "spdSendExcel", QStringLiteral("Отправить склад в Excel"),
                         QStyle::SP_DialogSaveButton);
    sl->addWidget(stockBar);
    m_stockGrid = grid(stockBox, "GridSklad",
                       {QStringLiteral("Наименование материала"), QStringLiteral("Ед. изм."),
                        QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
                        QStringLiteral("Лимит"), QStringLiteral("id"), QStringLiteral("Дата")});
    // The id and date columns are hidden but still filled by fillStock, read-only.
    m_stockGrid->setColumnHidden(IdColumn, true);
    m_stockGrid->setColumnHidden(DateColumn, true);
    // Editing starts on a double click, the edit key or any typed key; each committed change
    // reaches stockEdited through cellChanged.
    m_stockGrid->setEditTriggers(QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    sl->addWidget(m_stockGrid, 1);
    fitColumns(m_stockGrid);
    connect(m_stockGrid, &QTableWidget::cellChanged, this, &WarehouseWindow::stockEdited);
    connect(m_stockGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { m_status->setText(cellText(m_stockGrid, row, NameColumn)); });
    // Enter goes on to the next column; past the limit it wraps back to
    // the quantity.
    connect(m_stockGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only SubmitModelCache, the hint for an edit ended with Enter, moves the cursor;
                // Escape or leaving the editor keeps the current cell.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const int row = m_stockGrid->currentRow();
                // For example, Enter in the price column (3) moves to the sum (4), while Enter in
                // the limit column (5) goes back to the quantity (2).
                const int column = m_stockGrid->currentColumn() >= LimitColumn
                    ? int(QuantityColumn)
                    : m_stockGrid->currentColumn() + 1;
                if (row >= 0)
                    m_stockGrid->setCurrentCell(row, column);
            });
    connect(clear, &QAction::triggered, this, &WarehouseWindow::clearStock);
    connect(remove, &QAction::triggered, this, &WarehouseWindow::deleteSelected);
    connect(first, &QAction::triggered, this, [this] {
        if (m_stockGrid->rowCount())
            m_stockGrid->setCurrentCell(0, NameColumn);
    });
    connect(last, &QAction::triggered, this, [this] {
        if (m_stockGrid->rowCount())
            m_stockGrid->setCurrentCell(m_stockGrid->rowCount() - 1, NameColumn);
    });
    connect(find, &QAction::triggered, this,
            [this] { openSearch(m_stockGrid, m_stockSearch, QStringLiteral("GridSklad")); });
    connect(load, &QAction::triggered, this, &WarehouseWindow::importStock);
    connect(send, &QAction::triggered, this, &WarehouseWindow::exportStock);
    split->addWidget(estimateBox);
    split->addWidget(stockBox);
    // The stock box gets three parts of the width to the estimate's two.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    // The bottom bar.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Дата поступления на склад"), this));
    // The receipt date starts as today and becomes the date of each new stock line made by
    // receive.
    m_receiptDate = new QDateEdit(QDate::currentDate(), this);
    m_receiptDate->setObjectName(QStringLiteral("DateSklad"));
    m_receiptDate->setCalendarPopup(true);
    bottom->addWidget(m_receiptDate);
    auto *sold = new QPushButton(QStringLiteral("Проданный материал"), this);
    sold->setObjectName(QStringLiteral("spdDohodMat"));
    bottom->addWidget(sold);
    // The button only emits salesRequested; this window never opens the sales view itself.
    connect(sold, &QPushButton::clicked, this, &WarehouseWindow::salesRequested);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Сумма материалов"), this));
    m_total = new QLineEdit(this);
    m_total->setObjectName(QStringLiteral("EditSumSklad"));
    m_total->setReadOnly(true);
    m_total->setAlignment(Qt::AlignRight);
    m_total->setFixedWidth(160);
    bottom->addWidget(m_total);
    root->addLayout(bottom);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    root->addWidget(m_status);
}

void WarehouseWindow::prepare(const QString &customer)
{
    m_customer = customer;
    // The stock is read before the estimate, so the status line ends up with the estimate's first
    // name. Focus goes to the first estimate row if there is one, otherwise to the stock grid.
    reloadStock();
    reloadEstimate();
    if (m_estimateGrid->rowCount() > 0) {
        m_estimateGrid->setCurrentCell(0, EstName);
        m_estimateGrid->setFocus();
    } else {
        m_stockGrid->setFocus();
    }
}

void WarehouseWindow::reloadEstimate()
{
    // When runShown reports failure, the list is emptied so the grid shows no rows rather than
    // stale ones.
    if (!runShown(this, [this] { m_materials = m_stock->estimateMaterials(); }))
        m_materials.clear();
    m_estimateGrid->setRowCount(int(m_materials.size()));
    for (int r = 0; r < m_materials.size(); ++r) {
        const EstimateMaterial &m = m_materials.at(r);
        m_estimateGrid->setItem(r, EstName, item(m.name, false, Qt::AlignLeft));
        m_estimateGrid->setItem(r, EstUnit, item(m.unit, false, Qt::AlignHCenter));
        m_estimateGrid->setItem(r, EstQuantity, item(m.quantity, false, Qt::AlignHCenter));
        m_estimateGrid->setItem(r, EstPrice, item(m.price, false, Qt::AlignRight));
        m_estimateGrid->setItem(r, EstSum, item(m.sum, false, Qt::AlignRight));
    }
    // Empty when there are no materials.
    m_status->setText(m_materials.isEmpty() ? QString() : m_materials.first().name);
}

void WarehouseWindow::reloadStock()
{
    // As in reloadEstimate, a failed read leaves an empty stock. Stock::recomputeSums runs before
    // the grid and the total are filled.
    if (!runShown(this, [this] { m_lines = m_stock->warehouse().lines(); }))
        m_lines.clear();
    Stock::recomputeSums(m_lines);
    fillStock();
}

void WarehouseWindow::fillStock()
{
    // While m_filling is set, stockEdited ignores the cellChanged signals that setItem raises;
    // without it each rebuilt cell would be stored again.
    m_filling = true;
    // The current row is restored after the rebuild only if it still exists; the column stays
    // whatever it was.
    const int current = m_stockGrid->currentRow();
    m_stockGrid->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const StockLine &l = m_lines.at(r);
        // The six visible columns can be edited; the id and date cells can't.
        m_stockGrid->setItem(r, NameColumn, item(l.name, true, Qt::AlignLeft));
        m_stockGrid->setItem(r, UnitColumn, item(l.unit, true, Qt::AlignHCenter));
        m_stockGrid->setItem(r, QuantityColumn, item(l.quantity, true, Qt::AlignHCenter));
        m_stockGrid->setItem(r, PriceColumn, item(l.price, true, Qt::AlignRight));
        m_stockGrid->setItem(r, SumColumn, item(l.sum, true, Qt::AlignRight));
        m_stockGrid->setItem(r, LimitColumn, item(l.limit, true, Qt::AlignHCenter));
        m_stockGrid->setItem(r, IdColumn, item(l.id, false, Qt::AlignLeft));
        m_stockGrid->setItem(r, DateColumn, item(l.date, false, Qt::AlignLeft));
        paintLimit(r);
    }
    if (current >= 0 && current < m_stockGrid->rowCount())
        m_stockGrid->setCurrentCell(current, m_stockGrid->currentColumn());
    m_filling = false;
    showTotal();
}

void WarehouseWindow::paintLimit(int row)
{
    // Only the quantity cell is coloured. LimitMark::None resets it to the default brush, so a
    // line that has risen back above its limit loses its colour when repainted.
    QTableWidgetItem *cell = m_stockGrid->item(row, QuantityColumn);
    if (!cell)
        return;
    switch (Stock::limitMark(m_lines.at(row))) {
    case LimitMark::AtLimit:
        cell->setBackground(kAtLimit);
        break;
    case LimitMark::BelowLimit:
        cell->setBackground(kBelowLimit);
        break;
    case LimitMark::None:
        cell->setBackground(QBrush());
        break;
    }
}

void WarehouseWindow::showTotal()
{
    m_total->setText(formatFixed(Stock::total(m_lines), 2));
}

void WarehouseWindow::stockEdited(int row, int column)
{
    // Edits raised during fillStock, rows outside m_lines and the hidden id and date columns (past
    // LimitColumn) are ignored.
    if (m_filling || row < 0 || row >= m_lines.size() || column > LimitColumn)
        return;
    StockLine &l = m_lines[row];
    // old is the line before the typed change, kept to roll back a refused store; before is the
    // line after the change but before storeCell, kept to see what the store itself altered.
    const StockLine old = l;
    const QString text = cellText(m_stockGrid, row, column);
    const StockColumn edited = StockColumn(column);
    switch (edited) {
    case StockColumn::Name:
        l.name = text;
        break;
    case StockColumn::Unit:
        l.unit = text;
        break;
    case StockColumn::Quantity:
        l.quantity = text;
        break;
    case StockColumn::Price:
        l.price = text;
        break;
    case StockColumn::Sum:
        l.sum = text;
        break;
    case StockColumn::Limit:
        l.limit = text;
        break;
    }
    const StockLine before = l;
    Outcome stored;
    // If the call fails, the whole stock is read again, so the grid shows what the store holds.
    if (!runShown(this, [&] { stored = m_stock->warehouse().storeCell(l, edited); })) {
        reloadStock();
        return;
    }
    if (!stored.succeeded()) {
        showOutcome(this, stored);
        // The cell goes back to what it held; a line not yet stored stays.
        l = old;
        fillStock();
        return;
    }
    // If storeCell changed the id, sum, quantity, price or limit, the grid is rebuilt so the cells
    // show the stored values. A name or unit edit leaves the text as typed, and only the colour
    // and the total are refreshed.
    if (before.id != l.id || before.sum != l.sum || before.quantity != l.quantity
        || before.price != l.price || before.limit != l.limit) {
        fillStock();
        return;
    }
    paintLimit(row);
    showTotal();
}

void WarehouseWindow::receive(int estimateRow)
{
    // Out-of-range rows and materials with a blank name are skipped.
    if (estimateRow < 0 || estimateRow >= m_materials.size())
        return;
    const EstimateMaterial &m = m_materials.at(estimateRow);
    if (m.name.trimmed().isEmpty())
        return;
    if (!runShown(this, [&] {
            Warehouse warehouse = m_stock->warehouse();
            QString id;
            // When the stock already has a line for this name and price, the user types a
            // quantity, with the estimate's quantity as the default. An empty answer cancels, and
            // a refused addTo shows its outcome without a reload.
            if (const std::optional<StockLine> match = warehouse.matching(m.name, m.price)) {
                const QString typed
                    = Prompts::instance().askText(this, QStringLiteral("Найдено соответствие"),
                                                  QStringLiteral("Введите количество"), m.quantity);
                if (typed.trimmed().isEmpty())
                    return;
                const Expected<StockLine> added = warehouse.addTo(*match, typed);
                if (!added) {
                    showOutcome(this, added.outcome());
                    return;
                }
                id = added->id;
            } else {
                // Otherwise a new line is made from the estimate's fields, dated with the receipt
                // date, with m_customer as its client; its id is read back from line after
                // warehouse.receive.
                StockLine line;
                line.date = shortDate(m_receiptDate->date());
                line.name = m.name;
                line.unit = m.unit;
                line.quantity = m.quantity;
                line.price = m.price;
                line.sum = m.sum;
                line.client = m_customer;
                warehouse.receive(line);
                id = line.id;
            }
            // After the reload, the received line is found by id and its quantity cell is made
            // current.
            reloadStock();
            for (int r = 0; r < m_lines.size(); ++r)
                if (m_lines.at(r).id == id)
                    m_stockGrid->setCurrentCell(r, QuantityColumn);
        }))
        reloadStock();
}

void WarehouseWindow::deleteSelected()
{
    // The current row must match an entry of m_lines, since the grid rows and m_lines are kept in
    // the same order.
    const int row = m_stockGrid->currentRow();
    if (row < 0 || row >= m_lines.size())
        return;
    const StockLine l = m_lines.at(row);
    if (!confirmRemoval(this, QStringLiteral("Удалить ") + l.name + QLatin1Char('?')))
        return;
    // A line with an id is removed from the store first, and if that fails nothing is removed
    // here; a line with no id exists only in this window and is just dropped.
    if (!l.id.isEmpty() && !runShown(this, [&] { m_stock->warehouse().remove(l.id); }))
        return;
    m_lines.removeAt(row);
    m_stockGrid->removeRow(row);
    showTotal();
}

void WarehouseWindow::clearStock()
{
    if (!confirmRemoval(this, QStringLiteral("Очистить склад?")))
        return;
    // The stock is read again even when clearing fails, so the grid matches what the store holds.
    runShown(this, [this] { m_stock->warehouse().clear(); });
    reloadStock();
}

void WarehouseWindow::importStock()
{
    // Replacing is asked about only when the stock already has lines; the file dialog opens in the
    // folder given by paths().sp().
    if (!m_lines.isEmpty()
        && !Prompts::instance().confirm(
            this, QStringLiteral("На складе имеются материалы. Заменить их?")))
        return;
    const QString path
        = Prompts::instance().openFileName(this, QStringLiteral("Загрузить склад из файла Excel"),
                                           m_stock->paths().sp(), SpreadsheetTable::fileFilter());
    if (path.isEmpty())
        return;
    // read starts as a failed outcome so it always holds a value. An Error thrown by importFile
    // becomes an outcome instead of leaving this method.
    Expected<int> read = Outcome::failed(QString());
    try {
        read = m_stock->warehouse().importFile(path);
    } catch (const Error &e) {
        read = Outcome::fromError(e);
    }
    if (!read)
        showOutcome(this, read.outcome());
    else
        Prompts::instance().inform(this, QStringLiteral("Готово"));
    // The stock is read again after both success and failure.
    reloadStock();
}

void WarehouseWindow::exportStock()
{
    // The suggested file is a workbook in the root folder; outputCheck is passed along with the
    // file dialog.
    const QString path
        = askOutputFileName(this, QStringLiteral("Отправить склад в Excel"),
                            QDir(m_stock->paths().root()).filePath(QStringLiteral("Склад.xlsx")),
                            QStringLiteral("Файлы Excel (*.xlsx)"), m_stock->outputCheck());
    if (path.isEmpty())
        return;
    // The workbook is built from the lines shown and written atomically; the file is opened only
    // after the write succeeds.
    if (!runShown(this, [&] { writeFileAtomically(path, Warehouse::workbook(m_lines)); }))
        return;
    m_openFile(path);
}

void WarehouseWindow::openSearch(QTableWidget *g, GridSearchDialog *&search, const QString &name)
{
    // An empty grid opens no search.
    if (g->rowCount() == 0)
        return;
    // One dialog per grid is kept through the reference; its object name joins a fixed prefix and
    // the grid's name. It searches the text of column 0 and moves by making the found row's first
    // cell current.
    if (!search) {
        GridSearchTarget target;
        target.grid = g;
        target.rowCount = [g] {
            return g->rowCount();
        };
        target.text = [g](int row) {
            return cellText(g, row, 0);
        };
        target.currentRow = [g] {
            return std::max(0, g->currentRow());
        };
        target.selectRow = [g](int row) {
            g->setCurrentCell(row, 0);
        };
        target.endQuestion = QStringLiteral("Просмотр списка закончен. Продолжать поиск?");
        search = new GridSearchDialog(std::move(target), QStringLiteral("TFindMat") + name, this);
    }
    // The search starts from the current row, or row 0 when no row is current.
    search->showFrom(std::max(0, g->currentRow()));
}

} // namespace ruvo
