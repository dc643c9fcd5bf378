#pragma once

#include "core/catalogue/CatalogueRow.h"
#include "core/estimate/EstimateGrid.h"
#include "core/estimate/EstimateTotals.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;

namespace ruvo {

class EstimateModel;
class Databases;
class UndoJournal;

// The tab "Новый документ": the estimate grid with its toolbar, context menu,
// drag indicator, the totals under it and the total in words.
class EstimateTab : public QWidget
{
    Q_OBJECT
public:
    explicit EstimateTab(QWidget *parent = nullptr);
    ~EstimateTab() override;

    void setDatabases(Databases *databases);
    // A new document: no rows, the undo journal and its clipboard emptied.
    void newDocument();

    EstimateGrid &grid() { return m_grid; }
    EstimateModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    UndoJournal *journal() const { return m_journal.get(); }
    const TotalsResult &totals() const { return m_totals; }
    const MaterialsTotals &materialsTotals() const { return m_materials; }

    void setKind(DocumentKind kind);
    // The parameter amounts that enter the works value.
    void setAmounts(const DocumentAmounts &amounts) { m_amounts = amounts; }
    void setCurrency(int index);
    DocumentKind kind() const { return m_kind; }

    // Recomputes every total from scratch and shows it.
    void computeTotals();
    // Follows up a core operation: totals, modified state, messages.
    void follow(const EstimateChange &change);

    // The toolbar and the context menu.
    void goToFirstRow();
    void goToLastRow();
    void appendRow();
    void insertRow();
    // Asks first.
    void deleteRow();
    void addHeading();
    void addSectionTotal();
    void undo();
    void cutRows();
    void copyRows();
    void pasteRows();
    // A catalogue rate or sub-kind carried into the estimate.
    void transferFromCatalogue(const CatalogueRow &row, const QString &resursTable);

signals:
    void modified();
    void statusText(const QString &text);
    // Whether the coefficient set has a VAT row, and its mode.
    void vatRowChanged(bool present, bool included);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolBar();
    void buildGrid();
    void buildTotals();
    void refreshUndoButton();
    void syncSelection();
    void moveEditor(int column);
    void startDrag(int sourceRow, const QPoint &pos);
    void showDragIndicator(const QPoint &pos);
    void finishDrag(const QPoint &pos);
    void fitNameColumn();

    Databases *m_databases = nullptr;
    EstimateGrid m_grid;
    std::unique_ptr<UndoJournal> m_journal;
    EstimateModel *m_model = nullptr;
    TotalsResult m_totals;
    MaterialsTotals m_materials;
    DocumentKind m_kind = DocumentKind::Estimate;
    DocumentAmounts m_amounts;
    int m_currency = 0;
    bool m_syncing = false;
    int m_dragSource = -1;
    bool m_dragShown = false;
    QString m_lastWarning;

    QToolBar *m_toolBar = nullptr;
    QAction *m_firstRowAction = nullptr;
    QAction *m_lastRowAction = nullptr;
    QAction *m_appendRowAction = nullptr;
    QAction *m_insertRowAction = nullptr;
    QAction *m_deleteRowAction = nullptr;
    QAction *m_headingAction = nullptr;
    QAction *m_sectionTotalAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QMenu *m_contextMenu = nullptr;
    QTableView *m_view = nullptr;
    QWidget *m_dragIndicator = nullptr;
    QList<QLabel *> m_dragLabels;
    QLabel *m_worksLabel = nullptr;
    QLineEdit *m_worksEdit = nullptr;
    QLabel *m_materialsLabel = nullptr;
    QLineEdit *m_materialsEdit = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLineEdit *m_totalEdit = nullptr;
    QLabel *m_words = nullptr;
    QWidget *m_totalsRow = nullptr;

public:
    QWidget *totalsRow() const { return m_totalsRow; }
};

} // namespace ruvo
