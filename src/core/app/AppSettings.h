#pragma once

#include <QString>

namespace ruvo {

class IniFile;
class WorkPaths;

// Customer or contractor legal-data choices: "CheckBoxUridDan", "CheckBoxINN",
// ... (with a "Podryad" prefix for the contractor).
struct LegalDataFlags
{
    bool uridDan = false;
    bool inn = false;
    bool ogrn = false;
    bool bank = false;
    bool account = false;
    bool korAccount = false;
    bool bik = false;
    bool kpp = false;
    bool certificate = false;
    bool pasport = false;
};

// Every value the start-up reads from the settings store, with the defaults
// the store answers for missing keys. Windows take their parts of it.
struct StartupSettings
{
    // "Path"
    QString cashbook;
    QString smetaFolder;
    QString contract;
    // "Param"
    QString customer;
    QString contractor;
    int currency = 0;
    QString spinBoxAvans = QStringLiteral("35");
    int popupBoxExport = 0;
    // "View"
    bool checkBossDir = true;
    double panelDocLeft = 330;
    double panelDocRight = 170;
    double panelRasLeft = 200;
    double panelRasRight = 250;
    // The same key as the materials list panel reads it (default 350; a
    // stored 5 means "use ListMatWidth").
    double panelRasRightListMat = 350;
    bool listMat = false;
    double listMatWidth = 350;
    bool spdLinkShem = true;
    QString lastInfo = QStringLiteral("31.12.2017");
    bool viewInfo = true;
    bool mUpdateCheck = true;
    bool spdRasBrig = false;
    bool radioButtonKoefBrig = true;
    QString editKoefBrig = QStringLiteral("0,7");
    bool spdDateNumericSmetaWord = false;
    int ks2ComboBoxTypeWork = 0;
    QString editSmetaName = QStringLiteral("СМЕТА");
    QString editSmeta = QStringLiteral("На строительно-монтажные работы");
    QString editAktName = QStringLiteral("АКТ");
    QString editAkt = QStringLiteral("Выполненных монтажно-строительных работ");
    QString editLocal = QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ");
    QString editAfterLocal = QStringLiteral("(ЛОКАЛЬНАЯ РЕСУРСНАЯ СМЕТА)");
    QString editPodryad = QStringLiteral("Подрядчик");
    // Customer folders from the detailed address.
    bool checkBoxDetailAddress = false;
    bool checkBoxRegion = false;
    bool checkBoxCity = false;
    bool checkBoxArea = false;
    bool checkBoxStreet = false;
    bool checkBoxHouse = false;
    bool checkBoxApartment = false;
    LegalDataFlags customerLegal;
    LegalDataFlags contractorLegal;
    bool pCheckBoxUridDan = false;
    bool zCheckBoxUridDan = false;
    bool checkBoxProveril = false;
    bool checkBoxSostavil = false;
};

// What the main window's close writes, in its order.
struct CloseSettings
{
    QString smetaFolder;
    bool checkBossDir = true;
    int currency = 0;
    double panelRasLeft = 200;
    bool resourcesViewOn = false; // "PanelRasLeft" is skipped while it is on
    double panelDocLeft = 330;
    double panelDocRight = 170;
    bool listMat = false;
    double listMatWidth = 350;
    double panelRasRight = 250; // already the value of the close rule
    QString lastInfo;
    bool spdLinkShem = true;
    QString contract;
    bool spdRasBrig = false;
    bool radioButtonKoefBrig = true;
    QString editKoefBrig;
    QString spinBoxAvans;
    QString contractor;
    int popupBoxExport = 0;
};

namespace AppSettings {

// Reads every start-up key in the order of the start-up; "MUpdateCheck" is
// written as true when absent.
StartupSettings readStartup(IniFile &ini, const WorkPaths &paths);
void writeClose(IniFile &ini, const CloseSettings &s);

// "PanelRasRight" at close: 5 when the materials list panel is hidden; else
// the materials list width while the resources view is on; else the width of
// the right panel.
double panelRasRightAtClose(bool listMatHidden, bool resourcesViewOn, double listMatWidth,
                            double rightPanelWidth);

// The third template name: the local estimate heading in sentence case.
QString localTemplateName(const QString &editLocal);

} // namespace AppSettings
} // namespace ruvo
