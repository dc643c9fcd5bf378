#include "ui/estimate/EstimateTab.h"

#include "core/catalogue/CatalogueEditing.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/common/NumberText.h"
#include "core/data/Databases.h"
#include "core/estimate/MaterialLine.h"
#include "core/estimate/RateTransfer.h"
#include "core/estimate/UndoJournal.h"
#include "ui/app/GlyphIcon.h"
#include "ui/estimate/EstimateModel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {

namespace {

QAction *gridAction(QObject *parent, const char *name, const QString &hint, const QIcon &icon)
{
    auto *a = new QAction(icon, hint, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

QIcon std(QStyle::StandardPixmap p)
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

EstimateTab::EstimateTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabItem1"));
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Подтверждение"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    layout->addWidget(m_bar);
    buildGrid();
    layout->addWidget(StringGridDoc, 1);
    buildTotals();
    layout->addWidget(m_totalsRow);
    m_words = new QLabel(this);
    m_words->setObjectName(QStringLiteral("LabelInWord"));
    m_words->setWordWrap(true);
    m_words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_words);
}

EstimateTab::~EstimateTab()
{
    m_grid.setJournal(nullptr);
}

void EstimateTab::buildToolBar()
{
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("ToolBarDoc"));
    m_bar->setIconSize(QSize(20, 20));
    const QColor steel(0x46, 0x82, 0xB4), cyan(0x00, 0x8B, 0x8B);
    ToolFirstRowDoc = gridAction(m_bar, "ToolFirstRowDoc", QStringLiteral("К первой строке"),
                                 std(QStyle::SP_ArrowUp));
    ToolLastRowDoc = gridAction(m_bar, "ToolLastRowDoc", QStringLiteral("К последней строке"),
                                std(QStyle::SP_ArrowDown));
    ToolAddRowDoc
        = gridAction(m_bar, "ToolAddRowDoc", QStringLiteral("Добавить строку в конец документа"),
                     glyphIcon(QStringLiteral("+"), QColor(0x2E, 0x7D, 0x32)));
    ToolInsertRowDoc = gridAction(m_bar, "ToolInsertRowDoc", QStringLiteral("Вставить строку"),
                                  glyphIcon(QStringLiteral("↳"), QColor(0x2E, 0x7D, 0x32)));
    ToolDeleteRowDoc = gridAction(m_bar, "ToolDeleteRowDoc", QStringLiteral("Удалить строку"),
                                  std(QStyle::SP_TrashIcon));
    ToolAddRazdel = gridAction(m_bar, "ToolAddRazdel",
                               EstimateGrid::sectionButtonHint(SectionButtonState::Section),
                               glyphIcon(QStringLiteral("Р"), steel));
    ToolEndRazdel = gridAction(m_bar, "ToolEndRazdel", QStringLiteral("Вставить окончание раздела"),
                               glyphIcon(QStringLiteral("Σ"), steel));
    ToolReturn
        = gridAction(m_bar, "ToolReturn", UndoJournal::defaultHint(), std(QStyle::SP_ArrowBack));
    ToolReturn->setEnabled(false);
    for (QAction *a : {ToolFirstRowDoc, ToolLastRowDoc, ToolAddRowDoc, ToolInsertRowDoc,
                       ToolDeleteRowDoc, ToolAddRazdel, ToolEndRazdel, ToolReturn})
        m_bar->addAction(a);
    connect(ToolFirstRowDoc, &QAction::triggered, this, &EstimateTab::ToolFirstRowDocClick);
    connect(ToolLastRowDoc, &QAction::triggered, this, &EstimateTab::ToolLastRowDocClick);
    connect(ToolAddRowDoc, &QAction::triggered, this, &EstimateTab::ToolAddRowDocClick);
    connect(ToolInsertRowDoc, &QAction::triggered, this, &EstimateTab::ToolInsertRowDocClick);
    connect(ToolDeleteRowDoc, &QAction::triggered, this, &EstimateTab::ToolDeleteRowDocClick);
    connect(ToolAddRazdel, &QAction::triggered, this, &EstimateTab::ToolAddRazdelClick);
    connect(ToolEndRazdel, &QAction::triggered, this, &EstimateTab::ToolEndRazdelClick);
    connect(ToolReturn, &QAction::triggered, this, &EstimateTab::ToolReturnClick);
    Q_UNUSED(cyan);
}

