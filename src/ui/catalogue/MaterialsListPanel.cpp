/*
 * Shows one of three material lists, or the stock, in a table backed by MaterialListModel, and
 * reads its rows from a CatalogueStore through reload(). The tabs, group selector, group tree and
 * word filter decide what is read and where the selection lands; each caller sets m_filter and
 * m_rebuild before calling reload(), and m_rebuild says whether the tree and selector are rebuilt
 * from the new rows. Edit mode makes name, unit and price editable; every edit sets m_changed, and
 * the whole list is written back when edit mode ends or pending edits are settled. A move session
 * opens a tool window of groups, writes each move at once, and reloads when the window closes. A
 * double click emits the chosen material or stock line.
 */
#include "ui/catalogue/MaterialsListPanel.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/catalogue/FilterHistory.h"
#include "core/common/TextUtil.h"
#include "core/stock/Warehouse.h"
#include "office/Error.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/catalogue/PendingEdits.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/GridFont.h"
#include "ui/common/Prompts.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kPlaceholder = QStringLiteral("Фильтрация материалов по слову");
// Item data role that holds a group's or subgroup's number on tree items; the top "Все" item has
// none, and the click handlers read an empty number as "go to the first row".
constexpr int kNumberRole = Qt::UserRole + 1;

// Routes a store error through the shared outcome display, so every failure here is reported the
// same way.
void showError(QWidget *parent, const Error &e)
{
    showOutcome(parent, Outcome::fromError(e));
}

