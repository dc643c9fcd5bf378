#include "ui/catalogue/CataloguePanel.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/FilterHistory.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/output/RateListExport.h"
#include "core/output/RateListTemplate.h"
#include "office/DocumentConverter.h"
#include "ui/app/GlyphIcon.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/RateSearchDialog.h"
#include "ui/office/PdfPreviewWindow.h"
#include <QDate>
#include <QFile>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kPlaceholder = QStringLiteral("Фильтрация расценок по слову");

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
    : QWidget(parent), m_paths(paths)
{
    setObjectName(QStringLiteral("LayoutRas"));
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Подтверждение"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    buildTabs(outer);
    buildToolBar(outer);
    buildBody(outer);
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
    tabMyPrice = tab("tabMyPrice", QStringLiteral("Мои расценки"));
    tabPrice2 = tab("tabPrice2", QStringLiteral("Расценки 2"));
    tabMaterial = tab("tabMaterial", QStringLiteral("Материалы"));
    tabPriceServer = tab("tabPriceServer", QStringLiteral("Расценки на сервере Руво"));
    // The estimate's materials and the remote catalogue come with their own parts.
    tabMaterial->setEnabled(false);
    tabPriceServer->setEnabled(false);
    tabMyPrice->setChecked(true);
    row->addStretch();
    static_cast<QBoxLayout *>(outer)->addLayout(row);
    connect(tabMyPrice, &QToolButton::clicked, this, &CataloguePanel::tabMyPriceClick);
    connect(tabPrice2, &QToolButton::clicked, this, &CataloguePanel::tabPrice2Click);
}

