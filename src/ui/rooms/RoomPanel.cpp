/*
 * Shows the seven scheme figures next to the estimate and puts them into the estimate grid. The
 * combo box holds "Все" as item 0, followed by one item per scheme, so item k stands for scheme
 * k-1. The editor's signals drive the panel: `schemesChanged` refills the list, `resultsChanged`
 * refreshes the figures, and `currentChanged` and `closed` keep the list in step with the editor's
 * tabs. Whatever `showValues` shows is also kept in `m_shown`, so `putValue` writes exactly the
 * number on screen.
 */
#include "ui/rooms/RoomPanel.h"

#include "core/estimate/EstimateGrid.h"
#include "ui/common/Prompts.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/rooms/RoomSchemeEditor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

namespace ruvo {

namespace {

struct PanelRow
{
    const char *box;
    const char *button;
    const char *text;
    const char *hint;
};

// Row q belongs to `SchemeQuantity(q)`. Each row gives the read-only box's name, its button's
// name, the button text and the tool tip.
const PanelRow kRows[SchemeQuantityCount] = {
    {"SPola", "spdSpola", "S пола", "Площадь пола"},
    {"SSten", "spdSsten", "S стен", "Площадь стен"},
    {"PPotolka", "spdPpotolka", "P потолка", "Периметр по потолку"},
    {"PPola", "spdPpola", "P пола", "Периметр по полу"},
    {"Otkos", "spdOtkos", "П/м откосов", "П/м откосов"},
    {"SOkon", "spdSWindow", "S окон", "Площадь окон"},
    {"SGKL", "spdGKL", "S стен из ГКЛ", "Площадь стен из ГКЛ"},
};

} // namespace

RoomPanel::RoomPanel(RoomSchemeEditor *editor, EstimateTab &estimate, QWidget *parent)
    : QGroupBox(QStringLiteral("Площади"), parent), m_editor(editor), m_estimate(estimate)
{
    setObjectName(QStringLiteral("LinkShemFrameForm"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(4, 4, 4, 4);
    g->setVerticalSpacing(3);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("ComboBoxGiper"));
    m_list->setStyleSheet(QStringLiteral(
        "QComboBox#ComboBoxGiper { background: #FFF8DC; color: black; border: 1px solid #B8A878;"
        " border-radius: 6px; padding: 1px 4px; font-family: Tahoma; font-size: 11pt; }"));
    // Row 0 holds the list across both columns. Rows 1 to 7 hold the figures, and the row after
    // them holds the heading and close buttons.
    g->addWidget(m_list, 0, 0, 1, 2);
    for (int q = 0; q < SchemeQuantityCount; ++q) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kRows[q].button));
        button->setText(QString::fromUtf8(kRows[q].text));
        button->setToolTip(QString::fromUtf8(kRows[q].hint));
        // Buttons start disabled, and only `showValues` turns them on, for positive figures.
        button->setEnabled(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *box = new QLineEdit(QStringLiteral("0"), this);
        box->setObjectName(QString::fromLatin1(kRows[q].box));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(56);
        g->addWidget(button, q + 1, 0);
        g->addWidget(box, q + 1, 1);
        m_buttons << button;
        m_values << box;
        // The loop's q is captured by value, so each button puts its own figure.
        connect(button, &QToolButton::clicked, this, [this, q] { putValue(SchemeQuantity(q)); });
    }
    m_heading = new QToolButton(this);
    m_heading->setObjectName(QStringLiteral("spdAddRazdel"));
    m_heading->setText(QStringLiteral("Р"));
    m_heading->setToolTip(QStringLiteral("Создать раздел с именем схемы"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("spdCloseLinkShem"));
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("Закрыть"));
    g->addWidget(m_heading, SchemeQuantityCount + 1, 0, Qt::AlignLeft);
    g->addWidget(m_close, SchemeQuantityCount + 1, 1, Qt::AlignRight);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    connect(m_list, &QComboBox::activated, this, &RoomPanel::selectScheme);
    connect(m_heading, &QToolButton::clicked, this, &RoomPanel::addHeading);
    if (m_editor) {
        connect(m_editor, &RoomSchemeEditor::schemesChanged, this, [this] {
            rebuildList();
            // No scheme left (a new document, a file without schemes): no
            // figure of another room may stay on offer.
            if (m_list->count() == 0)
                showValues(SchemeResults());
            else
                selectScheme();
        });
        connect(m_editor, &RoomSchemeEditor::resultsChanged, this, &RoomPanel::showValues);
        connect(m_editor, &RoomSchemeEditor::currentChanged, this,
                [this](int index) { m_list->setCurrentIndex(index + 1); });
        connect(m_editor, &RoomSchemeEditor::closed, this, [this] {
            // More than one item means at least one scheme sits after "Все". The list is then set
            // to the editor's tab before the figures are refreshed.
            if (m_list->count() > 1)
                m_list->setCurrentIndex(m_editor->currentScheme() + 1);
            selectScheme();
        });
    }
}

void RoomPanel::rebuildList()
{
    // The list's signals are blocked while it is cleared and refilled.
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QStringList names = m_editor->names();
    // With no schemes, even "Все" is left out, so `count()` being 0 tells the other methods that
    // no scheme exists.
    if (names.isEmpty())
        return;
    m_list->addItem(QStringLiteral("Все"));
    m_list->addItems(names);
    m_list->setCurrentIndex(m_editor->currentScheme() + 1);
}

void RoomPanel::showValues(const SchemeResults &results)
{
    // These are kept so that `putValue` uses the shown figure without asking the editor again.
    m_shown = results;
    for (int q = 0; q < SchemeQuantityCount; ++q) {
        const double v = results.values[size_t(q)];
        m_values.at(q)->setText(SchemeText::number(v));
        // What the plasterboard area measures is not settled: never offered.
        m_buttons.at(q)->setEnabled(v > 0 && SchemeQuantity(q) != SchemeQuantity::PlasterboardArea);
    }
}

void RoomPanel::selectScheme()
{
    const int item = m_list->currentIndex();
    // An index of -1 means the list is empty.
    if (!m_editor || item < 0)
        return; // nothing to choose: the panel stays as it is
    if (item >= 1) {
        // For example, item 3 makes scheme 2 the editor's current tab and shows that scheme's
        // figures. Item 0 shows the totals of all schemes.
        m_editor->setCurrentScheme(item - 1);
        showValues(m_editor->results(item - 1));
    } else {
        showValues(m_editor->totals());
    }
}

void RoomPanel::putValue(SchemeQuantity q)
{
    EstimateGrid &grid = m_estimate.grid();
    // The figure is formatted the same way as in its box, and the grid receives it as text.
    const EstimateChange change = grid.putQuantity(SchemeText::number(m_shown[q]));
    // Every change, done or not, is handed to the estimate tab to act on.
    m_estimate.follow(change);
}

void RoomPanel::addHeading()
{
    if (m_list->count() == 0) {
        Prompts::instance().warn(this, QStringLiteral("Схемы не созданы"));
        return;
    }
    EstimateGrid &grid = m_estimate.grid();
    // The heading takes the list's current text, which is "Все" when item 0 is chosen.
    const EstimateChange change = grid.addNamedHeading(m_list->currentText());
    m_estimate.follow(change);
    if (!change.done)
        return;
    // Only a heading that was actually added moves the focus to the name column of the grid's
    // current row.
    m_estimate.view()->setFocus();
    m_estimate.view()->setCurrentIndex(m_estimate.model()->index(grid.currentRow(), colNameRabDoc));
}

} // namespace ruvo
