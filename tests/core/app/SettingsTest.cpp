/*
 * Tests the settings store IniFile, the typed SettingOption wrappers over it, the start and close
 * key sets of AppSettings, and the user identifier of OnlineSettings. Whether a run of writes
 * committed anything, and in how many transactions, is measured through SQLite's file change
 * counter read from the store's header. Each test uses a fresh temporary folder. Values are
 * usually written through one IniFile instance, which is destroyed before another reopens the
 * path, so the reads come from the file.
 */
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/OnlineSettings.h"
#include "core/common/WorkPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingOption.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <functional>

using namespace ruvo;

namespace {

TEST(IniFile, TypedValuesSurviveReopening)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("IniFile.db"));
    {
        // Scoped so that this store is closed before the same path is reopened below.
        IniFile ini(path);
        // The value holds Cyrillic letters, a space and single quotes, and it must come back
        // unchanged.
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
    // A key that was never written returns the given default, here 17.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Missing"), 17), 17);
    // Sections are separate namespaces.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("Currency")));
    // A text where a number is expected falls back to the default.
    ini.writeString(QStringLiteral("Param"), QStringLiteral("Currency"), QStringLiteral("abc"));
    // The stored 3 has been replaced by "abc", so the default 2 comes back rather than 3.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Currency"), 2), 2);
}

// SQLite's file change counter: the header's bytes 24..27, raised by every
// committed write transaction.
quint32 fileChangeCounter(const QString &path)
{
    // A file that cannot be opened, or is shorter than the 28-byte header, yields 0, and two such
    // reads compare equal.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(28);
    if (header.size() < 28)
        return 0;
    // The counter is stored big-endian, as the SQLite file format lays it out.
    return qFromBigEndian<quint32>(header.constData() + 24);
}

TEST(IniFile, WritesOnlyWhatDiffersFromTheStoredValue)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("IniFile.db"));
    const QString view = QStringLiteral("View");
    {
        IniFile ini(path);
        ini.writeString(view, QStringLiteral("Text"), QStringLiteral("СМЕТА"));
        // Stored as a null QString; below, an empty literal is written over it and must count as
        // the same value.
        ini.writeString(view, QStringLiteral("Empty"), QString());
        ini.writeInteger(view, QStringLiteral("Whole"), 3);
        ini.writeBool(view, QStringLiteral("Switch"), true);
        ini.writeFloat(view, QStringLiteral("Width"), 331.5);
    }
    // The counter and the modification time are taken after the first instance is gone, as the
    // baseline for the rewrite.
    const quint32 before = fileChangeCounter(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        IniFile ini(path);
        ini.writeString(view, QStringLiteral("Text"), QStringLiteral("СМЕТА"));
        ini.writeString(view, QStringLiteral("Empty"), QStringLiteral(""));
        ini.writeInteger(view, QStringLiteral("Whole"), 3);
        ini.writeBool(view, QStringLiteral("Switch"), true);
        ini.writeFloat(view, QStringLiteral("Width"), 331.5);
    }
    // No commit at all: every value in the second pass equals what is stored.
    EXPECT_EQ(fileChangeCounter(path), before) << "equal values were written again";
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);

    // A real change still lands, and so does the same text under another type.
    struct Change
    {
        // Shown by SCOPED_TRACE; write applies one change in its own instance, and stored checks
        // it after a reopen.
        const char *name;
        std::function<void(IniFile &)> write;
        std::function<bool(IniFile &)> stored;
    };
    const Change changes[] = {
        {"text",
         [&](IniFile &i) { i.writeString(view, QStringLiteral("Text"), QStringLiteral("АКТ")); },
         [&](IniFile &i) {
             return i.readString(view, QStringLiteral("Text"), {}) == QStringLiteral("АКТ");
         }},
        {"empty text to something",
         [&](IniFile &i) { i.writeString(view, QStringLiteral("Empty"), QStringLiteral("x")); },
         [&](IniFile &i) {
             return i.readString(view, QStringLiteral("Empty"), {}) == QStringLiteral("x");
         }},
        {"integer", [&](IniFile &i) { i.writeInteger(view, QStringLiteral("Whole"), 4); },
         [&](IniFile &i) {
             return i.readInteger(view, QStringLiteral("Whole"), 0) == 4;
         }},
        {"switch", [&](IniFile &i) { i.writeBool(view, QStringLiteral("Switch"), false); },
         [&](IniFile &i) {
             return !i.readBool(view, QStringLiteral("Switch"), true);
         }},
        {"width", [&](IniFile &i) { i.writeFloat(view, QStringLiteral("Width"), 331.25); },
         [&](IniFile &i) {
             return i.readFloat(view, QStringLiteral("Width"), 0) == 331.25;
         }},
        {"same text as text instead of a whole number",
         [&](IniFile &i) { i.writeString(view, QStringLiteral("Whole"), QStringLiteral("4")); },
         [&](IniFile &i) {
             return i.readString(view, QStringLiteral("Whole"), {}) == QStringLiteral("4");
         }},
    };
    // Each case reads the counter, writes in its own instance, and expects exactly one more
    // commit: one write, one transaction.
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        const quint32 was = fileChangeCounter(path);
        {
            IniFile ini(path);
            c.write(ini);
        }
        EXPECT_EQ(fileChangeCounter(path), was + 1);
        IniFile ini(path);
        EXPECT_TRUE(c.stored(ini));
    }
}

