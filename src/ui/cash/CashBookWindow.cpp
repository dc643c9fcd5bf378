#include "ui/cash/CashBookWindow.h"

#include "core/cash/CashBookFile.h"
#include "core/cash/MobileCashMerge.h"
#include "core/common/DateText.h"
#include "core/common/MoneyText.h"
#include "core/common/NumberText.h"
#include "core/data/CashEncryption.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/settings/IniFile.h"
#include "core/settings/OutputCheck.h"
#include "office/DocumentConverter.h"
#include "ui/cash/MobileCashMenu.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"
#include "ui/output/CompanionHandover.h"

#include <QAbstractItemDelegate>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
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
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kChooseParty = QStringLiteral("Выберите заказчика и объект");
const QString kBookFilter = QStringLiteral("Кассовая книга Руво (cashbase*.db)");

QStringList monthNames()
{
    return {QStringLiteral("Месяц"),    QStringLiteral("Январь"),  QStringLiteral("Февраль"),
            QStringLiteral("Март"),     QStringLiteral("Апрель"),  QStringLiteral("Май"),
            QStringLiteral("Июнь"),     QStringLiteral("Июль"),    QStringLiteral("Август"),
            QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),
            QStringLiteral("Декабрь")};
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableWidget *grid(QWidget *parent, const char *name, const QStringList &heads)
{
    auto *g = new QTableWidget(0, int(heads.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(heads);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// Enter moves on to the next shown column, up to `last`; an editable cell
// there opens for typing.
void enterMovesOn(QTableWidget *g, int last)
{
    QObject::connect(g->itemDelegate(), &QAbstractItemDelegate::closeEditor, g,
                     [g, last](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                         if (hint != QAbstractItemDelegate::SubmitModelCache)
                             return;
                         const int row = g->currentRow();
                         int column = g->currentColumn() + 1;
                         while (column <= last && g->isColumnHidden(column))
                             ++column;
                         if (row < 0 || column > last)
                             return;
                         g->setCurrentCell(row, column);
                         if (QTableWidgetItem *it = g->item(row, column);
                             it && (it->flags() & Qt::ItemIsEditable))
                             g->editItem(it);
                     });
}

QString cellText(const QTableWidget *g, int row, int column)
{
    const QTableWidgetItem *it = g->item(row, column);
    return it ? it->text() : QString();
}

void setCell(QTableWidget *g, int row, int column, const QString &text, bool editable = true)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, column, it);
}

} // namespace

CashBookWindow::CashBookWindow(Databases &databases, QWidget *parent)
    : QDialog(parent), m_databases(databases)
{
    setObjectName(QStringLiteral("TKassaBook"));
    setModal(true);
    buildUi();
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        resize(qMin(1500, area.width() - 20), area.height() - 65);
        move(area.x() + (area.width() - width()) / 2, area.y() + 43);
    }
}

CashBookWindow::~CashBookWindow() = default;

void CashBookWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    const auto tool = [&](const char *name, const QString &text, void (CashBookWindow::*slot)()) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_bookActions << tool("spdClearBook", QStringLiteral("Удалить все записи в книге"),
                          &CashBookWindow::clearBook);
    QAction *mobile = bar->addAction(QStringLiteral("Мобильная касса"));
    m_bookActions << mobile;
    mobile->setObjectName(QStringLiteral("spdMobile"));
    auto *exchange = new MobileCashMenu(m_databases, this);
    connect(mobile, &QAction::triggered, exchange, &MobileCashMenu::popup);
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
    root->addWidget(bar);

    m_body = new QWidget(this);
    auto *body = new QHBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_body, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Заказчики"), this));
    m_customers = new QListWidget(this);
    m_customers->setObjectName(QStringLiteral("ListBoxZakaz"));
    m_customers->setFixedWidth(200);
    left->addWidget(m_customers, 1);
    left->addWidget(new QLabel(QStringLiteral("Объекты"), this));
    m_objects = new QListWidget(this);
    m_objects->setObjectName(QStringLiteral("ListBoxObject"));
    m_objects->setFixedWidth(200);
    left->addWidget(m_objects, 1);
    body->addLayout(left);
    connect(m_customers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { chooseCustomer(it->text()); });
    connect(m_objects, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { chooseObject(it->text()); });

    auto *main = new QVBoxLayout;
    body->addLayout(main, 1);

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
    m_workDate = new QDateEdit(QDate::currentDate(), this);
    m_workDate->setObjectName(QStringLiteral("DateEdit"));
    m_workDate->setCalendarPopup(true);
    head->addWidget(m_workDate);
    main->addLayout(head);

    // Filters.
    auto *filters = new QHBoxLayout;
    auto *categories = new QGroupBox(QStringLiteral("Фильтрация по категориям"), this);
    auto *cl = new QGridLayout(categories);
    const QStringList names
        = {QStringLiteral("Все"),      QStringLiteral("Приход"),    QStringLiteral("Моя з/п"),
           QStringLiteral("Материал"), QStringLiteral("Транспорт"), QStringLiteral("З/п рабочим"),
           QStringLiteral("Прочее")};
    for (int i = 0; i < names.size(); ++i) {
        auto *r = new QRadioButton(names.at(i), categories);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        cl->addWidget(r, i / 4, i % 4);
        m_categoryButtons << r;
        connect(r, &QRadioButton::clicked, this, [this, i] { setCategory(CashCategory(i + 1)); });
    }
    m_categoryButtons.first()->setChecked(true);
    auto *first = button(categories, "spdFirst", QStringLiteral("Первая запись"));
    auto *last = button(categories, "spdLast", QStringLiteral("Последняя запись"));
    cl->addWidget(first, 2, 0, 1, 2);
    cl->addWidget(last, 2, 2, 1, 2);
    connect(first, &QPushButton::clicked, this, [this] {
        if (m_grid->rowCount())
            m_grid->setCurrentCell(0, DateColumn);
    });
    connect(last, &QPushButton::clicked, this, [this] {
        if (m_grid->rowCount())
            m_grid->setCurrentCell(m_grid->rowCount() - 1, DateColumn);
    });
    filters->addWidget(categories);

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
    connect(m_from, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (d > m_to->date())
            m_to->setDate(d);
    });
    // Checked when the user is done with "по", not on every keystroke: typing
    // a year digit by digit passes through earlier dates.
    const auto checkTo = [this] {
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
    connect(next, &QPushButton::clicked, this,
            [this] { m_from->setDate(m_from->date().addMonths(1)); });
    connect(firstDay, &QPushButton::clicked, this, [this] {
        const QDate t = QDate::currentDate();
        m_from->setDate(QDate(t.year(), t.month(), 1));
    });
    connect(byPeriod, &QPushButton::clicked, this,
            [this] { filterByPeriod(m_from->date(), m_to->date()); });
    filters->addWidget(period);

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
    const auto applyMonth = [this] {
        filterByMonth(m_monthBox->currentIndex(), m_yearBox->currentText().toInt());
    };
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
    connect(m_monthBox, &QComboBox::activated, this, applyMonth);
    connect(m_yearBox, &QComboBox::activated, this, applyMonth);
    filters->addWidget(monthGroup);

    auto *clear = button(this, "spdClearFilters", QStringLiteral("Очистить все фильтры"));
    connect(clear, &QPushButton::clicked, this, &CashBookWindow::clearFilters);
    head->insertWidget(3, clear);
    main->addLayout(filters);

    // The entries tab and the receipts tab.
    m_tabs = new QTabWidget(this);
    auto *entriesPage = new QWidget(m_tabs);
    auto *el = new QVBoxLayout(entriesPage);
    QStringList heads {QString(), QStringLiteral("Дата")};
    for (int i = 0; i < kCashAmountCount; ++i)
        heads << cashAmountCaption(CashAmount(i));
    heads << QStringLiteral("Примечание") << QString() << QString() << QString();
    m_grid = grid(entriesPage, "GridRashod", heads);
    for (int c : {int(KeyColumn), int(CustomerColumn), int(ObjectColumn), int(IdColumn)})
        m_grid->setColumnHidden(c, true);
    m_grid->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    el->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_filling)
            entryEdited(r, c);
    });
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
    m_totals = grid(entriesPage, "StrGridItigo", totalHeads);
    m_totals->setRowCount(1);
    m_totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_totals->setFixedHeight(60);
    el->addWidget(m_totals);

    auto *lower = new QGridLayout;
    lower->addWidget(new QLabel(QStringLiteral("Закупка материалов"), entriesPage), 0, 0);
    m_purchasePercent = new QDoubleSpinBox(entriesPage);
    m_purchasePercent->setObjectName(QStringLiteral("SpinBoxProcent"));
    m_purchasePercent->setRange(0, 100);
    m_purchasePercent->setValue(5);
    m_purchasePercent->setSuffix(QStringLiteral(" %"));
    lower->addWidget(m_purchasePercent, 0, 1);
    m_purchaseAmount = new QLineEdit(entriesPage);
    m_purchaseAmount->setObjectName(QStringLiteral("EditZakupka"));
    m_purchaseAmount->setReadOnly(true);
    lower->addWidget(m_purchaseAmount, 0, 2);
    auto *purchase
        = button(entriesPage, "spdAddZakupka", QStringLiteral("Добавить в отчёт закупку"));
    lower->addWidget(purchase, 0, 3);
    connect(purchase, &QPushButton::clicked, this, &CashBookWindow::addPurchase);
    connect(m_purchasePercent, &QDoubleSpinBox::valueChanged, this, [this] {
        m_purchaseAmount->setText(
            formatFixed(CashBook::purchaseAmount(m_purchasePercent->value(),
                                                 shownTotals().amount(CashAmount::Material)),
                        2));
    });

    auto *putDate
        = button(entriesPage, "spdPutDate", QStringLiteral("Занести дату в выделенную строку"));
    auto *add = button(entriesPage, "spdAddRecord", QStringLiteral("Добавить запись"));
    auto *del = button(entriesPage, "spdDelRecord", QStringLiteral("Удалить запись"));
    m_attachButton
        = button(entriesPage, "spdAddCheki", QStringLiteral("Добавить расшифровку чеков к записи"));
    m_removeReceiptsButton
        = button(entriesPage, "spdDelCheki", QStringLiteral("Удалить чеки из записи"));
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
    m_withReceipts
        = new QCheckBox(QStringLiteral("Включить в отчёт расшифровку чеков"), entriesPage);
    m_withReceipts->setObjectName(QStringLiteral("CheckBoxCheki"));
    lower->addWidget(m_withReceipts, 2, 0, 1, 2);
    m_balanceLabel = new QLabel(entriesPage);
    m_balanceLabel->setObjectName(QStringLiteral("EditLastBalance"));
    lower->addWidget(m_balanceLabel, 2, 2, 1, 2);
    m_salesLabel = new QLabel(entriesPage);
    m_salesLabel->setObjectName(QStringLiteral("LabelSales"));
    m_salesLabel->hide();
    lower->addWidget(m_salesLabel, 3, 0, 1, 4);
    el->addLayout(lower);
    m_tabs->addTab(entriesPage, QStringLiteral("Записи"));

    auto *receiptsPage = new QWidget(m_tabs);
    auto *rl = new QVBoxLayout(receiptsPage);
    m_receipts = grid(receiptsPage, "GridCheki",
                      {QString(), QStringLiteral("Дата"), QStringLiteral("Наименование"),
                       QStringLiteral("Ед. изм."), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
                       QStringLiteral("Сумма"), QString()});
    m_receipts->setColumnHidden(ReceiptKeyColumn, true);
    m_receipts->setColumnHidden(ReceiptIdColumn, true);
    m_receipts->horizontalHeader()->setSectionResizeMode(ReceiptNameColumn, QHeaderView::Stretch);
    rl->addWidget(m_receipts, 1);
    enterMovesOn(m_receipts, ReceiptSumColumn);
    connect(m_receipts, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_filling)
            receiptEdited(r, c);
    });
    auto *rbar = new QHBoxLayout;
    m_currency = new QComboBox(receiptsPage);
    m_currency->setObjectName(QStringLiteral("ComboBoxCurrency"));
    m_currency->addItems({QStringLiteral("Рубль РФ"), QStringLiteral("Доллар США"),
                          QStringLiteral("Гривна"), QStringLiteral("Белорусский рубль"),
                          QStringLiteral("Тенге")});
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
    connect(back, &QPushButton::clicked, this, [this] { showReceipts(false); });
    rl->addLayout(rbar);
    m_tabs->addTab(receiptsPage, QStringLiteral("Материалы по чекам"));
    m_tabs->setTabVisible(1, false);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        for (QWidget *w : m_lockedWithReceipts)
            w->setEnabled(index == 0);
    });
    main->addWidget(m_tabs, 1);

    m_lockedWithReceipts = {categories, period,  monthGroup, clear, m_customers,
                            m_objects,  putDate, add,        del,   purchase};
}

