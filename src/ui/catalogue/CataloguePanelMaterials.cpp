// The catalogue panel's materials: the estimate's materials tab, the
// materials lists and the resources of a rate on the right.
#include "ui/catalogue/CataloguePanel.h"

#include "core/app/CatalogueStore.h"
#include "core/app/EstimateSession.h"
#include "core/catalogue/MaterialLists.h"
#include "core/estimate/MaterialLine.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/EstimateMaterialsModel.h"
#include "ui/catalogue/EstimateMaterialsView.h"
#include "ui/catalogue/ImportRunner.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/catalogue/RateListExporter.h"
#include "ui/catalogue/RemoteRatesTab.h"
#include "ui/catalogue/ResourcesPanel.h"
#include "ui/common/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace ruvo {

// Takes ownership of the store and hands the raw pointer to each panel that exists now. The
// resources panel and materials view, when built later, take it in their build functions.
// Afterwards list 1 is shown in the materials panel.
void CataloguePanel::setStore(std::unique_ptr<CatalogueStore> store)
{
    m_store = std::move(store);
    m_materialsPanel->setStore(m_store.get());
    if (m_resourcesPanel)
        m_resourcesPanel->setStore(m_store.get());
    if (m_materialsView)
        m_materialsView->setStore(m_store.get());
    m_rateList->setStore(m_store.get());
    m_materialsPanel->showList(1);
}

// Builds the panel on first request and returns the same one afterwards; the `const_cast` lets
// this const getter create it.
ResourcesPanel *CataloguePanel::resourcesPanel() const
{
    if (!m_resourcesPanel)
        const_cast<CataloguePanel *>(this)->buildResourcesPanel();
    return m_resourcesPanel;
}

// Built on first request, like the resources panel; the accessors below all go through here, so
// each of them creates the view when needed.
EstimateMaterialsView *CataloguePanel::materialsView() const
{
    if (!m_materialsView)
        const_cast<CataloguePanel *>(this)->buildMaterialsView();
    return m_materialsView;
}

void CataloguePanel::buildMaterialsView()
{
    // The view starts hidden and is shown only by `showEstimateMaterials`.
    m_materialsView = new EstimateMaterialsView(m_paths);
    m_materialsView->hide();
    // Between the rate grid and the row bar, sharing the grid's place.
    m_gridLayout->insertWidget(m_gridLayout->indexOf(m_grid) + 1, m_materialsView, 1);
    // Edits made in the view are passed on as the panel's `estimateMaterialsChanged`.
    connect(m_materialsView, &EstimateMaterialsView::edited, this,
            &CataloguePanel::estimateMaterialsChanged);
    // A store or session set before the view existed reaches it here, since `setStore` and
    // `setSession` only update a view that is already built.
    m_materialsView->setStore(m_store.get());
    if (m_session)
        m_materialsView->setSession(m_session);
}

QTableView *CataloguePanel::materialsGrid() const
{
    return materialsView()->grid();
}

EstimateMaterialsModel *CataloguePanel::materialsModel() const
{
    return materialsView()->model();
}

QCheckBox *CataloguePanel::customersMaterialsBox() const
{
    return materialsView()->customersBox();
}

QCheckBox *CataloguePanel::wholePacksBox() const
{
    return materialsView()->wholePacksBox();
}

void CataloguePanel::reloadEstimateMaterials()
{
    materialsView()->reload();
}

void CataloguePanel::setWholePacks(bool on)
{
    materialsView()->setWholePacks(on);
}

void CataloguePanel::setRemoteServer(const RemoteServerConfig &server, const QString &userId)
{
    m_remote->setServer(server, userId);
}

void CataloguePanel::setSession(EstimateSession *session)
{
    // A null session is stored and returns before any connection is made.
    m_session = session;
    if (!session)
        return;
    // Resource recounts and new or opened documents change the list under the tab.
    connect(session, &EstimateSession::materialsChanged, this, [this] {
        // Reloads only while the tab is shown; `showEstimateMaterials` reloads on entry anyway.
        // `m_materialsShown` is set only after the view was built, so the pointer is valid here.
        if (m_materialsShown)
            m_materialsView->reload();
    });
    connect(session, &EstimateSession::documentReplaced, this, [this] {
        if (m_materialsShown)
            m_materialsView->reload();
    });
    if (m_materialsView)
        m_materialsView->setSession(session);
}