void EstimateTab::buildGrid()
{
    StringGridDoc = new QTableView(this);
    StringGridDoc->setObjectName(QStringLiteral("StringGridDoc"));
    m_model = new EstimateModel(m_grid, this);
    StringGridDoc->setModel(m_model);
    for (int c = colidRasDoc; c <= colSelect; ++c)
        StringGridDoc->setColumnHidden(c, true);
    StringGridDoc->verticalHeader()->setVisible(false);
    StringGridDoc->verticalHeader()->setDefaultSectionSize(22);
    StringGridDoc->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridDoc->horizontalHeader()->setHighlightSections(false);
    StringGridDoc->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridDoc->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGridDoc->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    StringGridDoc->setWordWrap(false);
    StringGridDoc->setItemDelegate(new PlainDelegate(StringGridDoc));
    StringGridDoc->setColumnWidth(colNumDoc, 40);
    StringGridDoc->setColumnWidth(colNumRasDoc, 70);
    StringGridDoc->setColumnWidth(colEdIzmDoc, 70);
    StringGridDoc->setColumnWidth(colKolvoDoc, 80);
    StringGridDoc->setColumnWidth(colPriceDoc, 90);
    StringGridDoc->setColumnWidth(colSumDoc, 100);
    StringGridDoc->installEventFilter(this);
    StringGridDoc->viewport()->installEventFilter(this);
    StringGridDoc->viewport()->setMouseTracking(true);
    connect(StringGridDoc->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { syncSelection(); });
    connect(m_model, &EstimateModel::edited, this, &EstimateTab::follow);
    // Enter in the quantity cell goes on to the price and back.
    connect(StringGridDoc->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const int col = StringGridDoc->currentIndex().column();
                if (col == colKolvoDoc)
                    moveEditor(colPriceDoc);
                else if (col == colPriceDoc)
                    moveEditor(colKolvoDoc);
            });

    PopupMenuDoc = new QMenu(this);
    PopupMenuDoc->setObjectName(QStringLiteral("PopupMenuDoc"));
    pmCut = PopupMenuDoc->addAction(QStringLiteral("Вырезать строки"));
    pmCut->setObjectName(QStringLiteral("pmCut"));
    pmCut->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    pmCopy = PopupMenuDoc->addAction(QStringLiteral("Копировать строки"));
    pmCopy->setObjectName(QStringLiteral("pmCopy"));
    pmCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    pmPaste = PopupMenuDoc->addAction(QStringLiteral("Вставить строки из буфера"));
    pmPaste->setObjectName(QStringLiteral("pmPaste"));
    pmPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    for (QAction *a : {pmCut, pmCopy, pmPaste}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        StringGridDoc->addAction(a);
    }
    connect(pmCut, &QAction::triggered, this, &EstimateTab::pmCutClick);
    connect(pmCopy, &QAction::triggered, this, &EstimateTab::pmCopyClick);
    connect(pmPaste, &QAction::triggered, this, &EstimateTab::pmPasteClick);
    StringGridDoc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGridDoc, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmCut->setEnabled(m_grid.canCutOrCopy());
        pmCopy->setEnabled(m_grid.canCutOrCopy());
        pmPaste->setEnabled(m_grid.canPaste());
        PopupMenuDoc->popup(StringGridDoc->viewport()->mapToGlobal(pos));
    });

    // The drag indicator: a strip of labels laid out like the grid's columns.
    m_dragIndicator = new QWidget(StringGridDoc->viewport());
    m_dragIndicator->setObjectName(QStringLiteral("DragIndicator"));
    m_dragIndicator->setAutoFillBackground(true);
    QPalette pal = m_dragIndicator->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE4, 0xC4));
    m_dragIndicator->setPalette(pal);
    auto *strip = new QHBoxLayout(m_dragIndicator);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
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
    auto add = [&](const char *labelName, const QString &text, const char *editName, QLabel **label,
                   QLineEdit **edit) {
        *label = new QLabel(text, m_totalsRow);
        (*label)->setObjectName(QString::fromLatin1(labelName));
        *edit = new QLineEdit(m_totalsRow);
        (*edit)->setObjectName(QString::fromLatin1(editName));
        (*edit)->setReadOnly(true);
        (*edit)->setAlignment(Qt::AlignRight);
        (*edit)->setMinimumWidth(120);
        (*edit)->setMaximumWidth(170);
        (*edit)->setText(QStringLiteral("0,00"));
        row->addWidget(*label);
        row->addWidget(*edit);
    };
    add("labSumRab", QStringLiteral("Стоимость работ"), "Edit6", &labSumRab, &Edit6);
    add("labSumMat", QStringLiteral("Стоимость материалов"), "Edit4", &labSumMat, &Edit4);
    add("Label5", QStringLiteral("Сметная стоимость"), "Edit5", &Label5, &Edit5);
    labSumMat->hide();
    Edit4->hide();
    row->addStretch();
}