void CashBookWindow::setCaption()
{
    setWindowTitle(QStringLiteral("Касса  ")
                   + QDir::toNativeSeparators(m_databases.cashBook().file()));
}

bool CashBookWindow::showFailure(const Error &e)
{
    showOutcome(this, Outcome::fromError(e));
    return false;
}

CashBook &CashBookWindow::book()
{
    // Opens the file again when something closed it behind the window (a
    // saved copy, a transfer to the server); the connection object stays.
    SqliteDatabase &db = m_databases.cashBook().db();
    if (!m_book)
        m_book = std::make_unique<CashBook>(db);
    return *m_book;
}

void CashBookWindow::prepare(const CashBookContext &context)
{
    m_context = context;
    const bool keep = m_available && m_book && !m_customerLabel->text().isEmpty();
    try {
        CashBook &b = book();
        if (!keep)
            b.upgrade();
    } catch (const Error &e) {
        setCaption();
        setBookAvailable(false);
        showFailure(e);
        return;
    }
    if (keep)
        return;
    setCaption();
    setBookAvailable(true);
    reload();
}

void CashBookWindow::setBookAvailable(bool on)
{
    m_available = on;
    m_body->setEnabled(on);
    for (QAction *a : m_bookActions)
        a->setEnabled(on);
    if (on)
        return;
    // Nothing of a book that cannot be read stays on show.
    m_filling = true;
    m_entries.clear();
    m_lines.clear();
    m_grid->setRowCount(0);
    m_receipts->setRowCount(0);
    m_customers->clear();
    m_objects->clear();
    m_customerLabel->clear();
    m_objectLabel->clear();
    m_filling = false;
    m_balance = 0;
}