// Adds an action with the style's standard icon, gives it an object name and a tooltip, and
// returns it so the caller can connect it.
QAction *toolAction(QToolBar *bar, const char *name, const QString &hint,
                    QStyle::StandardPixmap icon)
{
    auto *a = bar->addAction(QApplication::style()->standardIcon(icon), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

// The tree's and the selector's text of a group: its number padded to two
// places, as the rate tree shows kinds.
QString groupText(const MaterialListRow &row)
{
    // A one-character number gets a leading space: number "3", name "Metal" gives " 3 Metal",
    // while "12" gives "12 Metal", so one- and two-digit numbers line up.
    const QString number = row.number.size() < 2 ? QLatin1Char(' ') + row.number : row.number;
    return number + QLatin1Char(' ') + row.name;
}

} // namespace

// --- model

void MaterialListModel::setRows(QList<MaterialListRow> rows)
{
    // A reset rather than per-row signals, because the whole list is replaced; the moving mark is
    // dropped since its index no longer points at the same row.
    beginResetModel();
    m_rows = std::move(rows);
    m_movingRow = -1;
    endResetModel();
}

void MaterialListModel::setMovingRow(int row)
{
    // Repaints both the old and the new marked row; an index outside the rows, such as -1, is
    // skipped. Going from 5 to -1 repaints only row 5.
    const int old = std::exchange(m_movingRow, row);
    for (int r : {old, row})
        if (r >= 0 && r < m_rows.size())
            emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

void MaterialListModel::insertBlank(int at, bool inserted)
{
    // Clamped to [0, size], so passing the row count appends. The flag lets the number column show
    // "new" until the row has a number.
    at = std::clamp(at, 0, int(m_rows.size()));
    beginInsertRows({}, at, at);
    MaterialListRow row;
    row.inserted = inserted;
    m_rows.insert(at, row);
    endInsertRows();
}

void MaterialListModel::removeAt(int at)
{
    // An index outside the rows does nothing, so callers need no check of their own.
    if (at < 0 || at >= m_rows.size())
        return;
    beginRemoveRows({}, at, at);
    m_rows.removeAt(at);
    endRemoveRows();
}

void MaterialListModel::refresh()
{
    // Repaints every cell. The panel calls it after the editable flag changes, because data()
    // hides unit and price cells differently in and out of edit mode.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int MaterialListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MaterialListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MaterialListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MaterialListRow &r = m_rows.at(index.row());
    // In stock mode every row counts as a material, so stock lines never get group styling or
    // hidden cells.
    const MaterialRowKind kind = m_stockRows ? MaterialRowKind::Material : MaterialLists::kindOf(r);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return r.name;
        case UnitColumn:
            // Outside edit mode a group shows no unit and any non-material shows no price; in edit
            // mode every value shows so it can be changed.
            return kind == MaterialRowKind::Group && !m_editable ? QString() : r.unit;
        case PriceColumn:
            return kind != MaterialRowKind::Material && !m_editable ? QString() : r.price;
        case NumberColumn:
            // An inserted row with no number yet reads "new". In stock mode this column holds the
            // quantity that readStock puts there.
            return r.inserted && r.number.isEmpty() ? QStringLiteral("new") : r.number;
        case IdColumn:
            return r.id;
        }
        return {};
    case Qt::FontRole: {
        QFont f = gridFont();
        // Only the name cell of a material gets its own font family; the other cells keep the grid
        // font.
        if (index.column() == NameColumn && kind == MaterialRowKind::Material)
            f.setFamily(QStringLiteral("Tahoma"));
        // A group is bold and its name is underlined; a subgroup is bold only.
        if (kind == MaterialRowKind::Group) {
            f.setBold(true);
            f.setUnderline(index.column() == NameColumn);
        } else if (kind == MaterialRowKind::SubGroup) {
            f.setBold(true);
        }
        return f;
    }
    case Qt::ForegroundRole:
        if (kind == MaterialRowKind::Group)
            return QColor(0x69, 0x69, 0x69);
        if (kind == MaterialRowKind::SubGroup)
            return QColor(0x2F, 0x4F, 0x4F);
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        // The row marked for moving is coloured until the mark is moved or cleared.
        if (index.row() == m_movingRow)
            return QColor(0x64, 0x95, 0xED);
        return {};
    case Qt::TextAlignmentRole:
        // The unit is centred, and price and number are right-aligned so their digits line up.
        if (index.column() == UnitColumn)
            return int(Qt::AlignCenter);
        if (index.column() == PriceColumn || index.column() == NumberColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant MaterialListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Наименование материала");
    case UnitColumn:
        return QStringLiteral("Ед. изм.");
    case PriceColumn:
        return QStringLiteral("Цена");
    case NumberColumn:
        return QStringLiteral("Кол-во");
    case IdColumn:
        return QStringLiteral("ID");
    }
    return {};
}

Qt::ItemFlags MaterialListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only columns up to PriceColumn can be edited, so this depends on Name, Unit and Price coming
    // before Number and Id in the column order.
    if (m_editable && index.column() <= PriceColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool MaterialListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    MaterialListRow &r = m_rows[index.row()];
    // Picks the field that the edited column stores into; the number and id columns have none and
    // are refused.
    QString *cell = index.column() == NameColumn ? &r.name
        : index.column() == UnitColumn           ? &r.unit
        : index.column() == PriceColumn          ? &r.price
                                                 : nullptr;
    if (!cell)
        return false;
    const QString text = value.toString();
    // An unchanged value returns success without any signal, so opening and closing an editor does
    // not mark the list as changed.
    if (*cell == text)
        return true;
    *cell = text;
    // The whole row is repainted, since its kind, and so the font and colour of every cell, is
    // derived from the whole row.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1));
    // Lets the panel set its changed flag without watching the rows itself.
    emit cellEdited();
    return true;
}

// --- move window

MaterialMoveWindow::MaterialMoveWindow(MaterialsListPanel *panel)
    : QWidget(panel, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    // A tool window that stays on top, holding the material's name, the move button and a tree of
    // groups. The panel connects moveButton() and groups() itself.
    setObjectName(QStringLiteral("FormMoveMat"));
    setWindowTitle(QStringLiteral("Выберите куда вставить материал и нажмите кнопку"));
    auto *layout = new QVBoxLayout(this);
    m_name = new QLabel(this);
    m_name->setWordWrap(true);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    layout->addWidget(m_name);
    m_moveButton = new QPushButton(QStringLiteral("Переместить"), this);
    m_moveButton->setObjectName(QStringLiteral("BtnMove"));
    QFont big = m_moveButton->font();
    big.setBold(true);
    big.setPointSize(13);
    m_moveButton->setFont(big);
    m_moveButton->setStyleSheet(QStringLiteral("color: #0000FF;"));
    // Closing writes the moves; a button does it under any window manager.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_moveButton, 1);
    auto *done = new QPushButton(QStringLiteral("Закрыть"), this);
    done->setObjectName(QStringLiteral("BtnClose"));
    // Escape closes the window like the button does, and closing is what ends the session.
    done->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    m_groups = new QTreeWidget(this);
    m_groups->setObjectName(QStringLiteral("ListBoxMat"));
    m_groups->setHeaderHidden(true);
    m_groups->setFont(gridFont());
    layout->addWidget(m_groups, 1);
    resize(450, 400);
}

void MaterialMoveWindow::setMaterialName(const QString &name)
{
    m_name->setText(name);
}

void MaterialMoveWindow::closeEvent(QCloseEvent *event)
{
    // closed is emitted after the base handling, both for the button and for the window frame's
    // close, and the panel's endMove is connected to it.
    QWidget::closeEvent(event);
    emit closed();
}

// --- panel

MaterialsListPanel::MaterialsListPanel(const WorkPaths &paths, QWidget *parent)
    : QWidget(parent), m_paths(paths)
{
    // Builds the title bar with the tabs, the group and filter rows, the two tool bars, and the
    // splitter holding the tree above the grid; the signals are wired along the way.
    setObjectName(QStringLiteral("ListMatFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // Title bar with the list tabs and "Закрыть".
    auto *title = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Материалы"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    title->addWidget(caption);
    // Three list tabs, numbered from 1, plus the stock tab. They are all auto-exclusive children
    // of the panel, so checking one unchecks the others.
    for (int i = 1; i <= 3; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tabList%1").arg(i));
        b->setText(QStringLiteral("Лист %1").arg(i));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        title->addWidget(b);
        m_tabs.append(b);
        connect(b, &QToolButton::clicked, this, [this, i] { showList(i); });
    }
    m_stockTab = new QToolButton(this);
    m_stockTab->setObjectName(QStringLiteral("tabSklad"));
    m_stockTab->setText(QStringLiteral("Склад"));
    m_stockTab->setCheckable(true);
    m_stockTab->setAutoExclusive(true);
    m_stockTab->setToolTip(QStringLiteral("Склад материалов"));
    title->addWidget(m_stockTab);
    connect(m_stockTab, &QToolButton::clicked, this, &MaterialsListPanel::showStock);
    // The first list tab starts checked.
    m_tabs.first()->setChecked(true);
    title->addStretch();
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("SpeedButton1"));
    close->setText(QStringLiteral("Закрыть"));
    close->setToolTip(QStringLiteral("Закрыть"));
    close->setAutoRaise(true);
    title->addWidget(close);
    // Close only emits a request; whoever owns the panel decides what closing means.
    connect(close, &QToolButton::clicked, this, &MaterialsListPanel::closeRequested);
    outer->addLayout(title);

    // Groups and the word filter.
    auto *groupRow = new QHBoxLayout;
    m_groupBox = new QComboBox(this);
    m_groupBox->setObjectName(QStringLiteral("ComboBox"));
    // Index 0 is always "Все", which showGroup reads as "go to the first row"; buildTree keeps it
    // first when it refills the box.
    m_groupBox->addItem(QStringLiteral("Все"));
    m_groupBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_groupBox->setMinimumContentsLength(12);
    groupRow->addWidget(m_groupBox, 1);
    auto *treeButton = new QToolButton(this);
    m_treeAction = new QAction(glyphIcon(QStringLiteral("≡"), QColor(0x2F, 0x5F, 0x8F)),
                               QStringLiteral("Группы и подгруппы материалов"), this);
    m_treeAction->setObjectName(QStringLiteral("spb_Vid_mat"));
    m_treeAction->setCheckable(true);
    treeButton->setDefaultAction(m_treeAction);
    groupRow->addWidget(treeButton);
    outer->addLayout(groupRow);
    // activated fires only on a user's choice, so refilling the box in buildTree does not jump the
    // selection.
    connect(m_groupBox, &QComboBox::activated, this, &MaterialsListPanel::showGroup);

    auto *filterRow = new QHBoxLayout;
    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(QStringLiteral("cmbFilterRas"));
    m_filterBox->setEditable(true);
    // NoInsert keeps Enter from adding the typed text; applyFilter refills the items from the
    // saved history.
    m_filterBox->setInsertPolicy(QComboBox::NoInsert);
    m_filterBox->setToolTip(QStringLiteral("Регистр букв и «ё» не учитываются"));
    m_filterBox->lineEdit()->setPlaceholderText(kPlaceholder);
    m_filterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_filterBox->setMinimumContentsLength(10);
    filterRow->addWidget(m_filterBox, 1);
    auto *filterBar = new QToolBar(this);
    filterBar->setIconSize(QSize(16, 16));
    auto *ok = toolAction(filterBar, "SpdOKFilter", QStringLiteral("Применить фильтр"),
                          QStyle::SP_DialogApplyButton);
    auto *history
        = toolAction(filterBar, "SpdEditFilter", QStringLiteral("Открыть список фильтров"),
                     QStyle::SP_FileDialogDetailedView);
    auto *clear = toolAction(filterBar, "SpdClearFilter", QStringLiteral("Сбросить фильтр"),
                             QStyle::SP_DialogResetButton);
    filterRow->addWidget(filterBar);
    outer->addLayout(filterRow);
    connect(ok, &QAction::triggered, this, &MaterialsListPanel::applyFilter);
    connect(history, &QAction::triggered, this, &MaterialsListPanel::editFilterList);
    connect(clear, &QAction::triggered, this, &MaterialsListPanel::clearFilter);
    // Enter in the text field applies the filter just as the OK button does.
    connect(m_filterBox->lineEdit(), &QLineEdit::returnPressed, this,
            &MaterialsListPanel::applyFilter);

    // Tool bar.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(18, 18));
    m_editAction = m_toolBar->addAction(glyphIcon(QStringLiteral("✎"), QColor(0x2F, 0x5F, 0x8F)),
                                        QStringLiteral("Редактировать список"));
    m_editAction->setObjectName(QStringLiteral("ToolEdit"));
    m_editAction->setCheckable(true);
    m_importAction
        = m_toolBar->addAction(glyphIcon(QStringLiteral("XLS"), QColor(0x2E, 0x7D, 0x32)),
                               QStringLiteral("Импорт из файлов Excel"));
    m_importAction->setObjectName(QStringLiteral("ToolImport"));
    auto *last = toolAction(m_toolBar, "toolLast", QStringLiteral("Последняя запись"),
                            QStyle::SP_ArrowDown);
    auto *first
        = toolAction(m_toolBar, "toolFirst", QStringLiteral("Первая запись"), QStyle::SP_ArrowUp);
    auto *find = toolAction(m_toolBar, "ToolFind", QStringLiteral("Поиск по совпадению слов"),
                            QStyle::SP_FileDialogContentsView);
    for (const auto &[name, hint] : {std::pair {"ToolPeople", "Материалы у ответственных лиц"},
                                     std::pair {"ToolSklad", "Склад материалов"}}) {
        QAction *hidden = m_toolBar->addAction(QString::fromUtf8(hint));
        hidden->setObjectName(QString::fromLatin1(name));
        hidden->setVisible(false);
    }
    outer->addWidget(m_toolBar);
    // triggered carries the action's new checked state, which becomes the requested edit mode.
    connect(m_editAction, &QAction::triggered, this, &MaterialsListPanel::setEditMode);
    connect(last, &QAction::triggered, this, &MaterialsListPanel::goToLast);
    connect(first, &QAction::triggered, this, &MaterialsListPanel::goToFirst);
    connect(find, &QAction::triggered, this, &MaterialsListPanel::openSearch);

    m_editBar = new QToolBar(this);
    m_editBar->setObjectName(QStringLiteral("ToolBar2"));
    m_editBar->setIconSize(QSize(18, 18));
    auto *clearList
        = toolAction(m_editBar, "ToolClearMat", QStringLiteral("Удалить список материалов"),
                     QStyle::SP_DialogDiscardButton);
    auto *deleteRow = toolAction(m_editBar, "ToolDelRow",
                                 QStringLiteral("Удалить выделенные строки"), QStyle::SP_TrashIcon);
    auto *insertRow = toolAction(m_editBar, "ToolInsert", QStringLiteral("Вставить строку"),
                                 QStyle::SP_ArrowRight);
    auto *addRow = toolAction(m_editBar, "ToolAddRow", QStringLiteral("Добавить строку"),
                              QStyle::SP_FileDialogNewFolder);
    auto *editing = new QLabel(QStringLiteral("Редактирование"), m_editBar);
    editing->setStyleSheet(QStringLiteral("color: #FF0000; font-weight: bold;"));
    m_editBar->addWidget(editing);
    // Hidden until edit mode is switched on.
    m_editBar->hide();
    outer->addWidget(m_editBar);
    connect(clearList, &QAction::triggered, this, &MaterialsListPanel::clearList);
    connect(deleteRow, &QAction::triggered, this, &MaterialsListPanel::deleteCurrentRow);
    connect(insertRow, &QAction::triggered, this, &MaterialsListPanel::insertRow);
    connect(addRow, &QAction::triggered, this, &MaterialsListPanel::appendRow);

    // The tree slides in above the list.
    m_body = new QSplitter(Qt::Vertical, this);
    m_tree = new QTreeWidget(m_body);
    m_tree->setObjectName(QStringLiteral("ListBoxMat"));
    m_tree->setHeaderHidden(true);
    m_tree->setFont(gridFont());
    m_tree->hide();
    // The tree's visibility follows the checkable action, and several methods uncheck the action
    // to hide the tree.
    connect(m_treeAction, &QAction::toggled, m_tree, &QWidget::setVisible);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // The "Все" item goes to the first row; any other item goes to the first row with the same
        // number and scrolls it to the top.
        const QString number = item->data(0, kNumberRole).toString();
        if (number.isEmpty()) {
            selectRow(0);
            return;
        }
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->row(r).number == number) {
                selectRow(r);
                m_grid->scrollTo(m_model->index(r, 0), QAbstractItemView::PositionAtTop);
                return;
            }
    });

    m_model = new MaterialListModel(this);
    m_grid = new QTableView(m_body);
    m_grid->setObjectName(QStringLiteral("StringGridListMat"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editing until setEditMode turns editing triggers on.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    m_grid->horizontalHeader()->setHighlightSections(false);
    // Number and id stay hidden in list mode; setStockShown shows the number column to display the
    // stock quantity.
    m_grid->setColumnHidden(MaterialListModel::NumberColumn, true);
    m_grid->setColumnHidden(MaterialListModel::IdColumn, true);
    m_body->addWidget(m_tree);
    m_body->addWidget(m_grid);
    m_body->setStretchFactor(1, 1);
    outer->addWidget(m_body, 1);
    connect(m_grid, &QTableView::doubleClicked, this, &MaterialsListPanel::chooseCurrent);
    // Any accepted cell edit marks the list as changed.
    connect(m_model, &MaterialListModel::cellEdited, this, [this] { m_changed = true; });
    // Enter goes from the name to the unit and the price, and stays there.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint given when Enter commits. From the name the editor
                // moves to the unit and then to the price, and at the price it stops; other hints
                // leave the cursor where it is.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const QModelIndex cur = m_grid->currentIndex();
                if (cur.column() < MaterialListModel::PriceColumn) {
                    const QModelIndex next = cur.siblingAtColumn(cur.column() + 1);
                    m_grid->setCurrentIndex(next);
                    m_grid->edit(next);
                }
            });

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuMat"));
    auto *cut = menu->addAction(QStringLiteral("Вырезать строки"));
    auto *copy = menu->addAction(QStringLiteral("Копировать строки"));
    auto *paste = menu->addAction(QStringLiteral("Вставить строки из буфера"));
    cut->setEnabled(false);
    copy->setEnabled(false);
    paste->setEnabled(false);
    m_moveAction = menu->addAction(QStringLiteral("Переместить материал ..."));
    m_moveAction->setObjectName(QStringLiteral("pmMove"));
    connect(m_moveAction, &QAction::triggered, this, &MaterialsListPanel::beginMove);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &pos) {
        // Moving is offered only with a current row and outside edit mode, matching the checks in
        // beginMove.
        m_moveAction->setEnabled(currentRow() >= 0 && !m_editMode);
        menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

MaterialsListPanel::~MaterialsListPanel() = default;

QString MaterialsListPanel::filterHistoryFile() const
{
    // The filter history lives in a text file under the work paths; load, save and the external
    // editor all use this path.
    return m_paths.file(QStringLiteral("Sp/filter mat.txt"));
}

int MaterialsListPanel::currentRow() const
{
    const QModelIndex cur = m_grid->currentIndex();
    // -1 when the grid has no current index, for example on an empty list.
    return cur.isValid() ? cur.row() : -1;
}

void MaterialsListPanel::selectRow(int row, int column)
{
    // Rows outside the range are ignored, so callers may pass rowCount() - 1 on an empty list
    // without a check.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, column);
    m_grid->setCurrentIndex(idx);
    m_grid->scrollTo(idx);
}

void MaterialsListPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Column widths depend on the viewport, so they are refitted on every resize.
    fitColumns();
}