void CataloguePanel::buildToolBar(QLayout *outer)
{
    ToolBarRas = new QToolBar(this);
    ToolBarRas->setObjectName(QStringLiteral("ToolBarRas"));
    ComboBox2 = new QComboBox(ToolBarRas);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItem(RateCatalogue::kAll);
    ComboBox2->setMinimumWidth(220);
    ComboBox2->setMaximumWidth(360);
    ToolBarRas->addWidget(ComboBox2);
    connect(ComboBox2, &QComboBox::activated, this, &CataloguePanel::ComboBox2ClosePopup);

    ToolBarRas->addWidget(new QLabel(QStringLiteral(" № рас. "), ToolBarRas));
    Edit1 = new QLineEdit(ToolBarRas);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(80);
    Edit1->installEventFilter(this);
    ToolBarRas->addWidget(Edit1);
    connect(Edit1, &QLineEdit::textEdited, this, &CataloguePanel::Edit1KeyUp);

    EditValuta = new QComboBox(ToolBarRas);
    EditValuta->setObjectName(QStringLiteral("EditValuta"));
    EditValuta->addItems(currencyNames());
    ToolBarRas->addWidget(EditValuta);
    connect(EditValuta, &QComboBox::activated, this, &CataloguePanel::EditValutaChange);

    ToolBarRas->addSeparator();
    cmbFilterRas = new QComboBox(ToolBarRas);
    cmbFilterRas->setObjectName(QStringLiteral("cmbFilterRas"));
    cmbFilterRas->setEditable(true);
    cmbFilterRas->setInsertPolicy(QComboBox::NoInsert);
    cmbFilterRas->setToolTip(QStringLiteral("Учитывается верхний регистр"));
    cmbFilterRas->setMinimumWidth(240);
    cmbFilterRas->lineEdit()->setPlaceholderText(kPlaceholder);
    cmbFilterRas->lineEdit()->installEventFilter(this);
    ToolBarRas->addWidget(cmbFilterRas);
    connect(cmbFilterRas->lineEdit(), &QLineEdit::returnPressed, this,
            &CataloguePanel::SpdOKFilterClick);
    connect(cmbFilterRas, &QComboBox::activated, this, &CataloguePanel::filterPicked);
    const QColor blue(0x2F, 0x5F, 0x8F), grey(0x5F, 0x63, 0x68);
    SpdOKFilter = action(ToolBarRas, "SpdOKFilter", QStringLiteral("Применить фильтр"),
                         QStyle::SP_DialogApplyButton);
    SpdEditFilter = action(ToolBarRas, "SpdEditFilter", QStringLiteral("Открыть список фильтров"),
                           QStyle::SP_FileDialogDetailedView);
    SpdClearFilter = action(ToolBarRas, "SpdClearFilter", QStringLiteral("Сбросить фильтр"),
                            QStyle::SP_DialogResetButton);
    for (QAction *a : {SpdOKFilter, SpdEditFilter, SpdClearFilter})
        ToolBarRas->addAction(a);
    connect(SpdOKFilter, &QAction::triggered, this, &CataloguePanel::SpdOKFilterClick);
    connect(SpdEditFilter, &QAction::triggered, this, &CataloguePanel::SpdEditFilterClick);
    connect(SpdClearFilter, &QAction::triggered, this, &CataloguePanel::SpdClearFilterClick);

    ToolBarRas->addSeparator();
    auto *importRas
        = action(ToolBarRas, "ToolOpenRas", QStringLiteral("Импорт расценок из файлов Excel"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("XLS"), QColor(0x2E, 0x7D, 0x32)));
    ToolEditRasRight
        = action(ToolBarRas, "ToolEditRasRight", QStringLiteral("Редактировать расценки"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("✎"), blue));
    ToolEditRasRight->setCheckable(true);
    auto *resurse = action(ToolBarRas, "ToolResurse", QStringLiteral("Ресурсы"),
                           QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Р"), grey));
    auto *server = action(ToolBarRas, "ToolServerRas",
                          QStringLiteral("Подключиться к серверу Руво"), QStyle::SP_DriveNetIcon);
    spdRasBrig
        = action(ToolBarRas, "spdRasBrig", QStringLiteral("Расценки 2 использовать для бригады"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Бр"), blue));
    spdRasBrig->setCheckable(true);
    auto *copy
        = action(ToolBarRas, "ToolCopyRas", QStringLiteral("Копировать текущие расценки в ..."),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("⇉"), grey));
    auto *calc = action(ToolBarRas, "ToolCalcRas", QStringLiteral("Пересчёт расценок"),
                        QStyle::SP_CustomBase, glyphIcon(QStringLiteral("×"), grey));
    auto *prim = action(ToolBarRas, "ToolEditPrimRas",
                        QStringLiteral("Редактировать примечание к расценкам"),
                        QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Пр"), grey));
    auto *xls
        = action(ToolBarRas, "ToolXlsRas", QStringLiteral("Экспорт расценок в Excel"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("XLS"), QColor(0x2E, 0x7D, 0x32)));
    auto *pdf
        = action(ToolBarRas, "ToolPDF", QStringLiteral("Экспорт расценок в PDF"),
                 QStyle::SP_CustomBase, glyphIcon(QStringLiteral("PDF"), QColor(0xB7, 0x1C, 0x1C)));
    auto *print = action(ToolBarRas, "ToolPrintRas", QStringLiteral("Печать"),
                         QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Печ"), grey));
    auto *sklad = action(ToolBarRas, "ToolRasSklad", QStringLiteral("Склад материалов"),
                         QStyle::SP_CustomBase, glyphIcon(QStringLiteral("Ск"), grey));
    // Imports, resources, the remote catalogue, copying, recalculation and
    // the warehouse come with their own parts.
    for (QAction *a : {importRas, resurse, server, copy, calc, prim, sklad})
        a->setEnabled(false);
    connect(xls, &QAction::triggered, this, [this] { ExportRasExcel(0); });
    connect(pdf, &QAction::triggered, this, [this] { ExportRasExcel(1); });
    connect(print, &QAction::triggered, this, [this] { ExportRasExcel(2); });
    for (QAction *a : {importRas, ToolEditRasRight, resurse, server, spdRasBrig, copy, calc, prim,
                       xls, pdf, print, sklad})
        ToolBarRas->addAction(a);
    connect(ToolEditRasRight, &QAction::triggered, this, &CataloguePanel::ToolEditRasRightClick);
    connect(spdRasBrig, &QAction::triggered, this, &CataloguePanel::spdRasBrigClick);
    static_cast<QBoxLayout *>(outer)->addWidget(ToolBarRas);
}

void CataloguePanel::buildBody(QLayout *outer)
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("SplitterRas"));

    PanelRasLeft = new QWidget;
    PanelRasLeft->setObjectName(QStringLiteral("PanelRasLeft"));
    auto *treeLayout = new QVBoxLayout(PanelRasLeft);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new QTreeWidget(PanelRasLeft);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setHeaderHidden(true);
    ListBox1->addTopLevelItem(new QTreeWidgetItem({RateCatalogue::kAll}));
    treeLayout->addWidget(ListBox1);
    connect(ListBox1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ListBox1Click(item); });
    connect(ListBox1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { ListBox1DblClick(item); });
    m_splitter->addWidget(PanelRasLeft);

    auto *gridBox = new QWidget;
    auto *gridLayout = new QHBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_model = new CatalogueModel(this);
    StringGridRas = new QTableView(gridBox);
    StringGridRas->setObjectName(QStringLiteral("StringGridRas"));
    StringGridRas->setModel(m_model);
    StringGridRas->verticalHeader()->setVisible(false);
    StringGridRas->verticalHeader()->setDefaultSectionSize(22);
    StringGridRas->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridRas->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridRas->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridRas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridRas->setWordWrap(false);
    StringGridRas->setTextElideMode(Qt::ElideRight);
    StringGridRas->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    StringGridRas->horizontalHeader()->setHighlightSections(false);
    gridLayout->addWidget(StringGridRas, 1);
    connect(StringGridRas, &QTableView::doubleClicked, this, [this] { StringGridRasDblClick(); });
    connect(StringGridRas->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid()) {
                    emit statusText(QString());
                    return;
                }
                m_currentRow = current.row();
                emit statusText(m_model->row(current.row()).nameras);
            });
    connect(m_model, &CatalogueModel::cellEdited, this, [this] { m_changed = true; });

    ToolBar3 = new QToolBar(gridBox);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setOrientation(Qt::Vertical);
    ToolRasInsRow = action(ToolBar3, "ToolRasInsRow", QStringLiteral("Вставить строку"),
                           QStyle::SP_ArrowRight);
    ToolRasAddRow = action(ToolBar3, "ToolRasAddRow", QStringLiteral("Добавить строку"),
                           QStyle::SP_FileDialogNewFolder);
    ToolRasDelRow
        = action(ToolBar3, "ToolRasDelRow", QStringLiteral("Удалить строку"), QStyle::SP_TrashIcon);
    ToolRasFirstRow = action(ToolBar3, "ToolRasFirstRow", QStringLiteral("К первой строке"),
                             QStyle::SP_ArrowUp);
    ToolRasLastRow = action(ToolBar3, "ToolRasLastRow", QStringLiteral("К последней строке"),
                            QStyle::SP_ArrowDown);
    ToolClear = action(ToolBar3, "ToolClear", QStringLiteral("Удалить расценки"),
                       QStyle::SP_DialogDiscardButton);
    ToolFind = action(ToolBar3, "ToolFind", QStringLiteral("Поиск по совпадению слов"),
                      QStyle::SP_FileDialogContentsView);
    for (QAction *a : {ToolRasInsRow, ToolRasAddRow, ToolRasDelRow, ToolRasFirstRow, ToolRasLastRow,
                       ToolClear, ToolFind})
        ToolBar3->addAction(a);
    for (QAction *a : {ToolRasInsRow, ToolRasAddRow, ToolRasDelRow})
        a->setEnabled(false);
    connect(ToolRasInsRow, &QAction::triggered, this, &CataloguePanel::ToolRasInsRowClick);
    connect(ToolRasAddRow, &QAction::triggered, this, &CataloguePanel::ToolRasAddRowClick);
    connect(ToolRasDelRow, &QAction::triggered, this, &CataloguePanel::ToolRasDelRowClick);
    connect(ToolRasFirstRow, &QAction::triggered, this, &CataloguePanel::ToolRasFirstRowClick);
    connect(ToolRasLastRow, &QAction::triggered, this, &CataloguePanel::ToolRasLastRowClick);
    connect(ToolClear, &QAction::triggered, this, &CataloguePanel::ToolClearClick);
    connect(ToolFind, &QAction::triggered, this, &CataloguePanel::ToolFindClick);
    gridLayout->addWidget(ToolBar3);
    m_splitter->addWidget(gridBox);

    // Right panel: the materials list and its show button.
    PanelRasRight = new QWidget;
    PanelRasRight->setObjectName(QStringLiteral("PanelRasRight"));
    auto *rightLayout = new QVBoxLayout(PanelRasRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_listMatPanel = new QGroupBox(QStringLiteral("Материалы"), PanelRasRight);
    m_listMatPanel->setObjectName(QStringLiteral("ListMatFrame"));
    auto *lm = new QVBoxLayout(m_listMatPanel);
    auto *lmTabs = new QHBoxLayout;
    auto *lmGroup = new QButtonGroup(m_listMatPanel);
    for (const char *name : {"Лист 1", "Лист 2", "Лист 3", "Склад"}) {
        auto *b = new QToolButton(m_listMatPanel);
        b->setText(QString::fromUtf8(name));
        b->setCheckable(true);
        b->setEnabled(false); // the materials lists come with their own part
        lmGroup->addButton(b);
        lmTabs->addWidget(b);
    }
    lmGroup->buttons().first()->setChecked(true);
    lmTabs->addStretch();
    auto *closeList = new QToolButton(m_listMatPanel);
    closeList->setObjectName(QStringLiteral("SpeedButton1"));
    closeList->setText(QStringLiteral("Закрыть"));
    closeList->setToolTip(QStringLiteral("Закрыть"));
    closeList->setAutoRaise(true);
    lmTabs->addWidget(closeList);
    lm->addLayout(lmTabs);
    auto *listGrid = new QTableView(m_listMatPanel);
    listGrid->setObjectName(QStringLiteral("StringGridListMat"));
    auto *listModel = new QStandardItemModel(0, 3, listGrid);
    listModel->setHorizontalHeaderLabels({QStringLiteral("Наименование материала"),
                                          QStringLiteral("Ед. изм."), QStringLiteral("Цена")});
    listGrid->setModel(listModel);
    listGrid->verticalHeader()->setVisible(false);
    listGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lm->addWidget(listGrid, 1);
    spdListMat = new QToolButton(PanelRasRight);
    spdListMat->setObjectName(QStringLiteral("spdListMat"));
    spdListMat->setText(QStringLiteral("Материалы"));
    spdListMat->setToolTip(QStringLiteral("Список материалов"));
    rightLayout->addWidget(m_listMatPanel, 1);
    rightLayout->addWidget(spdListMat);
    connect(closeList, &QToolButton::clicked, this, [this] {
        m_listMatPanel->hide();
        spdListMat->show();
    });
    connect(spdListMat, &QToolButton::clicked, this, [this] {
        spdListMat->hide();
        m_listMatPanel->show();
    });
    m_splitter->addWidget(PanelRasRight);
    m_splitter->setStretchFactor(1, 1);
    static_cast<QBoxLayout *>(outer)->addWidget(m_splitter);
    static_cast<QBoxLayout *>(outer)->setStretchFactor(m_splitter, 1);
}