void CataloguePanel::buildRightPanel()
{
    m_rightSplitter = new QSplitter(Qt::Horizontal, m_rightPanel);
    m_rightSplitter->setObjectName(QStringLiteral("MultiViewMat"));
    m_materialsPanel = new MaterialsListPanel(m_paths, m_rightSplitter);
    // `m_listMatPanel` is the same panel under a second name, used by `setResourcesOpen` and
    // `showMaterialsList`.
    m_listMatPanel = m_materialsPanel;
    m_rightSplitter->addWidget(m_materialsPanel);
    connect(m_materialsPanel, &MaterialsListPanel::materialChosen, this,
            &CataloguePanel::addMaterialFromList);
    connect(m_materialsPanel, &MaterialsListPanel::statusText, this, &CataloguePanel::statusText);
    connect(m_materialsPanel->importAction(), &QAction::triggered, this, [this] {
        // Import is ignored without a store or while the list is in edit mode. After a successful
        // import the current list is shown again, so the new rows appear.
        if (!m_store || m_materialsPanel->editMode())
            return;
        if (ImportRunner::importMaterials(this, *m_store, m_materialsPanel->table(),
                                          m_companionMode, m_catalogue.currency)
            == ImportRunner::Result::Imported)
            m_materialsPanel->showList(m_materialsPanel->listNumber());
    });
}

void CataloguePanel::buildResourcesPanel()
{
    m_resourcesPanel = new ResourcesPanel;
    m_resourcesPanel->hide();
    // Left of the materials list.
    m_rightSplitter->insertWidget(0, m_resourcesPanel);
    // Closing unchecks the action instead of hiding the panel here.
    connect(m_resourcesPanel, &ResourcesPanel::closeRequested, this,
            [this] { m_resourcesAction->setChecked(false); });
    connect(m_resourcesPanel, &ResourcesPanel::rateKeyAssigned, this,
            [this](const QString &rowId, const QString &key) {
                // Writes the new key into `rec` of each model row with that id; no change signal
                // is emitted from here.
                QList<CatalogueRow> &rows = m_model->rowsForEdit();
                for (CatalogueRow &r : rows)
                    if (r.id == rowId)
                        r.rec = key;
            });
    m_resourcesPanel->setStore(m_store.get());
}

void CataloguePanel::showEstimateMaterials()
{
    // While rates are edited, the matching rate tab is checked again, so the materials tab does
    // not stay selected.
    if (m_editMode) {
        // Rates being edited stay on their tab.
        (m_catalogue.tab == RateCatalogue::Tab::MyPrice ? m_myPricesTab : m_prices2Tab)
            ->setChecked(true);
        return;
    }
    m_materialsTab->setChecked(true);
    // The resources panel cannot be used with the materials tab, so its action is unchecked and
    // disabled.
    if (m_resourcesAction->isChecked())
        m_resourcesAction->setChecked(false);
    m_resourcesAction->setEnabled(false);
    // Only the first entry swaps the grid for the view and toggles the controls; later calls just
    // reload and focus.
    if (!m_materialsShown) {
        m_materialsShown = true;
        m_toolBar->setEnabled(false);
        m_tree->setEnabled(false);
        m_clearAction->setEnabled(false);
        m_grid->hide();
        materialsView()->show();
        for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
            a->setEnabled(true);
    }
    // The view exists here, because `materialsView()` built it on the first entry.
    m_materialsView->reload();
    m_materialsView->grid()->setFocus();
}

void CataloguePanel::leaveEstimateMaterials()
{
    // Undoes each step of `showEstimateMaterials`; it does nothing when the tab is not shown.
    if (!m_materialsShown)
        return;
    m_materialsShown = false;
    m_materialsView->hide();
    m_grid->show();
    m_toolBar->setEnabled(true);
    m_tree->setEnabled(true);
    m_clearAction->setEnabled(true);
    m_resourcesAction->setEnabled(true);
    for (QAction *a : {m_insertAction, m_appendAction, m_deleteAction})
        a->setEnabled(false);
}

