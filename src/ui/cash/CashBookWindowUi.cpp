/*
 * Builds the cash book window's widgets and wires their signals to the window's actions. buildUi
 * calls the section builders in order: toolbar, party lists, head, the three filter groups, then
 * the entries and receipts tabs. The builders share m_lockedWithReceipts; each adds the widgets
 * that are disabled while the receipts tab is current. They also store in members the widgets that
 * the window's other methods read. Grid edit signals are dropped while m_filling is set. The
 * backup-key dialog is built here as well.
 */
#include "ui/cash/CashBookWindow.h"

#include "core/common/NumberText.h"
#include "ui/cash/CashBookWidgets.h"
#include "ui/cash/MobileCashMenu.h"
#include "ui/common/Prompts.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {

using namespace cashwidgets;

namespace {

// Index 0 is the placeholder caption, so indexes 1 to 12 equal month numbers. The current-month
// button sets QDate::month() as the index, and the month filter passes the index on as the month.
QStringList monthNames()
{
    return {QStringLiteral("Месяц"),    QStringLiteral("Январь"),  QStringLiteral("Февраль"),
            QStringLiteral("Март"),     QStringLiteral("Апрель"),  QStringLiteral("Май"),
            QStringLiteral("Июнь"),     QStringLiteral("Июль"),    QStringLiteral("Август"),
            QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),
            QStringLiteral("Декабрь")};
}

} // namespace

void CashBookWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->addWidget(buildToolBar());

    m_body = new QWidget(this);
    auto *body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    // The body takes the stretch, so the toolbar keeps its own height.
    root->addWidget(m_body, 1);
    body->addLayout(buildPartyLists());

    auto *main = new QVBoxLayout;
    body->addLayout(main, 1);
    main->addLayout(buildHead());
    auto *filters = new QHBoxLayout;
    filters->addWidget(buildCategoryFilter());
    filters->addWidget(buildPeriodFilter());
    filters->addWidget(buildMonthFilter());
    main->addLayout(filters);

    // The entries tab and the receipts tab.
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildEntriesPage(), QStringLiteral("Записи"));
    m_tabs->addTab(buildReceiptsPage(), QStringLiteral("Материалы по чекам"));
    // The receipts tab stays hidden until an entry with receipts is selected or receipts are
    // attached.
    m_tabs->setTabVisible(1, false);
    // Any tab switch, including the setCurrentIndex in showReceipts, enables the locked widgets
    // only when the entries tab is current.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        for (QWidget *w : m_lockedWithReceipts)
            w->setEnabled(index == 0);
    });
    main->addWidget(m_tabs, 1);
    // The party lists join the locked list last, after the builders above have added their
    // widgets.
    m_lockedWithReceipts << m_customers << m_objects;
}

QWidget *CashBookWindow::buildToolBar()
{
    auto *bar = new QToolBar(this);
    // tool adds a toolbar action bound to a member slot and gives it an object name.
    const auto tool = [&](const char *name, const QString &text, void (CashBookWindow::*slot)()) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // m_bookActions gathers every toolbar action except opening a book and showing the backup key.
    m_bookActions << tool("spdClearBook", QStringLiteral("Удалить все записи в книге"),
                          &CashBookWindow::clearBook);
    QAction *mobile = bar->addAction(QStringLiteral("Мобильная касса"));
    m_bookActions << mobile;
    mobile->setObjectName(QStringLiteral("spdMobile"));
    // The exchange menu works on the same model and mobile link that the window owns, and it is
    // parented to the window.
    auto *exchange = new MobileCashMenu(*m_model, *m_mobile, this);
    connect(mobile, &QAction::triggered, exchange, &MobileCashMenu::popup);
    // After a merge, the headline labels are cleared before the reload. The filters are reset, and
    // partiesChanged lets the pickers refill.
    connect(exchange, &MobileCashMenu::merged, this, [this] {
        m_customerLabel->clear();
        m_objectLabel->clear();
        reload();
        clearFilters();
        emit partiesChanged();
    });
    connect(exchange, &MobileCashMenu::downloadFailed, this, &CashBookWindow::clearFilters);
    m_bookActions << tool("spdSaveBook", QStringLiteral("Сохранить кассовую книгу"),
                          &CashBookWindow::saveCopy);
    tool("spdOpenBook", QStringLiteral("Открыть кассу и сделать её основной"),
         &CashBookWindow::openBook);
    m_bookActions << tool("spdExcel", QStringLiteral("Создать отчёт в Excel"),
                          &CashBookWindow::makeReport);
    QAction *sold = bar->addAction(QStringLiteral("Проданный материал"));
    m_bookActions << sold;
    sold->setObjectName(QStringLiteral("spdSoldMaterial"));
    // The sales window may delete sales: the income line follows.
    connect(sold, &QAction::triggered, this, [this] {
        emit salesRequested();
        calc();
    });
    tool("spdBackupKey", QStringLiteral("Ключ резервных копий"), &CashBookWindow::showBackupKey);
    return bar;
}

