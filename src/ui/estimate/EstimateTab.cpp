/*
 * The estimate tab: a toolbar of row actions, a QTableView over EstimateModel, a row of read-only
 * totals and a label for the total in words. Each row action calls the EstimateGrid held by the
 * session and passes the returned EstimateChange to follow, which posts its message, recounts
 * resources, recalculates, signals modified, refreshes the undo button and puts the view's current
 * cell on the grid's current cell. The view's own current-cell changes go the other way through
 * syncSelection, and m_syncing keeps the two from feeding each other. An event filter on the view
 * and its viewport adds Shift-arrow row marking, Enter between quantity and price, and dragging a
 * row by its "№" cell.
 */
#include "ui/estimate/EstimateTab.h"

#include "core/app/EstimateSession.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/estimate/MaterialLine.h"
#include "core/estimate/RateTransfer.h"
#include "core/estimate/UndoJournal.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/GlyphIcon.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/EstimateModel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace ruvo {

namespace {

// The hint serves as the action's text and tooltip; the object name lets other code find the
// action.
QAction *gridAction(QObject *parent, const char *name, const QString &hint, const QIcon &icon)
{
    auto *a = new QAction(icon, hint, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

QIcon standardIcon(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

// The model gives every cell its colours (the selected cell, marks, the "№"
// column); the style's own selection and focus frame must not paint over them.
class PlainDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, o, index);
    }
};

} // namespace

