#pragma once

#include "core/catalogue/RateCatalogue.h"
#include "core/data/WorkPaths.h"

#include <QWidget>
#include <functional>

class QAction;
class QButtonGroup;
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
class RateSearchDialog;
class Databases;

// The lower half of the main window: the rate catalogues with their tab row,
// category tree, toolbar, grid and rate editing, and the right panel that the
// materials list lives in.
class CataloguePanel : public QWidget
{
    Q_OBJECT
public:
    explicit CataloguePanel(const WorkPaths &paths, QWidget *parent = nullptr);
    ~CataloguePanel() override;

    void setDatabases(Databases *module) { m_module = module; }
    // Start-up: currency and brigade mode from the settings, then one read.
    void start(int currency, bool brigadeMode);

    const RateCatalogue &catalogue() const { return m_cat; }
    CatalogueModel *model() const { return m_model; }
    QTableView *grid() const { return StringGridRas; }
    QTreeWidget *tree() const { return ListBox1; }
    QComboBox *kindList() const { return ComboBox2; }
    QComboBox *wordFilter() const { return cmbFilterRas; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *rightPanel() const { return PanelRasRight; }
    QWidget *listMatPanel() const { return m_listMatPanel; }
    QToolButton *listMatButton() const { return spdListMat; }
    int currency() const { return m_cat.currency; }
    bool brigadeMode() const { return m_cat.brigadeMode; }
    bool editMode() const { return m_editMode; }
    bool catalogueChanged() const { return m_changed; }
    int currentRow() const;
    void selectRow(int row, int column = 1);

    // Handlers.
    void reloadRates();
    void tabMyPriceClick();
    void tabPrice2Click();
    void ComboBox2ClosePopup(int index);
    void ListBox1Click(QTreeWidgetItem *item);
    void ListBox1DblClick(QTreeWidgetItem *item);
    void Edit1KeyUp();
    void SpdOKFilterClick();
    void SpdClearFilterClick();
    void SpdEditFilterClick();
    void EditValutaChange(int index);
    void spdRasBrigClick(bool pressed);
    void ColWidthRasName();
    void ToolEditRasRightClick(bool pressed);
    void ToolRasInsRowClick();
    void ToolRasAddRowClick();
    void ToolRasDelRowClick();
    void ToolRasFirstRowClick();
    void ToolRasLastRowClick();
    void ToolClearClick();
    void ToolFindClick();
    void StringGridRasDblClick();
    // The rate list: 0 sheet shown, 1 PDF shown, 2 preview with printing.
    void ExportRasExcel(int mode);

    // The companion manager takes rate lists in its mode: the main window
    // tells whether it is on and starts it with an action code.
    std::function<bool()> companionMode;
    std::function<void(const QString &actionn)> startCompanion;

    // Yes/No questions; tests replace it.
    std::function<bool(const QString &text)> confirm;

signals:
    void statusText(const QString &text);
    // 0 "50/50", 2 "Расценки": edit mode shows the catalogue alone.
    void viewModeRequested(int mode);
    void currencyChanged(int index);
    // A rate or sub-kind to carry into the estimate.
    void transferRequested(const ruvo::CatalogueRow &row, const QString &resursTable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTabs(QLayout *outer);
    void buildToolBar(QLayout *outer);
    void buildBody(QLayout *outer);
    void showError(const QString &text);
    void applyRead(const CatalogueRead &read);
    void setBrowsingEnabled(bool on);
    void filterEntered();
    void filterPicked(int index);
    void restoreFilterPlaceholder();
    void reconnectPrice();

    WorkPaths m_paths;
    Databases *m_module = nullptr;
    RateCatalogue m_cat;
    CatalogueModel *m_model = nullptr;
    bool m_editMode = false;
    bool m_changed = false;
    QString m_rememberedKey;
    int m_currentRow = 0;
    RateSearchDialog *m_find = nullptr;

    QButtonGroup *m_tabs = nullptr;
    QToolButton *tabMyPrice = nullptr;
    QToolButton *tabPrice2 = nullptr;
    QToolButton *tabMaterial = nullptr;
    QToolButton *tabPriceServer = nullptr;
    QToolBar *ToolBarRas = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QComboBox *EditValuta = nullptr;
    QComboBox *cmbFilterRas = nullptr;
    QAction *SpdOKFilter = nullptr;
    QAction *SpdEditFilter = nullptr;
    QAction *SpdClearFilter = nullptr;
    QAction *ToolEditRasRight = nullptr;
    QAction *spdRasBrig = nullptr;
    QAction *ToolClear = nullptr;
    QAction *ToolRasInsRow = nullptr;
    QAction *ToolRasAddRow = nullptr;
    QAction *ToolRasDelRow = nullptr;
    QAction *ToolRasFirstRow = nullptr;
    QAction *ToolRasLastRow = nullptr;
    QAction *ToolFind = nullptr;
    QToolBar *ToolBar3 = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *PanelRasLeft = nullptr;
    QTreeWidget *ListBox1 = nullptr;
    QTableView *StringGridRas = nullptr;
    QWidget *PanelRasRight = nullptr;
    QWidget *m_listMatPanel = nullptr;
    QToolButton *spdListMat = nullptr;
};

} // namespace ruvo