QLayout *CashBookWindow::buildPartyLists()
{
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Заказчики"), this));
    m_customers = new QListWidget(this);
    m_customers->setObjectName(QStringLiteral("ListBoxZakaz"));
    // Both lists have a fixed width of 200 pixels. Clicking an item chooses that customer or
    // object by its text.
    m_customers->setFixedWidth(200);
    left->addWidget(m_customers, 1);
    left->addWidget(new QLabel(QStringLiteral("Объекты"), this));
    m_objects = new QListWidget(this);
    m_objects->setObjectName(QStringLiteral("ListBoxObject"));
    m_objects->setFixedWidth(200);
    left->addWidget(m_objects, 1);
    connect(m_customers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { chooseCustomer(it->text()); });
    connect(m_objects, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { chooseObject(it->text()); });
    return left;
}

QLayout *CashBookWindow::buildHead()
{
    auto *head = new QHBoxLayout;
    m_customerLabel = new QLabel(this);
    m_customerLabel->setObjectName(QStringLiteral("LabelZakaz"));
    m_objectLabel = new QLabel(this);
    m_objectLabel->setObjectName(QStringLiteral("LabelObject"));
    for (QLabel *l : {m_customerLabel, m_objectLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    head->addWidget(m_customerLabel);
    head->addWidget(m_objectLabel);
    head->addStretch();
    m_clearButton = button(this, "spdClearFilters", QStringLiteral("Очистить все фильтры"));
    connect(m_clearButton, &QPushButton::clicked, this, &CashBookWindow::clearFilters);
    head->addWidget(m_clearButton);
    // Clearing the filters is locked while the receipts are shown.
    m_lockedWithReceipts << m_clearButton;
    // The work date starts at today.
    m_workDate = new QDateEdit(QDate::currentDate(), this);
    m_workDate->setObjectName(QStringLiteral("DateEdit"));
    m_workDate->setCalendarPopup(true);
    head->addWidget(m_workDate);
    return head;
}

QWidget *CashBookWindow::buildCategoryFilter()
{
    auto *categories = new QGroupBox(QStringLiteral("Фильтрация по категориям"), this);
    auto *cl = new QGridLayout(categories);
    const QStringList names
        = {QStringLiteral("Все"),      QStringLiteral("Приход"),    QStringLiteral("Моя з/п"),
           QStringLiteral("Материал"), QStringLiteral("Транспорт"), QStringLiteral("З/п рабочим"),
           QStringLiteral("Прочее")};
    // Seven buttons in four columns: indexes 0 to 3 fill row 0, and 4 to 6 fill row 1. The button
    // at index i sets CashCategory(i + 1), so "Все" sends CashCategory(1) and "Прочее" sends
    // CashCategory(7).
    for (int i = 0; i < names.size(); ++i) {
        auto *r = new QRadioButton(names.at(i), categories);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        cl->addWidget(r, i / 4, i % 4);
        m_categoryButtons << r;
        connect(r, &QRadioButton::clicked, this, [this, i] { setCategory(CashCategory(i + 1)); });
    }
    // setChecked does not emit clicked, so this only marks the button and runs no filter.
    m_categoryButtons.first()->setChecked(true);
    auto *first = button(categories, "spdFirst", QStringLiteral("Первая запись"));
    auto *last = button(categories, "spdLast", QStringLiteral("Последняя запись"));
    // The two jump buttons share row 2, two columns each.
    cl->addWidget(first, 2, 0, 1, 2);
    cl->addWidget(last, 2, 2, 1, 2);
    // Both jumps do nothing on an empty grid. Landing on the date column goes through
    // currentCellChanged, so jumping to the first row, when it is not also the last, moves the
    // period start to that row's date.
    connect(first, &QPushButton::clicked, this, [this] {
        if (m_grid->rowCount())
            m_grid->setCurrentCell(0, DateColumn);
    });
    connect(last, &QPushButton::clicked, this, [this] {
        if (m_grid->rowCount())
            m_grid->setCurrentCell(m_grid->rowCount() - 1, DateColumn);
    });
    m_lockedWithReceipts << categories;
    return categories;
}

QWidget *CashBookWindow::buildPeriodFilter()
{
    auto *period = new QGroupBox(QStringLiteral("Фильтрация по периоду"), this);
    auto *pl = new QGridLayout(period);
    m_from = new QDateEdit(QDate::currentDate(), period);
    m_from->setObjectName(QStringLiteral("DateBegin"));
    m_to = new QDateEdit(QDate::currentDate(), period);
    m_to->setObjectName(QStringLiteral("DateEnd"));
    for (QDateEdit *d : {m_from, m_to})
        d->setCalendarPopup(true);
    pl->addWidget(new QLabel(QStringLiteral("с"), period), 0, 0);
    pl->addWidget(m_from, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("по"), period), 0, 2);
    pl->addWidget(m_to, 0, 3);
    auto *prev = button(period, "spdPrevMonth", QStringLiteral("Предыдущий месяц"));
    auto *firstDay = button(period, "spdFirstDay", QStringLiteral("Первое число текущего месяца"));
    auto *next = button(period, "spdNextMonth", QStringLiteral("Следующий месяц"));
    auto *byPeriod = button(period, "spdFilterPeriod", QStringLiteral("Фильтровать по периоду"));
    pl->addWidget(prev, 1, 0, 1, 2);
    pl->addWidget(next, 1, 2, 1, 2);
    pl->addWidget(firstDay, 2, 0, 1, 2);
    pl->addWidget(byPeriod, 2, 2, 1, 2);
    // Moving the start past the end drags the end along. The opposite check waits until editing
    // "по" is finished.
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (d > m_to->date())
            m_to->setDate(d);
    });
    // Checked when the user is done with "по", not on every keystroke: typing
    // a year digit by digit passes through earlier dates.
    const auto checkTo = [this] {
        // Example: start 10.05 and end typed as 01.05; the end becomes 10.05 and a warning is
        // shown.
        if (m_to->date() < m_from->date()) {
            m_to->setDate(m_from->date());
            Prompts::instance().warn(
                this, QStringLiteral("Начало периода не должно превышать окончание"));
        }
    };
    connect(m_to, &QDateEdit::editingFinished, this, checkTo);
    // A day picked in the calendar ends the edit without editingFinished.
    connect(m_to->calendarWidget(), &QCalendarWidget::clicked, this,
            [checkTo, this] { QTimer::singleShot(0, this, checkTo); });
    // Keeping the day where the target month has it, else its last day.
    connect(prev, &QPushButton::clicked, this,
            [this] { m_from->setDate(m_from->date().addMonths(-1)); });
    // These buttons only move the start, which may push the end along. The filter itself runs only
    // from "Фильтровать по периоду". Example: 31.03 with the next month becomes 30.04.
    connect(next, &QPushButton::clicked, this,
            [this] { m_from->setDate(m_from->date().addMonths(1)); });
    // Moves the start to the first day of today's month; the end is left alone unless the start
    // passes it.
    connect(firstDay, &QPushButton::clicked, this, [this] {
        const QDate t = QDate::currentDate();
        m_from->setDate(QDate(t.year(), t.month(), 1));
    });
    connect(byPeriod, &QPushButton::clicked, this,
            [this] { filterByPeriod(m_from->date(), m_to->date()); });
    m_lockedWithReceipts << period;
    return period;
}