void MaterialsListPanel::fitColumns()
{
    // Unit and price have fixed widths, the quantity takes 70 only in stock mode, and the name
    // gets the rest but never less than 120. With a viewport of 400, a list gives 400-65-70 = 265,
    // the stock 195, and a viewport of 200 gives 120.
    m_grid->setColumnWidth(MaterialListModel::UnitColumn, 65);
    m_grid->setColumnWidth(MaterialListModel::PriceColumn, 70);
    const int quantity = m_stock ? 70 : 0;
    if (m_stock)
        m_grid->setColumnWidth(MaterialListModel::NumberColumn, quantity);
    m_grid->setColumnWidth(MaterialListModel::NameColumn,
                           std::max(120, m_grid->viewport()->width() - 65 - 70 - quantity));
}

void MaterialsListPanel::showList(int list)
{
    // Clamped to 1..3, so the tab index is always valid. Switching lists leaves the stock, drops
    // any word filter and rebuilds the tree.
    m_list = std::clamp(list, 1, 3);
    m_tabs.at(m_list - 1)->setChecked(true);
    if (m_stock)
        setStockShown(false);
    m_filter = CatalogueFilter::all();
    m_rebuild = true;
    reload();
}

void MaterialsListPanel::reload()
{
    // Without a store nothing is read, and the grid keeps its rows.
    if (!m_store)
        return;
    try {
        if (m_stock) {
            // Stock mode reads stock lines in place of the list and does not use the filter.
            readStock();
            return;
        }
        // The current row's number is read before the reset so the same row can be selected again;
        // if it is empty or missing from the new rows, row 0 is selected.
        const QString number = currentRow() >= 0 ? m_model->row(currentRow()).number : QString();
        m_model->setRows(m_store->materialList(table(), m_filter));
        // Only a word filter clears m_rebuild, so the tree and selector keep the groups of the
        // full list while filtered rows are shown.
        if (m_rebuild)
            buildTree();
        fitColumns();
        int at = 0;
        for (int r = 0; r < m_model->rowCount() && !number.isEmpty(); ++r)
            if (m_model->row(r).number == number) {
                at = r;
                break;
            }
        selectRow(at);
    } catch (const Error &e) {
        // On a failed read the grid is emptied before the error is shown, so it never shows stale
        // rows.
        m_model->setRows({});
        showError(this, e);
    }
}