void CataloguePanel::addMaterialFromList(const MaterialListRow &row)
{
    if (!m_store)
        return;
    runShown(this, [&] {
        // A name already listed is pointed at, never added twice.
        if (const int listed = materialsView()->listedRow(row); listed >= 0) {
            Prompts::instance().warn(
                this, QStringLiteral("Материал уже имеется в списке. Измените его количество."));
            // With the resources panel open, a duplicate only warns; the view does not switch
            // tabs.
            if (!m_resourcesAction->isChecked()) {
                showEstimateMaterials();
                m_materialsView->pointAt(listed);
            }
            return;
        }
        if (m_resourcesAction->isChecked()) {
            resourcesPanel()->addMaterial(row);
            return;
        }
        // Without a session the kind is not checked, and the material is added.
        if (m_session && !MaterialLists::kindTakesMaterials(m_session->params().kind)) {
            emit statusText(QStringLiteral("Материалы перечисляются только в смете и акте КС-2"));
            return;
        }
        showEstimateMaterials();
        m_materialsView->add(row);
    });
}

void CataloguePanel::setResourcesOpen(bool on)
{
    // When the action's state differs, only the action is changed here. Showing or hiding happens
    // on a call where the two already agree.
    if (m_resourcesAction->isChecked() != on) {
        m_resourcesAction->setChecked(on);
        return;
    }
    // Returns at once when the panel is already in the requested state.
    if (on == (m_resourcesPanel && m_resourcesPanel->isVisible()))
        return;
    QList<int> sizes = m_splitter->sizes();
    const int width = 320;
    if (on) {
        resourcesPanel()->show();
        m_listMatPanel->show();
        m_listMatButton->hide();
        // Moves up to 320 pixels between the middle and right sections of `m_splitter`, and never
        // shrinks either below 200. Example: sizes {200, 600, 400} → take = min(320, 400) = 320 →
        // {200, 280, 720}, and the right splitter becomes {320, 400}.
        if (sizes.size() == 3) {
            const int take = std::min(width, std::max(0, sizes[1] - 200));
            sizes[1] -= take;
            sizes[2] += take;
            m_splitter->setSizes(sizes);
            m_rightSplitter->setSizes({take, std::max(0, sizes[2] - take)});
        }
        refreshResources();
    } else {
        m_resourcesPanel->hide();
        if (sizes.size() == 3) {
            // On closing, with {200, 280, 720}: give = min(320, 520) = 320 → {200, 600, 400}.
            const int give = std::min(width, std::max(0, sizes[2] - 200));
            sizes[2] -= give;
            sizes[1] += give;
            m_splitter->setSizes(sizes);
        }
    }
}

void CataloguePanel::refreshResources()
{
    // Does nothing while the panel is not built or hidden.
    if (!m_resourcesPanel || !m_resourcesPanel->isVisible())
        return;
    ResourceRate rate;
    rate.resourceTable = m_catalogue.resursTable();
    rate.catalogueTable = m_catalogue.table();
    // The caption is the text of the rate tab that matches the catalogue's current tab.
    m_resourcesPanel->setCatalogueCaption(m_catalogue.tab == RateCatalogue::Tab::MyPrice
                                              ? m_myPricesTab->text()
                                              : m_prices2Tab->text());
    const int cur = currentRow();
    // Each refusal tells the panel why no resources are shown. A group row (`edras` of at most 2
    // characters) or a subgroup (unit containing "пв") is also marked struck out.
    if (m_materialsShown) {
        rate.refusal = QStringLiteral("Откройте вкладку \"Расценки\"");
    } else if (cur < 0) {
        rate.refusal = QStringLiteral("Нет записей в расценках");
    } else {
        const CatalogueRow &r = m_model->row(cur);
        rate.rowId = r.id;
        rate.key = r.rec;
        rate.name = r.nameras;
        if (r.edras.size() <= 2) {
            rate.refusal = QStringLiteral("Выбран вид работ");
            rate.struckOut = true;
        } else if (r.edizm.contains(QStringLiteral("пв"))) {
            rate.refusal = QStringLiteral("Выбран подвид работ");
            rate.struckOut = true;
        } else if (m_editMode) {
            // Keys are given to saved rows; rows typed in since have none yet.
            rate.catalogueTable.clear();
        }
    }
    m_resourcesPanel->showRate(rate);
}

void CataloguePanel::showMaterialsList()
{
    m_listMatButton->hide();
    m_listMatPanel->show();
    // Shows the current list again, using its list number.
    m_materialsPanel->showList(m_materialsPanel->listNumber());
}

} // namespace ruvo
