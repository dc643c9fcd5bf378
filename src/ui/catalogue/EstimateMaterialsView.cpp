/*
 * Builds the materials tab: a bar with the customer's-materials and whole-packs boxes and a bold
 * cost label, above a table view bound to an EstimateMaterialsModel. setStore passes one store
 * pointer to both the view and the model, and listedRow and the appending path of add call that
 * store directly, so it must be set before those are used. The model's own edits and this view's
 * whole-packs and add actions all come out as edited(), while the cost label changes only when the
 * session reports new totals. After each change to the model, the grid actions move the current
 * cell so the user can keep working from the keyboard.
 */
#include "ui/catalogue/EstimateMaterialsView.h"

#include "core/app/CatalogueStore.h"
#include "core/app/EstimateSession.h"
#include "core/catalogue/MaterialLists.h"
#include "core/common/NumberText.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/GridSearchDialog.h"
#include "ui/common/Prompts.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

EstimateMaterialsView::EstimateMaterialsView(const WorkPaths &paths, QWidget *parent)
    : QWidget(parent), m_paths(paths)
{
    setObjectName(QStringLiteral("MaterialsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *bar = new QHBoxLayout;
    m_customersBox = new QCheckBox(QStringLiteral("Материалы заказчика"), this);
    m_customersBox->setObjectName(QStringLiteral("CheckBoxMatZakaz"));
    m_customersBox->setToolTip(QStringLiteral(
        "Материалы заказчика выделяются, а цена за единицу устанавливается нулевой"));
    bar->addWidget(m_customersBox);
    m_wholePacksBox = new QCheckBox(QStringLiteral("Целыми упаковками"), this);
    m_wholePacksBox->setObjectName(QStringLiteral("CheckBoxMatWhole"));
    m_wholePacksBox->setToolTip(QStringLiteral(
        "Количество материалов в штуках, мешках, вёдрах, рулонах и упаковках округляется вверх "
        "до целых; потребность по нормам видна в подсказке"));
    try {
        IniFile ini(m_paths.iniFile());
        m_wholePacksBox->setChecked(settings::wholePacks.read(ini));
    } catch (const Error &e) {
        // The box then shows the default; the recounts read the store themselves.
        m_wholePacksBox->setChecked(settings::wholePacks.fallback());
        qWarning().noquote() << e.message();
    }
    // The signal is connected only after the saved value has been put into the box, so loading it
    // does not write the setting back or trigger a store recount.
    connect(m_wholePacksBox, &QCheckBox::toggled, this, &EstimateMaterialsView::setWholePacks);
    bar->addWidget(m_wholePacksBox);
    bar->addStretch();
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("MaterialsTotal"));
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    bar->addWidget(m_total);
    layout->addLayout(bar);

    m_model = new EstimateMaterialsModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("StringGridMat"));
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::SelectedClicked);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    // These columns remain in the model; they are only hidden from the grid.
    for (int c : {int(EstimateMaterialsModel::IdColumn), int(EstimateMaterialsModel::NoteColumn),
                  int(EstimateMaterialsModel::SpareColumn)})
        m_grid->setColumnHidden(c, true);
    m_grid->horizontalHeader()->setSectionResizeMode(EstimateMaterialsModel::NameColumn,
                                                     QHeaderView::Stretch);
    m_grid->setColumnWidth(EstimateMaterialsModel::UnitColumn, 65);
    m_grid->setColumnWidth(EstimateMaterialsModel::QuantityColumn, 80);
    m_grid->setColumnWidth(EstimateMaterialsModel::PriceColumn, 65);
    m_grid->setColumnWidth(EstimateMaterialsModel::SumColumn, 100);
    layout->addWidget(m_grid, 1);

    connect(m_model, &EstimateMaterialsModel::edited, this, &EstimateMaterialsView::edited);
    // A refused value is shown as a warning, and a failed write is shown as a failure outcome.
    connect(m_model, &EstimateMaterialsModel::refused, this,
            [this](const QString &why) { Prompts::instance().warn(this, why); });
    connect(m_model, &EstimateMaterialsModel::failed, this,
            [this](const QString &message) { showOutcome(this, Outcome::failed(message)); });
}

void EstimateMaterialsView::setStore(CatalogueStore *store)
{
    m_store = store;
    m_model->setStore(store);
}

void EstimateMaterialsView::setSession(EstimateSession *session)
{
    m_session = session;
    if (!session)
        return;
    connect(session, &EstimateSession::totalsChanged, this, [this] {
        // The lambda reads m_session when totals change, not when the connection is made.
        const MaterialsTotals &m = m_session->materialsTotals();
        // The breakdown of the total is the estimate tab's; here the figure.
        m_total->setText(QStringLiteral("Стоимость материалов: ") + format2n(m.total));
    });
}