void EstimateTab::setDatabases(Databases *module)
{
    m_module = module;
    m_grid.setJournal(nullptr);
    m_journal.reset();
    if (m_module) {
        m_journal = std::make_unique<UndoJournal>(m_module->undoJournal());
        m_grid.setJournal(m_journal.get());
    }
}

void EstimateTab::showError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Руво-Смета"), text, QMessageBox::Yes);
}

void EstimateTab::newDocument()
{
    m_grid.clear();
    if (m_journal) {
        try {
            m_journal->reset();
        } catch (const Error &e) {
            showError(e.message());
        }
    }
    ToolAddRazdel->setToolTip(EstimateGrid::sectionButtonHint(m_grid.sectionButton()));
    refreshUndoButton();
    computeTotals();
}

void EstimateTab::setKind(DocumentKind kind)
{
    m_kind = kind;
    computeTotals();
}

void EstimateTab::setCurrency(int index)
{
    m_currency = index;
    computeTotals();
}

void EstimateTab::computeTotals()
{
    TotalsInput in;
    in.kind = m_kind;
    in.amounts = m_amounts;
    in.currency = AmountInWords::currencyAt(m_currency);
    if (m_module) {
        try {
            SqliteDatabase &db = m_module->estimate().db();
            in.koef = CoefficientSet::readAll(db);
            m_materials = EstimateTotals::computeMaterialsTotals(MaterialLine::readAll(db), in.koef);
        } catch (const Error &e) {
            emit statusText(e.message());
        }
    }
    in.materials = m_materials.total;
    m_totals = EstimateTotals::computeTotals(m_grid.rows(), in);
    m_grid.applySectionSums(m_totals.sectionSums);

    Edit6->setText(format2n(m_totals.worksSum));
    labSumRab->setText(m_totals.worksLabel.isEmpty() ? QStringLiteral("Стоимость работ")
                                                     : m_totals.worksLabel);
    if (m_materials.show) {
        labSumMat->setText(m_materials.label);
        Edit4->setText(format2n(m_materials.total));
        labSumMat->show();
        Edit4->show();
    }
    Label5->setText(m_totals.totalLabel);
    Edit5->setText(m_totals.totalText);
    QFont f = Edit5->font();
    f.setBold(m_totals.totalEmphasis);
    Edit5->setFont(f);
    Edit5->setStyleSheet(m_totals.totalEmphasis ? QStringLiteral("color: #00008B;") : QString());
    m_words->setText(m_totals.words);
    emit vatRowChanged(m_totals.hasVatRow, m_totals.vatIncluded);
    // A value that does not parse is told once, not on every keystroke.
    const QString warning = !m_totals.warning.isEmpty() ? m_totals.warning : m_materials.warning;
    if (!warning.isEmpty() && warning != m_lastWarning)
        emit statusText(warning);
    m_lastWarning = warning;
}

void EstimateTab::refreshUndoButton()
{
    if (!m_journal)
        return;
    ToolReturn->setEnabled(m_journal->buttonEnabled());
    ToolReturn->setToolTip(m_journal->buttonHint());
}