QWidget *CashBookWindow::buildMonthFilter()
{
    auto *monthGroup = new QGroupBox(QStringLiteral("Месяц - Год"), this);
    auto *ml = new QGridLayout(monthGroup);
    m_monthBox = new QComboBox(monthGroup);
    m_monthBox->setObjectName(QStringLiteral("ComboBoxMonth"));
    m_monthBox->addItems(monthNames());
    m_monthBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_yearBox = new QComboBox(monthGroup);
    m_yearBox->setObjectName(QStringLiteral("ComboBoxYear"));
    ml->addWidget(m_monthBox, 0, 0);
    ml->addWidget(m_yearBox, 0, 1);
    auto *mPrev = button(monthGroup, "spdPrevM", QStringLiteral("Предыдущий месяц"));
    auto *mNow = button(monthGroup, "spdCurrentM", QStringLiteral("Первое число текущего месяца"));
    auto *mNext = button(monthGroup, "spdNextM", QStringLiteral("Следующий месяц"));
    auto *byMonth = button(monthGroup, "spdFilterMonth", QStringLiteral("Фильтровать по периоду"));
    // The long captions one a row: three groups of two long buttons a row
    // made the window wider than a 1366-pixel screen.
    ml->addWidget(mPrev, 1, 0);
    ml->addWidget(mNext, 1, 1);
    ml->addWidget(mNow, 2, 0, 1, 2);
    ml->addWidget(byMonth, 3, 0, 1, 2);
    // The month is the combo index: 1 to 12 for real months, 0 for the placeholder. The year is
    // the year box's text as an integer, which is 0 when the text is empty or not a number.
    const auto applyMonth = [this] {
        filterByMonth(m_monthBox->currentIndex(), m_yearBox->currentText().toInt());
    };
    // Previous and next wrap around in the month box only. Going back from January or the
    // placeholder gives December; going forward from December or the placeholder gives January.
    // The year box is not changed and no filter runs.
    connect(mPrev, &QPushButton::clicked, this, [this] {
        const int m = m_monthBox->currentIndex();
        m_monthBox->setCurrentIndex(m <= 1 ? 12 : m - 1);
    });
    connect(mNext, &QPushButton::clicked, this, [this] {
        const int m = m_monthBox->currentIndex();
        m_monthBox->setCurrentIndex(m >= 12 ? 1 : m + 1);
    });
    connect(mNow, &QPushButton::clicked, this, [this, applyMonth] {
        m_monthBox->setCurrentIndex(QDate::currentDate().month());
        applyMonth();
    });
    connect(byMonth, &QPushButton::clicked, this, applyMonth);
    // activated is emitted for a user's choice but not for setCurrentIndex. Picking a month or a
    // year filters at once, while the arrow buttons do not.
    connect(m_monthBox, &QComboBox::activated, this, applyMonth);
    connect(m_yearBox, &QComboBox::activated, this, applyMonth);
    m_lockedWithReceipts << monthGroup;
    return monthGroup;
}

