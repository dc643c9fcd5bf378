/*
 * A modal dialog that lists material sales from StockRegisters in a read-only grid, with a total,
 * filters by customer and by period, removal of one row or of all sales, and a search window.
 * m_sales is the list on show, and grid row r always shows m_sales[r]. For that reason every
 * removal changes both, and every reload goes through showSales and then fill. prepare loads the
 * customer names and the unfiltered sales; until it runs, the grid is empty.
 */
#include "ui/stock/MaterialSalesWindow.h"

#include "core/common/NumberText.h"
#include "core/stock/StockRegisters.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/common/GridFont.h"
#include "ui/common/Prompts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Cells are text only and not editable, centred vertically, with the horizontal alignment given by
// the caller.
QTableWidgetItem *item(const QString &text, Qt::Alignment align)
{
    auto *it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setTextAlignment(align | Qt::AlignVCenter);
    return it;
}

} // namespace

// The dialog owns the stock registers for its lifetime.
MaterialSalesWindow::MaterialSalesWindow(std::unique_ptr<StockRegisters> stock, QWidget *parent)
    : QDialog(parent), m_stock(std::move(stock))
{
    setObjectName(QStringLiteral("TDohodMat"));
    setWindowTitle(QStringLiteral("Доход с продаж материалов"));
    setModal(true);
    buildUi();
    resize(1100, 600);
}

// Defined in this file, which includes StockRegisters.h, so the unique_ptr destroys a complete
// type.
MaterialSalesWindow::~MaterialSalesWindow() = default;

void MaterialSalesWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    // Each toolbar action gets a standard style icon, an object name and the same text as tooltip
    // and label.
    const auto tool = [bar](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        QAction *a = bar->addAction(bar->style()->standardIcon(icon), hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    QAction *clear
        = tool("spdClearSklad", QStringLiteral("Очистить склад"), QStyle::SP_DialogDiscardButton);
    QAction *remove
        = tool("spdDelRow", QStringLiteral("Удалить выделенные строки"), QStyle::SP_TrashIcon);
    QAction *first = tool("spdFirst", QStringLiteral("Первая запись"), QStyle::SP_ArrowUp);
    QAction *last = tool("spdLast", QStringLiteral("Последняя запись"), QStyle::SP_ArrowDown);
    QAction *find = tool("spdFind", QStringLiteral("Поиск по совпадению слов"),
                         QStyle::SP_FileDialogContentsView);
    root->addWidget(bar);
    connect(clear, &QAction::triggered, this, &MaterialSalesWindow::clearSales);
    connect(remove, &QAction::triggered, this, &MaterialSalesWindow::deleteSelected);
    // First and last do nothing on an empty grid; otherwise they focus the grid and move to the
    // name column.
    connect(first, &QAction::triggered, this, [this] {
        if (m_grid->rowCount()) {
            m_grid->setFocus();
            m_grid->setCurrentCell(0, NameColumn);
        }
    });
    connect(last, &QAction::triggered, this, [this] {
        if (m_grid->rowCount()) {
            m_grid->setFocus();
            m_grid->setCurrentCell(m_grid->rowCount() - 1, NameColumn);
        }
    });
    connect(find, &QAction::triggered, this, &MaterialSalesWindow::openSearch);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("GridSklad"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Наименование материала"), QStringLiteral("Ед. изм."),
         QStringLiteral("Кол-во"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
         QStringLiteral("Дата"), QStringLiteral("Заказчик"), QStringLiteral("id")});
    // The id column is hidden but still filled, one id per row.
    m_grid->setColumnHidden(IdColumn, true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only one row can be selected, and deleteSelected acts on the current row.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideNone);
    QFont font = gridFont();
    font.setFamily(QStringLiteral("Tahoma"));
    m_grid->setFont(font);
    m_grid->setStyleSheet(
        QStringLiteral("QTableView { background: white; selection-background-color: #FFE4C4; "
                       "selection-color: black; }"));
    m_grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    root->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Заказчик"), this));
    m_customer = new QComboBox(this);
    m_customer->setObjectName(QStringLiteral("ComboBoxZakaz"));
    m_customer->setEditable(true);
    m_customer->setInsertPolicy(QComboBox::NoInsert);
    m_customer->setMinimumWidth(250);
    bottom->addWidget(m_customer);
    // Choosing a customer filters by that customer alone and drops any period.
    connect(m_customer, &QComboBox::activated, this, &MaterialSalesWindow::filterByCustomer);
    bottom->addWidget(new QLabel(QStringLiteral("Дата с"), this));
    m_from = new QDateEdit(QDate::currentDate(), this);
    m_from->setObjectName(QStringLiteral("DateBegin"));
    bottom->addWidget(m_from);
    bottom->addWidget(new QLabel(QStringLiteral("по"), this));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("DateEnd"));
    bottom->addWidget(m_to);
    for (QDateEdit *d : {m_from, m_to})
        d->setCalendarPopup(true);
    // Moving the start past the end pushes the end along. An end typed before the start is reset
    // to the start, with a warning, when editing finishes.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (d > m_to->date())
            m_to->setDate(d);
    });
    connect(m_to, &QDateEdit::editingFinished, this, [this] {
        if (m_to->date() < m_from->date()) {
            m_to->setDate(m_from->date());
            Prompts::instance().warn(
                this, QStringLiteral("Начало периода не должно превышать окончание"));
        }
    });
    auto *byPeriod = new QPushButton(QStringLiteral("Фильтровать по периоду"), this);
    byPeriod->setObjectName(QStringLiteral("spdFilterPeriod"));
    auto *clearFilter = new QPushButton(QStringLiteral("Очистить все фильтры"), this);
    clearFilter->setObjectName(QStringLiteral("spdClearFilter"));
    bottom->addWidget(byPeriod);
    bottom->addWidget(clearFilter);
    connect(byPeriod, &QPushButton::clicked, this, &MaterialSalesWindow::filterByPeriod);
    connect(clearFilter, &QPushButton::clicked, this, &MaterialSalesWindow::clearFilters);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Сумма материалов"), this));
    m_totalField = new QLineEdit(this);
    m_totalField->setObjectName(QStringLiteral("EditSumSklad"));
    m_totalField->setReadOnly(true);
    m_totalField->setAlignment(Qt::AlignRight);
    m_totalField->setFixedWidth(160);
    bottom->addWidget(m_totalField);
    root->addLayout(bottom);
}