void EstimateMaterialsView::reload()
{
    // Keeps the current cell across a reload. If row 7, column 2 was current and the reload leaves
    // 5 rows, row 4, column 2 becomes current. With no current cell, row 0, column 0 is used. An
    // empty model gets no current cell.
    const QModelIndex cur = m_grid->currentIndex();
    m_model->reload();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(
            m_model->index(std::clamp(cur.isValid() ? cur.row() : 0, 0, m_model->rowCount() - 1),
                           cur.isValid() ? cur.column() : 0));
}

void EstimateMaterialsView::setWholePacks(bool on)
{
    bool changed = false;
    // If runShown reports failure, the method stops before any reload or signal. Without a store,
    // changed stays false and the grid is not reloaded.
    if (!runShown(this, [&] {
            {
                // The inner block ends the IniFile's scope before the store is asked to recount.
                IniFile ini(m_paths.iniFile());
                settings::wholePacks.write(ini, on);
            }
            if (m_store)
                changed = m_store->applyWholePacks(on);
        }))
        return;
    // The store reports whether any listed quantity changed; only then are the grid and listeners
    // refreshed.
    if (!changed)
        return;
    reload();
    emit edited();
}

void EstimateMaterialsView::insertEmpty()
{
    const QModelIndex cur = m_grid->currentIndex();
    // With no current cell, the empty row goes in at row 0. A negative result means no row was
    // added, and then the selection and focus are left alone.
    const int at = m_model->insertEmpty(cur.isValid() ? cur.row() : 0);
    if (at >= 0) {
        m_grid->setCurrentIndex(m_model->index(at, 0));
        m_grid->setFocus();
    }
}

void EstimateMaterialsView::appendEmpty()
{
    const int at = m_model->insertEmpty(-1);
    if (at >= 0) {
        m_grid->setCurrentIndex(m_model->index(at, 0));
        m_grid->setFocus();
    }
}

void EstimateMaterialsView::deleteCurrent()
{
    const QModelIndex cur = m_grid->currentIndex();
    if (!cur.isValid())
        return;
    const int row = cur.row();
    if (!confirmRemoval(this,
                        QStringLiteral("Удалить ") + m_model->row(row).name + QLatin1Char('?')))
        return;
    m_model->removeRow(row);
    // The same row index now holds the following material, or the new last row when the last row
    // was removed: deleting row 4 of 5 leaves row 3 current.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
}

void EstimateMaterialsView::goToFirst()
{
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

void EstimateMaterialsView::goToLast()
{
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(m_model->rowCount() - 1, 0));
}

void EstimateMaterialsView::openSearch()
{
    // An empty grid gets no search window.
    if (m_model->rowCount() == 0)
        return;
    // The dialog is created once and then reused. Its text callback reads m_model on each call, so
    // it sees the rows of later reloads.
    if (!m_search) {
        m_search = new GridSearchDialog(
            GridSearchTarget::modelRows(
                m_grid, [this](int row) { return m_model->row(row).name; },
                QStringLiteral("Просмотр сборника закончен. Продолжать поиск?")),
            QStringLiteral("FindMat"), this);
    }
    // With no current cell the row is -1, which showFrom turns into 0.
    m_search->showFrom(m_grid->currentIndex().row());
}

int EstimateMaterialsView::listedRow(const MaterialListRow &row)
{
    // Matches by position in the store's list, comparing both the trimmed and the untrimmed list
    // name, since add stores names trimmed.
    const QList<EstimateMaterial> listed = m_store->estimateMaterials();
    for (int i = 0; i < listed.size(); ++i)
        if (listed.at(i).name == row.name.trimmed() || listed.at(i).name == row.name)
            return i;
    return -1;
}

void EstimateMaterialsView::pointAt(int row)
{
    // The quantity cell is made current because it is what the user fills in next.
    m_grid->setCurrentIndex(m_model->index(row, EstimateMaterialsModel::QuantityColumn));
}

void EstimateMaterialsView::add(const MaterialListRow &row)
{
    const bool customers = m_customersBox->isChecked();
    // A row made by "Вставить строку" and left empty takes the material.
    const QModelIndex cur = m_grid->currentIndex();
    // The current row is reused only when its name is empty.
    if (cur.isValid() && m_model->row(cur.row()).name.isEmpty()) {
        EstimateMaterial filled = m_model->row(cur.row());
        filled.name = row.name.trimmed();
        filled.unit = row.unit.trimmed();
        filled.quantity.clear();
        // A customer's material gets price "0" and note "z"; any other material gets the list's
        // price after MaterialLists::normalisedPrice.
        filled.price = customers ? QStringLiteral("0") : MaterialLists::normalisedPrice(row.price);
        filled.note = customers ? QStringLiteral("z") : QString();
        m_model->replaceRow(cur.row(), filled);
        pointAt(cur.row());
        return;
    }
    // Any result other than Added leaves the grid and selection unchanged and emits nothing.
    if (m_store->addToEstimate(row, customers) != MaterialLists::AddResult::Added)
        return;
    // After reloading, the last row is made current and scrolled into view, since the view expects
    // the store to append the new material there.
    reload();
    pointAt(m_model->rowCount() - 1);
    m_grid->scrollToBottom();
    emit edited();
}

} // namespace ruvo