QWidget *CashBookWindow::buildEntriesPage()
{
    auto *entriesPage = new QWidget(this);
    auto *el = new QVBoxLayout(entriesPage);
    // The headers follow EntryColumn: key, date, one per cash amount, note, then three blank
    // captions for the hidden customer, object and id columns.
    QStringList heads {QString(), QStringLiteral("Дата")};
    for (int i = 0; i < kCashAmountCount; ++i)
        heads << cashAmountCaption(CashAmount(i));
    heads << QStringLiteral("Примечание") << QString() << QString() << QString();
    m_grid = grid(entriesPage, "GridRashod", heads);
    for (int c : {int(KeyColumn), int(CustomerColumn), int(ObjectColumn), int(IdColumn)})
        m_grid->setColumnHidden(c, true);
    m_grid->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    el->addWidget(m_grid, 1);
    // Writes made by the window set m_filling, so only the user's own edits reach entryEdited.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_filling)
            entryEdited(r, c);
    });
    // Runs on every cursor move, and rowSelected runs even while filling. For a date cell, the
    // last row is excluded. A valid dd.MM.yyyy text such as 05.03.2024 sets the start to 5 March
    // 2024, and the start's handler raises the end if it is earlier; text that does not parse
    // leaves the start unchanged.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        rowSelected();
        // The date of an earlier entry, picked in its date cell, starts the period.
        if (m_filling || column != DateColumn || row < 0 || row >= m_grid->rowCount() - 1)
            return;
        const QDate date
            = QDate::fromString(cellText(m_grid, row, DateColumn), QStringLiteral("dd.MM.yyyy"));
        if (date.isValid())
            m_from->setDate(date);
    });
    enterMovesOn(m_grid, NoteColumn);

    QStringList totalHeads;
    for (int i = 0; i < kCashAmountCount; ++i)
        totalHeads << cashAmountCaption(CashAmount(i));
    totalHeads << QStringLiteral("Расходы") << QStringLiteral("Остаток") << QStringLiteral("Доход")
               << QStringLiteral("Период (дн.)");
    // The totals grid is a single read-only row: one column per cash amount, then expenses,
    // balance, income and the period in days.
    m_totals = grid(entriesPage, "StrGridItigo", totalHeads);
    m_totals->setRowCount(1);
    m_totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_totals->setFixedHeight(60);
    el->addWidget(m_totals);
    el->addLayout(buildPurchaseAndButtons(entriesPage));
    return entriesPage;
}