EstimateTab::EstimateTab(EstimateSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_grid(session.grid())
{
    setObjectName(QStringLiteral("TabItem1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    layout->addWidget(m_toolBar);
    buildGrid();
    layout->addWidget(m_view, 1);
    buildTotals();
    layout->addWidget(m_totalsRow);
    m_words = new QLabel(this);
    m_words->setObjectName(QStringLiteral("LabelInWord"));
    m_words->setWordWrap(true);
    m_words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_words);
    connect(&m_session, &EstimateSession::totalsChanged, this, &EstimateTab::showTotals);
    connect(&m_session, &EstimateSession::brigadeChanged, this, [this] {
        if (m_session.brigadeShown())
            showTotals();
    });
    connect(&m_session, &EstimateSession::documentReplaced, this, [this] {
        // Another document: the materials box waits for its materials.
        m_materialsLabel->setVisible(m_session.materialsTotals().show);
        m_materialsEdit->setVisible(m_session.materialsTotals().show);
        m_headingAction->setToolTip(EstimateGrid::sectionButtonHint(m_grid.sectionButton()));
        refreshUndoButton();
    });
    showTotals();
}

EstimateTab::~EstimateTab() = default;

UndoJournal *EstimateTab::journal() const
{
    return m_session.journal();
}

const TotalsResult &EstimateTab::totals() const
{
    return m_session.totals();
}

const MaterialsTotals &EstimateTab::materialsTotals() const
{
    return m_session.materialsTotals();
}

DocumentKind EstimateTab::kind() const
{
    return m_session.params().kind;
}

void EstimateTab::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarDoc"));
    m_toolBar->setIconSize(QSize(20, 20));
    const QColor steel(0x46, 0x82, 0xB4), cyan(0x00, 0x8B, 0x8B);
    m_firstRowAction = gridAction(m_toolBar, "ToolFirstRowDoc", QStringLiteral("К первой строке"),
                                  standardIcon(QStyle::SP_ArrowUp));
    m_lastRowAction = gridAction(m_toolBar, "ToolLastRowDoc", QStringLiteral("К последней строке"),
                                 standardIcon(QStyle::SP_ArrowDown));
    m_appendRowAction = gridAction(m_toolBar, "ToolAddRowDoc",
                                   QStringLiteral("Добавить строку в конец документа"),
                                   glyphIcon(QStringLiteral("+"), QColor(0x2E, 0x7D, 0x32)));
    m_insertRowAction = gridAction(m_toolBar, "ToolInsertRowDoc", QStringLiteral("Вставить строку"),
                                   glyphIcon(QStringLiteral("↳"), QColor(0x2E, 0x7D, 0x32)));
    m_deleteRowAction = gridAction(m_toolBar, "ToolDeleteRowDoc", QStringLiteral("Удалить строку"),
                                   standardIcon(QStyle::SP_TrashIcon));
    m_headingAction = gridAction(m_toolBar, "ToolAddRazdel",
                                 EstimateGrid::sectionButtonHint(SectionButtonState::Section),
                                 glyphIcon(QStringLiteral("Р"), steel));
    m_sectionTotalAction
        = gridAction(m_toolBar, "ToolEndRazdel", QStringLiteral("Вставить окончание раздела"),
                     glyphIcon(QStringLiteral("Σ"), steel));
    m_undoAction = gridAction(m_toolBar, "ToolReturn", UndoJournal::defaultHint(),
                              standardIcon(QStyle::SP_ArrowBack));
    // It stays disabled until refreshUndoButton finds a journal whose button is enabled.
    m_undoAction->setEnabled(false);
    for (QAction *a : {m_firstRowAction, m_lastRowAction, m_appendRowAction, m_insertRowAction,
                       m_deleteRowAction, m_headingAction, m_sectionTotalAction, m_undoAction})
        m_toolBar->addAction(a);
    connect(m_firstRowAction, &QAction::triggered, this, &EstimateTab::goToFirstRow);
    connect(m_lastRowAction, &QAction::triggered, this, &EstimateTab::goToLastRow);
    connect(m_appendRowAction, &QAction::triggered, this, &EstimateTab::appendRow);
    connect(m_insertRowAction, &QAction::triggered, this, &EstimateTab::insertRow);
    connect(m_deleteRowAction, &QAction::triggered, this, &EstimateTab::deleteRow);
    connect(m_headingAction, &QAction::triggered, this, &EstimateTab::addHeading);
    connect(m_sectionTotalAction, &QAction::triggered, this, &EstimateTab::addSectionTotal);
    connect(m_undoAction, &QAction::triggered, this, &EstimateTab::undo);
    Q_UNUSED(cyan);
}

void EstimateTab::buildGrid()
{
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("StringGridDoc"));
    m_model = new EstimateModel(m_grid, this);
    m_view->setModel(m_model);
    // Every column from colidRasDoc through colSelect is hidden; the model still serves them.
    for (int c = colidRasDoc; c <= colSelect; ++c)
        m_view->setColumnHidden(c, true);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing on a cell start its editor at once.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_view->setWordWrap(false);
    m_view->setItemDelegate(new PlainDelegate(m_view));
    m_view->setColumnWidth(colNumDoc, 40);
    m_view->setColumnWidth(colNumRasDoc, 70);
    m_view->setColumnWidth(colEdIzmDoc, 70);
    m_view->setColumnWidth(colKolvoDoc, 80);
    m_view->setColumnWidth(colPriceDoc, 90);
    m_view->setColumnWidth(colSumDoc, 100);
    // Keys reach the view itself, while mouse presses and moves reach its viewport, so both carry
    // the filter.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_view->viewport()->setMouseTracking(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { syncSelection(); });
    connect(m_model, &EstimateModel::edited, this, &EstimateTab::follow);
    // Enter in the quantity cell goes on to the price and back.
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only Enter moves on; an editor closed otherwise (it lost
                // the focus) says nothing of the value typed.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                // Reading and clearing the flag together makes one refusal affect one closing
                // only.
                const bool refused = std::exchange(m_editRefused, false);
                const int col = m_view->currentIndex().column();
                // A refused value is typed again where it was: the cell keeps
                // its value and the status bar its message.
                if (refused) {
                    moveEditor(col);
                    return;
                }
                // Enter alternates between quantity and price; any other column just closes its
                // editor.
                if (col == colKolvoDoc)
                    moveEditor(colPriceDoc);
                else if (col == colPriceDoc)
                    moveEditor(colKolvoDoc);
            });

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("PopupMenuDoc"));
    m_cutAction = m_contextMenu->addAction(QStringLiteral("Вырезать строки"));
    m_cutAction->setObjectName(QStringLiteral("pmCut"));
    m_cutAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    m_copyAction = m_contextMenu->addAction(QStringLiteral("Копировать строки"));
    m_copyAction->setObjectName(QStringLiteral("pmCopy"));
    m_copyAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    m_pasteAction = m_contextMenu->addAction(QStringLiteral("Вставить строки из буфера"));
    m_pasteAction->setObjectName(QStringLiteral("pmPaste"));
    m_pasteAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    // Ctrl+Z in the grid is the undo button; an open cell editor keeps it for
    // its own text.
    m_undoAction->setShortcut(QKeySequence::Undo);
    // These shortcuts work only while the focus is in the view or one of its children.
    for (QAction *a : {m_cutAction, m_copyAction, m_pasteAction, m_undoAction}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_view->addAction(a);
    }
    connect(m_cutAction, &QAction::triggered, this, &EstimateTab::cutRows);
    connect(m_copyAction, &QAction::triggered, this, &EstimateTab::copyRows);
    connect(m_pasteAction, &QAction::triggered, this, &EstimateTab::pasteRows);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The enabled states are worked out as the menu opens; the slots check the grid again, since
    // the shortcuts bypass the menu.
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_cutAction->setEnabled(m_grid.canCutOrCopy());
        m_copyAction->setEnabled(m_grid.canCutOrCopy());
        m_pasteAction->setEnabled(m_grid.canPaste());
        m_contextMenu->popup(m_view->viewport()->mapToGlobal(pos));
    });

    // The drag indicator: a strip of labels laid out like the grid's columns.
    m_dragIndicator = new QWidget(m_view->viewport());
    m_dragIndicator->setObjectName(QStringLiteral("DragIndicator"));
    m_dragIndicator->setAutoFillBackground(true);
    QPalette pal = m_dragIndicator->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE4, 0xC4));
    m_dragIndicator->setPalette(pal);
    auto *strip = new QHBoxLayout(m_dragIndicator);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // One label for each column from colNumDoc through colSumDoc, filled and sized when a drag
    // starts.
    for (int c = colNumDoc; c <= colSumDoc; ++c) {
        auto *l = new QLabel(m_dragIndicator);
        l->setFrameShape(QFrame::Box);
        strip->addWidget(l);
        m_dragLabels << l;
    }
    m_dragIndicator->hide();
}

