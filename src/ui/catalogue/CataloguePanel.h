#pragma once

#include "core/catalogue/RateCatalogue.h"
#include "core/common/WorkPaths.h"
#include "core/online/RemoteJob.h"
#include "ui/catalogue/RateListExporter.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class CatalogueModel;
class EstimateMaterialsModel;
class EstimateMaterialsView;
class EstimateSession;
class GridSearchDialog;
class MaterialsListPanel;
class RateListExporter;
class RemoteRatesTab;
class ResourcesPanel;
struct MaterialListRow;
namespace ui {
class BackgroundTask;
}
class CatalogueStore;

// The lower half of the main window: the rate catalogues with their tab row,
// category tree, toolbar, grid and rate editing, and the right panel that the
// materials list lives in.
class CataloguePanel : public QWidget
{
    Q_OBJECT
public:
    explicit CataloguePanel(const WorkPaths &paths, QWidget *parent = nullptr);
    ~CataloguePanel() override;

    using RateListOutput = ruvo::RateListOutput;

    void setStore(std::unique_ptr<CatalogueStore> store);
    CatalogueStore *store() const { return m_store.get(); }
    // The remote rate catalogue's server and the installation's user.
    void setRemoteServer(const RemoteServerConfig &server, const QString &userId);
    RemoteRatesTab *remoteTab() const { return m_remote; }
    // The open document: its kind decides whether materials are listed.
    void setSession(EstimateSession *session);
    // Start-up: currency and brigade mode from the settings, then one read.
    void start(int currency, bool brigadeMode);
    // In companion mode rate lists are handed to the companion manager.
    void setCompanionMode(bool on);

