/*
 * Builds the brigade tab: a table over BrigadeModel, and a panel with the brigade total, the
 * income text, the default factor edit and two radio buttons. The buttons choose between prices
 * from rates and client price times k. Choosing a mode by click, or following the catalogue's
 * mode, rebuilds the brigade through the session with the shown mode and factor; the apply button
 * writes the factor into every row. The session's brigadeChanged and documentReplaced signals
 * drive showState(), which refreshes the model and the total. Changes leave through
 * settingsChanged for the owner to store byFactor() and defaultFactor(), and the current row's
 * name goes out as status text.
 */
#include "ui/estimate/BrigadeTab.h"

#include "core/app/EstimateSession.h"
#include "core/common/NumberText.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/BrigadeModel.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

BrigadeTab::BrigadeTab(EstimateSession &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("TabItem2"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_model = new BrigadeModel(session, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("StringGridBrig"));
    m_view->setModel(m_model);
    m_view->setFont(QFont(QStringLiteral("Tahoma"), m_view->font().pointSize()));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing over a selected cell start an edit at once; the model decides
    // which cells accept it.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(22);
    // The id column stays in the model for the rows but is never shown.
    m_view->setColumnHidden(colIdBrig, true);
    QHeaderView *h = m_view->horizontalHeader();
    // Indexed by column number, so it needs exactly BrigadeColumnCount entries. The name and id
    // columns are skipped below: one stretches and the other is hidden.
    const int widths[BrigadeColumnCount] = {40, 65, 0, 65, 70, 80, 95, 0, 50, 95, 105};
    for (int c = 0; c < BrigadeColumnCount; ++c) {
        if (c != colNameRabBrig && c != colIdBrig)
            m_view->setColumnWidth(c, widths[c]);
    }
    h->setSectionResizeMode(colNameRabBrig, QHeaderView::Stretch);
    // The filter catches Enter on a cell that is not being edited; see eventFilter.
    m_view->installEventFilter(this);
    layout->addWidget(m_view, 1);

    // Enter in a brigade price or k ends the edit and goes on to the sum.
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only an edit ended with Enter (SubmitModelCache) moves on. Tab, Escape and loss
                // of focus leave the current cell where it is.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const int row = m_view->currentIndex().row();
                // The move waits one turn of the event loop, until the view has finished closing
                // the editor. The row is checked again because the model may have been reset
                // meanwhile.
                QTimer::singleShot(0, this, [this, row] {
                    if (row >= 0 && row < m_model->rowCount())
                        m_view->setCurrentIndex(m_model->index(row, colSumBrig));
                });
            });
    connect(m_model, &BrigadeModel::refused, this,
            [this](const Outcome &o) { showOutcome(this, o); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Rows past the session's list are skipped, since the model's cached count can run
                // ahead of it.
                if (current.isValid() && current.row() < m_session.brigadeRows().size())
                    emit statusText(m_session.brigadeRows().at(current.row()).name());
            });

    auto *controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("PanelBrig"));
    m_panel = controls;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(2, 2, 2, 2);
    auto *sumLabel = new QLabel(QStringLiteral("Стоимость для бригады"), controls);
    sumLabel->setObjectName(QStringLiteral("LabelSumBrig"));
    // The default factor is written with a decimal comma, the form the rest of this tab keeps.
    m_factorEdit = new QLineEdit(QStringLiteral("0,7"), controls);
    m_factorEdit->setObjectName(QStringLiteral("EditKoefBrig"));
    m_factorEdit->setMaximumWidth(70);
    m_factorEdit->setAlignment(Qt::AlignCenter);
    m_factorEdit->setToolTip(QStringLiteral("Коэффициент для бригады"));
    m_applyFactorButton = new QToolButton(controls);
    m_applyFactorButton->setObjectName(QStringLiteral("spdKoef"));
    m_applyFactorButton->setText(QStringLiteral("k ⇊"));
    m_applyFactorButton->setToolTip(QStringLiteral("Заменить коэффициент расчёта во всех строках"));
    m_sumEdit = new QLineEdit(QStringLiteral("0,00"), controls);
    m_sumEdit->setObjectName(QStringLiteral("EditSumBrig"));
    // Filled only by showState() from the session's totals.
    m_sumEdit->setReadOnly(true);
    m_sumEdit->setAlignment(Qt::AlignRight);
    m_sumEdit->setMinimumWidth(110);
    m_sumEdit->setMaximumWidth(150);
    m_incomeLabel = new QLabel(QStringLiteral("Доход"), controls);
    m_incomeLabel->setObjectName(QStringLiteral("CalcLabel"));
    m_incomeLabel->setStyleSheet(QStringLiteral("QLabel { color: #006400; font-weight: bold; }"));
    m_byRatesRadio = new QRadioButton(QStringLiteral("Расценки"), controls);
    m_byRatesRadio->setObjectName(QStringLiteral("RadioButtonRasBrig"));
    m_byRatesRadio->setToolTip(QStringLiteral("Цены для бригады из расценок"));
    m_byFactorRadio = new QRadioButton(QStringLiteral("Коэффициент"), controls);
    m_byFactorRadio->setObjectName(QStringLiteral("RadioButtonKoefBrig"));
    m_byFactorRadio->setToolTip(QStringLiteral("Цены для бригады: цена для клиента × k"));
    m_byFactorRadio->setChecked(true);
    row->addWidget(sumLabel);
    row->addWidget(m_factorEdit);
    row->addWidget(m_applyFactorButton);
    row->addWidget(m_sumEdit);
    row->addSpacing(12);
    row->addWidget(m_incomeLabel);
    row->addStretch();
    row->addWidget(m_byRatesRadio);
    row->addWidget(m_byFactorRadio);
    layout->addWidget(controls);
    m_panelButton = new QToolButton(this);
    m_panelButton->setObjectName(QStringLiteral("spdPanelBrig"));
    m_panelButton->setCheckable(true);
    m_panelButton->setChecked(true);
    m_panelButton->setAutoRaise(true);
    m_panelButton->setText(QStringLiteral("Панель бригады"));
    m_panelButton->setToolTip(QStringLiteral("Скрыть панель бригады"));
    // Hiding the panel keeps the table alone in the tab; the tool tip follows the button's state.
    connect(m_panelButton, &QToolButton::toggled, this, [this](bool on) {
        m_panel->setVisible(on);
        m_panelButton->setToolTip(on ? QStringLiteral("Скрыть панель бригады")
                                     : QStringLiteral("Показать панель бригады"));
    });

    connect(m_applyFactorButton, &QToolButton::clicked, this, &BrigadeTab::applyFactorToAll);
    connect(m_factorEdit, &QLineEdit::editingFinished, this, [this] {
        // Dots become commas, so "0.8" is kept as "0,8". settingsChanged goes out even when the
        // text did not change.
        QString t = m_factorEdit->text().trimmed();
        t.replace(QLatin1Char('.'), QLatin1Char(','));
        if (t != m_factorEdit->text())
            m_factorEdit->setText(t);
        emit settingsChanged();
    });
    // Only a click chooses: the catalogue's own switch sets the buttons too.
    connect(m_byFactorRadio, &QRadioButton::clicked, this, [this] { chooseMode(true); });
    connect(m_byRatesRadio, &QRadioButton::clicked, this, [this] { chooseMode(false); });
    // Both a brigade change and a new document redraw the grid and the total.
    connect(&m_session, &EstimateSession::brigadeChanged, this, &BrigadeTab::showState);
    connect(&m_session, &EstimateSession::documentReplaced, this, &BrigadeTab::showState);
    // The first fill, before any session signal arrives.
    showState();
}

