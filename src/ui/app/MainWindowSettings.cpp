// The main window's side of the stored settings: the windows take them at
// start-up and hand them back at close.
#include "ui/app/MainWindow.h"

#include "core/app/EstimateSession.h"
#include "core/output/HeadingTexts.h"
#include "core/settings/SettingsKeys.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/BrigadeTab.h"
#include "ui/estimate/DocumentHeader.h"
#include "ui/online/OnlineMenu.h"

#include <QAction>
#include <QComboBox>
#include <QSplitter>
#include <QToolButton>

namespace ruvo {

namespace {

// Keeps a stored width only when it lies strictly between 0 and 5000; for example 0 or 6000 give
// the fallback, while 250.7 gives 250.
int widthOf(double stored, int fallback)
{
    return stored > 0 && stored < 5000 ? int(stored) : fallback;
}

} // namespace

// The pickers are refreshed and the contractor and customer set inside a LoadingScope, so handlers
// that check isLoading neither register these names nor propose a number.
void MainWindow::applyStartupSettings()
{
    const StartupSettings &s = m_settings;
    m_folderPerCustomerAction->setChecked(s.perCustomerFolders);
    {
        EstimateSession::LoadingScope loading(m_session);
        refreshPickers();
        m_contractorBox->setEditText(s.contractor);
        m_customerBox->setEditText(s.customer);
    }

    // A collapsed panel is shown as its button instead, and the button is hidden while the panel
    // is open.
    m_roomLinkButton->setVisible(s.roomPanelCollapsed);
    m_roomPanel->setVisible(!s.roomPanelCollapsed);
    m_catalogue->listMatButton()->setVisible(s.materialsListCollapsed);
    m_catalogue->listMatPanel()->setVisible(!s.materialsListCollapsed);

    // Panel widths.
    const int total = std::max(width(), 800);
    // The middle column takes what is left of at least 800 pixels and never less than 100; for
    // example width 1000 with 200 on the left and 40 on the right leaves 760. A hidden room panel
    // passes 0, which widthOf turns into 40.
    const int docLeft
        = widthOf(s.documentLeftPanelWidth, int(settings::documentLeftPanelWidth.fallback()));
    const int docRight = widthOf(m_roomPanel->isVisible() ? s.roomPanelWidth : 0, 40);
    m_docSplitter->setSizes({docLeft, std::max(100, total - docLeft - docRight), docRight});
    // The catalogue splitter follows the same rule, with a hidden materials panel given 90.
    const int rasLeft = widthOf(s.catalogueTreeWidth, int(settings::catalogueTreeWidth.fallback()));
    const int rasRight = m_catalogue->listMatPanel()->isVisible()
        ? widthOf(s.materialsPanelWidth, int(settings::kMaterialsPanelWidth))
        : 90;
    m_catalogue->splitter()->setSizes(
        {rasLeft, std::max(100, total - rasLeft - rasRight), rasRight});

    // 6. The template list.
    m_templateBox->clear();
    m_templateBox->addItems(TemplateSelector::names(s.headings));
    m_templateBox->setCurrentIndex(0);

    {
        EstimateSession::LoadingScope loading(m_session);
        // Set under a LoadingScope so the header's change is not taken as an edit of the document.
        m_header->setDatedPrefix(s.datedNumberPrefix);
    }

    // The stored mode is clamped to 0 or 1, so 5 becomes 1 and -2 becomes 0, and the route is then
    // applied from the box.
    m_exportRouteBox->setCurrentIndex(std::clamp(s.exportMode, 0, 1));
    setExportRoute(m_exportRouteBox->currentIndex());
    m_updateCheckAction->setChecked(s.checkForUpdates);
    m_newsAction->setChecked(s.showInfo);
    // The update server is the web server with the program's root folder and the trusted
    // certificate; the online menu also gets the ini file and the last info date.
    OnlineServer updateServer {m_online.webServer, m_paths.root()};
    updateServer.trustedCertificateFile = m_online.trustedCertificate;
    m_onlineMenu->start(updateServer, m_paths.iniFile(), s.lastInfoDate);
}

// Reads the window's state back into close settings; values no widget shows come from m_settings
// unchanged.
CloseSettings MainWindow::collectCloseSettings() const
{
    CloseSettings c;
    const StartupSettings &s = m_settings;
    c.documentsFolder = s.documentsFolder;
    c.perCustomerFolders = m_folderPerCustomerAction->isChecked();
    c.currency = m_catalogue->currency();
    const QList<int> ras = m_catalogue->splitter()->sizes();
    const QList<int> doc = m_docSplitter->sizes();
    c.catalogueTreeWidth = ras.value(0);
    c.resourcesViewOn = false;
    c.documentLeftPanelWidth = doc.value(0);
    // The room panel's width is kept only while the panel is there to measure.
    c.roomPanelWidth = m_roomPanel->isVisible() ? doc.value(2) : s.roomPanelWidth;
    c.materialsListCollapsed = m_catalogue->listMatButton()->isVisible();
    // As with the room panel, the materials list keeps its stored width while its panel is hidden.
    c.materialsListWidth
        = m_catalogue->listMatPanel()->isVisible() ? ras.value(2) : s.materialsListWidth;
    c.catalogueRightPanelWidth = AppSettings::catalogueRightPanelWidthAtClose(
        c.materialsListCollapsed, c.resourcesViewOn, c.materialsListWidth, ras.value(2));
    c.lastInfoDate = s.lastInfoDate;
    // Collapsed states are read from the buttons that stand in for the panels, since a visible
    // button means its panel is closed.
    c.roomPanelCollapsed = m_roomLinkButton->isVisible();
    c.contract = s.contract;
    c.brigadeView = m_catalogue->brigadeMode();
    c.brigadeByFactor = m_brigadeTab->byFactor();
    c.brigadeFactor = m_brigadeTab->defaultFactor();
    c.advancePercent = s.advancePercent;
    c.contractor = m_contractorBox->currentText();
    c.exportMode = m_exportRouteBox->currentIndex();
    return c;
}

} // namespace ruvo
