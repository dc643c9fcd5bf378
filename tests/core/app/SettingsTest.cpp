#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/OnlineSettings.h"
#include "core/data/IniFile.h"
#include "core/data/WorkPaths.h"

using namespace ruvo;

namespace {

TEST(IniFile, TypedValuesSurviveReopening)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("IniFile.db"));
    {
        IniFile ini(path);
        ini.writeString(QStringLiteral("Path"), QStringLiteral("Smeta"),
                        QStringLiteral("/tmp/сметы 'a'"));
        ini.writeInteger(QStringLiteral("Param"), QStringLiteral("Currency"), 3);
        ini.writeBool(QStringLiteral("View"), QStringLiteral("ListMat"), true);
        ini.writeFloat(QStringLiteral("View"), QStringLiteral("PanelDocLeft"), 331.5);
    }
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("Path"), QStringLiteral("Smeta"), QString()),
              QStringLiteral("/tmp/сметы 'a'"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Currency"), 0), 3);
    EXPECT_TRUE(ini.readBool(QStringLiteral("View"), QStringLiteral("ListMat"), false));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("View"), QStringLiteral("PanelDocLeft"), 0),
                     331.5);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Missing"), 17), 17);
    // Sections are separate namespaces.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("Currency")));
    // A text where a number is expected falls back to the default.
    ini.writeString(QStringLiteral("Param"), QStringLiteral("Currency"), QStringLiteral("abc"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Currency"), 2), 2);
}

TEST(AppSettings, FirstStartDefaultsAndUpdateCheckWritten)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    IniFile ini(paths.iniFile());
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_EQ(s.cashbook, paths.cashDb());
    EXPECT_EQ(s.smetaFolder, paths.sm());
    EXPECT_EQ(s.contract, dir.file(QStringLiteral("Sh/ДОГОВОР НА РЕМОНТ.docx")));
    EXPECT_DOUBLE_EQ(s.panelRasLeft, 200);
    EXPECT_DOUBLE_EQ(s.panelDocLeft, 330);
    EXPECT_DOUBLE_EQ(s.panelDocRight, 170);
    EXPECT_DOUBLE_EQ(s.panelRasRight, 250);
    EXPECT_EQ(s.editKoefBrig, QStringLiteral("0,7"));
    EXPECT_EQ(s.spinBoxAvans, QStringLiteral("35"));
    EXPECT_EQ(s.lastInfo, QStringLiteral("31.12.2017"));
    EXPECT_TRUE(s.checkBossDir);
    EXPECT_TRUE(s.spdLinkShem);
    EXPECT_TRUE(s.mUpdateCheck);
    EXPECT_TRUE(ini.valueExists(QStringLiteral("View"), QStringLiteral("MUpdateCheck")));
    EXPECT_TRUE(ini.readBool(QStringLiteral("View"), QStringLiteral("MUpdateCheck"), false));

    ini.writeBool(QStringLiteral("View"), QStringLiteral("MUpdateCheck"), false);
    EXPECT_FALSE(AppSettings::readStartup(ini, paths).mUpdateCheck);
}

TEST(AppSettings, CloseWritesItsKeysAndSkipsTreeWidthInResourcesView)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    IniFile ini(paths.iniFile());
    CloseSettings c;
    c.smetaFolder = QStringLiteral("/docs");
    c.currency = 4;
    c.panelRasLeft = 260;
    c.resourcesViewOn = true;
    c.popupBoxExport = 1;
    c.contractor = QStringLiteral("ИП Иванов");
    c.editKoefBrig = QStringLiteral("0,65");
    AppSettings::writeClose(ini, c);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("PanelRasLeft")));
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_EQ(s.smetaFolder, QStringLiteral("/docs"));
    EXPECT_EQ(s.currency, 4);
    EXPECT_EQ(s.popupBoxExport, 1);
    EXPECT_EQ(s.contractor, QStringLiteral("ИП Иванов"));
    EXPECT_EQ(s.editKoefBrig, QStringLiteral("0,65"));
    c.resourcesViewOn = false;
    AppSettings::writeClose(ini, c);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("View"), QStringLiteral("PanelRasLeft"), 0), 260);
}

TEST(AppSettings, RightPanelRuleAndTemplateName)
{
    EXPECT_DOUBLE_EQ(AppSettings::panelRasRightAtClose(true, true, 400, 300), 5);
    EXPECT_DOUBLE_EQ(AppSettings::panelRasRightAtClose(false, true, 400, 300), 400);
    EXPECT_DOUBLE_EQ(AppSettings::panelRasRightAtClose(false, false, 400, 300), 300);
    EXPECT_EQ(AppSettings::localTemplateName(QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ")),
              QStringLiteral("Локальный ресурсный сметный расчет"));
    EXPECT_EQ(AppSettings::localTemplateName(QString()), QString());
}

TEST(OnlineSettings, UserIdentifierIsMadeOnceAndKept)
{
    test::TempFolder dir;
    QString first;
    {
        IniFile ini(dir.file(QStringLiteral("IniFile.db")));
        first = OnlineSettings::read(ini).userId;
    }
    EXPECT_EQ(first.size(), 36);
    EXPECT_FALSE(first.contains(QLatin1Char('{')));
    IniFile ini(dir.file(QStringLiteral("IniFile.db")));
    EXPECT_EQ(OnlineSettings::read(ini).userId, first);
}

} // namespace
