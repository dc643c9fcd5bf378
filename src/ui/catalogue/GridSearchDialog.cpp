/*
 * Builds the non-modal search window and the adapter it walks. modelRows wraps a table view in
 * callbacks that read the grid's model live. The dialog keeps three positions: m_storedRow for
 * «Отмена», m_searchFrom where the next scan starts, and m_lastFound to detect whether the user
 * has picked another row since. Each search scans forward once, comparing text folded by
 * WordMatch::folded, and asks at the end of the rows whether to go on.
 */
#include "ui/catalogue/GridSearchDialog.h"

#include "core/common/WordMatch.h"

#include "ui/common/Prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ruvo {

GridSearchTarget GridSearchTarget::modelRows(QTableView *grid, std::function<QString(int row)> text,
                                             const QString &endQuestion)
{
    GridSearchTarget target;
    target.grid = grid;
    target.rowCount = [grid] {
        return grid->model()->rowCount();
    };
    target.text = std::move(text);
    target.currentRow = [grid] {
        // A missing current cell (-1) counts as row 0.
        return std::max(0, grid->currentIndex().row());
    };
    target.selectRow = [grid](int row) {
        // Out-of-range rows are ignored, so a stale stored row cannot select anything.
        if (row < 0 || row >= grid->model()->rowCount())
            return;
        const QModelIndex index = grid->model()->index(row, 0);
        grid->setCurrentIndex(index);
        grid->scrollTo(index);
    };
    target.endQuestion = endQuestion;
    return target;
}

GridSearchDialog::GridSearchDialog(GridSearchTarget target, const QString &objectName,
                                   QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_target(std::move(target))
{
    setObjectName(objectName);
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
    // Disabled until a first match is found.
    m_findNextButton->setEnabled(false);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {m_findButton, m_findNextButton, ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_findButton->setDefault(true);
    layout->addLayout(buttons);
    connect(m_findButton, &QPushButton::clicked, this, &GridSearchDialog::findFirst);
    connect(m_findNextButton, &QPushButton::clicked, this, &GridSearchDialog::findNext);
    connect(ok, &QPushButton::clicked, this, &GridSearchDialog::finish);
    connect(cancel, &QPushButton::clicked, this, &GridSearchDialog::cancel);
    connect(m_edit, &QLineEdit::returnPressed, this, &GridSearchDialog::findFirst);
}

void GridSearchDialog::showFrom(int startRow)
{
    m_storedRow = std::max(0, startRow);
    m_searchFrom = m_storedRow;
    // Above the catalogue grid, centred over it.
    QTableView *grid = m_target.grid;
    const QPoint topLeft = grid->mapToGlobal(QPoint(0, 0));
    adjustSize();
    // Centred horizontally over the grid, with the window's bottom 40 px below the grid's top. For
    // a grid top at y=300 and a window height of 120, y becomes 220; for a grid top at 50, y would
    // be -30 and is clamped to 0.
    move(topLeft.x() + (grid->width() - width()) / 2, std::max(0, topLeft.y() - height() + 40));
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void GridSearchDialog::findFirst()
{
    if (m_edit->text().isEmpty())
        return;
    // The grid is moved to the top first, so a search with no match leaves row 0 current.
    m_searchFrom = 0;
    m_target.selectRow(0);
    search();
}

void GridSearchDialog::findNext()
{
    if (m_edit->text().isEmpty())
        return;
    // A row picked in the grid since the last match is the new starting point.
    if (m_target.currentRow() != m_lastFound)
        m_searchFrom = m_target.currentRow();
    if (m_searchFrom >= m_target.rowCount()) {
        m_findNextButton->setEnabled(false);
        askToContinue();
        return;
    }
    search();
}

void GridSearchDialog::search()
{
    const QString needle = WordMatch::folded(m_edit->text());
    const int rows = m_target.rowCount();
    int found = -1;
    // The loop stops at the first row whose folded text contains the folded needle.
    for (int r = std::max(0, m_searchFrom); r < rows && found < 0; ++r)
        if (WordMatch::folded(m_target.text(r)).contains(needle))
            found = r;
    if (found < 0) {
        // Setting this to the row count sends a later findNext straight to the end question.
        m_searchFrom = rows;
        m_findNextButton->setEnabled(false);
        askToContinue();
        return;
    }
    m_findNextButton->setEnabled(true);
    m_target.selectRow(found);
    m_target.grid->setFocus();
    m_lastFound = found;
    m_searchFrom = found + 1;
}

void GridSearchDialog::askToContinue()
{
    // The default answer is Yes; only a No closes the window, and a Yes leaves it open as it is.
    if (!Prompts::instance().question(this, QStringLiteral("Поиск"), m_target.endQuestion,
                                      Prompts::Answer::Yes))
        close();
}

void GridSearchDialog::finish()
{
    close();
}

void GridSearchDialog::cancel()
{
    // Returns the grid to the row that was current when the window was shown.
    m_target.selectRow(m_storedRow);
    close();
}

} // namespace ruvo