void EstimateTab::follow(const EstimateChange &change)
{
    if (!change.message.isEmpty())
        emit statusText(change.message);
    if (change.recalc)
        computeTotals();
    if (change.modified)
        emit modified();
    ToolAddRazdel->setToolTip(EstimateGrid::sectionButtonHint(m_grid.sectionButton()));
    refreshUndoButton();
    // Keep the view's current cell on the core's current cell.
    if (m_grid.hasCurrentRow()) {
        m_syncing = true;
        StringGridDoc->setCurrentIndex(m_model->index(m_grid.currentRow(), m_grid.currentColumn()));
        m_syncing = false;
    }
}

void EstimateTab::syncSelection()
{
    if (m_syncing)
        return;
    const QModelIndex idx = StringGridDoc->currentIndex();
    if (!idx.isValid()) {
        m_grid.selectNone();
    } else if (!m_grid.selectCell(idx.row(), idx.column())) {
        // "№" cannot be selected: the name cell of the row takes its place.
        m_grid.selectCell(idx.row(), colNameRabDoc);
    }
    emit statusText(m_grid.statusText());
    StringGridDoc->viewport()->update();
}

void EstimateTab::moveEditor(int column)
{
    if (!m_grid.hasCurrentRow())
        return;
    const QModelIndex idx = m_model->index(m_grid.currentRow(), column);
    StringGridDoc->setCurrentIndex(idx);
    if (m_model->flags(idx) & Qt::ItemIsEditable)
        StringGridDoc->edit(idx);
}

void EstimateTab::ToolFirstRowDocClick()
{
    m_grid.selectFirstRow();
    follow({});
    StringGridDoc->setFocus();
}

void EstimateTab::ToolLastRowDocClick()
{
    m_grid.selectLastRow();
    follow({});
    StringGridDoc->setFocus();
}

void EstimateTab::ToolAddRowDocClick()
{
    follow(m_grid.appendRow());
    StringGridDoc->setFocus();
}

void EstimateTab::ToolInsertRowDocClick()
{
    follow(m_grid.InsertRow());
    StringGridDoc->setFocus();
}

void EstimateTab::ToolDeleteRowDocClick()
{
    const QString question = m_grid.deleteQuestion();
    if (question.isEmpty() || !confirm(question))
        return;
    follow(m_grid.DeleteRowDoc());
}

void EstimateTab::ToolAddRazdelClick()
{
    follow(m_grid.addHeading());
    StringGridDoc->setFocus();
}

void EstimateTab::ToolEndRazdelClick()
{
    follow(m_grid.addTotal());
    StringGridDoc->setFocus();
}

void EstimateTab::ToolReturnClick()
{
    if (!m_journal)
        return;
    try {
        follow(m_journal->undo(m_grid));
    } catch (const Error &e) {
        showError(e.message());
    }
}

void EstimateTab::pmCutClick()
{
    if (m_grid.canCutOrCopy())
        follow(m_grid.cutMarked());
}

void EstimateTab::pmCopyClick()
{
    if (m_grid.canCutOrCopy())
        follow(m_grid.copyMarked());
}

void EstimateTab::pmPasteClick()
{
    if (m_grid.canPaste())
        follow(m_grid.paste());
}

void EstimateTab::ColWidthDocName()
{
    int others = 0;
    for (int c : {int(colNumDoc), int(colNumRasDoc), int(colEdIzmDoc), int(colKolvoDoc),
                  int(colPriceDoc), int(colSumDoc)})
        others += StringGridDoc->columnWidth(c);
    StringGridDoc->setColumnWidth(colNameRabDoc, std::max(150, width() - others - 23));
}

void EstimateTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ColWidthDocName();
}

void EstimateTab::transferFromCatalogue(const CatalogueRow &row, const QString &resursTable)
{
    const RateTransfer::Result r = RateTransfer::transfer(m_grid, row, resursTable);
    if (!r.change.done)
        return;
    if (!r.rateKey.isEmpty() && m_module) {
        try {
            CatalogueEditing::addLinkedMaterials(m_module->catalogue().db(), r.resursTable,
                                                 r.rateKey, m_module->estimate().db());
        } catch (const Error &e) {
            showError(e.message());
        }
    }
    follow(r.change);
    emit modified();
    StringGridDoc->setFocus();
    if (r.editQuantity)
        moveEditor(colKolvoDoc);
}