void CashBookWindow::showBackupKey()
{
    const QString key = m_databases.cashEncryption().password();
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
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(key) + 24);
    line->addWidget(field, 1);
    auto *copy = button(&dialog, "spdCopyKey", QStringLiteral("Копировать"));
    connect(copy, &QPushButton::clicked, &dialog,
            [key] { QGuiApplication::clipboard()->setText(key); });
    line->addWidget(copy);
    layout->addLayout(line);
    auto *close = button(&dialog, "spdCloseKey", QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    Prompts::instance().runDialog(dialog);
}

void CashBookWindow::reload()
{
    if (!m_available)
        return;
    showReceipts(false);
    m_workDate->setDate(m_context.date.isValid() ? m_context.date : QDate::currentDate());
    m_to->setDate(m_workDate->date());
    m_period = Period::None;
    const QString customer = m_context.customer.section(u',', 0, 0).trimmed();
    m_customerLabel->setText(customer);
    m_objectLabel->clear();
    try {
        QStringList years = book().years();
        if (years.isEmpty())
            years << QString::number(QDate::currentDate().year());
        m_yearBox->clear();
        m_yearBox->addItem(QStringLiteral("Год"));
        m_yearBox->addItems(years);
        m_customers->clear();
        m_customers->addItems(book().customers());
    } catch (const Error &e) {
        showFailure(e);
        return;
    }
    m_objects->clear();
    const QList<QListWidgetItem *> found = m_customers->findItems(customer, Qt::MatchExactly);
    if (!customer.isEmpty() && !found.isEmpty()) {
        m_customers->setCurrentItem(found.first());
        chooseCustomer(customer);
    } else {
        runQuery();
    }
}

void CashBookWindow::chooseCustomer(const QString &customer)
{
    m_customerLabel->setText(customer);
    m_objectLabel->clear();
    m_objects->clear();
    try {
        const QStringList objects = book().objects(customer);
        m_objects->addItems(objects);
        if (objects.size() == 1) {
            m_objectLabel->setText(objects.first());
            m_objects->setCurrentRow(0);
        }
    } catch (const Error &e) {
        showFailure(e);
    }
    m_category = CashCategory::All;
    m_categoryButtons.first()->setChecked(true);
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_period = Period::None;
    runQuery();
    if (!m_entries.isEmpty()) {
        const QDate first = parseShortDate(m_entries.first().date);
        const QDate t = QDate::currentDate();
        m_from->setDate(first.isValid() ? first : QDate(t.year(), t.month(), 1));
    }
}

void CashBookWindow::chooseObject(const QString &object)
{
    m_objectLabel->setText(object);
    runQuery();
}

void CashBookWindow::setCategory(CashCategory category)
{
    m_category = category;
    m_categoryButtons.at(int(category) - 1)->setChecked(true);
    runQuery();
}

void CashBookWindow::filterByPeriod(const QDate &from, const QDate &to)
{
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_from->setDate(from);
    m_to->setDate(to < from ? from : to);
    m_period = Period::Range;
    runQuery();
}

void CashBookWindow::filterByMonth(int month, int year)
{
    m_monthBox->setCurrentIndex(qBound(0, month, 12));
    const int yearIndex = year > 0 ? m_yearBox->findText(QString::number(year)) : 0;
    m_yearBox->setCurrentIndex(qMax(0, yearIndex));
    m_period = Period::Month;
    runQuery();
}

void CashBookWindow::clearFilters()
{
    m_customerLabel->clear();
    m_objectLabel->clear();
    m_customers->clearSelection();
    m_customers->setCurrentItem(nullptr);
    m_objects->clear();
    m_monthBox->setCurrentIndex(0);
    m_yearBox->setCurrentIndex(0);
    m_period = Period::None;
    m_category = CashCategory::All;
    m_categoryButtons.first()->setChecked(true);
    runQuery();
}

CashFilter CashBookWindow::currentFilter() const
{
    CashFilter f;
    f.customer = m_customerLabel->text();
    f.object = m_objectLabel->text();
    f.category = m_category;
    if (m_period == Period::Range) {
        f.from = m_from->date();
        f.to = m_to->date();
    } else if (m_period == Period::Month) {
        f.month = m_monthBox->currentIndex();
        f.year = m_yearBox->currentIndex() > 0 ? m_yearBox->currentText().toInt() : 0;
    }
    return f;
}

void CashBookWindow::runQuery()
{
    if (!m_available)
        return;
    try {
        m_entries = book().entries(currentFilter());
    } catch (const Error &e) {
        m_entries.clear();
        showFailure(e);
    }
    fillGrid();
    calc();
}