    const RateCatalogue &catalogue() const { return m_catalogue; }
    CatalogueModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QComboBox *kindList() const { return m_kindBox; }
    QComboBox *wordFilter() const { return m_filterBox; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *rightPanel() const { return m_rightPanel; }
    QWidget *listMatPanel() const { return m_listMatPanel; }
    QToolButton *listMatButton() const { return m_listMatButton; }
    MaterialsListPanel *materialsPanel() const { return m_materialsPanel; }
    // The resources panel and the estimate's materials are made when first
    // wanted: the start shows neither.
    ResourcesPanel *resourcesPanel() const;
    QAction *resourcesAction() const { return m_resourcesAction; }
    QToolButton *materialsTab() const { return m_materialsTab; }
    EstimateMaterialsView *materialsView() const;
    QTableView *materialsGrid() const;
    EstimateMaterialsModel *materialsModel() const;
    QCheckBox *customersMaterialsBox() const;
    QCheckBox *wholePacksBox() const;
    bool materialsShown() const { return m_materialsShown; }
    int currency() const { return m_catalogue.currency; }
    bool brigadeMode() const { return m_catalogue.brigadeMode; }
    bool editMode() const { return m_editMode; }
    bool catalogueChanged() const { return m_changed; }
    int currentRow() const;
    void selectRow(int row, int column = 1);
    // Widens the category tree to show the category names whole, taking at
    // most a third of the panel from the rate grid.
    void fitTreeToNames();

    void reloadRates();
    // The tabs.
    void showMyPrices();
    void showPrices2();
    // Browsing: a work kind (0 all), the tree, the number and word filters.
    void showKind(int index);
    void selectTreeItem(QTreeWidgetItem *item);
    void openTreeItem(QTreeWidgetItem *item);
    void filterByNumber();
    void applyFilter();
    void clearFilter();
    void editFilterList();
    void setCurrency(int index);
    // The catalogue's own brigade switch (spdRasBrig): the brigade tab follows.
    void setBrigadeMode(bool on);
    // The brigade tab's mode changed: "Расценки" turns brigade mode on.
    void followBrigadeTab(bool on);
    // The coefficient a rate without one gets when brigade prices are filled.
    void setDefaultBrigadeFactor(const QString &factor) { m_defaultBrigadeFactor = factor; }
    // Editing: entering, and leaving with the rows written back, edits and
    // deletions as one change; when that fails the edit mode stays on with
    // them.
    void setEditMode(bool on);
    // Edits or deletions made in edit mode and not written yet.
    bool hasPendingEdits();
    // Before the program closes: asks whether to write the pending edits.
    // True when the close may go on (written, or discarded).
    bool resolvePendingEdits();
    void insertRate();
    void appendRate();
    void deleteCurrentRate();
    void clearRates();
    void goToFirstRate();
    void goToLastRate();
    void openSearch();
    // A double click: the current rate or sub-kind goes to the estimate.
    void transferCurrentRate();
    void exportRateList(RateListOutput output);
    // The converter's work of the rate list's PDF and preview.
    ui::BackgroundTask *task() const;

    // "Материалы": the estimate's materials in place of the rates.
    void showEstimateMaterials();
    void reloadEstimateMaterials();
    // "Целыми упаковками": kept in the settings; the listed quantities follow at once.
    void setWholePacks(bool on);
    // A material double-clicked in a list: into the estimate's materials,
    // or, while the resources panel is open, into the current rate's resources.
    void addMaterialFromList(const ruvo::MaterialListRow &row);
    // "Ресурсы": the resources panel beside the materials list.
    void setResourcesOpen(bool on);

    // The companion manager imported into the catalogue: on a local
    // catalogue tab the filter goes back to all rows and the rates are read
    // again.
    void reloadAfterImport();
    // The companion manager imported into the materials lists.
    void showMaterialsList();

signals:
    void statusText(const QString &text);
    // 0 "50/50", 2 "Расценки": edit mode shows the catalogue alone.
    void viewModeRequested(int mode);
    void currencyChanged(int index);
    // A rate or sub-kind to carry into the estimate.
    void transferRequested(const ruvo::CatalogueRow &row, const QString &resursTable);
    // The estimate's materials were edited here: totals and document follow.
    void estimateMaterialsChanged();
    // The user switched the brigade mode here.
    void brigadeModeChanged(bool on);
    // Edited rates were written into the catalogue.
    void ratesEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTabs(QLayout *outer);
    void buildToolBar(QLayout *outer);
    void buildBody(QLayout *outer);
    void layoutColumns();
    void switchBrigadeMode(bool on);
    // Renumbers and writes the edited rows; true when nothing is left
    // unwritten.
    bool writeBackIfChanged();
    void applyRead(const CatalogueRead &headings, QList<CatalogueRow> first,
                   std::unique_ptr<CatalogueCursor> rest);
    void setBrowsingEnabled(bool on);
    void filterEntered();
    void filterPicked(int index);
    void restoreFilterPlaceholder();
    void buildRightPanel();
    void buildResourcesPanel();
    void buildMaterialsView();
    void leaveEstimateMaterials();
    void refreshResources();

    WorkPaths m_paths;
    std::unique_ptr<CatalogueStore> m_store;
    RateCatalogue m_catalogue;
    CatalogueModel *m_model = nullptr;
    bool m_companionMode = false;
    bool m_editMode = false;
    bool m_changed = false;
    // Where the rates being edited are written: fixed when the edit mode is
    // entered.
    QString m_editTable;
    QString m_editPriceColumn;
    bool m_editBrigadeView = false;
    bool m_editBrigadeMode = false;
    QString m_rememberedKey;
    int m_currentRow = 0;
    GridSearchDialog *m_search = nullptr;
    RateListExporter *m_rateList = nullptr;

    QButtonGroup *m_tabs = nullptr;
    QToolButton *m_myPricesTab = nullptr;
    QToolButton *m_prices2Tab = nullptr;
    QToolButton *m_materialsTab = nullptr;
    QToolButton *m_serverTab = nullptr;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_kindBox = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QComboBox *m_currencyBox = nullptr;
    QComboBox *m_filterBox = nullptr;
    QAction *m_applyFilterAction = nullptr;
    QAction *m_editFiltersAction = nullptr;
    QAction *m_clearFilterAction = nullptr;
    QAction *m_editAction = nullptr;
    QList<QPointer<QAction>> m_takenByEditing; // enabled before edit mode, given back after it
    QAction *m_brigadeAction = nullptr;
    QString m_defaultBrigadeFactor = QStringLiteral("0,7");
    QAction *m_clearAction = nullptr;
    QAction *m_insertAction = nullptr;
    QAction *m_appendAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_firstAction = nullptr;
    QAction *m_lastAction = nullptr;
    QAction *m_findAction = nullptr;
    QToolBar *m_rowBar = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_leftPanel = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    QBoxLayout *m_gridLayout = nullptr; // the rate grid, the estimate's materials, the row bar
    QWidget *m_rightPanel = nullptr;
    QWidget *m_listMatPanel = nullptr;
    QToolButton *m_listMatButton = nullptr;
    MaterialsListPanel *m_materialsPanel = nullptr;
    ResourcesPanel *m_resourcesPanel = nullptr;
    QSplitter *m_rightSplitter = nullptr;
    QAction *m_resourcesAction = nullptr;
    EstimateSession *m_session = nullptr;
    bool m_materialsShown = false;
    EstimateMaterialsView *m_materialsView = nullptr;

    // Copying, recalculation and the note to rates.
    void openCopyRates();
    void openRecalculateRates();
    void openRateNote();

    void importRates();

    // The remote tab drives the grid, tree and commands of this panel.
    friend class RemoteRatesTab;
    RemoteRatesTab *m_remote = nullptr;
};

} // namespace ruvo