void MaterialsListPanel::buildTree()
{
    // Fills the tree and the selector from the current model rows: each group becomes a top item
    // and a selector entry carrying its number, and each subgroup is a child of the group before
    // it; a subgroup that comes before any group is left out.
    m_tree->clear();
    m_groupBox->clear();
    m_groupBox->addItem(QStringLiteral("Все"));
    m_tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("   Все")}));
    QTreeWidgetItem *group = nullptr;
    for (const MaterialListRow &r : m_model->rows()) {
        switch (MaterialLists::kindOf(r)) {
        case MaterialRowKind::Group:
            group = new QTreeWidgetItem({groupText(r)});
            group->setData(0, kNumberRole, r.number);
            m_tree->addTopLevelItem(group);
            m_groupBox->addItem(r.name, r.number);
            break;
        case MaterialRowKind::SubGroup:
            if (group) {
                auto *sub = new QTreeWidgetItem({r.number + QLatin1Char(' ') + r.name});
                sub->setData(0, kNumberRole, r.number);
                group->addChild(sub);
            }
            break;
        case MaterialRowKind::Material:
            break;
        }
    }
    // An open move window gets clones of the top items with their children, since a tree item can
    // sit in only one tree.
    if (m_moveWindow) {
        m_moveWindow->groups()->clear();
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_moveWindow->groups()->addTopLevelItem(m_tree->topLevelItem(i)->clone());
    }
}