void CashBookWindow::writeRow(int row)
{
    const CashEntry &e = m_entries.at(row);
    setCell(m_grid, row, KeyColumn, e.receiptKey);
    setCell(m_grid, row, DateColumn, e.date);
    if (!e.receiptKey.isEmpty())
        m_grid->item(row, DateColumn)->setBackground(QColor(Qt::lightGray));
    for (int i = 0; i < kCashAmountCount; ++i)
        setCell(m_grid, row, FirstAmountColumn + i, e.amounts[size_t(i)]);
    setCell(m_grid, row, NoteColumn, e.note);
    QFont italic = m_grid->font();
    italic.setItalic(true);
    m_grid->item(row, NoteColumn)->setFont(italic);
    setCell(m_grid, row, CustomerColumn, e.customer);
    setCell(m_grid, row, ObjectColumn, e.object);
    setCell(m_grid, row, IdColumn, e.id);
}

void CashBookWindow::fillGrid()
{
    m_filling = true;
    m_grid->setRowCount(int(m_entries.size()));
    for (int r = 0; r < m_entries.size(); ++r)
        writeRow(r);
    m_filling = false;
}

void CashBookWindow::calc()
{
    const CashTotals t = shownTotals();
    const QStringList cells = t.cells();
    static const QColor colors[] = {QColor(0xAD, 0xD8, 0xE6),
                                    QColor(0x90, 0xEE, 0x90),
                                    {},
                                    {},
                                    QColor(0xFF, 0xE4, 0xB5),
                                    {},
                                    QColor(0xFF, 0xB6, 0xC1),
                                    {},
                                    QColor(0x90, 0xEE, 0x90),
                                    {}};
    for (int c = 0; c < cells.size(); ++c) {
        setCell(m_totals, 0, c, cells.at(c), false);
        if (colors[c].isValid())
            m_totals->item(0, c)->setBackground(colors[c]);
    }
    m_purchaseAmount->setText(formatFixed(
        CashBook::purchaseAmount(m_purchasePercent->value(), t.amount(CashAmount::Material)), 2));
    try {
        m_balance = m_available
            ? book().overallBalance(m_customerLabel->text(), m_objectLabel->text())
            : 0;
    } catch (const Error &e) {
        m_balance = 0;
        showFailure(e);
    }
    m_balanceLabel->setText(QStringLiteral("Общий остаток  ") + format2n(m_balance));
    m_balanceLabel->setVisible(format2n(m_balance) != QStringLiteral("0,00"));
    double sales = 0;
    try {
        if (m_available && !m_entries.isEmpty())
            sales = book().salesTotal(currentFilter());
    } catch (const Error &e) {
        showFailure(e);
    }
    m_salesLabel->setText(QStringLiteral("В том числе доход от продажи материалов:     ")
                          + format2n(sales));
    m_salesLabel->setVisible(sales > 0);
    if (!m_entries.isEmpty()) {
        const QDate first = parseShortDate(m_entries.first().date);
        if (first.isValid()) {
            const QSignalBlocker block(m_from);
            if (m_period != Period::Range)
                m_from->setDate(first);
        }
        m_grid->setCurrentCell(int(m_entries.size()) - 1, FirstAmountColumn);
    }
}

CashEntry *CashBookWindow::selectedEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return nullptr;
    return &m_entries[row];
}

void CashBookWindow::entryEdited(int row, int column)
{
    if (row < 0 || row >= m_entries.size() || column < DateColumn || column > NoteColumn)
        return;
    CashEntry shown = m_entries.at(row);
    QString text = cellText(m_grid, row, column);
    if (column == DateColumn && !parseShortDate(text).isValid()) {
        Prompts::instance().warn(this, QStringLiteral("«%1» — неверная дата").arg(text));
        m_filling = true;
        setCell(m_grid, row, DateColumn, shown.date);
        m_filling = false;
        return;
    }
    if (column >= FirstAmountColumn && column < NoteColumn) {
        const std::optional<QString> amount = typedCashAmount(text);
        if (!amount) {
            Prompts::instance().warn(this, Money::refusal(text));
            m_filling = true;
            setCell(m_grid, row, column, shown.amounts[size_t(column - FirstAmountColumn)]);
            m_filling = false;
            return;
        }
        text = *amount;
    }
    // A filtered row shows one amount: the others are taken from the book.
    CashEntry full = shown;
    try {
        if (!shown.id.isEmpty()) {
            if (const auto stored = book().entry(shown.id))
                full = *stored;
        }
        if (column == DateColumn)
            full.date = text;
        else if (column == NoteColumn)
            full.note = text;
        else
            full.amounts[size_t(column - FirstAmountColumn)] = text;
        book().store(full);
    } catch (const Error &e) {
        showFailure(e);
        return;
    }
    shown.id = full.id;
    shown.date = full.date;
    shown.note = full.note;
    if (column >= FirstAmountColumn && column < NoteColumn)
        shown.amounts[size_t(column - FirstAmountColumn)]
            = full.amounts[size_t(column - FirstAmountColumn)];
    m_entries[row] = shown;
    m_filling = true;
    writeRow(row);
    m_filling = false;
    if (column >= FirstAmountColumn && column < NoteColumn) {
        const CashTotals t = shownTotals();
        const QStringList cells = t.cells();
        for (int c = 0; c < cells.size(); ++c)
            m_totals->item(0, c)->setText(cells.at(c));
        m_purchaseAmount->setText(formatFixed(
            CashBook::purchaseAmount(m_purchasePercent->value(), t.amount(CashAmount::Material)),
            2));
        try {
            m_balance = book().overallBalance(m_customerLabel->text(), m_objectLabel->text());
        } catch (const Error &e) {
            showFailure(e);
        }
        m_balanceLabel->setText(QStringLiteral("Общий остаток  ") + format2n(m_balance));
        m_balanceLabel->setVisible(format2n(m_balance) != QStringLiteral("0,00"));
    }
}