void EstimateTab::buildTotals()
{
    m_totalsRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_totalsRow);
    row->setContentsMargins(2, 2, 2, 2);
    // Each call makes a read-only, right-aligned figure box, puts it after its label and returns
    // it.
    auto add = [&](const char *labelName, QLabel *label, const char *editName) {
        label->setObjectName(QString::fromLatin1(labelName));
        auto *edit = new QLineEdit(m_totalsRow);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setMinimumWidth(100);
        edit->setMaximumWidth(170);
        edit->setText(QStringLiteral("0,00"));
        row->addWidget(label);
        row->addWidget(edit);
        return edit;
    };
    m_worksLabel = new QLabel(QStringLiteral("Стоимость работ"), m_totalsRow);
    m_worksEdit = add("labSumRab", m_worksLabel, "Edit6");
    // The materials line tells how its figure comes about and may be long:
    // it is cut short rather than widen the window past the screen.
    m_materialsLabel = new ElidedLabel(QStringLiteral("Стоимость материалов"), m_totalsRow);
    m_materialsEdit = add("labSumMat", m_materialsLabel, "Edit4");
    m_totalLabel = new QLabel(QStringLiteral("Сметная стоимость"), m_totalsRow);
    m_totalEdit = add("Label5", m_totalLabel, "Edit5");
    // The materials pair stays hidden until a document's totals ask for it.
    m_materialsLabel->hide();
    m_materialsEdit->hide();
    row->addStretch();
}

void EstimateTab::setKind(DocumentKind kind)
{
    m_session.setKind(kind);
}

void EstimateTab::setCurrency(int index)
{
    m_session.setCurrency(index);
}

void EstimateTab::computeTotals()
{
    m_session.recalculate();
}

void EstimateTab::setRowToolsEnabled(bool on)
{
    m_toolBar->setEnabled(on);
}