void CataloguePanel::showError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
}

void CataloguePanel::start(int currency, bool brigadeMode)
{
    m_cat.currency = std::clamp(currency, 0, int(currencyColumns().size()) - 1);
    EditValuta->setCurrentIndex(m_cat.currency);
    m_cat.brigadeMode = brigadeMode;
    spdRasBrig->setChecked(brigadeMode);
    tabPrice2->setText(brigadeMode ? QStringLiteral("Для бригады") : QStringLiteral("Расценки 2"));
    m_cat.filter = CatalogueFilter::all();
    m_cat.rebuild = true;
    ColWidthRasName();
    reloadRates();
}

int CataloguePanel::currentRow() const
{
    return m_model->rows().isEmpty() ? -1
                                     : std::clamp(m_currentRow, 0, int(m_model->rows().size()) - 1);
}

void CataloguePanel::selectRow(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, column);
    StringGridRas->setCurrentIndex(idx);
    StringGridRas->scrollTo(idx);
    m_currentRow = row;
}

void CataloguePanel::reloadRates()
{
    if (!m_module)
        return;
    try {
        applyRead(m_cat.read(m_module->catalogue().db()));
    } catch (const Error &e) {
        showError(e.message());
    }
}

void CataloguePanel::applyRead(const CatalogueRead &read)
{
    m_model->setBrigadeView(m_cat.brigadeView());
    m_model->setRows(read.rows);
    if (read.rebuilt) {
        ComboBox2->clear();
        ComboBox2->addItems(read.kinds);
        ListBox1->clear();
        for (const CatalogueTreeNode &node : read.tree) {
            auto *item = new QTreeWidgetItem({node.text});
            for (const QString &child : node.children)
                item->addChild(new QTreeWidgetItem({child}));
            ListBox1->addTopLevelItem(item);
        }
        ComboBox2->setCurrentIndex(0);
        ListBox1->collapseAll();
    }
    m_currentRow = 0;
    if (!read.rows.isEmpty())
        selectRow(0, CatalogueModel::colNameRabRas);
}