QLayout *CashBookWindow::buildPurchaseAndButtons(QWidget *page)
{
    auto *lower = new QGridLayout;
    lower->addWidget(new QLabel(QStringLiteral("Закупка материалов"), page), 0, 0);
    m_purchasePercent = new QDoubleSpinBox(page);
    m_purchasePercent->setObjectName(QStringLiteral("SpinBoxProcent"));
    // The percentage ranges from 0 to 100 and starts at 5. This setValue comes before the
    // connection below, so it leaves the purchase field empty.
    m_purchasePercent->setRange(0, 100);
    m_purchasePercent->setValue(5);
    m_purchasePercent->setSuffix(QStringLiteral(" %"));
    lower->addWidget(m_purchasePercent, 0, 1);
    m_purchaseAmount = new QLineEdit(page);
    m_purchaseAmount->setObjectName(QStringLiteral("EditZakupka"));
    m_purchaseAmount->setReadOnly(true);
    lower->addWidget(m_purchaseAmount, 0, 2);
    auto *purchase = button(page, "spdAddZakupka", QStringLiteral("Добавить в отчёт закупку"));
    lower->addWidget(purchase, 0, 3);
    connect(purchase, &QPushButton::clicked, this, &CashBookWindow::addPurchase);
    // Each change asks the model for the purchase amount at that percentage and shows it with two
    // decimals.
    connect(m_purchasePercent, &QDoubleSpinBox::valueChanged, this, [this] {
        m_purchaseAmount->setText(
            formatFixed(m_model->purchaseAmount(m_purchasePercent->value()), 2));
    });

    auto *putDate = button(page, "spdPutDate", QStringLiteral("Занести дату в выделенную строку"));
    auto *add = button(page, "spdAddRecord", QStringLiteral("Добавить запись"));
    auto *del = button(page, "spdDelRecord", QStringLiteral("Удалить запись"));
    m_attachButton
        = button(page, "spdAddCheki", QStringLiteral("Добавить расшифровку чеков к записи"));
    m_removeReceiptsButton = button(page, "spdDelCheki", QStringLiteral("Удалить чеки из записи"));
    // Removing receipts starts disabled; rowSelected enables it only for an entry with a receipt
    // key.
    m_removeReceiptsButton->setEnabled(false);
    lower->addWidget(putDate, 1, 0);
    lower->addWidget(add, 1, 1);
    lower->addWidget(del, 1, 2);
    lower->addWidget(m_attachButton, 1, 3);
    lower->addWidget(m_removeReceiptsButton, 1, 4);
    connect(putDate, &QPushButton::clicked, this, &CashBookWindow::putDateIntoRow);
    connect(add, &QPushButton::clicked, this, &CashBookWindow::addEntry);
    connect(del, &QPushButton::clicked, this, &CashBookWindow::deleteEntry);
    connect(m_attachButton, &QPushButton::clicked, this, &CashBookWindow::attachReceipts);
    connect(m_removeReceiptsButton, &QPushButton::clicked, this, &CashBookWindow::removeReceipts);
    m_withReceipts = new QCheckBox(QStringLiteral("Включить в отчёт расшифровку чеков"), page);
    m_withReceipts->setObjectName(QStringLiteral("CheckBoxCheki"));
    lower->addWidget(m_withReceipts, 2, 0, 1, 2);
    m_balanceLabel = new QLabel(page);
    m_balanceLabel->setObjectName(QStringLiteral("EditLastBalance"));
    lower->addWidget(m_balanceLabel, 2, 2, 1, 2);
    m_salesLabel = new QLabel(page);
    m_salesLabel->setObjectName(QStringLiteral("LabelSales"));
    m_salesLabel->hide();
    lower->addWidget(m_salesLabel, 3, 0, 1, 4);
    // The attach and remove buttons are not in the locked list.
    m_lockedWithReceipts << putDate << add << del << purchase;
    return lower;
}

