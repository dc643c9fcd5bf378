#include "ui/catalogue/CataloguePanel.h"

#include "core/app/EstimateSession.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/FilterHistory.h"
#include "core/catalogue/MaterialLists.h"
#include "core/common/NumberText.h"
#include "core/common/TextUtil.h"
#include "core/data/Databases.h"
#include "core/estimate/BrigadeView.h"
#include "core/estimate/MaterialLine.h"
#include "core/output/CompanionJob.h"
#include "core/output/RateListExport.h"
#include "core/output/RateListTemplate.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/DocumentConverter.h"
#include "ui/app/GlyphIcon.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CopyRatesDialog.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/catalogue/ImportRunner.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/catalogue/RateNoteDialog.h"
#include "ui/catalogue/RecalculateRatesDialog.h"
#include "ui/catalogue/RemoteRatesTab.h"
#include "ui/catalogue/ResourcesPanel.h"
#include "ui/common/GridFont.h"
#include "ui/common/Prompts.h"
#include "ui/office/BackgroundTask.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/output/CompanionHandover.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace ruvo {

namespace {

const QString kPlaceholder = QStringLiteral("Фильтрация расценок по слову");

void showError(QWidget *parent, const Error &e)
{
    showOutcome(parent, Outcome::fromError(e));
}

QAction *action(QObject *parent, const char *name, const QString &hint,
                QStyle::StandardPixmap icon = QStyle::SP_CustomBase, const QIcon &custom = {})
{
    auto *a = new QAction(hint, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    if (icon != QStyle::SP_CustomBase)
        a->setIcon(QApplication::style()->standardIcon(icon));
    else if (!custom.isNull())
        a->setIcon(custom);
    return a;
}

} // namespace

CataloguePanel::CataloguePanel(const WorkPaths &paths, QWidget *parent)
    : QWidget(parent), m_paths(paths), m_task(new ui::BackgroundTask(this))
{
    setObjectName(QStringLiteral("LayoutRas"));
    connect(m_task, &ui::BackgroundTask::busyChanged, this, [this](bool busy, const QString &name) {
        if (busy)
            emit statusText(name + QStringLiteral("…"));
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    buildTabs(outer);
    buildToolBar(outer);
    buildBody(outer);
    m_remote = new RemoteRatesTab(this, m_serverTab,
                                  m_toolBar->findChild<QAction *>(QStringLiteral("ToolServerRas")));
}

CataloguePanel::~CataloguePanel() = default;

void CataloguePanel::buildTabs(QLayout *outer)
{
    auto *row = new QHBoxLayout;
    m_tabs = new QButtonGroup(this);
    auto tab = [&](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_tabs->addButton(b);
        row->addWidget(b);
        return b;
    };
    m_myPricesTab = tab("tabMyPrice", QStringLiteral("Мои расценки"));
    m_prices2Tab = tab("tabPrice2", QStringLiteral("Расценки 2"));
    m_materialsTab = tab("tabMaterial", QStringLiteral("Материалы"));
    m_serverTab = tab("tabPriceServer", QStringLiteral("Расценки на сервере Руво"));
    m_myPricesTab->setChecked(true);
    row->addStretch();
    static_cast<QBoxLayout *>(outer)->addLayout(row);
    connect(m_myPricesTab, &QToolButton::clicked, this, &CataloguePanel::showMyPrices);
    connect(m_prices2Tab, &QToolButton::clicked, this, &CataloguePanel::showPrices2);
    connect(m_materialsTab, &QToolButton::clicked, this, &CataloguePanel::showEstimateMaterials);
}

void CataloguePanel::buildToolBar(QLayout *outer)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarRas"));
    m_kindBox = new QComboBox(m_toolBar);
    m_kindBox->setObjectName(QStringLiteral("ComboBox2"));
    m_kindBox->addItem(RateCatalogue::kAll);
    m_kindBox->setMinimumWidth(220);
    m_kindBox->setMaximumWidth(360);
    m_toolBar->addWidget(m_kindBox);
    connect(m_kindBox, &QComboBox::activated, this, &CataloguePanel::showKind);

    m_toolBar->addWidget(new QLabel(QStringLiteral(" № рас. "), m_toolBar));
    m_numberEdit = new QLineEdit(m_toolBar);
    m_numberEdit->setObjectName(QStringLiteral("Edit1"));
    m_numberEdit->setMaximumWidth(80);
    m_numberEdit->installEventFilter(this);
    m_toolBar->addWidget(m_numberEdit);
    connect(m_numberEdit, &QLineEdit::textEdited, this, &CataloguePanel::filterByNumber);

    m_currencyBox = new QComboBox(m_toolBar);
    m_currencyBox->setObjectName(QStringLiteral("EditValuta"));
    m_currencyBox->addItems(currencyNames());
    m_toolBar->addWidget(m_currencyBox);
    connect(m_currencyBox, &QComboBox::activated, this, &CataloguePanel::setCurrency);

    m_toolBar->addSeparator();
    m_filterBox = new QComboBox(m_toolBar);
    m_filterBox->setObjectName(QStringLiteral("cmbFilterRas"));
    m_filterBox->setEditable(true);
    m_filterBox->setInsertPolicy(QComboBox::NoInsert);
    m_filterBox->setToolTip(QStringLiteral("Регистр букв и «ё» не учитываются"));
    m_filterBox->setMinimumWidth(240);
    m_filterBox->lineEdit()->setPlaceholderText(kPlaceholder);
    m_filterBox->lineEdit()->installEventFilter(this);
    m_toolBar->addWidget(m_filterBox);
    connect(m_filterBox->lineEdit(), &QLineEdit::returnPressed, this, &CataloguePanel::applyFilter);
    connect(m_filterBox, &QComboBox::activated, this, &CataloguePanel::filterPicked);
    const QColor blue(0x2F, 0x5F, 0x8F), grey(0x5F, 0x63, 0x68);
    m_applyFilterAction = action(m_toolBar, "SpdOKFilter", QStringLiteral("Применить фильтр"),
                                 QStyle::SP_DialogApplyButton);
    m_editFiltersAction
        = action(m_toolBar, "SpdEditFilter", QStringLiteral("Открыть список фильтров"),
                 QStyle::SP_FileDialogDetailedView);
    m_clearFilterAction = action(m_toolBar, "SpdClearFilter", QStringLiteral("Сбросить фильтр"),
                                 QStyle::SP_DialogResetButton);
    for (QAction *a : {m_applyFilterAction, m_editFiltersAction, m_clearFilterAction})
        m_toolBar->addAction(a);
    connect(m_applyFilterAction, &QAction::triggered, this, &CataloguePanel::applyFilter);
    connect(m_editFiltersAction, &QAction::triggered, this, &CataloguePanel::editFilterList);
    connect(m_clearFilterAction, &QAction::triggered, this, &CataloguePanel::clearFilter);

    m_toolBar->addSeparator();
    auto *importRas
        = action(m_toolBar, "ToolOpenRas", QStringLiteral("Импорт расценок из файлов Excel"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("XLS"), QColor(0x2E, 0x7D, 0x32)));
    m_editAction = action(m_toolBar, "ToolEditRasRight", QStringLiteral("Редактировать расценки"),
                          QStyle::SP_CustomBase, glyphIcon(QStringLiteral("✎"), blue));
    m_editAction->setCheckable(true);
    auto *resurse = action(m_toolBar, "ToolResurse", QStringLiteral("Ресурсы"),
                           QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Р"), grey));
    auto *server = action(m_toolBar, "ToolServerRas", QStringLiteral("Подключиться к серверу Руво"),
                          QStyle::SP_DriveNetIcon);
    m_brigadeAction
        = action(m_toolBar, "spdRasBrig", QStringLiteral("Расценки 2 использовать для бригады"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Бр"), blue));
    m_brigadeAction->setCheckable(true);
    auto *copy
        = action(m_toolBar, "ToolCopyRas", QStringLiteral("Копировать текущие расценки в ..."),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("⇉"), grey));
    auto *calc = action(m_toolBar, "ToolCalcRas", QStringLiteral("Пересчёт расценок"),
                        QStyle::SP_CustomBase, glyphIcon(QStringLiteral("×"), grey));
    auto *prim = action(m_toolBar, "ToolEditPrimRas",
                        QStringLiteral("Редактировать примечание к расценкам"),
                        QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Пр"), grey));
    auto *xls
        = action(m_toolBar, "ToolXlsRas", QStringLiteral("Экспорт расценок в Excel"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("XLS"), QColor(0x2E, 0x7D, 0x32)));
    auto *pdf
        = action(m_toolBar, "ToolPDF", QStringLiteral("Экспорт расценок в PDF"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("PDF"), QColor(0xB7, 0x1C, 0x1C)));
    auto *print = action(m_toolBar, "ToolPrintRas", QStringLiteral("Печать"), QStyle::SP_CustomBase,
                         glyphIcon(QStringLiteral("Печ"), grey));
    auto *sklad = action(m_toolBar, "ToolRasSklad", QStringLiteral("Склад материалов"),
                         QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Ск"), grey));
    // The warehouse comes with its own part.
    sklad->setEnabled(false);
    m_resourcesAction = resurse;
    resurse->setCheckable(true);
    connect(resurse, &QAction::toggled, this, &CataloguePanel::setResourcesOpen);
    connect(copy, &QAction::triggered, this, &CataloguePanel::openCopyRates);
    connect(calc, &QAction::triggered, this, &CataloguePanel::openRecalculateRates);
    connect(prim, &QAction::triggered, this, &CataloguePanel::openRateNote);
    // Brigade mode shows price1 under the second tab: no whole-catalogue work then.
    connect(m_brigadeAction, &QAction::toggled, this, [copy, calc](bool on) {
        copy->setEnabled(!on);
        calc->setEnabled(!on);
    });
    connect(importRas, &QAction::triggered, this, &CataloguePanel::importRates);
    connect(xls, &QAction::triggered, this, [this] { exportRateList(RateListOutput::Sheet); });
    connect(pdf, &QAction::triggered, this, [this] { exportRateList(RateListOutput::Pdf); });
    connect(print, &QAction::triggered, this, [this] { exportRateList(RateListOutput::Preview); });
    m_task->setCommands({xls, pdf, print});
    for (QAction *a : {importRas, m_editAction, resurse, server, m_brigadeAction, copy, calc, prim,
                       xls, pdf, print, sklad})
        m_toolBar->addAction(a);
    connect(m_editAction, &QAction::triggered, this, &CataloguePanel::setEditMode);
    connect(m_brigadeAction, &QAction::triggered, this, &CataloguePanel::setBrigadeMode);
    static_cast<QBoxLayout *>(outer)->addWidget(m_toolBar);
}

void CataloguePanel::buildBody(QLayout *outer)
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("SplitterRas"));

    m_leftPanel = new QWidget;
    m_leftPanel->setObjectName(QStringLiteral("PanelRasLeft"));
    auto *treeLayout = new QVBoxLayout(m_leftPanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_leftPanel);
    m_tree->setObjectName(QStringLiteral("ListBox1"));
    m_tree->setHeaderHidden(true);
    m_tree->setFont(gridFont());
    m_tree->addTopLevelItem(new QTreeWidgetItem({RateCatalogue::kAll}));
    treeLayout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { selectTreeItem(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { openTreeItem(item); });
    m_splitter->addWidget(m_leftPanel);

    auto *gridBox = new QWidget;
    auto *gridLayout = new QHBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_model = new CatalogueModel(this);
    m_grid = new QTableView(gridBox);
    m_grid->setObjectName(QStringLiteral("StringGridRas"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    m_grid->horizontalHeader()->setHighlightSections(false);
    gridLayout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { transferCurrentRate(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid()) {
                    emit statusText(QString());
                    return;
                }
                m_currentRow = current.row();
                emit statusText(m_model->row(current.row()).nameras);
                refreshResources();
            });
    connect(m_model, &CatalogueModel::cellEdited, this, [this] { m_changed = true; });
    connect(m_model, &CatalogueModel::fetchFailed, this,
            [this](const Error &e) { showError(this, e); });

    m_rowBar = new QToolBar(gridBox);
    m_rowBar->setObjectName(QStringLiteral("ToolBar3"));
    m_rowBar->setOrientation(Qt::Vertical);
    m_insertAction = action(m_rowBar, "ToolRasInsRow", QStringLiteral("Вставить строку"),
                            QStyle::SP_ArrowRight);
    m_appendAction = action(m_rowBar, "ToolRasAddRow", QStringLiteral("Добавить строку"),
                            QStyle::SP_FileDialogNewFolder);
    m_deleteAction
        = action(m_rowBar, "ToolRasDelRow", QStringLiteral("Удалить строку"), QStyle::SP_TrashIcon);
    m_firstAction = action(m_rowBar, "ToolRasFirstRow", QStringLiteral("К первой строке"),
                           QStyle::SP_ArrowUp);
    m_lastAction = action(m_rowBar, "ToolRasLastRow", QStringLiteral("К последней строке"),
                          QStyle::SP_ArrowDown);
    m_clearAction = action(m_rowBar, "ToolClear", QStringLiteral("Удалить расценки"),
                           QStyle::SP_DialogDiscardButton);
    m_findAction = action(m_rowBar, "ToolFind", QStringLiteral("Поиск по совпадению слов"),
                          QStyle::SP_FileDialogContentsView);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction, m_firstAction, m_lastAction,
                       m_clearAction, m_findAction})
        m_rowBar->addAction(a);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
    connect(m_insertAction, &QAction::triggered, this, &CataloguePanel::insertRate);
    connect(m_appendAction, &QAction::triggered, this, &CataloguePanel::appendRate);
    connect(m_deleteAction, &QAction::triggered, this, &CataloguePanel::deleteCurrentRate);
    connect(m_firstAction, &QAction::triggered, this, &CataloguePanel::goToFirstRate);
    connect(m_lastAction, &QAction::triggered, this, &CataloguePanel::goToLastRate);
    connect(m_clearAction, &QAction::triggered, this, &CataloguePanel::clearRates);
    connect(m_findAction, &QAction::triggered, this, &CataloguePanel::openSearch);
    buildMaterialsView(gridLayout);
    gridLayout->addWidget(m_rowBar);
    m_splitter->addWidget(gridBox);

    // Right panel: the materials list and its show button.
    m_rightPanel = new QWidget;
    m_rightPanel->setObjectName(QStringLiteral("PanelRasRight"));
    auto *rightLayout = new QVBoxLayout(m_rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    buildRightPanel();
    m_listMatButton = new QToolButton(m_rightPanel);
    m_listMatButton->setObjectName(QStringLiteral("spdListMat"));
    m_listMatButton->setText(QStringLiteral("Материалы"));
    m_listMatButton->setToolTip(QStringLiteral("Список материалов"));
    rightLayout->addWidget(m_rightSplitter, 1);
    rightLayout->addWidget(m_listMatButton);
    connect(m_materialsPanel, &MaterialsListPanel::closeRequested, this, [this] {
        m_listMatPanel->hide();
        m_listMatButton->show();
    });
    connect(m_listMatButton, &QToolButton::clicked, this, [this] {
        m_listMatButton->hide();
        m_listMatPanel->show();
    });
    m_splitter->addWidget(m_rightPanel);
    m_splitter->setStretchFactor(1, 1);
    static_cast<QBoxLayout *>(outer)->addWidget(m_splitter);
    static_cast<QBoxLayout *>(outer)->setStretchFactor(m_splitter, 1);
}

void CataloguePanel::fitTreeToNames()
{
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 2)
        return;
    const QAbstractItemView *view = m_tree;
    const int names = view->sizeHintForColumn(0) + 2 * m_tree->frameWidth()
        + m_tree->verticalScrollBar()->sizeHint().width();
    const int want = std::min(names, width() / 3);
    if (sizes[0] >= want)
        return;
    sizes[1] = std::max(0, sizes[1] - (want - sizes[0]));
    sizes[0] = want;
    m_splitter->setSizes(sizes);
}

void CataloguePanel::start(int currency, bool brigadeMode)
{
    m_catalogue.currency = std::clamp(currency, 0, int(currencyColumns().size()) - 1);
    m_currencyBox->setCurrentIndex(m_catalogue.currency);
    m_catalogue.brigadeMode = brigadeMode;
    m_brigadeAction->setChecked(brigadeMode);
    m_prices2Tab->setText(brigadeMode ? QStringLiteral("Для бригады")
                                      : QStringLiteral("Расценки 2"));
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    layoutColumns();
    reloadRates();
}

int CataloguePanel::currentRow() const
{
    const int rows = m_model->rowCount();
    return rows == 0 ? -1 : std::clamp(m_currentRow, 0, rows - 1);
}

void CataloguePanel::selectRow(int row, int column)
{
    m_model->fetchUpTo(row);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, column);
    m_grid->setCurrentIndex(idx);
    m_grid->scrollTo(idx);
    m_currentRow = row;
}

void CataloguePanel::reloadRates()
{
    if (!m_databases)
        return;
    if (m_remote->isShown()) {
        m_remote->read();
        return;
    }
    try {
        // The first rows and the headings now, the other rows as the grid
        // scrolls to them.
        SqliteDatabase &db = m_databases->catalogue().db();
        auto cursor = std::make_unique<CatalogueCursor>(m_catalogue);
        QList<CatalogueRow> first = cursor->next(db, CatalogueModel::kBatch);
        // Nothing read: the tree and the category list hold "   Все" alone,
        // which is what the headings of no rows are.
        CatalogueRead headings;
        if (m_catalogue.rebuild || first.isEmpty())
            headings = m_catalogue.readHeadings(db);
        applyRead(headings, std::move(first), std::move(cursor));
    } catch (const Error &e) {
        showError(this, e);
    }
}

void CataloguePanel::applyRead(const CatalogueRead &headings, QList<CatalogueRow> first,
                               std::unique_ptr<CatalogueCursor> rest)
{
    m_model->setBrigadeView(m_catalogue.brigadeView());
    const bool any = !first.isEmpty();
    m_model->setSource(std::move(first), &m_databases->catalogue(), std::move(rest));
    if (headings.rebuilt) {
        m_kindBox->clear();
        m_kindBox->addItems(headings.kinds);
        m_tree->clear();
        for (const CatalogueTreeNode &node : headings.tree) {
            auto *item = new QTreeWidgetItem({node.text});
            for (const QString &child : node.children)
                item->addChild(new QTreeWidgetItem({child}));
            m_tree->addTopLevelItem(item);
        }
        m_kindBox->setCurrentIndex(0);
        m_tree->collapseAll();
    }
    m_currentRow = 0;
    if (any)
        selectRow(0, CatalogueModel::NameColumn);
}

void CataloguePanel::setBrowsingEnabled(bool on)
{
    m_myPricesTab->setEnabled(on);
    m_prices2Tab->setEnabled(on);
    m_toolBar->setEnabled(on);
    m_tree->setEnabled(on);
    // The edit button sits on the toolbar; it must stay usable to leave edit mode.
    // Edit mode takes the other commands away and gives back exactly those it
    // took: the rate list exports among them.
    if (!on) {
        m_toolBar->setEnabled(true);
        for (QAction *a : m_toolBar->actions()) {
            if (a != m_editAction && a->isEnabled()) {
                a->setEnabled(false);
                m_takenByEditing.append(a);
            }
        }
        for (QWidget *w :
             std::initializer_list<QWidget *> {m_kindBox, m_numberEdit, m_currencyBox, m_filterBox})
            w->setEnabled(false);
    } else {
        for (const QPointer<QAction> &a : std::as_const(m_takenByEditing))
            if (a)
                a->setEnabled(true);
        m_takenByEditing.clear();
        for (QWidget *w :
             std::initializer_list<QWidget *> {m_kindBox, m_numberEdit, m_currencyBox, m_filterBox})
            w->setEnabled(true);
    }
}

void CataloguePanel::showMyPrices()
{
    if (m_editMode)
        return;
    m_remote->leave();
    leaveEstimateMaterials();
    m_myPricesTab->setChecked(true);
    m_catalogue.tab = RateCatalogue::Tab::MyPrice;
    layoutColumns();
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
    m_grid->setFocus();
}

void CataloguePanel::showPrices2()
{
    if (m_editMode)
        return;
    m_remote->leave();
    leaveEstimateMaterials();
    m_prices2Tab->setChecked(true);
    m_catalogue.tab = RateCatalogue::Tab::Price2;
    layoutColumns();
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
    m_grid->setFocus();
}

void CataloguePanel::showKind(int index)
{
    if (m_editMode || index < 0)
        return;
    m_tree->collapseAll();
    if (QTreeWidgetItem *item = m_tree->topLevelItem(index))
        item->setExpanded(true);
    if (index == 0) {
        m_catalogue.filter = CatalogueFilter::all();
        m_catalogue.rebuild = true;
        m_numberEdit->clear();
        m_remote->setFilter(RemoteFilter::all(), true);
    } else {
        m_catalogue.filter = CatalogueFilter::kind(index);
        m_catalogue.rebuild = false;
        m_remote->setFilter(RemoteFilter::kind(index), false);
    }
    reloadRates();
}

void CataloguePanel::selectTreeItem(QTreeWidgetItem *item)
{
    if (m_editMode || !item || item->parent())
        return;
    if (item->text(0) == RateCatalogue::kAll) {
        m_catalogue.filter = CatalogueFilter::all();
        m_catalogue.rebuild = true;
        m_numberEdit->clear();
        m_tree->collapseAll();
    } else {
        m_catalogue.rebuild = false;
    }
    const int index = m_tree->indexOfTopLevelItem(item);
    item->setExpanded(true);
    m_kindBox->setCurrentIndex(index);
    openTreeItem(item);
}

void CataloguePanel::openTreeItem(QTreeWidgetItem *item)
{
    if (m_editMode || !item)
        return;
    if (!item->parent()) {
        showKind(m_tree->indexOfTopLevelItem(item));
        return;
    }
    const QString text = trimLow(item->text(0));
    const QString number = text.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int kind = number.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    if (!ok || !number.contains(QLatin1Char('-'))) {
        Prompts::instance().error(
            this, QStringLiteral("«%1» не является номером подвида работ").arg(number));
        return;
    }
    m_kindBox->setCurrentIndex(kind < m_kindBox->count() ? kind : 0);
    m_catalogue.filter = CatalogueFilter::below(number);
    m_remote->setFilter(RemoteFilter::below(number), false);
    reloadRates();
}

void CataloguePanel::filterByNumber()
{
    if (m_editMode)
        return;
    m_catalogue.filter = CatalogueFilter::numberPrefix(m_numberEdit->text());
    m_catalogue.rebuild = false;
    m_remote->setFilter(RemoteFilter::numberPrefix(m_numberEdit->text()), false);
    reloadRates();
    m_numberEdit->setFocus();
    m_numberEdit->setCursorPosition(int(m_numberEdit->text().size()));
}

void CataloguePanel::filterEntered()
{
    m_filterBox->clear();
    m_filterBox->addItems(FilterHistory::load(m_paths.file(QStringLiteral("Sp/filter works.txt"))));
    m_filterBox->setCurrentIndex(-1);
    m_filterBox->setEditText(QString());
}

void CataloguePanel::filterPicked(int index)
{
    const QString text = m_filterBox->itemText(index);
    if (text.isEmpty()) {
        restoreFilterPlaceholder();
        return;
    }
    m_filterBox->setEditText(text);
    m_filterBox->lineEdit()->selectAll();
}

void CataloguePanel::restoreFilterPlaceholder()
{
    m_filterBox->setEditText(QString());
}

void CataloguePanel::applyFilter()
{
    const QString text = trimLow(m_filterBox->currentText());
    if (text.isEmpty() || text == kPlaceholder) {
        restoreFilterPlaceholder();
        return;
    }
    m_catalogue.rebuild = false;
    m_catalogue.filter = CatalogueFilter::word(text);
    m_remote->setFilter(RemoteFilter::word(text), false);
    reloadRates();
    const QString historyFile = m_paths.file(QStringLiteral("Sp/filter works.txt"));
    QStringList history = FilterHistory::load(historyFile);
    if (FilterHistory::add(history, text)) {
        if (!FilterHistory::save(historyFile, history))
            emit statusText(QStringLiteral("Не удалось сохранить список фильтров"));
    }
    m_grid->setFocus();
}

void CataloguePanel::clearFilter()
{
    restoreFilterPlaceholder();
    showKind(std::max(0, m_kindBox->currentIndex()));
}

void CataloguePanel::editFilterList()
{
    const QString historyFile = m_paths.file(QStringLiteral("Sp/filter works.txt"));
    if (QFileInfo::exists(historyFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(historyFile));
}

void CataloguePanel::setCurrency(int index)
{
    m_catalogue.currency = std::clamp(index, 0, int(currencyColumns().size()) - 1);
    // Set from a document as well as picked by the user.
    m_currencyBox->setCurrentIndex(m_catalogue.currency);
    // Rates being edited keep their prices; the new currency is read when
    // the edit mode is released.
    if (!m_editMode)
        reloadRates();
    // After the reading, so that what the document says about its currency
    // is not covered by the name of the selected rate.
    emit currencyChanged(m_catalogue.currency);
}

void CataloguePanel::setBrigadeMode(bool on)
{
    switchBrigadeMode(on);
    emit brigadeModeChanged(on);
}

void CataloguePanel::followBrigadeTab(bool on)
{
    // Leaving "Расценки" only renames a second tab that is not shown.
    if (on || m_catalogue.tab == RateCatalogue::Tab::Price2) {
        switchBrigadeMode(on);
        return;
    }
    m_brigadeAction->setChecked(false);
    m_catalogue.brigadeMode = false;
    m_prices2Tab->setText(QStringLiteral("Расценки 2"));
}

void CataloguePanel::switchBrigadeMode(bool on)
{
    m_brigadeAction->setChecked(on);
    m_catalogue.brigadeMode = on;
    m_prices2Tab->setText(on ? QStringLiteral("Для бригады") : QStringLiteral("Расценки 2"));
    // Rates priced since the last time get their brigade price now.
    if (on && m_databases) {
        try {
            fillCatalogueBrigadePrices(m_databases->catalogue().db(), m_catalogue.priceColumn(),
                                       m_defaultBrigadeFactor);
        } catch (const Error &e) {
            showOutcome(this, Outcome::fromError(e));
        }
    }
    if (m_editMode)
        return;
    if (m_catalogue.tab == RateCatalogue::Tab::Price2) {
        layoutColumns();
        m_catalogue.filter = CatalogueFilter::all();
        m_catalogue.rebuild = true;
        reloadRates();
    } else {
        showPrices2();
    }
}

void CataloguePanel::layoutColumns()
{
    const bool brig = m_catalogue.brigadeView();
    m_model->setBrigadeView(brig);
    m_grid->setColumnHidden(CatalogueModel::RecColumn, true);
    m_grid->setColumnHidden(CatalogueModel::CoefficientColumn, true);
    m_grid->setColumnHidden(CatalogueModel::IdColumn, true);
    m_grid->setColumnHidden(CatalogueModel::BrigadePriceColumn, !brig);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(CatalogueModel::NameColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(CatalogueModel::NumberColumn, 65);
    m_grid->setColumnWidth(CatalogueModel::UnitColumn, 80);
    m_grid->setColumnWidth(CatalogueModel::PriceColumn, 80);
    m_grid->setColumnWidth(CatalogueModel::BrigadePriceColumn, 80);
}

void CataloguePanel::setEditMode(bool on)
{
    if (on == m_editMode)
        return;
    QAbstractItemView *v = m_grid;
    if (on) {
        const int cur = currentRow();
        m_rememberedKey = cur >= 0 ? m_model->row(cur).rec : QString();
        m_changed = false;
        m_editMode = true;
        // The edits go back where they came from, whatever the document does
        // with the currency or the brigade mode meanwhile.
        m_editTable = m_catalogue.table();
        m_editPriceColumn = m_catalogue.priceColumn();
        m_editBrigadeView = m_catalogue.brigadeView();
        m_editBrigadeMode = m_catalogue.brigadeMode;
        emit viewModeRequested(2);
        setBrowsingEnabled(false);
        m_model->setEditable(true);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        m_catalogue.filter = CatalogueFilter::all();
        m_catalogue.rebuild = false;
        reloadRates();
        // Editing renumbers and writes back the whole catalogue.
        m_model->fetchAll();
        int found = 0;
        if (!m_rememberedKey.isEmpty()) {
            for (int i = 0; i < m_model->rows().size(); ++i) {
                if (m_model->row(i).rec == m_rememberedKey) {
                    found = i;
                    break;
                }
            }
        } else if (cur >= 0) {
            found = std::min(cur, m_model->rowCount() - 1);
        }
        selectRow(found,
                  m_catalogue.brigadeView() ? CatalogueModel::BrigadePriceColumn
                                            : CatalogueModel::PriceColumn);
        for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction, m_clearAction})
            a->setEnabled(true);
        m_editAction->setChecked(true);
        return;
    }
    // Released, the edits and deletions are written first, as one change; a
    // write that fails keeps them, and the edit mode, for another try.
    if (!writeBackIfChanged()) {
        m_editAction->setChecked(true);
        return;
    }
    m_model->setEditable(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
    const int cur = currentRow();
    const bool ratesWritten = m_changed;
    m_changed = false;
    m_editMode = false;
    m_editAction->setChecked(false);
    if (ratesWritten)
        emit ratesEdited();
    emit viewModeRequested(0);
    setBrowsingEnabled(true);
    // A brigade mode switched meanwhile shows now, as it would have at once.
    if (m_catalogue.brigadeMode != m_editBrigadeMode) {
        if (m_catalogue.tab != RateCatalogue::Tab::Price2) {
            showPrices2();
            return;
        }
        layoutColumns();
    }
    m_catalogue.rebuild = true;
    reloadRates();
    m_model->fetchUpTo(cur);
    selectRow(std::min(cur, m_model->rowCount() - 1));
}

void CataloguePanel::commitOpenEditor()
{
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->isAncestorOf(editor))
        m_grid->setFocus();
}

bool CataloguePanel::writeBackIfChanged()
{
    commitOpenEditor();
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    if (!m_changed || !m_databases)
        return true;
    try {
        CatalogueEditing::writeRates(m_databases->catalogue().db(), m_editTable, m_editPriceColumn,
                                     m_model->rows(), m_editBrigadeView);
        return true;
    } catch (const Error &e) {
        const Outcome failed = Outcome::fromError(e);
        showOutcome(
            this,
            Outcome::failed(QStringLiteral("Расценки не сохранены, в базе остались прежние: %1")
                                .arg(e.message()),
                            failed.details()));
        return false;
    }
}

bool CataloguePanel::hasPendingEdits()
{
    commitOpenEditor();
    return m_editMode && m_changed;
}

bool CataloguePanel::resolvePendingEdits()
{
    if (!hasPendingEdits())
        return true;
    return settlePendingEdits(
        this, QStringLiteral("Сохранить изменения в расценках?"),
        [this] {
            setEditMode(false);
            return !m_editMode;
        },
        [this] {
            m_changed = false;
            setEditMode(false);
        });
}

void CataloguePanel::insertRate()
{
    if (m_materialsShown) {
        insertMaterial();
        return;
    }
    if (!m_editMode)
        return;
    const int cur = currentRow();
    if (cur < 0) {
        m_model->appendEmptyRow();
        selectRow(0, CatalogueModel::NameColumn);
    } else {
        m_model->insertEmptyRow(cur);
        selectRow(cur, CatalogueModel::NameColumn);
    }
    m_changed = true;
    m_grid->setFocus();
}

void CataloguePanel::appendRate()
{
    if (m_materialsShown) {
        appendMaterial();
        return;
    }
    if (!m_editMode)
        return;
    m_model->appendEmptyRow();
    selectRow(m_model->rowCount() - 1, CatalogueModel::NameColumn);
    m_changed = true;
    m_grid->setFocus();
}

void CataloguePanel::deleteCurrentRate()
{
    if (m_materialsShown) {
        deleteMaterial();
        return;
    }
    const int cur = currentRow();
    if (!m_editMode || cur < 0)
        return;
    const CatalogueRow row = m_model->row(cur);
    if (!confirmRemoval(this,
                        QStringLiteral("Удалить расценку № ") + row.edras + QStringLiteral(" ?")))
        return;
    // Written with the edits, as one change, when the edit mode is released.
    m_model->removeRowAt(cur);
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    m_changed = true;
    selectRow(std::min(cur, m_model->rowCount() - 1), CatalogueModel::UnitColumn);
}

void CataloguePanel::goToFirstRate()
{
    if (m_materialsShown) {
        if (m_materialsModel->rowCount() > 0)
            m_materialsGrid->setCurrentIndex(m_materialsModel->index(0, 0));
        return;
    }
    if (m_model->rowCount() == 0)
        return;
    m_grid->setFocus();
    selectRow(0, CatalogueModel::UnitColumn);
}

void CataloguePanel::goToLastRate()
{
    if (m_materialsShown) {
        if (m_materialsModel->rowCount() > 0)
            m_materialsGrid->setCurrentIndex(
                m_materialsModel->index(m_materialsModel->rowCount() - 1, 0));
        return;
    }
    m_model->fetchAll();
    if (m_model->rowCount() == 0)
        return;
    m_grid->setFocus();
    selectRow(m_model->rowCount() - 1, CatalogueModel::UnitColumn);
}

void CataloguePanel::reopenCatalogue()
{
    m_databases->catalogue().close();
    m_databases->catalogue().open();
}

void CataloguePanel::clearRates()
{
    if (!m_databases)
        return;
    if (m_remote->isShown()) {
        m_remote->clear();
        return;
    }
    const QString table = m_catalogue.table();
    const QString caption = table == QLatin1String("price1") ? QStringLiteral("Мои расценки")
                                                             : QStringLiteral("Расценки 2");
    try {
        const bool withResources = CatalogueEditing::hasResources(m_databases->catalogue().db(),
                                                                  m_catalogue.resursTable());
        if (!confirmRemoval(this, CatalogueEditing::clearQuestion(caption, withResources)))
            return;
        CatalogueEditing::clearCatalogue(m_databases->catalogue().db(), table,
                                         m_catalogue.resursTable());
        reopenCatalogue();
    } catch (const Error &e) {
        showError(this, e);
        return;
    }
    m_changed = false;
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
}

void CataloguePanel::openSearch()
{
    if (m_materialsShown) {
        openMaterialsSearch();
        return;
    }
    if (m_model->rowCount() == 0)
        return;
    if (!m_search) {
        GridSearchTarget target;
        target.grid = m_grid;
        target.rowCount = [this] {
            return m_model->rowCount();
        };
        target.text = [this](int row) {
            return m_model->row(row).nameras;
        };
        target.currentRow = [this] {
            return currentRow();
        };
        target.selectRow = [this](int row) {
            selectRow(row, CatalogueModel::NameColumn);
        };
        target.endQuestion = QStringLiteral("Просмотр сборника закончен. Продолжать поиск?");
        m_search = new GridSearchDialog(std::move(target), QStringLiteral("FindRas"), this);
    }
    m_search->showFrom(currentRow());
}

void CataloguePanel::transferCurrentRate()
{
    if (m_editMode)
        return;
    const int cur = currentRow();
    if (cur < 0)
        return;
    const CatalogueRow &row = m_model->row(cur);
    // Work kinds are never carried into the estimate.
    if (catalogueRowKind(row) == CatalogueRowKind::WorkKind)
        return;
    emit transferRequested(
        row, m_remote->isShown() ? QStringLiteral("resurs_s") : m_catalogue.resursTable());
}

void CataloguePanel::handToCompanion(RateListOutput output)
{
    // The job: the PDF to make, the table, the template and the price column.
    const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QString column = m_catalogue.priceColumn();
    QString pdfName = QStringLiteral("Расценки ") + date + QStringLiteral(".pdf");
    if (m_catalogue.brigadeView()) {
        column = QStringLiteral("link");
        pdfName = QStringLiteral("Расценки для бригады") + date + QStringLiteral(".pdf");
    }
    const char *action = output == RateListOutput::Sheet ? CompanionJob::kExportPrice
        : output == RateListOutput::Pdf                  ? CompanionJob::kPdfPrice
                                                         : CompanionJob::kPreviewPrice;
    ruvo::handToCompanion(this, *m_databases,
                          {m_paths.file(QStringLiteral("Sm/") + pdfName), m_catalogue.table(),
                           QString::fromLatin1(action),
                           m_paths.file(QStringLiteral("Sh/") + RateListTemplate::fileName()),
                           column});
}

void CataloguePanel::exportRateList(RateListOutput output)
{
    if (!m_databases || m_task->isRunning())
        return;
    if (m_companionMode) {
        handToCompanion(output);
        return;
    }
    RateList list;
    try {
        list = RateListExport::read(m_databases->catalogue().db(), m_catalogue);
    } catch (const Error &e) {
        showError(this, e);
        return;
    }
    list.date = QDate::currentDate();
    list.note = RateListExport::noteLines(m_paths.sh(), {});
    // The preview works on a sheet and a PDF of its own in a folder that goes
    // when it is done: the user's exported rate list is never touched.
    auto scratch = std::make_shared<QTemporaryDir>();
    const bool preview = output == RateListOutput::Preview;
    if (preview && !scratch->isValid()) {
        Prompts::instance().error(
            this, QStringLiteral("Не удалось создать PDF: %1").arg(scratch->errorString()));
        return;
    }
    QString out = RateListExport::outputPath(m_paths.sm(), list.date);
    if (preview)
        out = scratch->filePath(QFileInfo(out).fileName());
    const ExportResult r
        = RateListExport::run(list, ExportPlace {m_paths.sh(), m_paths.sm(), QString(), out});
    if (!r.ok()) {
        showOutcome(this, Outcome::failed(r.message, r.details));
        return;
    }
    if (output == RateListOutput::Sheet) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(r.outputPath)))
            emit statusText(QStringLiteral("Список расценок сохранён: %1").arg(r.outputPath));
        return;
    }
    // The converter works on a thread of its own; the preview's scratch
    // folder lives until the preview is over.
    auto pdf = std::make_shared<office::ConversionResult>();
    const QString sheet = r.outputPath;
    // A sheet made only for the PDF goes again when the PDF fails.
    const bool sheetOnlyForPdf = !preview && !r.outputExisted;
    const QString name = output == RateListOutput::Pdf ? QStringLiteral("Экспорт расценок в PDF")
                                                       : QStringLiteral("Печать");
    m_task->start(
        name,
        [sheet, pdf](const std::atomic_bool &cancelled) {
            *pdf = office::DocumentConverter::toPdf(sheet, 120000, &cancelled);
        },
        [this, output, sheet, pdf, scratch, sheetOnlyForPdf] {
            finishRateList(output, sheet, *pdf, sheetOnlyForPdf);
        });
}