void CataloguePanel::setBrowsingEnabled(bool on)
{
    tabMyPrice->setEnabled(on);
    tabPrice2->setEnabled(on);
    ToolBarRas->setEnabled(on);
    ListBox1->setEnabled(on);
    // The edit button sits on the toolbar; it must stay usable to leave edit mode.
    if (!on) {
        ToolBarRas->setEnabled(true);
        for (QAction *a : ToolBarRas->actions())
            if (a != ToolEditRasRight)
                a->setEnabled(false);
        for (QWidget *w :
             std::initializer_list<QWidget *> {ComboBox2, Edit1, EditValuta, cmbFilterRas})
            w->setEnabled(false);
    } else {
        for (QAction *a : {SpdOKFilter, SpdEditFilter, SpdClearFilter, spdRasBrig})
            a->setEnabled(true);
        for (QWidget *w :
             std::initializer_list<QWidget *> {ComboBox2, Edit1, EditValuta, cmbFilterRas})
            w->setEnabled(true);
    }
}

void CataloguePanel::tabMyPriceClick()
{
    if (m_editMode)
        return;
    tabMyPrice->setChecked(true);
    m_cat.tab = RateCatalogue::Tab::MyPrice;
    ColWidthRasName();
    m_cat.filter = CatalogueFilter::all();
    m_cat.rebuild = true;
    reloadRates();
    StringGridRas->setFocus();
}