TEST(AppSettings, CloseWritesNothingUnchangedAndAChangeInOneTransaction)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    // Fields not set here keep the defaults of CloseSettings in both writes.
    CloseSettings c;
    c.documentsFolder = QStringLiteral("/docs");
    c.lastInfoDate = QStringLiteral("31.12.2017");
    c.contract = QStringLiteral("/docs/договор.docx");
    c.brigadeFactor = QStringLiteral("0,7");
    c.advancePercent = QStringLiteral("35");
    {
        IniFile ini(paths.iniFile());
        AppSettings::writeClose(ini, c);
    }
    const quint32 first = fileChangeCounter(paths.iniFile());
    {
        IniFile ini(paths.iniFile());
        // The same settings written a second time must not commit.
        AppSettings::writeClose(ini, c);
    }
    EXPECT_EQ(fileChangeCounter(paths.iniFile()), first) << "an unchanged close wrote";

    // Three fields change, yet writeClose must put them into a single transaction, so the counter
    // reads first + 1.
    c.currency = 2;
    c.documentLeftPanelWidth = 400;
    c.contractor = QStringLiteral("ООО Ремонт");
    {
        IniFile ini(paths.iniFile());
        AppSettings::writeClose(ini, c);
    }
    EXPECT_EQ(fileChangeCounter(paths.iniFile()), first + 1) << "one close, one transaction";
    IniFile ini(paths.iniFile());
    // Read back through readStartup, so the keys the close writes are the ones the start reads.
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_EQ(s.currency, 2);
    EXPECT_DOUBLE_EQ(s.documentLeftPanelWidth, 400);
    EXPECT_EQ(s.contractor, QStringLiteral("ООО Ремонт"));
}

