/*
 * Builds and runs the catalogue view: tab buttons, a toolbar of filters and commands, and a
 * splitter holding the heading tree, the rate grid with its row toolbar and the right-hand
 * materials panel. A browsing change (tab, work kind, tree item, number prefix, word filter,
 * currency, brigade mode) edits the RateCatalogue state m_catalogue, mostly its filter and rebuild
 * flag, and then calls reloadRates. reloadRates either lets the remote tab read or reads a first
 * batch from the store and hands it to CatalogueModel with a cursor. When headings were read,
 * applyRead refills the kind box and the tree. Many handlers do nothing in edit mode, and
 * setBrowsingEnabled switches the rest of the panel off.
 */
#include "ui/catalogue/CataloguePanel.h"

#include "core/app/CatalogueStore.h"
#include "core/app/EstimateSession.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/FilterHistory.h"
#include "core/common/TextUtil.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/EstimateMaterialsView.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/catalogue/RateListExporter.h"
#include "ui/catalogue/RemoteRatesTab.h"
#include "ui/catalogue/ResourcesPanel.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/GridFont.h"
#include "ui/common/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace ruvo {

namespace {

const QString kPlaceholder = QStringLiteral("Фильтрация расценок по слову");

// Errors from fetching rows are shown through the same outcome display as other results.
void showError(QWidget *parent, const Error &e)
{
    showOutcome(parent, Outcome::fromError(e));
}

// Makes a named action whose text and tooltip are both the hint. SP_CustomBase means the custom
// icon is used, and an empty custom icon leaves the action with none.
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

// m_rateList is created in the initialiser so its status text can be forwarded before anything
// else is built.
CataloguePanel::CataloguePanel(const WorkPaths &paths, QWidget *parent)
    : QWidget(parent), m_paths(paths), m_rateList(new RateListExporter(paths, this))
{
    setObjectName(QStringLiteral("LayoutRas"));
    connect(m_rateList, &RateListExporter::statusText, this, &CataloguePanel::statusText);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    buildTabs(outer);
    buildToolBar(outer);
    buildBody(outer);
    // Made last, because it needs the server tab button from buildTabs and the ToolServerRas
    // action from buildToolBar.
    m_remote = new RemoteRatesTab(this, m_serverTab,
                                  m_toolBar->findChild<QAction *>(QStringLiteral("ToolServerRas")));
}

CataloguePanel::~CataloguePanel() = default;

// The four tab buttons share one QButtonGroup, which is exclusive by default, so checking one
// unchecks the others. The server tab gets no handler here; it is handed to RemoteRatesTab in the
// constructor.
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
    // outer is the constructor's QVBoxLayout, which this cast relies on.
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
    // Index 0 is the "all" entry, which showKind treats as no filter.
    m_kindBox->addItem(RateCatalogue::kAll);
    m_kindBox->setMinimumWidth(220);
    m_kindBox->setMaximumWidth(360);
    m_toolBar->addWidget(m_kindBox);
    // activated fires only on a user's choice, not on setCurrentIndex, so the resets in applyRead
    // and openTreeItem do not reload.
    connect(m_kindBox, &QComboBox::activated, this, &CataloguePanel::showKind);

    m_toolBar->addWidget(new QLabel(QStringLiteral(" № рас. "), m_toolBar));
    m_numberEdit = new QLineEdit(m_toolBar);
    m_numberEdit->setObjectName(QStringLiteral("Edit1"));
    m_numberEdit->setMaximumWidth(80);
    // The number edit and the filter's line edit are both watched in eventFilter.
    m_numberEdit->installEventFilter(this);
    m_toolBar->addWidget(m_numberEdit);
    // textEdited rather than textChanged, so clearing the edit in code does not refilter.
    connect(m_numberEdit, &QLineEdit::textEdited, this, &CataloguePanel::filterByNumber);

    m_currencyBox = new QComboBox(m_toolBar);
    m_currencyBox->setObjectName(QStringLiteral("EditValuta"));
    m_currencyBox->addItems(currencyNames());
    m_toolBar->addWidget(m_currencyBox);
    // Also activated only by the user; setCurrency sets the box itself without re-entering this
    // handler.
    connect(m_currencyBox, &QComboBox::activated, this, &CataloguePanel::setCurrency);

