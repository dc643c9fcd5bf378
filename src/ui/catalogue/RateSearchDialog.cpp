/*
 * A non-modal search over the catalogue panel's rows. findFirst restarts at row 0, and findNext
 * resumes after the last match unless the user has picked another row. search asks
 * CatalogueEditing::findRow for the next hit from m_searchFrom and moves the grid to it. The row
 * current when the window opened is kept so that cancel can go back to it. Reaching the end
 * disables "Найти далее" and asks whether to go on; declining closes the window.
 */
#include "ui/catalogue/RateSearchDialog.h"

#include "core/catalogue/CatalogueEditing.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/common/Prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ruvo {

RateSearchDialog::RateSearchDialog(CataloguePanel *panel)
    : QDialog(panel, Qt::Tool | Qt::WindowStaysOnTopHint), m_panel(panel)
{
    setObjectName(QStringLiteral("FindRas"));
    setWindowTitle(QStringLiteral("Поиск"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Найти:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditFind"));
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    m_findButton = new QPushButton(QStringLiteral("Найти"), this);
    m_findNextButton = new QPushButton(QStringLiteral("Найти далее"), this);
    m_findNextButton->setEnabled(false);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // None of the buttons is auto-default; only "Найти" is made the default just below.
    for (QPushButton *b : {m_findButton, m_findNextButton, ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_findButton->setDefault(true);
    layout->addLayout(buttons);
    connect(m_findButton, &QPushButton::clicked, this, &RateSearchDialog::findFirst);
    connect(m_findNextButton, &QPushButton::clicked, this, &RateSearchDialog::findNext);
    connect(ok, &QPushButton::clicked, this, &RateSearchDialog::finish);
    connect(cancel, &QPushButton::clicked, this, &RateSearchDialog::cancel);
    connect(m_edit, &QLineEdit::returnPressed, this, &RateSearchDialog::findFirst);
}

void RateSearchDialog::showFrom(int startRow)
{
    // A negative start row is clamped to 0, e.g. -1 gives 0.
    m_storedRow = std::max(0, startRow);
    m_searchFrom = m_storedRow;
    // Above the catalogue grid, centred over it.
    QTableView *grid = m_panel->grid();
    const QPoint topLeft = grid->mapToGlobal(QPoint(0, 0));
    adjustSize();
    // The window is centred horizontally on the grid with its bottom 40 pixels below the grid's
    // top edge, and is never placed above screen y 0.
    move(topLeft.x() + (grid->width() - width()) / 2, std::max(0, topLeft.y() - height() + 40));
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void RateSearchDialog::findFirst()
{
    if (m_edit->text().isEmpty())
        return;
    m_searchFrom = 0;
    m_panel->selectRow(0);
    search();
}

void RateSearchDialog::findNext()
{
    if (m_edit->text().isEmpty())
        return;
    // A row picked in the grid since the last match is the new starting point.
    if (m_panel->currentRow() != m_lastFound)
        m_searchFrom = m_panel->currentRow();
    // After a failed search m_searchFrom equals the row count, so another click asks again without
    // searching.
    if (m_searchFrom >= m_panel->model()->rowCount()) {
        m_findNextButton->setEnabled(false);
        askToContinue();
        return;
    }
    search();
}

void RateSearchDialog::search()
{
    const QList<CatalogueRow> &rows = m_panel->model()->rows();
    const int found = CatalogueEditing::findRow(rows, 1, m_edit->text(), m_searchFrom);
    if (found < 0) {
        // Parking the start at the row count marks the end for findNext.
        m_searchFrom = int(rows.size());
        m_findNextButton->setEnabled(false);
        askToContinue();
        return;
    }
    m_findNextButton->setEnabled(true);
    m_panel->selectRow(found, CatalogueModel::NameColumn);
    m_panel->grid()->setFocus();
    m_lastFound = found;
    // The next search starts one past the match, e.g. a hit at 12 continues from 13.
    m_searchFrom = found + 1;
}

void RateSearchDialog::askToContinue()
{
    // A Yes keeps the window open, and since "Найти далее" is now disabled, going on means
    // pressing "Найти", which starts at the top.
    if (!Prompts::instance().question(
            this, QStringLiteral("Поиск"),
            QStringLiteral("Просмотр сборника закончен. Продолжать поиск?"), Prompts::Answer::Yes))
        close();
}

void RateSearchDialog::finish()
{
    close();
}

void RateSearchDialog::cancel()
{
    // Goes back to the row stored by showFrom.
    m_panel->selectRow(m_storedRow, CatalogueModel::NameColumn);
    close();
}

} // namespace ruvo
