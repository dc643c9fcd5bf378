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

class ElidedLabel;
class EstimateModel;
class Databases;
class EstimateSession;
class UndoJournal;

// The tab "Новый документ": the estimate grid with its toolbar, context menu,
// drag indicator, the totals under it and the total in words.
class EstimateTab : public QWidget
{
    Q_OBJECT
public:
    // Shows the grid and totals of `session`, which outlives the tab.
    explicit EstimateTab(EstimateSession &session, QWidget *parent = nullptr);
    ~EstimateTab() override;

    EstimateSession &session() { return m_session; }
    EstimateGrid &grid() { return m_grid; }
    EstimateModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    UndoJournal *journal() const;
    const TotalsResult &totals() const;
    const MaterialsTotals &materialsTotals() const;

    void setKind(DocumentKind kind);
    void setCurrency(int index);
    DocumentKind kind() const;

    // Recalculates the session; the totals row follows its signal.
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
    void showTotals();
    void refreshUndoButton();
    void syncSelection();
    void moveEditor(int column);
    void startDrag(int sourceRow, const QPoint &pos);
    void showDragIndicator(const QPoint &pos);
    void finishDrag(const QPoint &pos);
    void fitNameColumn();

    EstimateSession &m_session;
    EstimateGrid &m_grid;
    EstimateModel *m_model = nullptr;
    bool m_syncing = false;
    int m_dragSource = -1;
    bool m_dragShown = false;
    bool m_editRefused = false; // the last typed value was not taken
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
    ElidedLabel *m_materialsLabel = nullptr;
    QLineEdit *m_materialsEdit = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLineEdit *m_totalEdit = nullptr;
    QLabel *m_words = nullptr;
    QWidget *m_totalsRow = nullptr;

public:
    QWidget *totalsRow() const { return m_totalsRow; }
    QLabel *wordsLabel() const { return m_words; }
    // The row tool bar works on the estimate tab only.
    void setRowToolsEnabled(bool on);
};

} // namespace ruvo
