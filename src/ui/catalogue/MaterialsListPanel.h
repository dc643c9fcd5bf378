#pragma once

#include "core/catalogue/MaterialLists.h"
#include "core/common/WorkPaths.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class CatalogueStore;
class GridSearchDialog;

// The rows of one materials list as the panel's grid shows and edits them.
class MaterialListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, UnitColumn, PriceColumn, NumberColumn, IdColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<MaterialListRow> rows);
    const QList<MaterialListRow> &rows() const { return m_rows; }
    QList<MaterialListRow> &rows() { return m_rows; }
    const MaterialListRow &row(int index) const { return m_rows.at(index); }
    void setEditable(bool on) { m_editable = on; }
    // Stock lines: every row a material, the quantity in the number column.
    void setStock(bool on) { m_stockRows = on; }
    // The row being moved, drawn on its own colour; -1 for none.
    void setMovingRow(int row);
    int movingRow() const { return m_movingRow; }
    void insertBlank(int at, bool inserted);
    void removeAt(int at);
    // Rows changed in place (renumbered or moved).
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void cellEdited();

private:
    QList<MaterialListRow> m_rows;
    bool m_editable = false;
    bool m_stockRows = false;
    int m_movingRow = -1;
};

class MaterialMoveWindow;

// "Материалы": the three materials lists beside the rate catalogue, with
// their groups, word filter, editing, moving and search. A double click on a
// material hands it to the catalogue panel (the estimate or a rate's
// resources take it).
class MaterialsListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialsListPanel(const WorkPaths &paths, QWidget *parent = nullptr);
    ~MaterialsListPanel() override;

    void setStore(CatalogueStore *store) { m_store = store; }

    MaterialListModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QComboBox *groupBox() const { return m_groupBox; }
    QComboBox *wordFilter() const { return m_filterBox; }
    QAction *editAction() const { return m_editAction; }
    QAction *importAction() const { return m_importAction; }
    MaterialMoveWindow *moveWindow() const { return m_moveWindow; }
    int listNumber() const { return m_list; }
    QString table() const { return MaterialLists::tableOf(m_list); }
    bool editMode() const { return m_editMode; }
    bool listChanged() const { return m_changed; }
    int currentRow() const;
    void selectRow(int row, int column = MaterialListModel::NameColumn);

    // "Лист 1".."Лист 3": the whole list, groups rebuilt.
    void showList(int list);
    void reload();
    // The group selector and the tree: index 0 is the whole list; a group
    // scrolls the list to its heading.
    void showGroup(int index);
    void applyFilter();
    void clearFilter();
    void editFilterList();
    // Releasing writes the edits and deletions as one change; when that
    // fails the edit mode stays on with them.
    void setEditMode(bool on);
    // Edits made in edit mode and not written yet.
    bool hasPendingEdits();
    // Before the program closes: asks whether to write the pending edits.
    // True when the close may go on (written, or discarded).
    bool resolvePendingEdits();
    void insertRow();
    void appendRow();
    void deleteCurrentRow();
    void clearList();
    void goToFirst();
    void goToLast();
    void openSearch();
    // "Переместить материал ...": marks the current row and opens the move
    // window; "Переместить" there puts it before the row then selected.
    void beginMove();
    void moveMarkedToCurrent();
    void endMove();
    // A double click: in edit mode it only informs.
    void chooseCurrent();
    // "Склад": the warehouse stock with its quantities, for issuing.
    void showStock();
    bool stockShown() const { return m_stock; }
    QToolButton *stockTab() const { return m_stockTab; }

signals:
    void statusText(const QString &text);
    // A material (never a group) picked to go into the estimate or a rate.
    void materialChosen(const ruvo::MaterialListRow &row);
    // A stock line (its id) double-clicked on the "Склад" tab, to issue.
    void stockLineChosen(const QString &id);
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTree();
    void fitColumns();
    // True when nothing is left unwritten.
    bool writeBackIfChanged();
    void setBrowsingEnabled(bool on);
    QString filterHistoryFile() const;
    void setStockShown(bool on);
    void readStock();

    WorkPaths m_paths;
    CatalogueStore *m_store = nullptr;
    MaterialListModel *m_model = nullptr;
    int m_list = 1;
    QString m_filter = QStringLiteral("1");
    bool m_rebuild = true;
    bool m_editMode = false;
    bool m_changed = false;
    QString m_rememberedNumber;
    bool m_stock = false;

    QList<QToolButton *> m_tabs;
    QToolButton *m_stockTab = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolBar *m_editBar = nullptr;
    QComboBox *m_groupBox = nullptr;
    QAction *m_treeAction = nullptr;
    QComboBox *m_filterBox = nullptr;
    QAction *m_editAction = nullptr;
    QAction *m_importAction = nullptr;
    QSplitter *m_body = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    QAction *m_moveAction = nullptr;
    QPointer<MaterialMoveWindow> m_moveWindow;
    // The group picked in the move window and the row its pick selected: while
    // that row stays current, "Переместить" puts the material at the group's end.
    QString m_moveGroup;
    int m_moveGroupRow = -1;
    GridSearchDialog *m_search = nullptr;
};

// "Выберите куда вставить материал и нажмите кнопку": the material being
// moved, the groups to go to, and "Переместить".
class MaterialMoveWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MaterialMoveWindow(MaterialsListPanel *panel);

    void setMaterialName(const QString &name);
    QPushButton *moveButton() const { return m_moveButton; }
    QTreeWidget *groups() const { return m_groups; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_name = nullptr;
    QPushButton *m_moveButton = nullptr;
    QTreeWidget *m_groups = nullptr;
};

} // namespace ruvo
