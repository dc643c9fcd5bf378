#include "core/app/AppSettings.h"

#include "core/common/TextUtil.h"
#include "core/data/IniFile.h"
#include "core/data/WorkPaths.h"

namespace ruvo::AppSettings {

namespace {

const QString kPath = QStringLiteral("Path");
const QString kParam = QStringLiteral("Param");
const QString kView = QStringLiteral("View");

void readLegal(IniFile &ini, const QString &prefix, LegalDataFlags *f)
{
    auto rd = [&](const char *key) {
        return ini.readBool(kView, prefix + QString::fromLatin1(key), false);
    };
    f->uridDan = rd("CheckBoxUridDan");
    f->inn = rd("CheckBoxINN");
    f->ogrn = rd("CheckBoxOGRN");
    f->bank = rd("CheckBoxBank");
    f->account = rd("CheckBoxAccount");
    f->korAccount = rd("CheckBoxKorAccount");
    f->bik = rd("CheckBoxBIK");
    f->kpp = rd("CheckBoxKPP");
    f->certificate = rd("CheckBoxCertificate");
    f->pasport = rd("CheckBoxPasport");
}

} // namespace

StartupSettings readStartup(IniFile &ini, const WorkPaths &paths)
{
    StartupSettings s;
    s.cashbook = ini.readString(kPath, QStringLiteral("Cashbook"), paths.cashDb());
    s.smetaFolder = ini.readString(kPath, QStringLiteral("Smeta"), paths.sm());
    s.checkBossDir = ini.readBool(kView, QStringLiteral("CheckBossDir"), true);
    s.customer = ini.readString(kParam, QStringLiteral("Customer"), QString());
    s.contractor = ini.readString(kParam, QStringLiteral("Contractor"), QString());
    s.currency = ini.readInteger(kParam, QStringLiteral("Currency"), 0);
    s.panelDocLeft = ini.readFloat(kView, QStringLiteral("PanelDocLeft"), 330);
    s.panelDocRight = ini.readFloat(kView, QStringLiteral("PanelDocRight"), 170);
    s.panelRasLeft = ini.readFloat(kView, QStringLiteral("PanelRasLeft"), 200);
    s.panelRasRight = ini.readFloat(kView, QStringLiteral("PanelRasRight"), 250);
    s.panelRasRightListMat = ini.readFloat(kView, QStringLiteral("PanelRasRight"), 350);
    s.lastInfo = ini.readString(kView, QStringLiteral("LastInfo"), QStringLiteral("31.12.2017"));
    s.viewInfo = ini.readBool(kView, QStringLiteral("ViewInfo"), true);
    s.spdLinkShem = ini.readBool(kView, QStringLiteral("spdLinkShem"), true);
    s.contract = ini.readString(kPath, QStringLiteral("Contract"),
                                paths.file(QStringLiteral("Sh/ДОГОВОР НА РЕМОНТ.docx")));
    s.listMat = ini.readBool(kView, QStringLiteral("ListMat"), false);
    s.listMatWidth = ini.readFloat(kView, QStringLiteral("ListMatWidth"), 350);
    if (s.panelRasRightListMat == 5)
        s.panelRasRightListMat = s.listMatWidth;
    s.checkBoxDetailAddress = ini.readBool(kView, QStringLiteral("CheckBoxDetailAddress"), false);
    s.checkBoxRegion = ini.readBool(kView, QStringLiteral("CheckBoxRegion"), false);
    s.checkBoxCity = ini.readBool(kView, QStringLiteral("CheckBoxCity"), false);
    s.checkBoxArea = ini.readBool(kView, QStringLiteral("CheckBoxArea"), false);
    s.checkBoxStreet = ini.readBool(kView, QStringLiteral("CheckBoxStreet"), false);
    s.checkBoxHouse = ini.readBool(kView, QStringLiteral("CheckBoxHouse"), false);
    s.checkBoxApartment = ini.readBool(kView, QStringLiteral("CheckBoxApartment"), false);
    s.editSmetaName = ini.readString(kView, QStringLiteral("EditSmetaName"), s.editSmetaName);
    s.editSmeta = ini.readString(kView, QStringLiteral("EditSmeta"), s.editSmeta);
    s.editAktName = ini.readString(kView, QStringLiteral("EditAktName"), s.editAktName);
    s.editAkt = ini.readString(kView, QStringLiteral("EditAkt"), s.editAkt);
    s.editLocal = ini.readString(kView, QStringLiteral("EditLocal"), s.editLocal);
    s.editAfterLocal = ini.readString(kView, QStringLiteral("EditAfterLocal"), s.editAfterLocal);
    s.editPodryad = ini.readString(kView, QStringLiteral("EditPodryad"), s.editPodryad);
    s.spdRasBrig = ini.readBool(kView, QStringLiteral("spdRasBrig"), false);
    s.radioButtonKoefBrig = ini.readBool(kView, QStringLiteral("RadioButtonKoefBrig"), true);
    s.editKoefBrig = ini.readString(kView, QStringLiteral("EditKoefBrig"), s.editKoefBrig);
    readLegal(ini, QString(), &s.customerLegal);
    readLegal(ini, QStringLiteral("Podryad"), &s.contractorLegal);
    s.spinBoxAvans = ini.readString(kParam, QStringLiteral("SpinBoxAvans"), s.spinBoxAvans);
    s.spdDateNumericSmetaWord
        = ini.readBool(kView, QStringLiteral("spdDateNumericSmetaWord"), false);
    s.ks2ComboBoxTypeWork = ini.readInteger(kView, QStringLiteral("KS2ComboBoxTypeWork"), 0);
    s.pCheckBoxUridDan = ini.readBool(kView, QStringLiteral("PCheckBoxUridDan"), false);
    s.zCheckBoxUridDan = ini.readBool(kView, QStringLiteral("ZCheckBoxUridDan"), false);
    s.checkBoxProveril = ini.readBool(kView, QStringLiteral("CheckBoxProveril"), false);
    s.checkBoxSostavil = ini.readBool(kView, QStringLiteral("CheckBoxSostavil"), false);
    s.popupBoxExport = ini.readInteger(kParam, QStringLiteral("PopupBoxExport"), 0);
    if (ini.valueExists(kView, QStringLiteral("MUpdateCheck"))) {
        s.mUpdateCheck = ini.readBool(kView, QStringLiteral("MUpdateCheck"), true);
    } else {
        s.mUpdateCheck = true;
        ini.writeBool(kView, QStringLiteral("MUpdateCheck"), true);
    }
    return s;
}

void writeClose(IniFile &ini, const CloseSettings &s)
{
    ini.writeString(kPath, QStringLiteral("Smeta"), s.smetaFolder);
    ini.writeBool(kView, QStringLiteral("CheckBossDir"), s.checkBossDir);
    ini.writeInteger(kParam, QStringLiteral("Currency"), s.currency);
    if (!s.resourcesViewOn)
        ini.writeFloat(kView, QStringLiteral("PanelRasLeft"), s.panelRasLeft);
    ini.writeFloat(kView, QStringLiteral("PanelDocLeft"), s.panelDocLeft);
    ini.writeFloat(kView, QStringLiteral("PanelDocRight"), s.panelDocRight);
    ini.writeBool(kView, QStringLiteral("ListMat"), s.listMat);
    ini.writeFloat(kView, QStringLiteral("ListMatWidth"), s.listMatWidth);
    ini.writeFloat(kView, QStringLiteral("PanelRasRight"), s.panelRasRight);
    ini.writeString(kView, QStringLiteral("LastInfo"), s.lastInfo);
    ini.writeBool(kView, QStringLiteral("spdLinkShem"), s.spdLinkShem);
    ini.writeString(kPath, QStringLiteral("Contract"), s.contract);
    ini.writeBool(kView, QStringLiteral("spdRasBrig"), s.spdRasBrig);
    ini.writeBool(kView, QStringLiteral("RadioButtonKoefBrig"), s.radioButtonKoefBrig);
    ini.writeString(kView, QStringLiteral("EditKoefBrig"), s.editKoefBrig);
    ini.writeString(kParam, QStringLiteral("SpinBoxAvans"), s.spinBoxAvans);
    ini.writeString(kParam, QStringLiteral("Contractor"), s.contractor);
    ini.writeInteger(kParam, QStringLiteral("PopupBoxExport"), s.popupBoxExport);
}

double panelRasRightAtClose(bool listMatHidden, bool resourcesViewOn, double listMatWidth,
                            double rightPanelWidth)
{
    if (listMatHidden)
        return 5;
    if (resourcesViewOn)
        return listMatWidth;
    return rightPanelWidth;
}

QString localTemplateName(const QString &editLocal)
{
    return sentenceCase(editLocal);
}

} // namespace ruvo::AppSettings