TEST(SettingOption, ReadsTheStoreAndItsDefaultWhileTheKeyIsMissing)
{
    test::TempFolder dir;
    IniFile ini(dir.file(QStringLiteral("IniFile.db")));
    // Each option holds a section, a key and a default; the text default is a UTF-16 literal,
    // which keeps the option constexpr.
    constexpr SettingOption<QString> text {"View", "Text", u"по умолчанию"};
    constexpr SettingOption<int> number {"Param", "Number", 7};
    constexpr SettingOption<bool> flag {"View", "Flag", true};
    constexpr SettingOption<double> width {"View", "Width", 12.5};
    EXPECT_EQ(text.read(ini), QStringLiteral("по умолчанию"));
    // readOr's argument takes the place of the option's own default while the key is missing.
    EXPECT_EQ(text.readOr(ini, QStringLiteral("/рабочая папка")), QStringLiteral("/рабочая папка"));
    EXPECT_EQ(number.read(ini), 7);
    EXPECT_TRUE(flag.read(ini));
    EXPECT_DOUBLE_EQ(width.read(ini), 12.5);
    // Nothing has been written yet, so every read above came from a default.
    EXPECT_FALSE(flag.isStored(ini));

    // Written through an option, the value is what the store's typed readers
    // read, in the option's own section.
    text.write(ini, QStringLiteral("текст"));
    number.write(ini, -3);
    flag.write(ini, false);
    width.write(ini, 331.25);
    EXPECT_EQ(ini.readString(QStringLiteral("View"), QStringLiteral("Text"), QString()),
              QStringLiteral("текст"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Param"), QStringLiteral("Number"), 0), -3);
    EXPECT_FALSE(ini.readBool(QStringLiteral("View"), QStringLiteral("Flag"), true));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("View"), QStringLiteral("Width"), 0), 331.25);
    // Number lives in the Param section, so View holds no key of that name.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("Number")));
    EXPECT_TRUE(flag.isStored(ini));
    EXPECT_FALSE(flag.read(ini));
    EXPECT_DOUBLE_EQ(width.read(ini), 331.25);
}

TEST(AppSettings, FirstStartDefaultsAndUpdateCheckWritten)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    IniFile ini(paths.iniFile());
    // On an empty store readStartup returns the defaults checked below, several of them derived
    // from the working paths.
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_EQ(s.cashbook, paths.cashDb());
    EXPECT_EQ(s.documentsFolder, paths.sm());
    // The default contract is a document in the working folder's Sh subfolder.
    EXPECT_EQ(s.contract, dir.file(QStringLiteral("Sh/ДОГОВОР НА РЕМОНТ.docx")));
    EXPECT_DOUBLE_EQ(s.catalogueTreeWidth, 200);
    EXPECT_DOUBLE_EQ(s.documentLeftPanelWidth, 330);
    EXPECT_DOUBLE_EQ(s.roomPanelWidth, 170);
    EXPECT_DOUBLE_EQ(s.catalogueRightPanelWidth, 250);
    EXPECT_EQ(s.brigadeFactor, QStringLiteral("0,7"));
    EXPECT_EQ(s.advancePercent, QStringLiteral("35"));
    EXPECT_EQ(s.lastInfoDate, QStringLiteral("31.12.2017"));
    EXPECT_TRUE(s.perCustomerFolders);
    EXPECT_TRUE(s.roomPanelCollapsed);
    EXPECT_TRUE(s.checkForUpdates);
    // Reading the start settings of a fresh store writes the update check key, set to true.
    EXPECT_TRUE(ini.valueExists(QStringLiteral("View"), QStringLiteral("MUpdateCheck")));
    EXPECT_TRUE(ini.readBool(QStringLiteral("View"), QStringLiteral("MUpdateCheck"), false));

    ini.writeBool(QStringLiteral("View"), QStringLiteral("MUpdateCheck"), false);
    // A stored false is then honoured rather than reset to true.
    EXPECT_FALSE(AppSettings::readStartup(ini, paths).checkForUpdates);
}

TEST(AppSettings, CloseWritesItsKeysAndSkipsTreeWidthInResourcesView)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    IniFile ini(paths.iniFile());
    CloseSettings c;
    c.documentsFolder = QStringLiteral("/docs");
    c.currency = 4;
    c.catalogueTreeWidth = 260;
    // With the resources view on, the catalogue tree width is not written, so PanelRasLeft stays
    // absent.
    c.resourcesViewOn = true;
    c.exportMode = 1;
    c.contractor = QStringLiteral("ИП Иванов");
    c.brigadeFactor = QStringLiteral("0,65");
    AppSettings::writeClose(ini, c);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("PanelRasLeft")));
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_EQ(s.documentsFolder, QStringLiteral("/docs"));
    EXPECT_EQ(s.currency, 4);
    EXPECT_EQ(s.exportMode, 1);
    EXPECT_EQ(s.contractor, QStringLiteral("ИП Иванов"));
    EXPECT_EQ(s.brigadeFactor, QStringLiteral("0,65"));
    c.resourcesViewOn = false;
    AppSettings::writeClose(ini, c);
    // With the view off, the next close writes the width of 260.
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("View"), QStringLiteral("PanelRasLeft"), 0), 260);
}