void CataloguePanel::finishRateList(RateListOutput output, const QString &sheet,
                                    const office::ConversionResult &pdf, bool sheetOnlyForPdf)
{
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        Prompts::instance().warn(
            this,
            QStringLiteral("Программа LibreOffice не установлена. Список расценок сохранён в "
                           "формате xlsx: %1")
                .arg(sheet));
        return;
    }
    if (pdf.status != office::ConversionResult::Status::Ok) {
        if (sheetOnlyForPdf && !QFile::remove(sheet))
            qWarning().noquote() << "rate list sheet not removed:" << sheet;
        Prompts::instance().error(this,
                                  QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText));
        return;
    }
    if (output == RateListOutput::Pdf) {
        office::DocumentConverter::openInSystemViewer(pdf.outputPath);
        emit statusText(QStringLiteral("Список расценок в PDF: %1").arg(pdf.outputPath));
        return;
    }
    ui::PdfPreviewWindow::previewAndRemove(this, pdf.outputPath);
}

void CataloguePanel::reloadAfterImport()
{
    if (m_editMode || !(m_myPricesTab->isChecked() || m_prices2Tab->isChecked()))
        return;
    restoreFilterPlaceholder();
    m_numberEdit->clear();
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
}

void CataloguePanel::showMaterialsList()
{
    m_listMatButton->hide();
    m_listMatPanel->show();
    m_materialsPanel->showList(m_materialsPanel->listNumber());
}

bool CataloguePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_numberEdit) {
        if (event->type() == QEvent::MouseButtonPress)
            m_numberEdit->clear();
        else if (event->type() == QEvent::Enter)
            m_numberEdit->setFocus();
    } else if (watched == m_filterBox->lineEdit()) {
        if (event->type() == QEvent::FocusIn) {
            auto *fe = static_cast<QFocusEvent *>(event);
            if (fe->reason() != Qt::PopupFocusReason)
                filterEntered();
        } else if (event->type() == QEvent::FocusOut) {
            auto *fe = static_cast<QFocusEvent *>(event);
            if (fe->reason() != Qt::PopupFocusReason)
                restoreFilterPlaceholder();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CataloguePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

namespace {

CatalogueCopy::Catalogue shownCatalogue(const RateCatalogue &catalogue)
{
    return catalogue.tab == RateCatalogue::Tab::MyPrice ? CatalogueCopy::Catalogue::MyPrices
                                                        : CatalogueCopy::Catalogue::Prices2;
}

} // namespace

void CataloguePanel::openCopyRates()
{
    if (!m_databases || m_editMode)
        return;
    CopyRatesDialog dialog(m_remote->isShown() ? CatalogueCopy::Catalogue::Server
                                               : shownCatalogue(m_catalogue),
                           m_databases->catalogue(), this);
    dialog.setRemote(m_remote->server(), m_remote->userId(), m_catalogue.priceColumn());
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    // The brigade prices of "Мои расценки" went with the copy over them.
    if (dialog.target() == CatalogueCopy::Catalogue::MyPrices && m_catalogue.brigadeMode) {
        m_brigadeAction->setChecked(false);
        setBrigadeMode(false);
    }
    m_catalogue.rebuild = true;
    reloadRates();
}

void CataloguePanel::openRecalculateRates()
{
    if (!m_databases || m_editMode)
        return;
    const int cur = currentRow();
    RecalculateRatesDialog dialog(shownCatalogue(m_catalogue), m_databases->catalogue(),
                                  cur >= 0 ? m_model->row(cur).koef : QString(), this);
    if (Prompts::instance().runDialog(dialog) != QDialog::Accepted)
        return;
    m_catalogue.rebuild = true;
    setCurrency(dialog.destinationCurrency());
    Prompts::instance().inform(this, QStringLiteral("Готово"));
    m_grid->setFocus();
}

void CataloguePanel::openRateNote()
{
    RateNoteDialog dialog(m_paths.sh(), this);
    Prompts::instance().runDialog(dialog);
}

} // namespace ruvo

namespace ruvo {

void CataloguePanel::setDatabases(Databases *databases)
{
    m_databases = databases;
    m_materialsPanel->setDatabases(databases);
    m_resourcesPanel->setDatabases(databases);
    m_materialsModel->setDatabase(databases ? &databases->estimate().db() : nullptr);
    m_materialsPanel->showList(1);
}

void CataloguePanel::setRemoteServer(const RemoteServerConfig &server, const QString &userId)
{
    m_remote->setServer(server, userId);
}

void CataloguePanel::setSession(EstimateSession *session)
{
    m_session = session;
    if (!session)
        return;
    // Resource recounts and new or opened documents change the list under the tab.
    connect(session, &EstimateSession::materialsChanged, this, [this] {
        if (m_materialsShown)
            reloadEstimateMaterials();
    });
    connect(session, &EstimateSession::documentReplaced, this, [this] {
        if (m_materialsShown)
            reloadEstimateMaterials();
    });
    connect(session, &EstimateSession::totalsChanged, this, [this] {
        const MaterialsTotals &m = m_session->materialsTotals();
        // The breakdown of the total is the estimate tab's; here the figure.
        m_materialsTotal->setText(QStringLiteral("Стоимость материалов: ") + format2n(m.total));
    });
}

void CataloguePanel::buildMaterialsView(QLayout *gridLayout)
{
    m_materialsView = new QWidget;
    m_materialsView->setObjectName(QStringLiteral("MaterialsView"));
    auto *layout = new QVBoxLayout(m_materialsView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    m_customersBox = new QCheckBox(QStringLiteral("Материалы заказчика"), m_materialsView);
    m_customersBox->setObjectName(QStringLiteral("CheckBoxMatZakaz"));
    m_customersBox->setToolTip(QStringLiteral(
        "Материалы заказчика выделяются, а цена за единицу устанавливается нулевой"));
    bar->addWidget(m_customersBox);
    m_wholePacksBox = new QCheckBox(QStringLiteral("Целыми упаковками"), m_materialsView);
    m_wholePacksBox->setObjectName(QStringLiteral("CheckBoxMatWhole"));
    m_wholePacksBox->setToolTip(QStringLiteral(
        "Количество материалов в штуках, мешках, вёдрах, рулонах и упаковках округляется вверх "
        "до целых; потребность по нормам видна в подсказке"));
    try {
        IniFile ini(m_paths.iniFile());
        m_wholePacksBox->setChecked(settings::wholePacks.read(ini));
    } catch (const Error &e) {
        // The box then shows the default; the recounts read the store themselves.
        m_wholePacksBox->setChecked(settings::wholePacks.fallback());
        qWarning().noquote() << e.message();
    }
    connect(m_wholePacksBox, &QCheckBox::toggled, this, &CataloguePanel::setWholePacks);
    bar->addWidget(m_wholePacksBox);
    bar->addStretch();
    m_materialsTotal = new QLabel(m_materialsView);
    m_materialsTotal->setObjectName(QStringLiteral("MaterialsTotal"));
    QFont bold = m_materialsTotal->font();
    bold.setBold(true);
    m_materialsTotal->setFont(bold);
    bar->addWidget(m_materialsTotal);
    layout->addLayout(bar);

    m_materialsModel = new EstimateMaterialsModel(this);
    m_materialsGrid = new QTableView(m_materialsView);
    m_materialsGrid->setObjectName(QStringLiteral("StringGridMat"));
    m_materialsGrid->setModel(m_materialsModel);
    m_materialsGrid->verticalHeader()->setVisible(false);
    m_materialsGrid->verticalHeader()->setDefaultSectionSize(22);
    m_materialsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_materialsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_materialsGrid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_materialsGrid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    for (int c : {int(EstimateMaterialsModel::IdColumn), int(EstimateMaterialsModel::NoteColumn),
                  int(EstimateMaterialsModel::SpareColumn)})
        m_materialsGrid->setColumnHidden(c, true);
    m_materialsGrid->horizontalHeader()->setSectionResizeMode(EstimateMaterialsModel::NameColumn,
                                                              QHeaderView::Stretch);
    m_materialsGrid->setColumnWidth(EstimateMaterialsModel::UnitColumn, 65);
    m_materialsGrid->setColumnWidth(EstimateMaterialsModel::QuantityColumn, 80);
    m_materialsGrid->setColumnWidth(EstimateMaterialsModel::PriceColumn, 65);
    m_materialsGrid->setColumnWidth(EstimateMaterialsModel::SumColumn, 100);
    layout->addWidget(m_materialsGrid, 1);
    m_materialsView->hide();
    gridLayout->addWidget(m_materialsView);
    static_cast<QBoxLayout *>(gridLayout)->setStretchFactor(m_materialsView, 1);

    connect(m_materialsModel, &EstimateMaterialsModel::edited, this,
            &CataloguePanel::estimateMaterialsChanged);
    connect(m_materialsModel, &EstimateMaterialsModel::refused, this,
            [this](const QString &why) { Prompts::instance().warn(this, why); });
    connect(m_materialsModel, &EstimateMaterialsModel::failed, this,
            [this](const QString &message) { showOutcome(this, Outcome::failed(message)); });
}

void CataloguePanel::buildRightPanel()
{
    m_rightSplitter = new QSplitter(Qt::Horizontal, m_rightPanel);
    m_rightSplitter->setObjectName(QStringLiteral("MultiViewMat"));
    m_resourcesPanel = new ResourcesPanel(m_rightSplitter);
    m_resourcesPanel->hide();
    m_materialsPanel = new MaterialsListPanel(m_paths, m_rightSplitter);
    m_listMatPanel = m_materialsPanel;
    m_rightSplitter->addWidget(m_resourcesPanel);
    m_rightSplitter->addWidget(m_materialsPanel);
    connect(m_materialsPanel, &MaterialsListPanel::materialChosen, this,
            &CataloguePanel::addMaterialFromList);
    connect(m_materialsPanel, &MaterialsListPanel::statusText, this, &CataloguePanel::statusText);
    connect(m_materialsPanel->importAction(), &QAction::triggered, this, [this] {
        if (!m_databases || m_materialsPanel->editMode())
            return;
        if (ImportRunner::importMaterials(this, *m_databases, m_materialsPanel->table(),
                                          m_companionMode, m_catalogue.currency)
            == ImportRunner::Result::Imported)
            m_materialsPanel->showList(m_materialsPanel->listNumber());
    });
    connect(m_resourcesPanel, &ResourcesPanel::closeRequested, this,
            [this] { m_resourcesAction->setChecked(false); });
    connect(m_resourcesPanel, &ResourcesPanel::rateKeyAssigned, this,
            [this](const QString &rowId, const QString &key) {
                QList<CatalogueRow> &rows = m_model->rowsForEdit();
                for (CatalogueRow &r : rows)
                    if (r.id == rowId)
                        r.rec = key;
            });
}

void CataloguePanel::showEstimateMaterials()
{
    if (m_editMode) {
        // Rates being edited stay on their tab.
        (m_catalogue.tab == RateCatalogue::Tab::MyPrice ? m_myPricesTab : m_prices2Tab)
            ->setChecked(true);
        return;
    }
    m_materialsTab->setChecked(true);
    if (m_resourcesAction->isChecked())
        m_resourcesAction->setChecked(false);
    m_resourcesAction->setEnabled(false);
    if (!m_materialsShown) {
        m_materialsShown = true;
        m_toolBar->setEnabled(false);
        m_tree->setEnabled(false);
        m_clearAction->setEnabled(false);
        m_grid->hide();
        m_materialsView->show();
        for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
            a->setEnabled(true);
    }
    reloadEstimateMaterials();
    m_materialsGrid->setFocus();
}

void CataloguePanel::leaveEstimateMaterials()
{
    if (!m_materialsShown)
        return;
    m_materialsShown = false;
    m_materialsView->hide();
    m_grid->show();
    m_toolBar->setEnabled(true);
    m_tree->setEnabled(true);
    m_clearAction->setEnabled(true);
    m_resourcesAction->setEnabled(true);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
}

void CataloguePanel::reloadEstimateMaterials()
{
    const QModelIndex cur = m_materialsGrid->currentIndex();
    m_materialsModel->reload();
    if (m_materialsModel->rowCount() > 0)
        m_materialsGrid->setCurrentIndex(m_materialsModel->index(
            std::clamp(cur.isValid() ? cur.row() : 0, 0, m_materialsModel->rowCount() - 1),
            cur.isValid() ? cur.column() : 0));
}

void CataloguePanel::setWholePacks(bool on)
{
    bool changed = false;
    try {
        {
            IniFile ini(m_paths.iniFile());
            settings::wholePacks.write(ini, on);
        }
        if (m_databases)
            changed = EstimateMaterials::applyWholePacks(m_databases->estimate().db(), on);
    } catch (const Error &e) {
        showError(this, e);
        return;
    }
    if (!changed)
        return;
    reloadEstimateMaterials();
    emit estimateMaterialsChanged();
}

void CataloguePanel::insertMaterial()
{
    const QModelIndex cur = m_materialsGrid->currentIndex();
    const int at = m_materialsModel->insertEmpty(cur.isValid() ? cur.row() : 0);
    if (at >= 0) {
        m_materialsGrid->setCurrentIndex(m_materialsModel->index(at, 0));
        m_materialsGrid->setFocus();
    }
}

void CataloguePanel::appendMaterial()
{
    const int at = m_materialsModel->insertEmpty(-1);
    if (at >= 0) {
        m_materialsGrid->setCurrentIndex(m_materialsModel->index(at, 0));
        m_materialsGrid->setFocus();
    }
}

void CataloguePanel::deleteMaterial()
{
    const QModelIndex cur = m_materialsGrid->currentIndex();
    if (!cur.isValid())
        return;
    const int row = cur.row();
    if (!confirmRemoval(
            this, QStringLiteral("Удалить ") + m_materialsModel->row(row).name + QLatin1Char('?')))
        return;
    m_materialsModel->removeRow(row);
    if (m_materialsModel->rowCount() > 0)
        m_materialsGrid->setCurrentIndex(
            m_materialsModel->index(std::min(row, m_materialsModel->rowCount() - 1), 0));
}

void CataloguePanel::openMaterialsSearch()
{
    if (m_materialsModel->rowCount() == 0)
        return;
    if (!m_materialsSearch) {
        GridSearchTarget target;
        target.grid = m_materialsGrid;
        target.rowCount = [this] {
            return m_materialsModel->rowCount();
        };
        target.text = [this](int row) {
            return m_materialsModel->row(row).name;
        };
        target.currentRow = [this] {
            return std::max(0, m_materialsGrid->currentIndex().row());
        };
        target.selectRow = [this](int row) {
            m_materialsGrid->setCurrentIndex(m_materialsModel->index(row, 0));
        };
        target.endQuestion = QStringLiteral("Просмотр сборника закончен. Продолжать поиск?");
        m_materialsSearch
            = new GridSearchDialog(std::move(target), QStringLiteral("FindMat"), this);
    }
    m_materialsSearch->showFrom(m_materialsGrid->currentIndex().row());
}

void CataloguePanel::addMaterialFromList(const MaterialListRow &row)
{
    if (!m_databases)
        return;
    SqliteDatabase &smeta = m_databases->estimate().db();
    try {
        // A name already listed is pointed at, never added twice.
        const QList<EstimateMaterial> listed = EstimateMaterials::read(smeta);
        for (int i = 0; i < listed.size(); ++i) {
            if (listed.at(i).name != row.name.trimmed() && listed.at(i).name != row.name)
                continue;
            Prompts::instance().warn(
                this, QStringLiteral("Материал уже имеется в списке. Измените его количество."));
            if (!m_resourcesAction->isChecked()) {
                showEstimateMaterials();
                m_materialsGrid->setCurrentIndex(
                    m_materialsModel->index(i, EstimateMaterialsModel::QuantityColumn));
            }
            return;
        }
        if (m_resourcesAction->isChecked()) {
            m_resourcesPanel->addMaterial(row);
            return;
        }
        if (m_session && !MaterialLists::kindTakesMaterials(m_session->params().kind)) {
            emit statusText(QStringLiteral("Материалы перечисляются только в смете и акте КС-2"));
            return;
        }
        showEstimateMaterials();
        const bool customers = m_customersBox->isChecked();
        // A row made by "Вставить строку" and left empty takes the material.
        const QModelIndex cur = m_materialsGrid->currentIndex();
        if (cur.isValid() && m_materialsModel->row(cur.row()).name.isEmpty()) {
            EstimateMaterial filled = m_materialsModel->row(cur.row());
            filled.name = row.name.trimmed();
            filled.unit = row.unit.trimmed();
            filled.quantity.clear();
            filled.price
                = customers ? QStringLiteral("0") : MaterialLists::normalisedPrice(row.price);
            filled.note = customers ? QStringLiteral("z") : QString();
            m_materialsModel->replaceRow(cur.row(), filled);
            m_materialsGrid->setCurrentIndex(
                m_materialsModel->index(cur.row(), EstimateMaterialsModel::QuantityColumn));
            return;
        }
        if (MaterialLists::addToEstimate(smeta, row, customers) != MaterialLists::AddResult::Added)
            return;
    } catch (const Error &e) {
        showError(this, e);
        return;
    }
    reloadEstimateMaterials();
    const int last = m_materialsModel->rowCount() - 1;
    m_materialsGrid->setCurrentIndex(
        m_materialsModel->index(last, EstimateMaterialsModel::QuantityColumn));
    m_materialsGrid->scrollToBottom();
    emit estimateMaterialsChanged();
}

void CataloguePanel::setResourcesOpen(bool on)
{
    if (m_resourcesAction->isChecked() != on) {
        m_resourcesAction->setChecked(on);
        return;
    }
    if (on == m_resourcesPanel->isVisible())
        return;
    QList<int> sizes = m_splitter->sizes();
    const int width = 320;
    if (on) {
        m_resourcesPanel->show();
        m_listMatPanel->show();
        m_listMatButton->hide();
        if (sizes.size() == 3) {
            const int take = std::min(width, std::max(0, sizes[1] - 200));
            sizes[1] -= take;
            sizes[2] += take;
            m_splitter->setSizes(sizes);
            m_rightSplitter->setSizes({take, std::max(0, sizes[2] - take)});
        }
        refreshResources();
    } else {
        m_resourcesPanel->hide();
        if (sizes.size() == 3) {
            const int give = std::min(width, std::max(0, sizes[2] - 200));
            sizes[2] -= give;
            sizes[1] += give;
            m_splitter->setSizes(sizes);
        }
    }
}

void CataloguePanel::refreshResources()
{
    if (!m_resourcesPanel || !m_resourcesPanel->isVisible())
        return;
    ResourceRate rate;
    rate.resourceTable = m_catalogue.resursTable();
    rate.catalogueTable = m_catalogue.table();
    m_resourcesPanel->setCatalogueCaption(m_catalogue.tab == RateCatalogue::Tab::MyPrice
                                              ? m_myPricesTab->text()
                                              : m_prices2Tab->text());
    const int cur = currentRow();
    if (m_materialsShown) {
        rate.refusal = QStringLiteral("Откройте вкладку \"Расценки\"");
    } else if (cur < 0) {
        rate.refusal = QStringLiteral("Нет записей в расценках");
    } else {
        const CatalogueRow &r = m_model->row(cur);
        rate.rowId = r.id;
        rate.key = r.rec;
        rate.name = r.nameras;
        if (r.edras.size() <= 2) {
            rate.refusal = QStringLiteral("Выбран вид работ");
            rate.struckOut = true;
        } else if (r.edizm.contains(QStringLiteral("пв"))) {
            rate.refusal = QStringLiteral("Выбран подвид работ");
            rate.struckOut = true;
        } else if (m_editMode) {
            // Keys are given to saved rows; rows typed in since have none yet.
            rate.catalogueTable.clear();
        }
    }
    m_resourcesPanel->showRate(rate);
}

void CataloguePanel::importRates()
{
    if (!m_databases || m_editMode)
        return;
    if (m_remote->isShown()) {
        m_remote->importRates();
        return;
    }
    if (ImportRunner::importRates(this, *m_databases, m_catalogue, m_companionMode)
        == ImportRunner::Result::Imported)
        reloadAfterImport();
}

} // namespace ruvo