void EstimateTab::showTotals()
{
    // On the brigade tab the works figure stays the client's and the total
    // below it is the brigade's.
    const bool brigade = m_session.brigadeShown();
    // The brigade tab takes the brigade's totals for the label, total, words and VAT; otherwise
    // the client's.
    const TotalsResult &totals = brigade ? m_session.brigadeTotals().totals : m_session.totals();
    const MaterialsTotals &materials = m_session.materialsTotals();
    // The works figure always comes from the client's totals, even on the brigade tab.
    m_worksEdit->setText(format2n(m_session.totals().worksSum));
    if (brigade)
        m_worksLabel->setText(QStringLiteral("Стоимость для клиента "));
    else
        m_worksLabel->setText(totals.worksLabel.isEmpty() ? QStringLiteral("Стоимость работ")
                                                          : totals.worksLabel);
    // Written even while hidden, so that no earlier document's figure stays.
    m_materialsLabel->setText(materials.label);
    m_materialsEdit->setText(format2n(materials.total));
    // Only shown here; hiding is left to the document-replaced handler.
    if (materials.show) {
        m_materialsLabel->show();
        m_materialsEdit->show();
    }
    m_totalLabel->setText(totals.totalLabel);
    m_totalEdit->setText(totals.totalText);
    QFont f = m_totalEdit->font();
    f.setBold(totals.totalEmphasis);
    m_totalEdit->setFont(f);
    // An emphasised total is bold and dark blue; otherwise the style sheet is cleared.
    m_totalEdit->setStyleSheet(totals.totalEmphasis ? QStringLiteral("color: #00008B;")
                                                    : QString());
    m_words->setText(totals.words);
    emit vatRowChanged(totals.hasVatRow, totals.vatIncluded);
    // A value that does not parse is told once, not on every keystroke.
    const QString warning = m_session.totalsWarning();
    // The same warning twice in a row is posted once; an empty warning in between lets it be
    // posted again when it comes back.
    if (!warning.isEmpty() && warning != m_lastWarning)
        emit statusText(warning);
    m_lastWarning = warning;
}

void EstimateTab::refreshUndoButton()
{
    UndoJournal *journal = m_session.journal();
    // With no journal the button is disabled and keeps its last tooltip.
    m_undoAction->setEnabled(journal && journal->buttonEnabled());
    if (journal)
        m_undoAction->setToolTip(journal->buttonHint());
}

void EstimateTab::follow(const EstimateChange &change)
{
    if (!change.message.isEmpty())
        emit statusText(change.message);
    // On Enter the delegate commits, which runs setData and this method, before it closes the
    // editor, so the closeEditor handler finds the flag already set.
    m_editRefused = change.refused;
    if (!change.resources.isEmpty()) {
        // Resources are recounted before the totals below, so the totals see the recounted
        // amounts.
        const Outcome recount = m_session.recountResources(change.resources);
        if (!recount.succeeded())
            showOutcome(this, recount);
    }
    if (change.recalc || !change.resources.isEmpty())
        computeTotals();
    if (change.modified)
        emit modified();
    m_headingAction->setToolTip(EstimateGrid::sectionButtonHint(m_grid.sectionButton()));
    refreshUndoButton();
    // Keep the view's current cell on the core's current cell.
    if (m_grid.hasCurrentRow()) {
        // Without the flag, setCurrentIndex would run syncSelection and push the view's cell back
        // into the grid.
        m_syncing = true;
        m_view->setCurrentIndex(m_model->index(m_grid.currentRow(), m_grid.currentColumn()));
        m_syncing = false;
    }
}

void EstimateTab::syncSelection()
{
    if (m_syncing)
        return;
    // Moving to another cell drops any refusal left from the last edit.
    m_editRefused = false;
    const QModelIndex idx = m_view->currentIndex();
    if (!idx.isValid()) {
        m_grid.selectNone();
    } else if (!m_grid.selectCell(idx.row(), idx.column())) {
        // "№" cannot be selected: the name cell of the row takes its place.
        m_grid.selectCell(idx.row(), colNameRabDoc);
    }
    emit statusText(m_grid.statusText());
    m_view->viewport()->update();
}