// The typed customer text survives the reload of the list, but the sales are shown unfiltered.
void MaterialSalesWindow::prepare(const QStringList &customers)
{
    const QString typed = m_customer->currentText();
    m_customer->clear();
    m_customer->addItems(customers);
    m_customer->setEditText(typed);
    showSales({});
}

void MaterialSalesWindow::showSales(const SalesFilter &filter)
{
    // If runShown reports failure, the grid shows an empty list rather than the sales from before.
    if (!runShown(this, [&] { m_sales = m_stock->sales().sales(filter); }))
        m_sales.clear();
    fill();
}

void MaterialSalesWindow::filterByCustomer()
{
    // Unlike filterByPeriod, this passes the customer text even when it is empty.
    showSales({m_customer->currentText(), {}, {}});
}

void MaterialSalesWindow::filterByPeriod()
{
    // The period filter always uses both dates and adds the customer only when some text is typed.
    SalesFilter f;
    if (!m_customer->currentText().isEmpty())
        f.customer = m_customer->currentText();
    f.from = m_from->date();
    f.to = m_to->date();
    showSales(f);
}

void MaterialSalesWindow::clearFilters()
{
    // Clears the customer text as well as the filter, so a later period filter covers all
    // customers.
    m_customer->setEditText(QString());
    showSales({});
}

void MaterialSalesWindow::fill()
{
    // The row count is set first, then every cell is replaced. Each field goes in as the text that
    // MaterialSale holds, and the id goes into the hidden column.
    m_grid->setRowCount(int(m_sales.size()));
    const Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight;
    for (int r = 0; r < m_sales.size(); ++r) {
        const MaterialSale &s = m_sales.at(r);
        m_grid->setItem(r, NameColumn, item(s.name, left));
        m_grid->setItem(r, UnitColumn, item(s.unit, centre));
        m_grid->setItem(r, QuantityColumn, item(s.quantity, centre));
        m_grid->setItem(r, PriceColumn, item(s.price, right));
        m_grid->setItem(r, SumColumn, item(s.sum, right));
        m_grid->setItem(r, DateColumn, item(s.date, centre));
        m_grid->setItem(r, CustomerColumn, item(s.customer, left));
        m_grid->setItem(r, IdColumn, item(s.id, left));
    }
    showTotal();
}

void MaterialSalesWindow::showTotal()
{
    // The total is kept in m_total and shown with two decimals through format2n.
    m_total = MaterialSales::total(m_sales);
    m_totalField->setText(format2n(m_total));
}

void MaterialSalesWindow::deleteSelected()
{
    // Nothing happens when no row is current or the row lies beyond the list.
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_sales.size())
        return;
    const MaterialSale s = m_sales.at(row);
    if (!confirmRemoval(this, QStringLiteral("Удалить ") + s.name + QLatin1Char('?')))
        return;
    // The store is changed first. Only if that succeeds are the entry and the grid row removed,
    // which keeps row r matched to m_sales[r].
    if (!runShown(this, [&] { m_stock->sales().remove(s.id); }))
        return;
    m_sales.removeAt(row);
    m_grid->removeRow(row);
    showTotal();
}

void MaterialSalesWindow::clearSales()
{
    if (!confirmRemoval(this, QStringLiteral("Очистить список продаж?")))
        return;
    // The shown list is then emptied, and fill sets zero rows and a total over no sales.
    runShown(this, [this] { m_stock->sales().clear(); });
    m_sales.clear();
    fill();
}

void MaterialSalesWindow::openSearch()
{
    // Search needs rows. With no current row, it starts from row 0.
    if (m_grid->rowCount() == 0)
        return;
    if (m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, NameColumn);
    // The search dialog is made once and reused. Its callbacks read m_grid and m_sales at the
    // moment they are called, so later fills and removals are seen. m_sales.value returns an empty
    // sale for a row outside the list.
    if (!m_search) {
        GridSearchTarget target;
        target.grid = m_grid;
        target.rowCount = [this] {
            return m_grid->rowCount();
        };
        target.text = [this](int row) {
            return m_sales.value(row).name;
        };
        target.currentRow = [this] {
            // currentRow is −1 when no row is current, so the search starts from 0 instead.
            return std::max(0, m_grid->currentRow());
        };
        target.selectRow = [this](int row) {
            m_grid->setCurrentCell(row, NameColumn);
        };
        target.endQuestion = QStringLiteral("Просмотр списка закончен. Продолжать поиск?");
        m_search
            = new GridSearchDialog(std::move(target), QStringLiteral("TFindMatDohodMat"), this);
    }
    // Each search starts from the row that is current now.
    m_search->showFrom(m_grid->currentRow());
}

} // namespace ruvo