void CataloguePanel::tabPrice2Click()
{
    if (m_editMode)
        return;
    tabPrice2->setChecked(true);
    m_cat.tab = RateCatalogue::Tab::Price2;
    ColWidthRasName();
    m_cat.filter = CatalogueFilter::all();
    m_cat.rebuild = true;
    reloadRates();
    StringGridRas->setFocus();
}

void CataloguePanel::ComboBox2ClosePopup(int index)
{
    if (m_editMode || index < 0)
        return;
    ListBox1->collapseAll();
    if (QTreeWidgetItem *item = ListBox1->topLevelItem(index))
        item->setExpanded(true);
    if (index == 0) {
        m_cat.filter = CatalogueFilter::all();
        m_cat.rebuild = true;
        Edit1->clear();
    } else {
        m_cat.filter = CatalogueFilter::kind(index);
        m_cat.rebuild = false;
    }
    reloadRates();
}

void CataloguePanel::ListBox1Click(QTreeWidgetItem *item)
{
    if (m_editMode || !item || item->parent())
        return;
    if (item->text(0) == RateCatalogue::kAll) {
        m_cat.filter = CatalogueFilter::all();
        m_cat.rebuild = true;
        Edit1->clear();
        ListBox1->collapseAll();
    } else {
        m_cat.rebuild = false;
    }
    const int index = ListBox1->indexOfTopLevelItem(item);
    item->setExpanded(true);
    ComboBox2->setCurrentIndex(index);
    ListBox1DblClick(item);
}

void CataloguePanel::ListBox1DblClick(QTreeWidgetItem *item)
{
    if (m_editMode || !item)
        return;
    if (!item->parent()) {
        ComboBox2ClosePopup(ListBox1->indexOfTopLevelItem(item));
        return;
    }
    const QString text = trimLow(item->text(0));
    const QString number = text.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int kind = number.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    if (!ok || !number.contains(QLatin1Char('-'))) {
        showError(QStringLiteral("«%1» не является номером подвида работ").arg(number));
        return;
    }
    ComboBox2->setCurrentIndex(kind < ComboBox2->count() ? kind : 0);
    m_cat.filter = CatalogueFilter::below(number);
    reloadRates();
}

void CataloguePanel::Edit1KeyUp()
{
    if (m_editMode)
        return;
    m_cat.filter = CatalogueFilter::numberPrefix(Edit1->text());
    m_cat.rebuild = false;
    reloadRates();
    Edit1->setFocus();
    Edit1->setCursorPosition(int(Edit1->text().size()));
}

