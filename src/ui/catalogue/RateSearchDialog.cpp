#include "ui/catalogue/RateSearchDialog.h"

#include "core/catalogue/CatalogueEditing.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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
    askContinue = [this](const QString &text) {
        return QMessageBox::question(this, QStringLiteral("Поиск"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Найти:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditFind"));
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("Найти"), this);
    Button3 = new QPushButton(QStringLiteral("Найти далее"), this);
    Button3->setEnabled(false);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {Button2, Button3, ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    Button2->setDefault(true);
    layout->addLayout(buttons);
    connect(Button2, &QPushButton::clicked, this, &RateSearchDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &RateSearchDialog::Button3Click);
    connect(ok, &QPushButton::clicked, this, &RateSearchDialog::spdOKClick);
    connect(cancel, &QPushButton::clicked, this, &RateSearchDialog::spdCancelClick);
    connect(m_edit, &QLineEdit::returnPressed, this, &RateSearchDialog::Button2Click);
}

void RateSearchDialog::open(int startRow)
{
    m_storedRow = std::max(0, startRow);
    m_searchFrom = m_storedRow;
    // Above the catalogue grid, centred over it.
    QTableView *grid = m_panel->grid();
    const QPoint topLeft = grid->mapToGlobal(QPoint(0, 0));
    adjustSize();
    move(topLeft.x() + (grid->width() - width()) / 2, std::max(0, topLeft.y() - height() + 40));
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void RateSearchDialog::Button2Click()
{
    if (m_edit->text().isEmpty())
        return;
    m_searchFrom = 0;
    m_panel->selectRow(0);
    search();
}

void RateSearchDialog::Button3Click()
{
    if (m_edit->text().isEmpty())
        return;
    // A row picked in the grid since the last match is the new starting point.
    if (m_panel->currentRow() != m_lastFound)
        m_searchFrom = m_panel->currentRow();
    if (m_searchFrom >= m_panel->model()->rowCount()) {
        Button3->setEnabled(false);
        if (!askContinue(QStringLiteral("Просмотр сборника закончен. Продолжать поиск?")))
            close();
        return;
    }
    search();
}

void RateSearchDialog::search()
{
    const QList<CatalogueRow> &rows = m_panel->model()->rows();
    const int found = CatalogueEditing::findRow(rows, 1, m_edit->text(), m_searchFrom);
    if (found < 0) {
        m_searchFrom = int(rows.size());
        Button3->setEnabled(false);
        if (!askContinue(QStringLiteral("Просмотр сборника закончен. Продолжать поиск?")))
            close();
        return;
    }
    Button3->setEnabled(true);
    m_panel->selectRow(found, CatalogueModel::colNameRabRas);
    m_panel->grid()->setFocus();
    m_lastFound = found;
    m_searchFrom = found + 1;
}

void RateSearchDialog::spdOKClick()
{
    close();
}

void RateSearchDialog::spdCancelClick()
{
    m_panel->selectRow(m_storedRow, CatalogueModel::colNameRabRas);
    close();
}

} // namespace ruvo