    m_toolBar->addSeparator();
    m_filterBox = new QComboBox(m_toolBar);
    m_filterBox->setObjectName(QStringLiteral("cmbFilterRas"));
    m_filterBox->setEditable(true);
    // NoInsert keeps typed words out of the list, which filterEntered fills from the history file.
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
    // toggled also fires on setChecked, so checking the action in code opens or closes the
    // resources as well.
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
    m_rateList->setCommands({xls, pdf, print});
    for (QAction *a : {importRas, m_editAction, resurse, server, m_brigadeAction, copy, calc, prim,
                       xls, pdf, print, sklad})
        m_toolBar->addAction(a);
    // triggered is not emitted by setChecked, so start and switchBrigadeMode can set these actions
    // without re-entering the handlers; the toggled lambda above does run then.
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
    // A single click selects a work kind; a double-click also opens a sub-kind.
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
    // Cells never open through the grid's own edit triggers.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    m_grid->horizontalHeader()->setHighlightSections(false);
    gridLayout->addWidget(m_grid, 1);
    // Double-click carries the current row, as currentRow() gives it, into the estimate.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { transferCurrentRate(); });
    // m_currentRow follows the grid's current index; an invalid index clears the status text but
    // leaves m_currentRow as it was.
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
    // Any finished cell edit marks the catalogue as changed.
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
    // The row-editing actions start disabled.
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
    connect(m_insertAction, &QAction::triggered, this, &CataloguePanel::insertRate);
    connect(m_appendAction, &QAction::triggered, this, &CataloguePanel::appendRate);
    connect(m_deleteAction, &QAction::triggered, this, &CataloguePanel::deleteCurrentRate);
    connect(m_firstAction, &QAction::triggered, this, &CataloguePanel::goToFirstRate);
    connect(m_lastAction, &QAction::triggered, this, &CataloguePanel::goToLastRate);
    connect(m_clearAction, &QAction::triggered, this, &CataloguePanel::clearRates);
    connect(m_findAction, &QAction::triggered, this, &CataloguePanel::openSearch);
    m_gridLayout = gridLayout;
    gridLayout->addWidget(m_rowBar);
    m_splitter->addWidget(gridBox);

    // Right panel: the materials list and its show button.
    m_rightPanel = new QWidget;
    m_rightPanel->setObjectName(QStringLiteral("PanelRasRight"));
    auto *rightLayout = new QVBoxLayout(m_rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Must run before the lines below, which use m_rightSplitter, m_materialsPanel and
    // m_listMatPanel.
    buildRightPanel();
    m_listMatButton = new QToolButton(m_rightPanel);
    m_listMatButton->setObjectName(QStringLiteral("spdListMat"));
    m_listMatButton->setText(QStringLiteral("Материалы"));
    m_listMatButton->setToolTip(QStringLiteral("Список материалов"));
    rightLayout->addWidget(m_rightSplitter, 1);
    rightLayout->addWidget(m_listMatButton);
    // The materials panel and its show button swap visibility: closing the panel shows the button,
    // and the button brings the panel back.
    connect(m_materialsPanel, &MaterialsListPanel::closeRequested, this, [this] {
        m_listMatPanel->hide();
        m_listMatButton->show();
    });
    connect(m_listMatButton, &QToolButton::clicked, this, [this] {
        m_listMatButton->hide();
        m_listMatPanel->show();
    });
    m_splitter->addWidget(m_rightPanel);
    // Only the grid pane takes extra width.
    m_splitter->setStretchFactor(1, 1);
    static_cast<QBoxLayout *>(outer)->addWidget(m_splitter);
    static_cast<QBoxLayout *>(outer)->setStretchFactor(m_splitter, 1);
}

// Widens the tree pane to fit its longest name plus frame and scroll bar, at most a third of the
// panel, taking the width from the grid pane; a pane already that wide is left alone. With names
// 250 wide and a panel 600 wide, want is 200, so sizes [120, 400] become [200, 320].
void CataloguePanel::fitTreeToNames()
{
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 2)
        return;
    // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, hence the base
    // pointer.
    const QAbstractItemView *view = m_tree;
    const int names = view->sizeHintForColumn(0) + 2 * m_tree->frameWidth()
        + m_tree->verticalScrollBar()->sizeHint().width();
    const int want = std::min(names, width() / 3);
    if (sizes[0] >= want)
        return;
    // Kept at 0 or more, so a narrow grid pane cannot go negative.
    sizes[1] = std::max(0, sizes[1] - (want - sizes[0]));
    sizes[0] = want;
    m_splitter->setSizes(sizes);
}