void BrigadeTab::setSettings(bool byFactor, const QString &defaultFactor)
{
    // An empty stored factor falls back to 0,7. setChecked does not emit clicked, so loading
    // settings neither rebuilds nor asks the owner to switch the catalogue.
    m_factorEdit->setText(defaultFactor.isEmpty() ? QStringLiteral("0,7") : defaultFactor);
    (byFactor ? m_byFactorRadio : m_byRatesRadio)->setChecked(true);
    // The factor edit and the apply button work only in factor mode.
    m_factorEdit->setEnabled(byFactor);
    m_applyFactorButton->setEnabled(byFactor);
}

bool BrigadeTab::byFactor() const
{
    return m_byFactorRadio->isChecked();
}

QString BrigadeTab::defaultFactor() const
{
    return m_factorEdit->text();
}

void BrigadeTab::rebuild(int estimateRow)
{
    // The brigade is rebuilt from the mode and factor currently shown on the panel, not from
    // stored settings.
    const Outcome built = m_session.rebuildBrigade(
        byFactor() ? BrigadeMode::Factor : BrigadeMode::Catalogue, defaultFactor());
    // On failure the outcome is shown and the cursor is left where it was.
    if (built.isFailed()) {
        showOutcome(this, built);
        return;
    }
    // The estimate row is made current again only if it still exists. -1, from a view with no
    // current cell, leaves none.
    if (estimateRow >= 0 && estimateRow < m_model->rowCount())
        m_view->setCurrentIndex(m_model->index(estimateRow, colNumBrig));
    m_view->setFocus();
}