void CataloguePanel::filterEntered()
{
    cmbFilterRas->clear();
    cmbFilterRas->addItems(
        FilterHistory::load(m_paths.file(QStringLiteral("Sp/filter works.txt"))));
    cmbFilterRas->setCurrentIndex(-1);
    cmbFilterRas->setEditText(QString());
}

void CataloguePanel::filterPicked(int index)
{
    const QString text = cmbFilterRas->itemText(index);
    if (text.isEmpty()) {
        restoreFilterPlaceholder();
        return;
    }
    cmbFilterRas->setEditText(text);
    cmbFilterRas->lineEdit()->selectAll();
}

void CataloguePanel::restoreFilterPlaceholder()
{
    cmbFilterRas->setEditText(QString());
}

void CataloguePanel::SpdOKFilterClick()
{
    const QString text = trimLow(cmbFilterRas->currentText());
    if (text.isEmpty() || text == kPlaceholder) {
        restoreFilterPlaceholder();
        return;
    }
    m_cat.rebuild = false;
    m_cat.filter = CatalogueFilter::word(text);
    reloadRates();
    const QString historyFile = m_paths.file(QStringLiteral("Sp/filter works.txt"));
    QStringList history = FilterHistory::load(historyFile);
    if (FilterHistory::add(history, text)) {
        if (!FilterHistory::save(historyFile, history))
            emit statusText(QStringLiteral("Не удалось сохранить список фильтров"));
    }
    StringGridRas->setFocus();
}

void CataloguePanel::SpdClearFilterClick()
{
    restoreFilterPlaceholder();
    ComboBox2ClosePopup(std::max(0, ComboBox2->currentIndex()));
}