void CashBookWindow::addEntry()
{
    if (m_customerLabel->text().isEmpty() || m_objectLabel->text().isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    if (m_entries.isEmpty() || !m_entries.last().id.isEmpty())
        m_entries.append(CashEntry {});
    CashEntry &e = m_entries.last();
    e.date = shortDate(m_workDate->date());
    e.customer = m_customerLabel->text();
    e.object = m_objectLabel->text();
    m_filling = true;
    m_grid->setRowCount(int(m_entries.size()));
    writeRow(int(m_entries.size()) - 1);
    m_filling = false;
    const auto amount = amountOfCategory(m_category);
    m_grid->setCurrentCell(int(m_entries.size()) - 1,
                           amount ? FirstAmountColumn + int(*amount) : int(DateColumn));
    m_grid->setFocus();
}

void CashBookWindow::deleteEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    const CashEntry e = m_entries.at(row);
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Удалить запись от ") + e.date + QStringLiteral("?")))
        return;
    if (!e.id.isEmpty()) {
        try {
            book().remove(e);
        } catch (const Error &err) {
            // The row stays: it is still in the book.
            showFailure(err);
            return;
        }
    }
    m_entries.removeAt(row);
    m_grid->removeRow(row);
    calc();
}

void CashBookWindow::addPurchase()
{
    if (m_customerLabel->text().isEmpty() || m_objectLabel->text().isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    try {
        const CashEntry e = book().addPurchase(m_customerLabel->text(), m_objectLabel->text(),
                                               m_workDate->date(), m_purchasePercent->value(),
                                               shownTotals().amount(CashAmount::Material));
        if (!m_entries.isEmpty() && m_entries.last().id.isEmpty())
            m_entries.removeLast();
        m_entries.append(e);
    } catch (const Error &err) {
        showFailure(err);
        return;
    }
    fillGrid();
    calc();
    m_grid->setCurrentCell(int(m_entries.size()) - 1, NoteColumn);
}

void CashBookWindow::putDateIntoRow()
{
    if ((m_customerLabel->text().isEmpty() && m_objectLabel->text().isEmpty())
        || m_entries.isEmpty()) {
        Prompts::instance().warn(this, kChooseParty);
        return;
    }
    const int row = m_grid->currentRow() < 0 ? 0 : m_grid->currentRow();
    // Stored at once, so that date and date key never disagree.
    m_grid->item(row, DateColumn)->setText(shortDate(m_workDate->date()));
    m_grid->setCurrentCell(row, FirstAmountColumn);
}

void CashBookWindow::rowSelected()
{
    const CashEntry *e = selectedEntry();
    const bool hasReceipts = e && !e->receiptKey.isEmpty();
    m_removeReceiptsButton->setEnabled(hasReceipts);
    m_attachButton->setEnabled(e && !hasReceipts);
    m_tabs->setTabVisible(1, hasReceipts);
    if (hasReceipts)
        readReceipts();
}

void CashBookWindow::showReceipts(bool on)
{
    m_tabs->setTabVisible(1, on);
    m_tabs->setCurrentIndex(on ? 1 : 0);
    for (QWidget *w : m_lockedWithReceipts)
        w->setEnabled(!on);
}

void CashBookWindow::readReceipts()
{
    const CashEntry *e = selectedEntry();
    m_lines.clear();
    try {
        if (e)
            m_lines = book().receiptLines(e->receiptKey);
    } catch (const Error &err) {
        showFailure(err);
    }
    m_filling = true;
    m_receipts->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const ReceiptLine &l = m_lines.at(r);
        setCell(m_receipts, r, ReceiptKeyColumn, l.key);
        setCell(m_receipts, r, ReceiptDateColumn, l.date, false);
        setCell(m_receipts, r, ReceiptNameColumn, l.name);
        setCell(m_receipts, r, ReceiptUnitColumn, l.unit);
        setCell(m_receipts, r, ReceiptQuantityColumn, l.quantity);
        setCell(m_receipts, r, ReceiptPriceColumn, l.price);
        setCell(m_receipts, r, ReceiptSumColumn, l.sum, false);
        setCell(m_receipts, r, ReceiptIdColumn, l.id);
    }
    m_filling = false;
    m_receiptsTotal->setText(format2n(CashBook::linesTotal(m_lines)));
}