void EstimateTab::startDrag(int sourceRow, const QPoint &)
{
    m_dragSource = sourceRow;
    const EstimateRow &row = m_grid.row(sourceRow);
    for (int c = colNumDoc; c <= colSumDoc; ++c) {
        m_dragLabels[c]->setText(row.cell(c));
        m_dragLabels[c]->setFixedWidth(StringGridDoc->columnWidth(c)
                                       + (c == colNameRabDoc ? 1 : 0));
    }
    m_dragIndicator->setFixedHeight(22);
}

void EstimateTab::showDragIndicator(const QPoint &pos)
{
    m_dragIndicator->move(0, std::max(0, pos.y() - 22 - 5));
    m_dragIndicator->show();
    m_dragIndicator->raise();
    m_dragShown = true;
    m_model->setDragging(true);
    StringGridDoc->viewport()->setCursor(Qt::DragMoveCursor);
    const int under = StringGridDoc->rowAt(pos.y());
    if (under >= 0) {
        m_syncing = true;
        StringGridDoc->setCurrentIndex(m_model->index(under, colNameRabDoc));
        m_syncing = false;
        m_grid.selectCell(under, colNameRabDoc);
    }
}

void EstimateTab::finishDrag(const QPoint &pos)
{
    m_dragIndicator->hide();
    m_dragShown = false;
    m_model->setDragging(false);
    StringGridDoc->viewport()->unsetCursor();
    const int target = StringGridDoc->rowAt(pos.y());
    const int source = m_dragSource;
    m_dragSource = -1;
    if (target < 0 || source < 0 || target == source)
        return;
    follow(m_grid.MoveRowDoc(source, target));
}

bool EstimateTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGridDoc && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Shift with Up or Down marks the row before the selection moves.
        if ((ke->modifiers() & Qt::ShiftModifier)
            && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && m_grid.hasCurrentRow()) {
            m_grid.toggleMark(m_grid.currentRow());
            StringGridDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
            const int next = m_grid.currentRow() + (ke->key() == Qt::Key_Up ? -1 : 1);
            if (next >= 0 && next < m_grid.rowCount())
                StringGridDoc->setCurrentIndex(m_model->index(next, m_grid.currentColumn()));
            StringGridDoc->viewport()->update();
            return true;
        }
        // The open editor takes its own keys: an Enter reaching the view means
        // no cell is being edited.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            const int col = StringGridDoc->currentIndex().column();
            if (col == colKolvoDoc || col == colPriceDoc) {
                moveEditor(col == colKolvoDoc ? colPriceDoc : colKolvoDoc);
                return true;
            }
        }
    }
    if (watched == StringGridDoc->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton)
                break;
            // A plain press ends marking: every mark goes.
            if (m_grid.rowCount() > 0 && m_grid.hasMarks()) {
                m_grid.clearMarks();
                StringGridDoc->viewport()->update();
            }
            const QPoint p = me->position().toPoint();
            const int row = StringGridDoc->rowAt(p.y());
            if (row >= 0 && StringGridDoc->columnAt(p.x()) == colNumDoc) {
                startDrag(row, p);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            const QPoint p = me->position().toPoint();
            const int row = StringGridDoc->rowAt(p.y());
            if (m_dragSource >= 0 && (me->buttons() & Qt::LeftButton) && m_grid.rowCount() >= 2) {
                if (row >= 0)
                    showDragIndicator(p);
                else
                    StringGridDoc->viewport()->setCursor(Qt::ForbiddenCursor);
                return true;
            }
            if (row >= 0 && StringGridDoc->columnAt(p.x()) == colNumDoc)
                StringGridDoc->viewport()->setCursor(Qt::PointingHandCursor);
            else
                StringGridDoc->viewport()->unsetCursor();
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (m_dragSource >= 0) {
                if (m_dragShown)
                    finishDrag(me->position().toPoint());
                m_dragSource = -1;
                StringGridDoc->setSelectionBehavior(QAbstractItemView::SelectItems);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            StringGridDoc->setSelectionBehavior(QAbstractItemView::SelectItems);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvo
