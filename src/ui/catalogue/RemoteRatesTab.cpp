/*
 * Drives the catalogue panel's tab of rates kept on the server, working directly on the panel's
 * widgets and actions. The connect action calls setConnected, which checks the network, asks the
 * server whether the user's rate table exists, offers to create it when it is missing or empty,
 * and then shows the tab. show and leave switch the panel's editing actions off and back on. read
 * fetches rows through runRemoteWork using m_filter and m_rebuild and hands them to the panel.
 * While not connected, read shows the rows of an empty classification.
 */
#include "ui/catalogue/RemoteRatesTab.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/CatalogueEditing.h"
#include "core/catalogue/CatalogueFilter.h"
#include "core/online/RemoteRates.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/CreateRemoteRatesDialog.h"
#include "ui/catalogue/ImportRunner.h"
#include "ui/common/Prompts.h"
#include "ui/online/RemoteWait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

namespace ruvo {

namespace {
const QString kCaption = QStringLiteral("Расценки на сервере Руво");
}

RemoteRatesTab::RemoteRatesTab(CataloguePanel *panel, QToolButton *tab, QAction *connectAction)
    : QObject(panel), m_panel(panel), m_tab(tab), m_connect(connectAction)
{
    // A checkable action lets its checked state show the connection, and the look starts as
    // disconnected.
    m_connect->setCheckable(true);
    showConnectedLook(false);
    connect(m_tab, &QToolButton::clicked, this, &RemoteRatesTab::show);
    connect(m_connect, &QAction::triggered, this, &RemoteRatesTab::setConnected);
}

void RemoteRatesTab::setServer(const RemoteServerConfig &server, const QString &userId)
{
    m_server = server;
    m_userId = userId;
}

bool RemoteRatesTab::isShown() const
{
    return m_tab->isChecked();
}

void RemoteRatesTab::showConnectedLook(bool on)
{
    // The action's signals are blocked while its state is set, so only its look changes.
    const QSignalBlocker quiet(m_connect);
    m_connect->setChecked(on);
    m_connect->setIcon(QApplication::style()->standardIcon(on ? QStyle::SP_DialogCloseButton
                                                              : QStyle::SP_DriveNetIcon));
    const QString hint = on ? QStringLiteral("Отключиться от сервера")
                            : QStringLiteral("Подключиться к серверу Руво");
    m_connect->setText(hint);
    m_connect->setToolTip(hint);
}

void RemoteRatesTab::enableBrowsing(bool on)
{
    CataloguePanel &p = *m_panel;
    // The kind box, number field, filter and tree are usable only while browsing is on.
    for (QWidget *w :
         std::initializer_list<QWidget *> {p.m_kindBox, p.m_numberEdit, p.m_filterBox, p.m_tree})
        w->setEnabled(on);
    p.m_clearAction->setEnabled(on);
    // Copying is found by object name and is skipped when the panel has no such action.
    if (QAction *copy = p.findChild<QAction *>(QStringLiteral("ToolCopyRas")))
        copy->setEnabled(on);
}

void RemoteRatesTab::show()
{
    CataloguePanel &p = *m_panel;
    // Nothing switches while the panel is in edit mode.
    if (p.m_editMode)
        return;
    p.leaveEstimateMaterials();
    m_tab->setChecked(true);
    // The remote table has no keys, coefficients or resources of its own.
    if (p.m_resourcesAction->isChecked())
        p.m_resourcesAction->setChecked(false);
    // Editing, resources, insert, append and delete all stay off on this tab.
    for (QAction *a : {p.m_editAction, p.m_resourcesAction, p.m_insertAction, p.m_appendAction,
                       p.m_deleteAction})
        a->setEnabled(false);
    if (QAction *calc = p.findChild<QAction *>(QStringLiteral("ToolCalcRas")))
        calc->setEnabled(false);
    p.layoutColumns();
    p.m_grid->setColumnHidden(CatalogueModel::BrigadePriceColumn, true);
    // Browsing is enabled only once connected; before that, the tab shows the empty read.
    enableBrowsing(m_connected);
    // Each show resets to the whole remote list with the tree rebuilt.
    setFilter(RemoteFilter::all(), true);
    read();
    if (m_connected)
        p.m_grid->setFocus();
    else
        m_tab->setFocus();
}

void RemoteRatesTab::leave()
{
    CataloguePanel &p = *m_panel;
    for (QWidget *w :
         std::initializer_list<QWidget *> {p.m_kindBox, p.m_numberEdit, p.m_filterBox, p.m_tree})
        w->setEnabled(true);
    // Leaving turns editing, resources and clearing back on; insert, append and delete are not
    // touched here.
    for (QAction *a : {p.m_editAction, p.m_resourcesAction, p.m_clearAction})
        a->setEnabled(true);
    const bool brigade = p.m_catalogue.brigadeMode;
    // In brigade mode, copying and recalculating stay off.
    for (const char *name : {"ToolCopyRas", "ToolCalcRas"})
        if (QAction *a = p.findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(!brigade);
}

void RemoteRatesTab::setConnected(bool pressed)
{
    if (!pressed) {
        disconnectFromServer();
        return;
    }
    // When offline, the user is warned and the button goes back up without any attempt to connect.
    if (networkReportedOffline()) {
        Prompts::instance().warn(m_panel, QStringLiteral("Отсутствует подключение к интернету"));
        showConnectedLook(false);
        return;
    }
    showConnectedLook(true);
    // The tab is shown while m_connected is still false, so it shows the disconnected state during
    // the check.
    if (!isShown())
        show();
    // Shared: work given up on may still finish after this frame is gone.
    auto empty = std::make_shared<bool>(false);
    // The user id is copied so the work holds its own value.
    const QString userId = m_userId;
    const Outcome opened = runRemoteWork(m_panel, QStringLiteral("Подключение к серверу…"),
                                         m_server, checkRemoteRates(userId, empty));
    if (!opened.succeeded()) {
        showOutcome(m_panel, opened);
        showConnectedLook(false);
        return;
    }
    // When the remote table is missing or empty, the user is offered to create it; refusing
    // disables clearing and disconnects.
    if (*empty) {
        Prompts::instance().inform(m_panel,
                                   QStringLiteral("База с расценками не создана или пустая"));
        CreateRemoteRatesDialog dialog(*m_panel->m_store, m_server, m_userId,
                                       m_panel->m_catalogue.priceColumn(), m_panel);
        if (Prompts::instance().runDialog(dialog) != QDialog::Accepted) {
            m_panel->m_clearAction->setEnabled(false);
            disconnectFromServer();
            return;
        }
    }
    // m_connected is set only after everything succeeded, and show runs again to enable browsing
    // and read the rows.
    m_connected = true;
    show();
}

void RemoteRatesTab::disconnectFromServer()
{
    m_connected = false;
    showConnectedLook(false);
    // If the tab is not shown, only the flag and the look change.
    if (!isShown())
        return;
    enableBrowsing(false);
    setFilter(RemoteFilter::all(), true);
    read();
}

void RemoteRatesTab::setFilter(const RemoteFilter &filter, bool rebuild)
{
    m_filter = filter;
    m_rebuild = rebuild;
}

void RemoteRatesTab::read()
{
    CataloguePanel &p = *m_panel;
    // Starts as the classification of an empty list, so a read while disconnected shows no rows;
    // readRemoteRates is handed this object to fill.
    auto read = std::make_shared<CatalogueRead>(RateCatalogue::classify({}, true));
    if (m_connected) {
        const QString userId = m_userId;
        const RemoteFilter filter = m_filter;
        const bool rebuild = m_rebuild;
        const Outcome done
            = runRemoteWork(m_panel, QStringLiteral("Чтение расценок с сервера…"), m_server,
                            readRemoteRates(userId, filter, rebuild, read));
        // A failed read leaves the grid as it was, since applyRead is not reached.
        if (!done.succeeded()) {
            showOutcome(m_panel, done);
            return;
        }
    }
    const QList<CatalogueRow> rows = read->rows;
    p.applyRead(*read, rows, nullptr);
    // Remote rows are never shown in the brigade view.
    p.m_model->setBrigadeView(false);
}

void RemoteRatesTab::clear()
{
    CataloguePanel &p = *m_panel;
    bool withResources = false;
    // The wording of the question depends on whether the store reports resources in resurs_s.
    if (!runShown(m_panel,
                  [&] { withResources = p.m_store->hasResources(QStringLiteral("resurs_s")); }))
        return;
    if (!confirmRemoval(m_panel, CatalogueEditing::clearQuestion(kCaption, withResources)))
        return;
    // Even after confirming, nothing is dropped when the grid is empty or the tab is not
    // connected.
    if (p.m_model->rowCount() == 0 || !m_connected)
        return;
    const QString userId = m_userId;
    const Outcome dropped = runRemoteWork(m_panel, QStringLiteral("Удаление расценок на сервере…"),
                                          m_server, dropRemoteRates(userId));
    if (!dropped.succeeded()) {
        showOutcome(m_panel, dropped);
        return;
    }
    // After the drop, clearing is disabled and the tab disconnects, which reads the empty list.
    p.m_clearAction->setEnabled(false);
    disconnectFromServer();
}

void RemoteRatesTab::importRates()
{
    if (!m_panel->m_store)
        return;
    if (ImportRunner::importRemoteRates(m_panel, *m_panel->m_store, m_server, m_userId)
        != ImportRunner::Result::Imported)
        return;
    // After a successful import, the panel's filter and number are cleared and the whole list is
    // read again.
    m_panel->m_filterBox->setEditText(QString());
    m_panel->m_numberEdit->clear();
    setFilter(RemoteFilter::all(), true);
    read();
}

} // namespace ruvo