void CashBookWindow::attachReceipts()
{
    CashEntry *e = selectedEntry();
    if (!e)
        return;
    if (e->date.isEmpty()) {
        Prompts::instance().warn(this, QStringLiteral("Не указана дата записи"));
        return;
    }
    try {
        if (e->id.isEmpty())
            book().store(*e);
        book().attachReceipts(*e);
    } catch (const Error &err) {
        showFailure(err);
        return;
    }
    const int row = m_grid->currentRow();
    m_filling = true;
    writeRow(row);
    m_filling = false;
    m_attachButton->setEnabled(false);
    m_removeReceiptsButton->setEnabled(true);
    showReceipts(true);
    readReceipts();
    m_receipts->setFocus();
}

void CashBookWindow::removeReceipts()
{
    CashEntry *e = selectedEntry();
    if (!e || e->receiptKey.isEmpty())
        return;
    if (!Prompts::instance().confirm(this,
                                     QStringLiteral("Удалить расшифровку по чекам от ") + e->date
                                         + QStringLiteral("?")))
        return;
    try {
        book().removeReceipts(*e);
    } catch (const Error &err) {
        showFailure(err);
        return;
    }
    m_filling = true;
    writeRow(m_grid->currentRow());
    m_filling = false;
    showReceipts(false);
    rowSelected();
}

void CashBookWindow::addReceiptLine()
{
    const CashEntry *e = selectedEntry();
    if (!e || e->receiptKey.isEmpty())
        return;
    if (m_lines.isEmpty() || !m_lines.last().id.isEmpty())
        m_lines.append(ReceiptLine {});
    ReceiptLine &l = m_lines.last();
    l.key = e->receiptKey;
    l.date = e->date;
    const int r = int(m_lines.size()) - 1;
    m_filling = true;
    m_receipts->setRowCount(r + 1);
    setCell(m_receipts, r, ReceiptKeyColumn, l.key);
    setCell(m_receipts, r, ReceiptDateColumn, l.date, false);
    for (int c = ReceiptNameColumn; c <= ReceiptPriceColumn; ++c)
        setCell(m_receipts, r, c, QString());
    setCell(m_receipts, r, ReceiptSumColumn, QString(), false);
    setCell(m_receipts, r, ReceiptIdColumn, QString());
    m_filling = false;
    m_receipts->setCurrentCell(r, ReceiptNameColumn);
}

void CashBookWindow::receiptEdited(int row, int column)
{
    if (row < 0 || row >= m_lines.size())
        return;
    ReceiptLine &l = m_lines[row];
    const QString text = cellText(m_receipts, row, column);
    switch (column) {
    case ReceiptNameColumn:
        l.name = text;
        break;
    case ReceiptUnitColumn:
        l.unit = text;
        break;
    case ReceiptQuantityColumn:
        l.quantity = text;
        break;
    case ReceiptPriceColumn:
        l.price = text;
        break;
    default:
        return;
    }
    try {
        book().storeLine(l);
    } catch (const Error &err) {
        showFailure(err);
        return;
    }
    m_filling = true;
    setCell(m_receipts, row, ReceiptQuantityColumn, l.quantity);
    setCell(m_receipts, row, ReceiptPriceColumn, l.price);
    setCell(m_receipts, row, ReceiptSumColumn, l.sum, false);
    setCell(m_receipts, row, ReceiptIdColumn, l.id);
    m_filling = false;
    m_receiptsTotal->setText(format2n(CashBook::linesTotal(m_lines)));
}

void CashBookWindow::deleteReceiptLine()
{
    const int row = m_receipts->currentRow();
    CashEntry *e = selectedEntry();
    if (row < 0 || row >= m_lines.size() || !e)
        return;
    if (!Prompts::instance().confirm(this, QStringLiteral("Удалить запись?")))
        return;
    const ReceiptLine line = m_lines.at(row);
    try {
        if (!line.id.isEmpty())
            book().removeLine(line, *e);
    } catch (const Error &err) {
        showFailure(err);
        return;
    }
    readReceipts();
    if (e->receiptKey.isEmpty()) {
        m_filling = true;
        writeRow(m_grid->currentRow());
        m_filling = false;
        showReceipts(false);
    }
}

void CashBookWindow::clearBook()
{
    if (!Prompts::instance().confirm(this, QStringLiteral("Удалить все записи в книге?")))
        return;
    m_customerLabel->clear();
    m_objectLabel->clear();
    try {
        CashBookFile::clearEntries(m_databases);
    } catch (const Error &e) {
        showFailure(e);
    }
    reload();
}