void CataloguePanel::SpdEditFilterClick()
{
    const QString historyFile = m_paths.file(QStringLiteral("Sp/filter works.txt"));
    if (QFileInfo::exists(historyFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(historyFile));
}

void CataloguePanel::EditValutaChange(int index)
{
    m_cat.currency = std::clamp(index, 0, int(currencyColumns().size()) - 1);
    emit currencyChanged(m_cat.currency);
    reloadRates();
}

void CataloguePanel::spdRasBrigClick(bool pressed)
{
    m_cat.brigadeMode = pressed;
    tabPrice2->setText(pressed ? QStringLiteral("Для бригады") : QStringLiteral("Расценки 2"));
    if (m_cat.tab == RateCatalogue::Tab::Price2) {
        ColWidthRasName();
        m_cat.filter = CatalogueFilter::all();
        m_cat.rebuild = true;
        reloadRates();
    }
}

void CataloguePanel::ColWidthRasName()
{
    const bool brig = m_cat.brigadeView();
    m_model->setBrigadeView(brig);
    StringGridRas->setColumnHidden(CatalogueModel::colIdRas, true);
    StringGridRas->setColumnHidden(CatalogueModel::colKoefRas, true);
    StringGridRas->setColumnHidden(CatalogueModel::colIdMat, true);
    StringGridRas->setColumnHidden(CatalogueModel::colPriceRasBrig, !brig);
    QHeaderView *h = StringGridRas->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(CatalogueModel::colNameRabRas, QHeaderView::Stretch);
    StringGridRas->setColumnWidth(CatalogueModel::colNumRas, 65);
    StringGridRas->setColumnWidth(CatalogueModel::colEdIzmRas, 80);
    StringGridRas->setColumnWidth(CatalogueModel::colPriceras, 80);
    StringGridRas->setColumnWidth(CatalogueModel::colPriceRasBrig, 80);
}

void CataloguePanel::ToolEditRasRightClick(bool pressed)
{
    if (pressed == m_editMode)
        return;
    QAbstractItemView *v = StringGridRas;
    if (pressed) {
        const int cur = currentRow();
        m_rememberedKey = cur >= 0 ? m_model->row(cur).rec : QString();
        m_changed = false;
        m_editMode = true;
        emit viewModeRequested(2);
        setBrowsingEnabled(false);
        m_model->setEditable(true);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        m_cat.filter = CatalogueFilter::all();
        m_cat.rebuild = false;
        reloadRates();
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
                  m_cat.brigadeView() ? CatalogueModel::colPriceRasBrig
                                      : CatalogueModel::colPriceras);
        for (QAction *a : {ToolRasInsRow, ToolRasAddRow, ToolRasDelRow, ToolClear})
            a->setEnabled(true);
        ToolEditRasRight->setChecked(true);
        return;
    }
    // Leaving: an open editor commits first.
    if (QWidget *editor = QApplication::focusWidget();
        editor && StringGridRas->isAncestorOf(editor))
        StringGridRas->setFocus();
    m_model->setEditable(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (QAction *a : {ToolRasInsRow, ToolRasAddRow, ToolRasDelRow})
        a->setEnabled(false);
    const int cur = currentRow();
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    bool written = true;
    if (m_changed && m_module) {
        try {
            CatalogueEditing::writeRates(m_module->catalogue().db(), m_cat.table(),
                                            m_cat.priceColumn(), m_model->rows(),
                                            m_cat.brigadeView());
        } catch (const Error &e) {
            written = false;
            showError(QStringLiteral("Расценки не сохранены, в базе остались прежние: %1")
                          .arg(e.message()));
        }
    }
    if (!written) {
        // Stay in edit mode so that nothing typed is lost.
        m_model->setEditable(true);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
        for (QAction *a : {ToolRasInsRow, ToolRasAddRow, ToolRasDelRow})
            a->setEnabled(true);
        ToolEditRasRight->setChecked(true);
        return;
    }
    m_changed = false;
    m_editMode = false;
    ToolEditRasRight->setChecked(false);
    emit viewModeRequested(0);
    setBrowsingEnabled(true);
    m_cat.rebuild = true;
    reloadRates();
    selectRow(std::min(cur, m_model->rowCount() - 1));
}

void CataloguePanel::ToolRasInsRowClick()
{
    if (!m_editMode)
        return;
    const int cur = currentRow();
    if (cur < 0) {
        m_model->appendEmptyRow();
        selectRow(0, CatalogueModel::colNameRabRas);
    } else {
        m_model->insertEmptyRow(cur);
        selectRow(cur, CatalogueModel::colNameRabRas);
    }
    m_changed = true;
    StringGridRas->setFocus();
}

void CataloguePanel::ToolRasAddRowClick()
{
    if (!m_editMode)
        return;
    m_model->appendEmptyRow();
    selectRow(m_model->rowCount() - 1, CatalogueModel::colNameRabRas);
    m_changed = true;
    StringGridRas->setFocus();
}

void CataloguePanel::ToolRasDelRowClick()
{
    const int cur = currentRow();
    if (!m_editMode || cur < 0)
        return;
    const CatalogueRow row = m_model->row(cur);
    if (!confirm(QStringLiteral("Удалить расценку № ") + row.edras + QStringLiteral(" ?")))
        return;
    if (m_module && !row.id.isEmpty()) {
        try {
            m_module->catalogue().db().exec(QStringLiteral("DELETE FROM ") + m_cat.table()
                                                  + QStringLiteral(" WHERE id=") + quoted(row.id));
        } catch (const Error &e) {
            showError(e.message());
            return;
        }
    }
    m_model->removeRowAt(cur);
    CatalogueEditing::renumberRates(m_model->rowsForEdit());
    m_model->numbersChanged();
    m_changed = true;
    selectRow(std::min(cur, m_model->rowCount() - 1), CatalogueModel::colEdIzmRas);
}

void CataloguePanel::ToolRasFirstRowClick()
{
    if (m_model->rowCount() == 0)
        return;
    StringGridRas->setFocus();
    selectRow(0, CatalogueModel::colEdIzmRas);
}

void CataloguePanel::ToolRasLastRowClick()
{
    if (m_model->rowCount() == 0)
        return;
    StringGridRas->setFocus();
    selectRow(m_model->rowCount() - 1, CatalogueModel::colEdIzmRas);
}

void CataloguePanel::reconnectPrice()
{
    m_module->catalogue().close();
    m_module->catalogue().open();
}

void CataloguePanel::ToolClearClick()
{
    if (!m_module)
        return;
    const QString table = m_cat.table();
    const QString caption = table == QLatin1String("price1") ? QStringLiteral("Мои расценки")
                                                             : QStringLiteral("Расценки 2");
    try {
        const bool withResources
            = CatalogueEditing::hasResources(m_module->catalogue().db(), m_cat.resursTable());
        if (!confirm(CatalogueEditing::clearQuestion(caption, withResources)))
            return;
        CatalogueEditing::clearCatalogue(m_module->catalogue().db(), table,
                                         m_cat.resursTable());
        reconnectPrice();
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    m_changed = false;
    m_cat.filter = CatalogueFilter::all();
    m_cat.rebuild = true;
    reloadRates();
}

void CataloguePanel::ToolFindClick()
{
    if (m_model->rowCount() == 0)
        return;
    if (!m_find)
        m_find = new RateSearchDialog(this);
    m_find->open(currentRow());
}

void CataloguePanel::StringGridRasDblClick()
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
    emit transferRequested(row, m_cat.resursTable());
}

void CataloguePanel::ExportRasExcel(int mode)
{
    if (!m_module)
        return;
    if (companionMode && companionMode()) {
        // The job row: the PDF to make, the table, the template and the
        // price column.
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QString code = m_cat.priceColumn();
        QString pdfName = QStringLiteral("Расценки ") + date + QStringLiteral(".pdf");
        if (m_cat.brigadeView()) {
            code = QStringLiteral("link");
            pdfName = QStringLiteral("Расценки для бригады") + date + QStringLiteral(".pdf");
        }
        try {
            CompanionJob::write(
                *m_module,
                {m_paths.file(QStringLiteral("Sm/") + pdfName), m_cat.table(), QString(),
                 m_paths.file(QStringLiteral("Sh/") + RateListTemplate::fileName()), code});
        } catch (const Error &e) {
            showError(e.message());
            return;
        }
        static const char *const codes[]
            = {CompanionJob::kExportPrice, CompanionJob::kPdfPrice, CompanionJob::kPreviewPrice};
        const QString actionn = QString::fromLatin1(codes[std::clamp(mode, 0, 2)]);
        try {
            CompanionJob::setAction(*m_module, actionn);
        } catch (const Error &e) {
            showError(e.message());
            return;
        }
        if (startCompanion)
            startCompanion(actionn);
        return;
    }
    RateList list;
    try {
        list = RateListExport::read(m_module->catalogue().db(), m_cat);
    } catch (const Error &e) {
        showError(e.message());
        return;
    }
    list.date = QDate::currentDate();
    list.note = RateListExport::noteLines(m_paths.sh(), {});
    const QString out = RateListExport::outputPath(m_paths.sm(), list.date);
    const bool existed = QFileInfo::exists(out);
    const ExportResult r
        = RateListExport::run(list, ExportPlace {m_paths.sh(), m_paths.sm(), QString(), out});
    if (!r.ok()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Руво-Смета"), r.message,
                        QMessageBox::Yes, this);
        box.setDetailedText(r.details);
        box.exec();
        return;
    }
    if (mode == 0) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(r.outputPath)))
            emit statusText(QStringLiteral("Список расценок сохранён: %1").arg(r.outputPath));
        return;
    }
    const office::ConversionResult pdf = office::DocumentConverter::toPdf(r.outputPath);
    if (pdf.status == office::ConversionResult::Status::NotInstalled) {
        QMessageBox::warning(
            this, QStringLiteral("Руво-Смета"),
            QStringLiteral("Программа LibreOffice не установлена. Список расценок сохранён в "
                           "формате xlsx: %1")
                .arg(r.outputPath),
            QMessageBox::Yes);
        return;
    }
    if (pdf.status != office::ConversionResult::Status::Ok) {
        showError(QStringLiteral("Не удалось создать PDF: %1").arg(pdf.errorText));
        return;
    }
    if (mode == 1) {
        office::DocumentConverter::openInSystemViewer(pdf.outputPath);
        emit statusText(QStringLiteral("Список расценок в PDF: %1").arg(pdf.outputPath));
        return;
    }
    ui::PdfPreviewWindow preview(this);
    if (preview.openFile(pdf.outputPath))
        preview.exec();
    QFile::remove(pdf.outputPath);
    // A sheet made only for printing is not left behind.
    if (!existed)
        QFile::remove(r.outputPath);
}

bool CataloguePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::MouseButtonPress)
            Edit1->clear();
        else if (event->type() == QEvent::Enter)
            Edit1->setFocus();
    } else if (watched == cmbFilterRas->lineEdit()) {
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

} // namespace ruvo
