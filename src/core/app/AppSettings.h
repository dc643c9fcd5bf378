#pragma once

#include "core/output/HeadingTexts.h"
#include "core/settings/SettingsKeys.h"

#include <QString>

namespace ruvo {

class IniFile;
class WorkPaths;

// Which legal data of the customer or the contractor go into the documents.
struct LegalDataFlags
{
    bool legalData = false;
    bool taxNumber = false;
    bool registrationNumber = false;
    bool bank = false;
    bool account = false;
    bool correspondentAccount = false;
    bool bankCode = false;
    bool reasonCode = false;
    bool certificate = false;
    bool passport = false;
};

// Every value the start-up reads from the settings store; a missing key reads
// as its declared default. Windows take their parts of it.
struct StartupSettings
{
    // "Path"
    QString cashbook;
    QString documentsFolder;
    QString contract;
    // "Param"
    QString customer;
    QString contractor;
    int currency = settings::currency.fallback();
    QString advancePercent = settings::advancePercent.fallback();
    int exportMode = settings::exportMode.fallback();
    // "View"
    bool perCustomerFolders = settings::perCustomerFolders.fallback();
    double documentLeftPanelWidth = settings::documentLeftPanelWidth.fallback();
    double roomPanelWidth = settings::roomPanelWidth.fallback();
    double catalogueTreeWidth = settings::catalogueTreeWidth.fallback();
    double catalogueRightPanelWidth = settings::catalogueRightPanelWidth.fallback();
    // "PanelRasRight" as the materials list panel reads it.
    double materialsPanelWidth = settings::kMaterialsPanelWidth;
    bool materialsListCollapsed = settings::materialsListCollapsed.fallback();
    double materialsListWidth = settings::materialsListWidth.fallback();
    bool roomPanelCollapsed = settings::roomPanelCollapsed.fallback();
    QString lastInfoDate = settings::lastInfoDate.fallback();
    bool showInfo = settings::showInfo.fallback();
    bool checkForUpdates = settings::checkForUpdates.fallback();
    bool brigadeView = settings::brigadeView.fallback();
    bool brigadeByFactor = settings::brigadeByFactor.fallback();
    QString brigadeFactor = settings::brigadeFactor.fallback();
    bool datedNumberPrefix = settings::datedNumberPrefix.fallback();
    int actWorkType = settings::actWorkType.fallback();
    HeadingTexts headings;
    // Customer folders from the detailed address.
    bool folderByAddress = false;
    bool folderByRegion = false;
    bool folderByCity = false;
    bool folderByArea = false;
    bool folderByStreet = false;
    bool folderByHouse = false;
    bool folderByApartment = false;
    LegalDataFlags customerLegal;
    LegalDataFlags contractorLegal;
    bool contractorLegalDataShown = false;
    bool customerLegalDataShown = false;
    bool checkedByShown = false;
    bool compiledByShown = false;
};

// What the main window's close writes, in its order.
struct CloseSettings
{
    QString documentsFolder;
    bool perCustomerFolders = settings::perCustomerFolders.fallback();
    int currency = settings::currency.fallback();
    double catalogueTreeWidth = settings::catalogueTreeWidth.fallback();
    bool resourcesViewOn = false; // "PanelRasLeft" is skipped while it is on
    double documentLeftPanelWidth = settings::documentLeftPanelWidth.fallback();
    double roomPanelWidth = settings::roomPanelWidth.fallback();
    bool materialsListCollapsed = settings::materialsListCollapsed.fallback();
    double materialsListWidth = settings::materialsListWidth.fallback();
    // Already the value of the close rule.
    double catalogueRightPanelWidth = settings::catalogueRightPanelWidth.fallback();
    QString lastInfoDate;
    bool roomPanelCollapsed = settings::roomPanelCollapsed.fallback();
    QString contract;
    bool brigadeView = settings::brigadeView.fallback();
    bool brigadeByFactor = settings::brigadeByFactor.fallback();
    QString brigadeFactor;
    QString advancePercent;
    QString contractor;
    int exportMode = settings::exportMode.fallback();
};

namespace AppSettings {

// Reads every start-up key in the order of the start-up; "MUpdateCheck" is
// written as true when absent.
StartupSettings readStartup(IniFile &ini, const WorkPaths &paths);
// One party's legal data switches (the registry windows change them).
LegalDataFlags readLegal(IniFile &ini, const settings::LegalDataKeys &keys);
void writeClose(IniFile &ini, const CloseSettings &s);

// "PanelRasRight" at close: 5 when the materials list panel is hidden; else
// the materials list width while the resources view is on; else the width of
// the right panel.
double catalogueRightPanelWidthAtClose(bool listMatHidden, bool resourcesViewOn,
                                       double materialsListWidth, double rightPanelWidth);

} // namespace AppSettings
} // namespace ruvo