void CashBookWindow::saveCopy()
{
    const QString folder = QFileInfo(m_databases.cashBook().file()).absolutePath();
    // An earlier copy may be saved over; the book itself may not.
    const QString target = askOutputFileName(
        this, QStringLiteral("Сохранить кассовую книгу"),
        QDir(folder).filePath(CashEncryption::datedCopyName(QDate::currentDate())), kBookFilter,
        outputCheckFor(m_databases).allowReplacing(QStringLiteral("cashbase_*.db")));
    if (target.isEmpty())
        return;
    showOutcome(this, CashBookFile::saveCopy(m_databases, target));
}

void CashBookWindow::openBook()
{
    const QString folder = QFileInfo(m_databases.cashBook().file()).absolutePath();
    const QString path = Prompts::instance().openFileName(
        this, QStringLiteral("Открыть кассу и сделать её основной"), folder, kBookFilter);
    if (path.isEmpty())
        return;
    // A copy made before a reinstall carries the key of that installation.
    QString key;
    if (CashBookFile::needsItsOwnKey(path, m_databases.cashEncryption().password())) {
        key = Prompts::instance()
                  .askText(this, QStringLiteral("Ключ кассовой книги"),
                           QStringLiteral("Файл %1 не открывается ключом этой программы: он "
                                          "зашифрован другим ключом или повреждён. Введите "
                                          "ключ резервных копий той программы, в которой "
                                          "сделана копия:")
                               .arg(QDir::toNativeSeparators(path)),
                           QString())
                  .trimmed();
        if (key.isEmpty())
            return;
    }
    IniFile ini(m_databases.paths().iniFile());
    const Outcome o = CashBookFile::openAsMain(m_databases, ini, path, key);
    if (!o.succeeded()) {
        showOutcome(this, o);
        return;
    }
    setBookAvailable(true);
    setWindowTitle(QStringLiteral("Касса ") + QDir::toNativeSeparators(path));
    // Merged before the book is read, so that it shows the phone's entries.
    showOutcome(this, mergeMobileCash(m_databases));
    emit partiesChanged();
    m_customerLabel->clear();
    m_objectLabel->clear();
    reload();
    clearFilters();
}

CashReportData CashBookWindow::reportData() const
{
    CashReportData d;
    d.entries = m_entries;
    // A row not yet stored is no entry of the book.
    if (!d.entries.isEmpty() && d.entries.last().id.isEmpty())
        d.entries.removeLast();
    d.totals = computeTotals(d.entries);
    d.balance = m_balance;
    d.customer = m_customerLabel->text();
    d.object = m_objectLabel->text();
    d.contractor = m_context.contractor;
    d.workName = m_context.workName;
    d.from = m_from->date();
    d.to = m_to->date();
    d.monthText = m_monthBox->currentText();
    d.yearText = m_yearBox->currentText();
    d.month = m_period == Period::Month ? m_monthBox->currentIndex() : 0;
    d.withReceipts = m_withReceipts->isChecked();
    d.currencySign = CashReport::currencySign(m_currency->currentText());
    if (d.withReceipts && m_available) {
        CashBook b(m_databases.cashBook().db());
        for (const CashEntry &e : d.entries)
            d.receipts += b.receiptLines(e.receiptKey);
    }
    return d;
}

void CashBookWindow::makeReport()
{
    CashReportData data;
    try {
        data = reportData();
    } catch (const Error &e) {
        showFailure(e);
        return;
    }
    const Outcome checked = CashReport::check(data);
    if (!checked.succeeded()) {
        Prompts::instance().warn(this, checked.message());
        return;
    }
    const QString sh = m_databases.paths().sh();
    const QString folder
        = m_context.saveFolder.isEmpty() ? m_databases.paths().root() : m_context.saveFolder;
    QDir().mkpath(folder);
    const QString target = CashReport::reportPath(folder, data);
    if (m_context.companion) {
        CashReport::writeTemplateIfMissing(sh);
        try {
            CashReport::writeCompanionData(m_databases.estimate(), data);
        } catch (const Error &e) {
            showFailure(e);
            return;
        }
        handToCompanion(this, m_databases,
                        {target, QString(), QString::fromLatin1(CompanionJob::kPreviewCash),
                         QDir(sh).filePath(CashReport::templateName()), QString()});
        return;
    }
    if (QFileInfo::exists(target)
        && !Prompts::instance().confirm(this,
                                        QStringLiteral("Файл ") + QDir::toNativeSeparators(target)
                                            + QStringLiteral(" уже существует. Заменить?")))
        return;
    const Outcome o = CashReport::write(sh, data, target);
    if (!o.succeeded()) {
        showOutcome(this, o);
        return;
    }
    if (m_openReport)
        m_openReport(target);
    else
        office::DocumentConverter::openInSystemViewer(target);
}

} // namespace ruvo