void BrigadeTab::followCatalogueMode(bool catalogueBrigade)
{
    // A catalogue brigade means rates mode, so the factor flag is its negation; the factor text
    // shown is kept.
    setSettings(!catalogueBrigade, defaultFactor());
    emit settingsChanged();
    // A hidden tab is not rebuilt here.
    if (isVisible())
        rebuild(m_view->currentIndex().row());
}

void BrigadeTab::chooseMode(bool factor)
{
    m_factorEdit->setEnabled(factor);
    m_applyFactorButton->setEnabled(factor);
    emit settingsChanged();
    // The owner is told the opposite flag: true asks for the catalogue brigade, that is rates
    // mode. followCatalogueMode emits no catalogueModeRequested.
    emit catalogueModeRequested(!factor);
    rebuild(m_view->currentIndex().row());
}

void BrigadeTab::applyFactorToAll()
{
    // Normalised as on editingFinished, then checked. For example, " 1.25 " becomes "1,25" before
    // parsing, while an unparsable or negative value is refused and focus goes back to the edit.
    QString factor = m_factorEdit->text().trimmed();
    factor.replace(QLatin1Char('.'), QLatin1Char(','));
    double value = 0;
    if (!tryParseNumber(factor, &value) || value < 0) {
        Prompts::instance().warn(
            this, QStringLiteral("«%1» не является числом").arg(m_factorEdit->text()));
        m_factorEdit->setFocus();
        return;
    }
    // The normalised text replaces what was typed, and the same text goes to the session for every
    // row.
    m_factorEdit->setText(factor);
    m_session.applyBrigadeFactor(factor);
    emit settingsChanged();
    m_view->setFocus();
}

void BrigadeTab::showState()
{
    m_model->refresh();
    // The total is formatted with two decimals, in the same form as the initial "0,00".
    m_sumEdit->setText(format2n(m_session.brigadeTotals().totals.worksSum));
    m_incomeLabel->setText(m_session.incomeText());
}

bool BrigadeTab::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a cell not being edited goes to the sum as well.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        // The view itself gets the key only when no editor is open. While editing, Enter goes to
        // the editor and ends through the delegate's closeEditor handler above.
        auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && m_view->currentIndex().isValid()) {
            m_view->setCurrentIndex(m_model->index(m_view->currentIndex().row(), colSumBrig));
            // Returning true keeps the view from acting on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ruvo