// Sets the currency and brigade mode without running their user handlers, clears the filter, asks
// for rebuilt headings, then lays out the columns and reads.
void CataloguePanel::start(int currency, bool brigadeMode)
{
    // The index is clamped to the currency columns: with three columns, 5 becomes 2 and -1 becomes
    // 0.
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

// -1 for an empty grid; otherwise m_currentRow clamped into the rows read so far, since the model
// may have fewer rows than when it was set.
int CataloguePanel::currentRow() const
{
    const int rows = m_model->rowCount();
    return rows == 0 ? -1 : std::clamp(m_currentRow, 0, rows - 1);
}

void CataloguePanel::selectRow(int row, int column)
{
    // Reads on first, so a row past the loaded batch, as from the search or the last-row command,
    // can still be selected; a row past the catalogue's end is ignored.
    m_model->fetchUpTo(row);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, column);
    m_grid->setCurrentIndex(idx);
    m_grid->scrollTo(idx);
    m_currentRow = row;
}

// Reads nothing without a store; with the remote tab shown, that tab reads under the filter its
// callers set on it.
void CataloguePanel::reloadRates()
{
    if (!m_store)
        return;
    if (m_remote->isShown()) {
        m_remote->read();
        return;
    }
    runShown(this, [&] {
        // The first rows and the headings now, the other rows as the grid
        // scrolls to them.
        auto cursor = std::make_unique<CatalogueCursor>(m_catalogue);
        QList<CatalogueRow> first = m_store->nextRates(*cursor, CatalogueModel::kBatch);
        // Nothing read: the tree and the category list hold "   Все" alone,
        // which is what the headings of no rows are.
        CatalogueRead headings;
        if (m_catalogue.rebuild || first.isEmpty())
            headings = m_store->readHeadings(m_catalogue);
        applyRead(headings, std::move(first), std::move(cursor));
    });
}

void CataloguePanel::applyRead(const CatalogueRead &headings, QList<CatalogueRow> first,
                               std::unique_ptr<CatalogueCursor> rest)
{
    // The model's brigade view is set before the rows arrive, so its headers match them.
    m_model->setBrigadeView(m_catalogue.brigadeView());
    // Taken before first is moved into the model.
    const bool any = !first.isEmpty();
    m_model->setSource(std::move(first), m_store.get(), std::move(rest));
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
        // setCurrentIndex emits no activated, so this reset does not reload.
        m_kindBox->setCurrentIndex(0);
        m_tree->collapseAll();
    }
    // Selection restarts at the top; with no rows nothing is selected, and currentRow turns the 0
    // into -1.
    m_currentRow = 0;
    if (any)
        selectRow(0, CatalogueModel::NameColumn);
}

void CataloguePanel::setBrowsingEnabled(bool on)
{
    m_myPricesTab->setEnabled(on);
    m_prices2Tab->setEnabled(on);
    // Disabling the toolbar also disables the widgets and buttons it holds.
    m_toolBar->setEnabled(on);
    m_tree->setEnabled(on);
    // The edit button sits on the toolbar; it must stay usable to leave edit mode.
    // Edit mode takes the other commands away and gives back exactly those it
    // took: the rate list exports among them.
    if (!on) {
        // The toolbar comes back on so the edit action works, and every other enabled action is
        // switched off and recorded instead.
        m_toolBar->setEnabled(true);
        for (QAction *a : m_toolBar->actions()) {
            if (a != m_editAction && a->isEnabled()) {
                a->setEnabled(false);
                // Actions already disabled are not recorded, so they stay off when edit mode ends.
                m_takenByEditing.append(a);
            }
        }
        // These widgets are children of the toolbar, which was just enabled again, so they are
        // switched off one by one.
        for (QWidget *w :
             std::initializer_list<QWidget *> {m_kindBox, m_numberEdit, m_currencyBox, m_filterBox})
            w->setEnabled(false);
    } else {
        // Only recorded actions come back, so sklad, disabled when it was built, stays off; the
        // QPointer skips actions deleted in the meantime.
        for (const QPointer<QAction> &a : std::as_const(m_takenByEditing))
            if (a)
                a->setEnabled(true);
        m_takenByEditing.clear();
        // Re-enabled one by one, since they were disabled one by one.
        for (QWidget *w :
             std::initializer_list<QWidget *> {m_kindBox, m_numberEdit, m_currencyBox, m_filterBox})
            w->setEnabled(true);
    }
}

// Does nothing in edit mode. Leaves the remote and estimate-materials views, switches the tab, and
// reads the whole tab with rebuilt headings.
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

// The same steps for the second tab; switchBrigadeMode also reaches it when brigade mode has to
// show that tab.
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

// Index 0 clears every filter, the number edit included, and rebuilds the headings. Any other
// index filters by that kind, keeps the headings and expands the tree's top-level item at the same
// index. The remote tab gets the same filter.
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
    // Only top-level items act on a click; child items are opened by a double-click.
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
    // The item's position in the tree is taken as the kind index, the same one the kind box uses.
    const int index = m_tree->indexOfTopLevelItem(item);
    item->setExpanded(true);
    m_kindBox->setCurrentIndex(index);
    // For a top-level item this goes on to showKind, which does the reading.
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
    // The text before the first space is the sub-kind number, and its part before the first dash
    // must be an integer kind. For "3-12 roofing" the number is "3-12" and the kind 3; "12
    // roofing" has no dash and is rejected.
    const QString text = trimLow(item->text(0));
    const QString number = text.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int kind = number.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    if (!ok || !number.contains(QLatin1Char('-'))) {
        Prompts::instance().error(
            this, QStringLiteral("«%1» не является номером подвида работ").arg(number));
        return;
    }
    // A kind past the kind box's entries selects entry 0.
    m_kindBox->setCurrentIndex(kind < m_kindBox->count() ? kind : 0);
    // rebuild is left as it stood.
    m_catalogue.filter = CatalogueFilter::below(number);
    m_remote->setFilter(RemoteFilter::below(number), false);
    reloadRates();
}

void CataloguePanel::filterByNumber()
{
    if (m_editMode)
        return;
    // Each typed character refilters by number prefix and keeps the headings; afterwards focus and
    // the cursor are put back at the end of the text.
    m_catalogue.filter = CatalogueFilter::numberPrefix(m_numberEdit->text());
    m_catalogue.rebuild = false;
    m_remote->setFilter(RemoteFilter::numberPrefix(m_numberEdit->text()), false);
    reloadRates();
    m_numberEdit->setFocus();
    m_numberEdit->setCursorPosition(int(m_numberEdit->text().size()));
}

void CataloguePanel::filterEntered()
{
    // On focus the list is refilled from the history file and the text emptied, so the placeholder
    // shows again.
    m_filterBox->clear();
    m_filterBox->addItems(FilterHistory::load(m_paths.file(QStringLiteral("Sp/filter works.txt"))));
    m_filterBox->setCurrentIndex(-1);
    m_filterBox->setEditText(QString());
}

void CataloguePanel::filterPicked(int index)
{
    const QString text = m_filterBox->itemText(index);
    // An empty entry empties the text; any other fills the edit and selects it, so typing replaces
    // it.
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
    // trimLow runs before the check, and the placeholder text itself is not applied as a filter.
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
    // Saved only when add reports a change; a failed save shows only a status message.
    if (FilterHistory::add(history, text)) {
        if (!FilterHistory::save(historyFile, history))
            emit statusText(QStringLiteral("Не удалось сохранить список фильтров"));
    }
    m_grid->setFocus();
}