void EstimateTab::moveEditor(int column)
{
    if (!m_grid.hasCurrentRow())
        return;
    const QModelIndex idx = m_model->index(m_grid.currentRow(), column);
    m_view->setCurrentIndex(idx);
    if (m_model->flags(idx) & Qt::ItemIsEditable)
        m_view->edit(idx);
}

void EstimateTab::goToFirstRow()
{
    m_grid.selectFirstRow();
    // A default change carries nothing to post; follow then just brings the view's current cell
    // onto the row the grid selected, and refreshes the buttons.
    follow({});
    m_view->setFocus();
}

void EstimateTab::goToLastRow()
{
    m_grid.selectLastRow();
    follow({});
    m_view->setFocus();
}

void EstimateTab::appendRow()
{
    follow(m_grid.appendRow());
    m_view->setFocus();
}

void EstimateTab::insertRow()
{
    follow(m_grid.InsertRow());
    m_view->setFocus();
}

void EstimateTab::deleteRow()
{
    const QString question = m_grid.deleteQuestion();
    // An empty question means there is nothing to delete; a declined question deletes nothing
    // either.
    if (question.isEmpty() || !confirmRemoval(this, question))
        return;
    follow(m_grid.DeleteRowDoc());
}

void EstimateTab::addHeading()
{
    follow(m_grid.addHeading());
    m_view->setFocus();
}

void EstimateTab::addSectionTotal()
{
    follow(m_grid.addTotal());
    m_view->setFocus();
}

void EstimateTab::undo()
{
    if (!m_session.journal())
        return;
    // The journal's undo acts on the grid, and its change goes through follow as an edit's would.
    runShown(this, [this] { follow(m_session.journal()->undo(m_grid)); });
}

void EstimateTab::cutRows()
{
    if (m_grid.canCutOrCopy())
        follow(m_grid.cutMarked());
}

void EstimateTab::copyRows()
{
    if (m_grid.canCutOrCopy())
        follow(m_grid.copyMarked());
}

void EstimateTab::pasteRows()
{
    if (m_grid.canPaste())
        follow(m_grid.paste());
}

void EstimateTab::fitNameColumn()
{
    int others = 0;
    for (int c : {int(colNumDoc), int(colNumRasDoc), int(colEdIzmDoc), int(colKolvoDoc),
                  int(colPriceDoc), int(colSumDoc)})
        others += m_view->columnWidth(c);
    // At the default widths the other columns take 40+70+70+80+90+100 = 450, so a tab 800 wide
    // gives the name 800 − 450 − 23 = 327; it never goes below 150.
    m_view->setColumnWidth(colNameRabDoc, std::max(150, width() - others - 23));
}

void EstimateTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNameColumn();
}

void EstimateTab::transferFromCatalogue(const CatalogueRow &row, const QString &resursTable)
{
    // A transfer that did nothing leaves the grid, materials and view untouched.
    const RateTransfer::Result r = RateTransfer::transfer(m_grid, row, resursTable);
    if (!r.change.done)
        return;
    if (!r.rateKey.isEmpty()) {
        // Linked materials are added before follow, so any recount or recalculation it starts sees
        // them.
        const Outcome added = m_session.addLinkedMaterials(r.rateKey, r.resursTable);
        if (!added.succeeded())
            showOutcome(this, added);
    }
    follow(r.change);
    // Emitted even when the change itself does not say modified.
    emit modified();
    m_view->setFocus();
    if (r.editQuantity)
        moveEditor(colKolvoDoc);
}

void EstimateTab::startDrag(int sourceRow, const QPoint &)
{
    // Recorded at the press on "№"; the strip is filled now but shown only once the mouse moves
    // with the button held.
    m_dragSource = sourceRow;
    const EstimateRow &row = m_grid.row(sourceRow);
    for (int c = colNumDoc; c <= colSumDoc; ++c) {
        m_dragLabels[c]->setText(row.cell(c));
        m_dragLabels[c]->setFixedWidth(m_view->columnWidth(c) + (c == colNameRabDoc ? 1 : 0));
    }
    m_dragIndicator->setFixedHeight(22);
}