void MaterialsListPanel::showGroup(int index)
{
    // Index 0 ("Все"), or -1 when nothing is chosen, selects the first row.
    if (index <= 0) {
        selectRow(0);
        return;
    }
    const QString number = m_groupBox->itemData(index).toString();
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->row(r).number == number) {
            selectRow(r);
            // The group's head row goes to the top of the view, so its materials show below it.
            m_grid->scrollTo(m_model->index(r, 0), QAbstractItemView::PositionAtTop);
            return;
        }
}

void MaterialsListPanel::applyFilter()
{
    // Text that is empty after trimLow does nothing, and the current filter stays.
    const QString text = trimLow(m_filterBox->currentText());
    if (text.isEmpty())
        return;
    // Filters on the "namemat" field. m_rebuild is false so the tree and selector keep the full
    // list's groups.
    m_filter = CatalogueFilter::word(text, QStringLiteral("namemat"));
    m_rebuild = false;
    reload();
    QStringList history = FilterHistory::load(filterHistoryFile());
    // The history is saved only when add reports a change; a failed save is only reported through
    // statusText, and the filter stays applied.
    if (FilterHistory::add(history, text) && !FilterHistory::save(filterHistoryFile(), history))
        emit statusText(QStringLiteral("Не удалось сохранить список фильтров"));
    // Clearing the items also clears the edit text, so the applied word is put back afterwards.
    m_filterBox->clear();
    m_filterBox->addItems(history);
    m_filterBox->setEditText(text);
    m_grid->setFocus();
}