void CataloguePanel::clearFilter()
{
    restoreFilterPlaceholder();
    // Re-applies the current kind; with nothing selected (-1) it falls back to 0, which clears
    // every filter.
    showKind(std::max(0, m_kindBox->currentIndex()));
}

void CataloguePanel::editFilterList()
{
    const QString historyFile = m_paths.file(QStringLiteral("Sp/filter works.txt"));
    // Opened in the system's default handler, and only if the file exists.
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

// The user's toggle: switch, then tell listeners. followBrigadeTab is the path for changes from
// elsewhere and emits nothing.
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
    // Switching off while the first tab is shown only resets the action, the flag and the second
    // tab's title; nothing is read.
    m_brigadeAction->setChecked(false);
    m_catalogue.brigadeMode = false;
    m_prices2Tab->setText(QStringLiteral("Расценки 2"));
}

// Turning brigade mode on first fills missing brigade prices in the store under runShown. In edit
// mode nothing is reloaded. Otherwise the second tab reloads in place if it is shown, or is
// switched to, so switching off from the first tab through setBrigadeMode still moves to the
// second.
void CataloguePanel::switchBrigadeMode(bool on)
{
    m_brigadeAction->setChecked(on);
    m_catalogue.brigadeMode = on;
    m_prices2Tab->setText(on ? QStringLiteral("Для бригады") : QStringLiteral("Расценки 2"));
    // Rates priced since the last time get their brigade price now.
    if (on && m_store) {
        runShown(this, [&] {
            m_store->fillBrigadePrices(m_catalogue.priceColumn(), m_defaultBrigadeFactor);
        });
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

// Rec, koef and id are hidden here, and the brigade price is shown only in brigade view. Name
// stretches, and the other columns are interactive with set starting widths.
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

// In the materials view that view's own search runs, and an empty grid opens nothing. The dialog
// is made once and reused; it reads names through callbacks into the model and selects through
// selectRow, which reads more rows when needed.
void CataloguePanel::openSearch()
{
    if (m_materialsShown) {
        m_materialsView->openSearch();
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
    // Searching starts from the current row.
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
    // The resource table is "resurs_s" for the server tab and the catalogue's own table otherwise.
    emit transferRequested(
        row, m_remote->isShown() ? QStringLiteral("resurs_s") : m_catalogue.resursTable());
}

void CataloguePanel::exportRateList(RateListOutput output)
{
    if (!m_store)
        return;
    // The exporter gets the whole current catalogue state; nothing is exported without a store.
    m_rateList->run(m_catalogue, output);
}

void CataloguePanel::setCompanionMode(bool on)
{
    m_companionMode = on;
    m_rateList->setCompanionMode(on);
}

ui::BackgroundTask *CataloguePanel::task() const
{
    return m_rateList->task();
}

void CataloguePanel::reloadAfterImport()
{
    // Only the two local tabs reload, and not in edit mode, with every filter cleared and headings
    // rebuilt.
    if (m_editMode || !(m_myPricesTab->isChecked() || m_prices2Tab->isChecked()))
        return;
    restoreFilterPlaceholder();
    m_numberEdit->clear();
    m_catalogue.filter = CatalogueFilter::all();
    m_catalogue.rebuild = true;
    reloadRates();
}

bool CataloguePanel::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the number edit clears it, and clear emits no textEdited, so no reload follows;
    // the pointer entering gives it focus.
    if (watched == m_numberEdit) {
        if (event->type() == QEvent::MouseButtonPress)
            m_numberEdit->clear();
        else if (event->type() == QEvent::Enter)
            m_numberEdit->setFocus();
    } else if (watched == m_filterBox->lineEdit()) {
        // The filter edit refills its history on focus in and empties on focus out, except when
        // focus moves to or from its own popup list, so opening the drop-down keeps what was
        // typed.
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
    // Events are passed on, never swallowed.
    return QWidget::eventFilter(watched, event);
}

void CataloguePanel::resizeEvent(QResizeEvent *event)
{
    // Only passes the event on.
    QWidget::resizeEvent(event);
}

} // namespace ruvo