void EstimateTab::showDragIndicator(const QPoint &pos)
{
    // The strip sits 22 + 5 = 27 pixels above the pointer, held at the top: a pointer at y = 100
    // puts it at 73, one at y = 10 at 0.
    m_dragIndicator->move(0, std::max(0, pos.y() - 22 - 5));
    m_dragIndicator->show();
    m_dragIndicator->raise();
    m_dragShown = true;
    m_model->setDragging(true);
    m_view->viewport()->setCursor(Qt::DragMoveCursor);
    // The row under the pointer becomes current in view and grid without syncSelection, so no
    // status text is posted while dragging.
    const int under = m_view->rowAt(pos.y());
    if (under >= 0) {
        m_syncing = true;
        m_view->setCurrentIndex(m_model->index(under, colNameRabDoc));
        m_syncing = false;
        m_grid.selectCell(under, colNameRabDoc);
    }
}

void EstimateTab::finishDrag(const QPoint &pos)
{
    m_dragIndicator->hide();
    m_dragShown = false;
    m_model->setDragging(false);
    m_view->viewport()->unsetCursor();
    const int target = m_view->rowAt(pos.y());
    const int source = m_dragSource;
    m_dragSource = -1;
    // Dropping outside the rows, with no drag started, or on the source row moves nothing.
    if (target < 0 || source < 0 || target == source)
        return;
    follow(m_grid.MoveRowDoc(source, target));
}

bool EstimateTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Shift with Up or Down marks the row before the selection moves.
        if ((ke->modifiers() & Qt::ShiftModifier)
            && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && m_grid.hasCurrentRow()) {
            // Marking uses row selection in the view until a drag release or double-click restores
            // item selection.
            m_grid.toggleMark(m_grid.currentRow());
            m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
            const int next = m_grid.currentRow() + (ke->key() == Qt::Key_Up ? -1 : 1);
            // At the first or last row the mark still toggles but the current cell stays.
            if (next >= 0 && next < m_grid.rowCount())
                m_view->setCurrentIndex(m_model->index(next, m_grid.currentColumn()));
            m_view->viewport()->update();
            return true;
        }
        // The editor passes its Enter on to the view; the value is committed
        // after it, and the editor's closing moves on (or stays on a refused
        // value). Only an Enter on a cell not being edited moves from here.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            const int col = m_view->currentIndex().column();
            if (col == colKolvoDoc || col == colPriceDoc) {
                if (!m_view->indexWidget(m_view->currentIndex()))
                    moveEditor(col == colKolvoDoc ? colPriceDoc : colKolvoDoc);
                // Enter in these two columns is consumed here either way.
                return true;
            }
        }
    }
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton)
                break;
            // A plain press ends marking: every mark goes.
            if (m_grid.rowCount() > 0 && m_grid.hasMarks()) {
                m_grid.clearMarks();
                m_view->viewport()->update();
            }
            const QPoint p = me->position().toPoint();
            const int row = m_view->rowAt(p.y());
            // A press on "№" starts a drag and is consumed, so the view's current cell does not
            // move to it.
            if (row >= 0 && m_view->columnAt(p.x()) == colNumDoc) {
                startDrag(row, p);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            const QPoint p = me->position().toPoint();
            const int row = m_view->rowAt(p.y());
            // A drag runs only while the left button is held and the grid has at least two rows;
            // off the rows the cursor shows the drop is refused.
            if (m_dragSource >= 0 && (me->buttons() & Qt::LeftButton) && m_grid.rowCount() >= 2) {
                if (row >= 0)
                    showDragIndicator(p);
                else
                    m_view->viewport()->setCursor(Qt::ForbiddenCursor);
                return true;
            }
            // Hovering over "№" shows the hand that says the row can be dragged.
            if (row >= 0 && m_view->columnAt(p.x()) == colNumDoc)
                m_view->viewport()->setCursor(Qt::PointingHandCursor);
            else
                m_view->viewport()->unsetCursor();
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (m_dragSource >= 0) {
                // A release without any move only drops the recorded source.
                if (m_dragShown)
                    finishDrag(me->position().toPoint());
                m_dragSource = -1;
                m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            // A double-click restores item selection after any Shift-arrow marking.
            m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvo
