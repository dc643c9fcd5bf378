/*
 * Reads the start-up settings and one party's legal-data switches from the settings file, writes
 * the values saved when the main window closes, and works out the right panel width to store at
 * close. Reading the start-up values has two side effects: it sets how every later sheet PDF is
 * made, and it writes the update-check key when that key is absent. The close write goes through a
 * single batch.
 */
#include "core/app/AppSettings.h"

#include "core/common/WorkPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/DocumentConverter.h"

namespace ruvo::AppSettings {

LegalDataFlags readLegal(IniFile &ini, const settings::LegalDataKeys &k)
{
    // Filled by position, so these ten reads must stay in the field order of LegalDataFlags.
    return {k.legalData.read(ini), k.taxNumber.read(ini),  k.registrationNumber.read(ini),
            k.bank.read(ini),      k.account.read(ini),    k.correspondentAccount.read(ini),
            k.bankCode.read(ini),  k.reasonCode.read(ini), k.certificate.read(ini),
            k.passport.read(ini)};
}

StartupSettings readStartup(IniFile &ini, const WorkPaths &paths)
{
    using namespace settings;
    StartupSettings s;
    s.cashbook = cashbookFile.readOr(ini, paths.cashDb());
    s.documentsFolder = documentsFolder.readOr(ini, paths.sm());
    s.perCustomerFolders = perCustomerFolders.read(ini);
    s.customer = customer.read(ini);
    s.contractor = contractor.read(ini);
    s.currency = currency.read(ini);
    s.documentLeftPanelWidth = documentLeftPanelWidth.read(ini);
    s.roomPanelWidth = roomPanelWidth.read(ini);
    s.catalogueTreeWidth = catalogueTreeWidth.read(ini);
    s.catalogueRightPanelWidth = catalogueRightPanelWidth.read(ini);
    // Reads the same key as the line above, but with the materials panel's own default.
    s.materialsPanelWidth = catalogueRightPanelWidth.readOr(ini, kMaterialsPanelWidth);
    s.lastInfoDate = lastInfoDate.read(ini);
    s.showInfo = showInfo.read(ini);
    s.roomPanelCollapsed = roomPanelCollapsed.read(ini);
    s.contract = contractTemplate.readOr(ini, paths.file(kContractTemplateFile.toString()));
    s.materialsListCollapsed = materialsListCollapsed.read(ini);
    s.materialsListWidth = materialsListWidth.read(ini);
    // The close rule stores the hidden marker when the materials list panel was hidden; the panel
    // then opens at the list width read just above.
    if (s.materialsPanelWidth == kMaterialsPanelHidden)
        s.materialsPanelWidth = s.materialsListWidth;
    s.folderByAddress = folderByAddress.read(ini);
    s.folderByRegion = folderByRegion.read(ini);
    s.folderByCity = folderByCity.read(ini);
    s.folderByArea = folderByArea.read(ini);
    s.folderByStreet = folderByStreet.read(ini);
    s.folderByHouse = folderByHouse.read(ini);
    s.folderByApartment = folderByApartment.read(ini);
    s.headings = HeadingTexts::read(ini);
    s.brigadeView = brigadeView.read(ini);
    s.brigadeByFactor = brigadeByFactor.read(ini);
    s.brigadeFactor = brigadeFactor.read(ini);
    s.customerLegal = readLegal(ini, settings::customerLegal);
    s.contractorLegal = readLegal(ini, settings::contractorLegal);
    s.advancePercent = advancePercent.read(ini);
    s.datedNumberPrefix = datedNumberPrefix.read(ini);
    s.actWorkType = actWorkType.read(ini);
    s.contractorLegalDataShown = contractorLegalDataShown.read(ini);
    s.customerLegalDataShown = customerLegalDataShown.read(ini);
    s.checkedByShown = checkedByShown.read(ini);
    s.compiledByShown = compiledByShown.read(ini);
    s.exportMode = exportMode.read(ini);
    // Every PDF of a sheet made from here on takes the road the user chose.
    office::DocumentConverter::setSheetsThroughOffice(pdfThroughOffice.read(ini));
    // A missing key reads as true and is written back at once, so reading the start-up settings
    // can change the file.
    if (checkForUpdates.isStored(ini)) {
        s.checkForUpdates = checkForUpdates.read(ini);
    } else {
        s.checkForUpdates = true;
        checkForUpdates.write(ini, true);
    }
    return s;
}

void writeClose(IniFile &ini, const CloseSettings &s)
{
    using namespace settings;
    // All the writes below are committed together at the end.
    IniFile::Batch batch(ini);
    documentsFolder.write(ini, s.documentsFolder);
    perCustomerFolders.write(ini, s.perCustomerFolders);
    currency.write(ini, s.currency);
    // Skipped while the resources view is on, so the stored tree width stays as it was.
    if (!s.resourcesViewOn)
        catalogueTreeWidth.write(ini, s.catalogueTreeWidth);
    documentLeftPanelWidth.write(ini, s.documentLeftPanelWidth);
    roomPanelWidth.write(ini, s.roomPanelWidth);
    materialsListCollapsed.write(ini, s.materialsListCollapsed);
    materialsListWidth.write(ini, s.materialsListWidth);
    catalogueRightPanelWidth.write(ini, s.catalogueRightPanelWidth);
    lastInfoDate.write(ini, s.lastInfoDate);
    roomPanelCollapsed.write(ini, s.roomPanelCollapsed);
    contractTemplate.write(ini, s.contract);
    brigadeView.write(ini, s.brigadeView);
    brigadeByFactor.write(ini, s.brigadeByFactor);
    brigadeFactor.write(ini, s.brigadeFactor);
    advancePercent.write(ini, s.advancePercent);
    contractor.write(ini, s.contractor);
    exportMode.write(ini, s.exportMode);
    batch.commit();
}

// Hidden wins over everything: with the list hidden, the result is the hidden marker whatever the
// widths; with it shown and the resources view on, the result is the list width, e.g. 240.
double catalogueRightPanelWidthAtClose(bool listMatHidden, bool resourcesViewOn,
                                       double materialsListWidth, double rightPanelWidth)
{
    if (listMatHidden)
        return settings::kMaterialsPanelHidden;
    if (resourcesViewOn)
        return materialsListWidth;
    return rightPanelWidth;
}

} // namespace ruvo::AppSettings