TEST(AppSettings, RightPanelWidthAtClose)
{
    // With the first flag set the result is 5 here; with only the second flag set it is the third
    // argument, 400; with neither it is the fourth, 300.
    EXPECT_DOUBLE_EQ(AppSettings::catalogueRightPanelWidthAtClose(true, true, 400, 300), 5);
    EXPECT_DOUBLE_EQ(AppSettings::catalogueRightPanelWidthAtClose(false, true, 400, 300), 400);
    EXPECT_DOUBLE_EQ(AppSettings::catalogueRightPanelWidthAtClose(false, false, 400, 300), 300);
}

TEST(AppSettings, MaterialsPanelReadsTheRightPanelKeyWithItsOwnDefault)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    IniFile ini(paths.iniFile());
    // With nothing stored, the materials panel width defaults to 350.
    EXPECT_DOUBLE_EQ(AppSettings::readStartup(ini, paths).materialsPanelWidth, 350);
    CloseSettings c;
    c.materialsListWidth = 410;
    c.catalogueRightPanelWidth
        = AppSettings::catalogueRightPanelWidthAtClose(true, false, 410, 300);
    AppSettings::writeClose(ini, c);
    // The hidden panel's mark stands for the width of the materials list.
    const StartupSettings s = AppSettings::readStartup(ini, paths);
    EXPECT_DOUBLE_EQ(s.catalogueRightPanelWidth, 5);
    // Both widths come back: the right panel keeps 5, and the materials panel reads 410 rather
    // than its default of 350.
    EXPECT_DOUBLE_EQ(s.materialsPanelWidth, 410);
}

TEST(OnlineSettings, UserIdentifierIsMadeOnceAndKept)
{
    test::TempFolder dir;
    QString first;
    {
        IniFile ini(dir.file(QStringLiteral("IniFile.db")));
        // The first read on an empty store makes the identifier; the scope closes the store before
        // the path is reopened.
        first = OnlineSettings::read(ini).userId;
    }
    // The identifier is 36 characters long and carries no braces.
    EXPECT_EQ(first.size(), 36);
    EXPECT_FALSE(first.contains(QLatin1Char('{')));
    IniFile ini(dir.file(QStringLiteral("IniFile.db")));
    // After reopening, the same identifier comes back, not a new one.
    EXPECT_EQ(OnlineSettings::read(ini).userId, first);
}

// The identifier is the cash books' password: a blank one is reported and
// left for the user to restore, never replaced by a new one.
TEST(OnlineSettings, ABlankStoredUserIdentifierIsAnErrorNotANewOne)
{
    // Both a null string and one made of spaces count as blank.
    for (const QString &blank : {QString(), QStringLiteral("  ")}) {
        test::TempFolder dir;
        IniFile ini(dir.file(QStringLiteral("IniFile.db")));
        settings::userId.write(ini, blank);
        try {
            // read must throw Error for a blank identifier; reaching the next line fails the test.
            OnlineSettings::read(ini);
            ADD_FAILURE() << "a blank identifier was accepted";
        } catch (const Error &e) {
            // The message must mention the identifier, and on failure it is printed.
            EXPECT_TRUE(e.message().contains(QStringLiteral("идентификатор")))
                << e.message().toStdString();
        }
        // After the throw, the stored blank value is still there.
        EXPECT_EQ(settings::userId.read(ini), blank);
    }
}

} // namespace