QWidget *CashBookWindow::buildReceiptsPage()
{
    auto *receiptsPage = new QWidget(this);
    auto *rl = new QVBoxLayout(receiptsPage);
    m_receipts = grid(receiptsPage, "GridCheki",
                      {QString(), QStringLiteral("Дата"), QStringLiteral("Наименование"),
                       QStringLiteral("Ед. изм."), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                       QStringLiteral("Сумма"), QString()});
    // The key and id columns are hidden, and the name column takes the spare width.
    m_receipts->setColumnHidden(ReceiptKeyColumn, true);
    m_receipts->setColumnHidden(ReceiptIdColumn, true);
    m_receipts->horizontalHeader()->setSectionResizeMode(ReceiptNameColumn, QHeaderView::Stretch);
    rl->addWidget(m_receipts, 1);
    enterMovesOn(m_receipts, ReceiptSumColumn);
    // As on the entries grid, cells written by the window are not treated as user edits.
    connect(m_receipts, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_filling)
            receiptEdited(r, c);
    });
    auto *rbar = new QHBoxLayout;
    m_currency = new QComboBox(receiptsPage);
    m_currency->setObjectName(QStringLiteral("ComboBoxCurrency"));
    // One item per currency, so the combo's index i stands for AmountInWords::Currency(i).
    for (int i = 0; i < AmountInWords::CurrencyCount; ++i)
        m_currency->addItem(CashReport::currencyName(AmountInWords::Currency(i)));
    rbar->addWidget(m_currency);
    rbar->addWidget(new QLabel(QStringLiteral("Сумма материалов"), receiptsPage));
    m_receiptsTotal = new QLabel(receiptsPage);
    m_receiptsTotal->setObjectName(QStringLiteral("LabelSumCheki"));
    rbar->addWidget(m_receiptsTotal);
    rbar->addStretch();
    auto *addLine = button(receiptsPage, "spdAddCheck", QStringLiteral("Добавить строку"));
    auto *delLine = button(receiptsPage, "spdDelCheck", QStringLiteral("Удалить строку"));
    rbar->addWidget(addLine);
    rbar->addWidget(delLine);
    auto *back = button(receiptsPage, "spdBack", QStringLiteral("Записи"));
    rbar->addWidget(back);
    connect(addLine, &QPushButton::clicked, this, &CashBookWindow::addReceiptLine);
    connect(delLine, &QPushButton::clicked, this, &CashBookWindow::deleteReceiptLine);
    // Going back hides the receipts tab, returns to the entries and unlocks the widgets.
    connect(back, &QPushButton::clicked, this, [this] { showReceipts(false); });
    rl->addLayout(rbar);
    return receiptsPage;
}

void CashBookWindow::showBackupKey()
{
    // The key is read once; the field and the copy button both use this value.
    const QString key = m_model->backupKey();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BackupKeyDialog"));
    dialog.setWindowTitle(QStringLiteral("Ключ резервных копий"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(
        QStringLiteral("Копии кассовой книги и касса для телефона шифруются этим ключом. "
                       "Запишите его и храните вместе с копиями: после переустановки "
                       "программы копию можно открыть, только введя этот ключ."),
        &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *line = new QHBoxLayout;
    auto *field = new QLineEdit(key, &dialog);
    field->setObjectName(QStringLiteral("EditBackupKey"));
    field->setReadOnly(true);
    // Wide enough for the whole key plus 24 pixels.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(key) + 24);
    line->addWidget(field, 1);
    auto *copy = button(&dialog, "spdCopyKey", QStringLiteral("Копировать"));
    // The lambda captures its own copy of key, so the copy does not depend on the dialog's
    // widgets.
    connect(copy, &QPushButton::clicked, &dialog,
            [key] { QGuiApplication::clipboard()->setText(key); });
    line->addWidget(copy);
    layout->addLayout(line);
    auto *close = button(&dialog, "spdCloseKey", QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    Prompts::instance().runDialog(dialog);
}

} // namespace ruvo