void MaterialsListPanel::clearFilter()
{
    m_filterBox->setEditText(QString());
    m_filter = CatalogueFilter::all();
    m_rebuild = true;
    reload();
}

void MaterialsListPanel::editFilterList()
{
    // Opens the history file with the system's default handler, and only if it exists; nothing is
    // reloaded afterwards.
    if (QFileInfo::exists(filterHistoryFile()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(filterHistoryFile()));
}

void MaterialsListPanel::setBrowsingEnabled(bool on)
{
    // Everything that changes what is read or shown is switched on or off together; edit mode and
    // move sessions use this.
    for (QToolButton *b : std::as_const(m_tabs))
        b->setEnabled(on);
    m_groupBox->setEnabled(on);
    m_treeAction->setEnabled(on);
    m_filterBox->setEnabled(on);
    m_importAction->setEnabled(on);
}

void MaterialsListPanel::setEditMode(bool on)
{
    // Same state as now: only the action's check is brought back in line, since the action may
    // have toggled on its own.
    if (on == m_editMode) {
        m_editAction->setChecked(on);
        return;
    }
    // Switching edit on ends any move session first, which writes and reloads.
    if (on && m_moveWindow)
        endMove();
    // Released, the edits are written first; a write that fails keeps them,
    // and the edit mode, for another try.
    if (!on && !writeBackIfChanged()) {
        m_editAction->setChecked(true);
        return;
    }
    m_editMode = on;
    m_editAction->setChecked(on);
    setBrowsingEnabled(!on);
    m_editBar->setVisible(on);
    m_model->setEditable(on);
    if (on) {
        // The current row's number is remembered when edit mode starts.
        m_rememberedNumber = currentRow() >= 0 ? m_model->row(currentRow()).number : QString();
        m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // A double click on a list row adds to the estimate, so not here.
        m_grid->setEditTriggers(QAbstractItemView::SelectedClicked
                                | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
        m_treeAction->setChecked(false);
        // Edit mode always shows the whole list, because the write-back stores every row the model
        // holds.
        m_filter = CatalogueFilter::all();
        m_rebuild = true;
        reload();
        // Cleared after the reload so that reading the list itself does not count as a change.
        m_changed = false;
    } else {
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_filter = CatalogueFilter::all();
        m_rebuild = true;
        reload();
    }
    // Repaints every cell, since the model's editable flag changes what group and subgroup cells
    // show.
    m_model->refresh();
}

bool MaterialsListPanel::writeBackIfChanged()
{
    // An open editor is committed first, so its text is counted before m_changed is checked.
    commitOpenEditor(m_grid);
    if (!m_changed || !m_store)
        return true;
    // A failed write returns false and keeps m_changed set, so the edits can be written again
    // later.
    if (!runShown(this, [&] { m_store->writeMaterialList(table(), m_model->rows()); }))
        return false;
    m_changed = false;
    return true;
}

bool MaterialsListPanel::hasPendingEdits()
{
    // Commits an open editor first, so a cell still being typed in counts as pending.
    commitOpenEditor(m_grid);
    return m_editMode && m_changed;
}

bool MaterialsListPanel::resolvePendingEdits()
{
    if (!hasPendingEdits())
        return true;
    // The callback leaves edit mode, which writes the edits, and reports success only if edit mode
    // was really left, that is, only if the write succeeded.
    return settleEditMode(this, QStringLiteral("Сохранить изменения в списке материалов?"),
                          m_changed, [this] {
                              setEditMode(false);
                              return !m_editMode;
                          });
}

void MaterialsListPanel::insertRow()
{
    if (!m_editMode)
        return;
    // Inserts above the current row, or at the top when there is none; the row is flagged as
    // inserted so it reads "new".
    const int at = std::max(0, currentRow());
    m_model->insertBlank(at, true);
    m_changed = true;
    selectRow(at);
    m_grid->setFocus();
}

void MaterialsListPanel::appendRow()
{
    if (!m_editMode)
        return;
    // Appends a row that is not flagged as inserted.
    m_model->insertBlank(m_model->rowCount(), false);
    selectRow(m_model->rowCount() - 1);
    m_grid->setFocus();
}

void MaterialsListPanel::deleteCurrentRow()
{
    const int cur = currentRow();
    if (!m_editMode || cur < 0 || !m_store)
        return;
    const MaterialListRow row = m_model->row(cur);
    // The row is only removed after the user confirms.
    if (!confirmRemoval(this, QStringLiteral("Удалить ") + row.name + QLatin1Char('?')))
        return;
    // Written with the edits, as one change: the numbers below close up then.
    m_model->removeAt(cur);
    m_changed = true;
    // Selects the row that took its place, or the new last row; on an emptied list the -1 is
    // ignored.
    selectRow(std::min(cur, m_model->rowCount() - 1));
}

void MaterialsListPanel::clearList()
{
    if (!m_editMode || !m_store)
        return;
    if (!confirmRemoval(this, QStringLiteral("Удалить все записи в базе?")))
        return;
    // Clearing goes to the store at once. After it succeeds, any unwritten edits are dropped and
    // the list is read again from the store.
    if (!runShown(this, [&] { m_store->clearMaterialList(table()); }))
        return;
    m_changed = false;
    m_filter = CatalogueFilter::all();
    m_rebuild = true;
    reload();
}

void MaterialsListPanel::goToFirst()
{
    selectRow(0);
}

void MaterialsListPanel::goToLast()
{
    selectRow(m_model->rowCount() - 1);
}

void MaterialsListPanel::openSearch()
{
    // Nothing to search in an empty grid.
    if (m_model->rowCount() == 0)
        return;
    // The dialog is made once, as a child of the panel, and searches the row names starting from
    // the current row.
    if (!m_search) {
        m_search = new GridSearchDialog(
            GridSearchTarget::modelRows(
                m_grid, [this](int row) { return m_model->row(row).name; },
                QStringLiteral("Просмотр списка закончен. Продолжать поиск?")),
            QStringLiteral("TFindMat"), this);
    }
    m_search->showFrom(currentRow());
}

void MaterialsListPanel::beginMove()
{
    const int cur = currentRow();
    // Moves happen only on a list outside edit mode, and only materials can be moved.
    if (cur < 0 || m_editMode || m_stock)
        return;
    const MaterialListRow row = m_model->row(cur);
    if (MaterialLists::kindOf(row) != MaterialRowKind::Material) {
        Prompts::instance().warn(this, QStringLiteral("Нельзя переместить группу или подгруппу"));
        return;
    }
    // The panel's tree is hidden; the move window shows its own copy.
    m_treeAction->setChecked(false);
    if (!m_moveWindow) {
        // The whole list while moving, so that a row is put where it is seen.
        if (m_filter != CatalogueFilter::all()) {
            m_filter = CatalogueFilter::all();
            m_rebuild = true;
            reload();
        }
        m_moveWindow = new MaterialMoveWindow(this);
        // The button moves the marked row to the current one, and closing the window ends the
        // session.
        connect(m_moveWindow->moveButton(), &QPushButton::clicked, this,
                &MaterialsListPanel::moveMarkedToCurrent);
        connect(m_moveWindow, &MaterialMoveWindow::closed, this, &MaterialsListPanel::endMove);
        connect(
            m_moveWindow->groups(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
                // "Все" has no number, so the check passes at row 0. The clicked group and its row
                // are remembered so that moveMarkedToCurrent can place the material at that
                // group's end.
                const QString number = item->data(0, kNumberRole).toString();
                for (int r = 0; r < m_model->rowCount(); ++r)
                    if (number.isEmpty() || m_model->row(r).number == number) {
                        selectRow(r);
                        m_grid->scrollTo(m_model->index(r, 0), QAbstractItemView::PositionAtTop);
                        m_moveGroup = number;
                        m_moveGroupRow = r;
                        return;
                    }
            });
        // Fills the new window's tree through buildTree.
        buildTree();
        // Right-aligned with the panel, below its title.
        const QPoint topRight = mapToGlobal(QPoint(width(), 0));
        m_moveWindow->resize(450, std::max(300, height()));
        m_moveWindow->move(std::max(0, topRight.x() - width() - 450 - 8), topRight.y() + 40);
        setBrowsingEnabled(false);
        m_editAction->setEnabled(false);
    }
    // Found again by its values: the rows may have been read anew.
    int at = -1;
    // Rows are compared as whole values; if none matches, at stays -1, which clears the mark and
    // leaves the selection alone.
    for (int r = 0; r < m_model->rowCount() && at < 0; ++r)
        if (m_model->row(r) == row)
            at = r;
    m_model->setMovingRow(at);
    selectRow(at);
    // Any earlier group choice is dropped, so the next move goes to the current row unless a group
    // is clicked again.
    m_moveGroupRow = -1;
    m_moveWindow->setMaterialName(row.name);
    m_moveWindow->show();
    m_moveWindow->raise();
}

void MaterialsListPanel::moveMarkedToCurrent()
{
    const int from = m_model->movingRow();
    int to = currentRow();
    if (from < 0 || to < 0)
        return;
    QList<MaterialListRow> rows = m_model->rows();
    // If the current row is still the group head picked in the window, the target becomes that
    // group's end. A negative end, like a failed move or no change, aborts.
    if (to == m_moveGroupRow)
        to = MaterialLists::groupEnd(rows, m_moveGroup);
    m_moveGroupRow = -1;
    if (to < 0 || from == to || !MaterialLists::move(rows, from, to))
        return;
    // After the row leaves its old place, the rows below it close up: moving from 2 to 7 lands at
    // 6, and from 7 to 2 lands at 2.
    const int landed = to > from ? to - 1 : to;
    // Written at once: a move is never left waiting for the window to close.
    const MaterialListRow moved = rows.at(landed);
    // setRows drops the moving mark, so each further move needs the row marked again through
    // beginMove.
    m_model->setRows(rows);
    m_changed = true;
    writeBackIfChanged();
    // The write failed: the moved rows stay shown unwritten, m_changed stays set, and the moved
    // row is selected.
    if (m_changed) {
        selectRow(landed);
        return;
    }
    m_rebuild = true;
    reload();
    // After a successful write the rows are read again, and the moved row is found by its name,
    // unit and price rather than by position.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->row(r).name == moved.name && m_model->row(r).unit == moved.unit
            && m_model->row(r).price == moved.price) {
            selectRow(r);
            break;
        }
}

void MaterialsListPanel::endMove()
{
    if (!m_moveWindow)
        return;
    // The pointer is cleared first, so a second call returns early; deleteLater is used because
    // this can run from the window's own closed signal.
    MaterialMoveWindow *window = m_moveWindow;
    m_moveWindow = nullptr;
    m_moveGroupRow = -1;
    window->hide();
    window->deleteLater();
    m_model->setMovingRow(-1);
    // Writes any moves still unwritten; the reload afterwards shows whatever the store holds.
    writeBackIfChanged();
    setBrowsingEnabled(true);
    m_editAction->setEnabled(true);
    m_rebuild = true;
    reload();
}

void MaterialsListPanel::chooseCurrent()
{
    // A double click in edit mode only warns, so it cannot add to the estimate while cells are
    // being edited.
    if (m_editMode) {
        Prompts::instance().warn(this, QStringLiteral("Отключите редактирование расценок"));
        return;
    }
    const int cur = currentRow();
    if (cur < 0)
        return;
    const MaterialListRow row = m_model->row(cur);
    if (m_stock) {
        // A stock line is reported by its id; all stock rows count as materials.
        emit stockLineChosen(row.id);
        return;
    }
    // Groups and subgroups are not chosen.
    if (MaterialLists::kindOf(row) != MaterialRowKind::Material)
        return;
    emit materialChosen(row);
}

void MaterialsListPanel::showStock()
{
    m_stockTab->setChecked(true);
    setStockShown(true);
    // Checks the stock tab for calls that do not come from a click, then reads the stock.
    reload();
}

void MaterialsListPanel::setStockShown(bool on)
{
    m_stock = on;
    // The model treats every row as a material, and the number column shows again to hold the
    // quantity.
    m_model->setStock(on);
    m_grid->setColumnHidden(MaterialListModel::NumberColumn, !on);
    // The stock has no groups, no word filter and is edited in its window.
    for (QWidget *w : std::initializer_list<QWidget *> {m_groupBox, m_filterBox})
        w->setEnabled(!on);
    // Edit, import and the tree are off while the stock is shown, and the tree is hidden as well.
    for (QAction *a : {m_editAction, m_importAction, m_treeAction})
        a->setEnabled(!on);
    if (on)
        m_treeAction->setChecked(false);
    fitColumns();
}

void MaterialsListPanel::readStock()
{
    // The quantity takes the number's column, as the stock tab shows it.
    QList<MaterialListRow> rows;
    // Each stock line becomes a row, with the fields packed in the row's member order.
    for (const StockLine &l : m_store->stockLines())
        rows.append({l.id, l.quantity, l.name, l.unit, l.price});
    // The position is kept by index, not by number, so after a reread the same place stays
    // selected.
    const int at = std::max(0, currentRow());
    m_model->setRows(rows);
    // The stock has no groups, so the tree is emptied and the selector keeps only "Все".
    m_tree->clear();
    m_groupBox->clear();
    m_groupBox->addItem(QStringLiteral("Все"));
    fitColumns();
    // Clamped to the last row; on an empty stock the -1 is ignored.
    selectRow(std::min(at, m_model->rowCount() - 1));
}

} // namespace ruvo
