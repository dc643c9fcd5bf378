#pragma once

#include "core/common/WorkPaths.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QTableView;

namespace ruvo {

class CatalogueStore;
class EstimateMaterialsModel;
class EstimateSession;
class GridSearchDialog;
struct MaterialListRow;

// The catalogue panel's tab "Материалы": the open estimate's materials in
// place of the rates, with the customer's-materials and whole-packs boxes
// and the cost of the materials.
class EstimateMaterialsView : public QWidget
{
    Q_OBJECT
public:
    explicit EstimateMaterialsView(const WorkPaths &paths, QWidget *parent = nullptr);

    void setStore(CatalogueStore *store);
    // The cost of the materials follows the session's totals.
    void setSession(EstimateSession *session);

    QTableView *grid() const { return m_grid; }
    EstimateMaterialsModel *model() const { return m_model; }
    QCheckBox *customersBox() const { return m_customersBox; }
    QCheckBox *wholePacksBox() const { return m_wholePacksBox; }

    // Reads the materials again, the current cell kept where it can be.
    void reload();
    // "Целыми упаковками": kept in the settings; the listed quantities follow at once.
    void setWholePacks(bool on);
    void insertEmpty();
    void appendEmpty();
    void deleteCurrent();
    void goToFirst();
    void goToLast();
    void openSearch();
    // The row of the estimate's materials that has this material's name; -1
    // when none has.
    int listedRow(const MaterialListRow &row);
    // The quantity of row `row` made current.
    void pointAt(int row);
    // A material of a list as a new row, or into the current row when
    // "Вставить строку" left it empty; the customer's at a price of 0.
    void add(const MaterialListRow &row);

signals:
    // The estimate's materials were edited here: totals and document follow.
    void edited();

private:
    WorkPaths m_paths;
    CatalogueStore *m_store = nullptr;
    EstimateSession *m_session = nullptr;
    EstimateMaterialsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QCheckBox *m_customersBox = nullptr;
    QCheckBox *m_wholePacksBox = nullptr;
    QLabel *m_total = nullptr;
    GridSearchDialog *m_search = nullptr;
};

} // namespace ruvo
