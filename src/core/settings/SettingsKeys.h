#pragma once

#include "core/settings/SettingOption.h"

// Every key of the settings store the program reads or writes, with its
// section and default. The names of the keys are those of the stored files
// and stay as they are.
namespace ruvo::settings {

inline constexpr char kPath[] = "Path";
inline constexpr char kParam[] = "Param";
inline constexpr char kView[] = "View";
inline constexpr char kOnline[] = "Online";

// "Path". Their defaults lie below the working folder: read with readOr().
inline constexpr SettingOption<QString> cashbookFile {kPath, "Cashbook"};
inline constexpr SettingOption<QString> documentsFolder {kPath, "Smeta"};
inline constexpr SettingOption<QString> contractTemplate {kPath, "Contract"};
// The default contract template, below the working folder.
inline constexpr QStringView kContractTemplateFile = u"Sh/ДОГОВОР НА РЕМОНТ.docx";

// "Param"
inline constexpr SettingOption<QString> customer {kParam, "Customer"};
inline constexpr SettingOption<QString> contractor {kParam, "Contractor"};
inline constexpr SettingOption<int> currency {kParam, "Currency", 0};
inline constexpr SettingOption<QString> advancePercent {kParam, "SpinBoxAvans", u"35"};
inline constexpr SettingOption<int> exportMode {kParam, "PopupBoxExport", 0};
// Materials counted in pieces are listed in whole ones (0,724 ведра -> 1).
inline constexpr SettingOption<bool> wholePacks {kParam, "MatWholePacks", true};
// «PDF через LibreOffice»: sheets converted by the office instead of drawn by the program.
inline constexpr SettingOption<bool> pdfThroughOffice {kParam, "PdfLibreOffice", false};
// The version that was running when an update was installed.
inline constexpr SettingOption<QString> oldVersion {kParam, "OldVer"};
// Set once the ready coefficients and the starter rates were put in place,
// so that what a user emptied stays empty.
inline constexpr SettingOption<bool> starterCoefficientsLoaded {kParam, "StarterKoef", false};
inline constexpr SettingOption<bool> starterCatalogueLoaded {kParam, "StarterCatalogue", false};
inline constexpr SettingOption<bool> starterMaterialsLoaded {kParam, "StarterMaterials", false};

// "View": windows and panels.
inline constexpr SettingOption<bool> perCustomerFolders {kView, "CheckBossDir", true};
inline constexpr SettingOption<double> documentLeftPanelWidth {kView, "PanelDocLeft", 330};
inline constexpr SettingOption<double> roomPanelWidth {kView, "PanelDocRight", 170};
inline constexpr SettingOption<double> catalogueTreeWidth {kView, "PanelRasLeft", 200};
inline constexpr SettingOption<double> catalogueRightPanelWidth {kView, "PanelRasRight", 250};
// The materials list panel reads "PanelRasRight" with a default of its own;
// a stored 5 there means the width of the materials list.
inline constexpr double kMaterialsPanelWidth = 350;
inline constexpr double kMaterialsPanelHidden = 5;
inline constexpr SettingOption<bool> materialsListCollapsed {kView, "ListMat", false};
inline constexpr SettingOption<double> materialsListWidth {kView, "ListMatWidth", 350};
inline constexpr SettingOption<bool> roomPanelCollapsed {kView, "spdLinkShem", true};
inline constexpr SettingOption<QString> lastInfoDate {kView, "LastInfo", u"31.12.2017"};
inline constexpr SettingOption<bool> showInfo {kView, "ViewInfo", true};
// Written as true when absent, so that a first start checks for updates.
inline constexpr SettingOption<bool> checkForUpdates {kView, "MUpdateCheck", true};
inline constexpr SettingOption<bool> brigadeView {kView, "spdRasBrig", false};
inline constexpr SettingOption<bool> brigadeByFactor {kView, "RadioButtonKoefBrig", true};
inline constexpr SettingOption<QString> brigadeFactor {kView, "EditKoefBrig", u"0,7"};
inline constexpr SettingOption<bool> datedNumberPrefix {kView, "spdDateNumericSmetaWord", false};
inline constexpr SettingOption<int> actWorkType {kView, "KS2ComboBoxTypeWork", 0};

// "View": the texts of the templates a user may change.
inline constexpr SettingOption<QString> estimateTitle {kView, "EditSmetaName", u"СМЕТА"};
inline constexpr SettingOption<QString> estimateSubtitle {kView, "EditSmeta",
                                                          u"На строительно-монтажные работы"};
inline constexpr SettingOption<QString> actTitle {kView, "EditAktName", u"АКТ"};
inline constexpr SettingOption<QString> actSubtitle {kView, "EditAkt",
                                                     u"Выполненных монтажно-строительных работ"};
inline constexpr SettingOption<QString> localTitle {kView, "EditLocal",
                                                    u"ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ"};
inline constexpr SettingOption<QString> localSubtitle {kView, "EditAfterLocal",
                                                       u"(ЛОКАЛЬНАЯ РЕСУРСНАЯ СМЕТА)"};
inline constexpr SettingOption<QString> contractorHeading {kView, "EditPodryad", u"Подрядчик"};

// "View": customer folders from the parts of the detailed address.
inline constexpr SettingOption<bool> folderByAddress {kView, "CheckBoxDetailAddress", false};
inline constexpr SettingOption<bool> folderByRegion {kView, "CheckBoxRegion", false};
inline constexpr SettingOption<bool> folderByCity {kView, "CheckBoxCity", false};
inline constexpr SettingOption<bool> folderByArea {kView, "CheckBoxArea", false};
inline constexpr SettingOption<bool> folderByStreet {kView, "CheckBoxStreet", false};
inline constexpr SettingOption<bool> folderByHouse {kView, "CheckBoxHouse", false};
inline constexpr SettingOption<bool> folderByApartment {kView, "CheckBoxApartment", false};

// "View": which legal data of the customer (no prefix) or of the contractor
// ("Podryad" prefix) go into the documents.
struct LegalDataKeys
{
    SettingOption<bool> legalData;
    SettingOption<bool> taxNumber;
    SettingOption<bool> registrationNumber;
    SettingOption<bool> bank;
    SettingOption<bool> account;
    SettingOption<bool> correspondentAccount;
    SettingOption<bool> bankCode;
    SettingOption<bool> reasonCode;
    SettingOption<bool> certificate;
    SettingOption<bool> passport;
};
inline constexpr LegalDataKeys customerLegal {
    {kView, "CheckBoxUridDan", false},     {kView, "CheckBoxINN", false},
    {kView, "CheckBoxOGRN", false},        {kView, "CheckBoxBank", false},
    {kView, "CheckBoxAccount", false},     {kView, "CheckBoxKorAccount", false},
    {kView, "CheckBoxBIK", false},         {kView, "CheckBoxKPP", false},
    {kView, "CheckBoxCertificate", false}, {kView, "CheckBoxPasport", false},
};
inline constexpr LegalDataKeys contractorLegal {
    {kView, "PodryadCheckBoxUridDan", false},     {kView, "PodryadCheckBoxINN", false},
    {kView, "PodryadCheckBoxOGRN", false},        {kView, "PodryadCheckBoxBank", false},
    {kView, "PodryadCheckBoxAccount", false},     {kView, "PodryadCheckBoxKorAccount", false},
    {kView, "PodryadCheckBoxBIK", false},         {kView, "PodryadCheckBoxKPP", false},
    {kView, "PodryadCheckBoxCertificate", false}, {kView, "PodryadCheckBoxPasport", false},
};
inline constexpr SettingOption<bool> contractorLegalDataShown {kView, "PCheckBoxUridDan", false};
inline constexpr SettingOption<bool> customerLegalDataShown {kView, "ZCheckBoxUridDan", false};
inline constexpr SettingOption<bool> checkedByShown {kView, "CheckBoxProveril", false};
inline constexpr SettingOption<bool> compiledByShown {kView, "CheckBoxSostavil", false};

// "Online": the installation's values.
inline constexpr SettingOption<QString> supportEmail {kOnline, "SupportEmail",
                                                      u"support@ruvo-smeta.example"};
inline constexpr SettingOption<QString> supportPhone {kOnline, "SupportPhone", u"+7 900 000-00-00"};
inline constexpr SettingOption<QString> webPage {kOnline, "WebPage", u"https://ruvo-smeta.example"};
inline constexpr SettingOption<QString> webServer {kOnline, "WebServer",
                                                   u"https://ruvo-smeta.example"};
inline constexpr SettingOption<QString> catalogueHost {kOnline, "CatalogueHost",
                                                       u"db.ruvo-smeta.example"};
inline constexpr SettingOption<int> cataloguePort {kOnline, "CataloguePort", 3306};
inline constexpr SettingOption<QString> catalogueDatabase {kOnline, "CatalogueDatabase",
                                                           u"ruvo_price"};
inline constexpr SettingOption<QString> catalogueUser {kOnline, "CatalogueUser", u"ruvo"};
inline constexpr SettingOption<QString> cataloguePassword {kOnline, "CataloguePassword"};
inline constexpr SettingOption<QString> fileHost {kOnline, "FileHost", u"db.ruvo-smeta.example"};
inline constexpr SettingOption<int> filePort {kOnline, "FilePort", 3306};
inline constexpr SettingOption<QString> fileDatabase {kOnline, "FileDatabase", u"ruvo_files"};
inline constexpr SettingOption<QString> fileUser {kOnline, "FileUser", u"ruvo"};
inline constexpr SettingOption<QString> filePassword {kOnline, "FilePassword"};
// Off: that MySQL server may answer without TLS even away from loopback.
inline constexpr SettingOption<bool> catalogueRequireTls {kOnline, "CatalogueRequireTls", true};
inline constexpr SettingOption<bool> fileRequireTls {kOnline, "FileRequireTls", true};
// Generated on the first start (a UUID without braces) and kept from then on.
inline constexpr SettingOption<QString> userId {kOnline, "UserId"};
// A PEM file of certificate authorities trusted besides the system's, for a
// server with a certificate of its own (the tests' server).
inline constexpr SettingOption<QString> trustedCertificate {kOnline, "TrustedCertificate"};

} // namespace ruvo::settings
