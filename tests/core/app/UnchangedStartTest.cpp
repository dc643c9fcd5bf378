// A start and close that change nothing write nothing and wait for no disk;
// a real change still does.
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "core/data/SqliteWriteFaults.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDirIterator>
#include <QMap>
#include <filesystem>
#include <functional>

using namespace ruvo;

namespace {

// Builds an estimate in its own working folder: a new document with 20 rows, row i having quantity
// i at price 150, optionally one room scheme row, all saved as Sm/смета.sim; returns the saved
// path.
QString makeEstimate(const QString &folder, bool withScheme)
{
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(QDir().mkpath(folder));
    WorkPaths paths(folder);
    paths.ensureFolders();
    Databases databases(paths);
    EstimateSession session(&databases);
    EXPECT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
    QList<EstimateRow> rows;
    for (int i = 1; i <= 20; ++i) {
        EstimateRow row;
        row.cell(colNameRabDoc) = QStringLiteral("Работа %1").arg(i);
        row.cell(colKolvoDoc) = QString::number(i);
        row.cell(colPriceDoc) = QStringLiteral("150");
        rows << row;
    }
    session.grid().setRows(rows);
    // The scheme row goes straight into the scheme database, and a later test expects saveAs to
    // have carried it into the file.
    if (withScheme)
        databases.roomSchemes().db().exec(
            QStringLiteral("INSERT INTO shema (number, name, stena, type, width, height) "
                           "VALUES ('1', 'Кухня', '1', 'стена', '3', '2,5')"));
    const QString file = paths.file(QStringLiteral("Sm/смета.sim"));
    EXPECT_TRUE(session.saveAs(file).succeeded());
    return file;
}

// What the close writes back when the user changed nothing.
CloseSettings unchangedClose(const StartupSettings &s)
{
    // Copies every start setting back field by field, so a close built this way matches the store;
    // a field left out would keep the CloseSettings default instead of the stored value.
    CloseSettings c;
    c.documentsFolder = s.documentsFolder;
    c.perCustomerFolders = s.perCustomerFolders;
    c.currency = s.currency;
    c.catalogueTreeWidth = s.catalogueTreeWidth;
    c.documentLeftPanelWidth = s.documentLeftPanelWidth;
    c.roomPanelWidth = s.roomPanelWidth;
    c.materialsListCollapsed = s.materialsListCollapsed;
    c.materialsListWidth = s.materialsListWidth;
    c.catalogueRightPanelWidth = s.catalogueRightPanelWidth;
    c.lastInfoDate = s.lastInfoDate;
    c.roomPanelCollapsed = s.roomPanelCollapsed;
    c.contract = s.contract;
    c.brigadeView = s.brigadeView;
    c.brigadeByFactor = s.brigadeByFactor;
    c.brigadeFactor = s.brigadeFactor;
    c.advancePercent = s.advancePercent;
    c.contractor = s.contractor;
    c.exportMode = s.exportMode;
    return c;
}

// The start of the window without the window: the databases, a new
// document, the file given, then the close.
void startAndClose(const WorkPaths &paths, const QString &file)
{
    Databases databases(paths);
    // The settings in the result are what the close writes back below.
    const Startup::Result r = Startup::run(databases);
    {
        // Scoped so the session is destroyed before the databases are closed.
        EstimateSession session(&databases);
        ASSERT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
        if (!file.isEmpty()) {
            // A new document comes first, as at the start of the window, and the given file then
            // replaces it.
            ASSERT_TRUE(session.open(file, DocumentParams {}).succeeded());
        }
    }
    // The databases are closed before the settings are written.
    databases.closeAll();
    IniFile ini(paths.iniFile());
    AppSettings::writeClose(ini, unchangedClose(r.settings));
}

struct FileState
{
    // A SHA-256 of the contents plus the modification time; both must match for a file to count as
    // untouched.
    QByteArray hash;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState &o) const = default;
};

QMap<QString, FileState> folderState(const QString &root)
{
    QMap<QString, FileState> files;
    // Hidden files are included and subfolders walked, so every file under the root is compared.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // Keys are relative to the root, so two states of the same folder compare by name.
        files.insert(QDir(root).relativeFilePath(path),
                     {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256),
                      std::filesystem::last_write_time(QFile::encodeName(path).toStdString())});
    }
    return files;
}

} // namespace

TEST(StartWrites, SecondStartAndCloseWaitForNoDiskAndRewriteNothing)
{
    test::TempFolder source;
    struct Case
    {
        const char *name;
        QString file;
    };
    // The estimates are made in a separate source folder, so the work folder holds only what the
    // starts write.
    const Case cases[] = {{"a new document", {}},
                          {"an estimate", makeEstimate(source.file("a"), false)},
                          {"an estimate with a room scheme", makeEstimate(source.file("b"), true)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder work;
        const WorkPaths paths(work.path());
        // The first start creates the folder's databases and settings; only the second start is
        // measured.
        startAndClose(paths, c.file);
        const QMap<QString, FileState> before = folderState(work.path());

        // Made just before the second start, so the expected zero covers only that start and its
        // close.
        SqliteSyncCount count;
        startAndClose(paths, c.file);
        EXPECT_EQ(count.syncs(), 0);

        const QMap<QString, FileState> after = folderState(work.path());
        // The same set of files: the second start neither creates nor deletes one.
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The working copies of the document are made anew by every start.
            if (it.key() == QLatin1String("Sp/smeta.db")
                || it.key() == QLatin1String("Sp/schema.db"))
                continue;
            EXPECT_TRUE(after.value(it.key()) == it.value())
                << it.key().toStdString() << " was written by an unchanged start";
        }
    }
}

// The opening of a document without schemes leaves the empty scheme database
// of the start in place, so that the next start finds it.
TEST(StartWrites, OpeningADocumentWithoutSchemesKeepsTheSchemeDatabase)
{
    test::TempFolder source;
    test::TempFolder work;
    const WorkPaths paths(work.path());
    const QString withScheme = makeEstimate(source.file("a"), true);
    const QString without = makeEstimate(source.file("b"), false);
    Databases databases(paths);
    Startup::run(databases);
    EstimateSession session(&databases);
    ASSERT_TRUE(session.open(without, DocumentParams {}).succeeded());
    EXPECT_TRUE(QFileInfo::exists(paths.schemaDb()));
    ASSERT_TRUE(session.open(withScheme, DocumentParams {}).succeeded());
    EXPECT_EQ(databases.roomSchemes().db().scalar(QStringLiteral("SELECT count(*) FROM shema")),
              QStringLiteral("1"));
    // The schemes of the one before do not stay.
    ASSERT_TRUE(session.open(without, DocumentParams {}).succeeded());
    EXPECT_EQ(databases.roomSchemes().db().scalar(QStringLiteral("SELECT count(*) FROM shema")),
              QStringLiteral("0"));
}

// A change the user made still waits for the disk: a setting that differs,
// a saved estimate. A setting written as it is stored does not.
TEST(StartWrites, RealChangesStillReachTheDisk)
{
    test::TempFolder work;
    const WorkPaths paths(work.path());
    {
        Databases databases(paths);
        Startup::run(databases);
    }
    // The currency is stored as 2 before any case runs, so the first case writes the value already
    // stored.
    const int stored = 2;
    {
        IniFile ini(paths.iniFile());
        settings::currency.write(ini, stored);
    }
    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool syncs;
    };
    const Case cases[] = {
        {"a setting written as stored",
         [&] {
             IniFile ini(paths.iniFile());
             settings::currency.write(ini, stored);
         },
         false},
        {"a changed setting",
         [&] {
             IniFile ini(paths.iniFile());
             settings::currency.write(ini, stored + 1);
         },
         true},
        {"a saved estimate",
         [&] {
             Databases databases(paths);
             EstimateSession session(&databases);
             ASSERT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
             ASSERT_TRUE(
                 session.saveAs(paths.file(QStringLiteral("Sm/сохранена.sim"))).succeeded());
         },
         true},
    };
    // Each case gets its own counter, so syncs are counted per change.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqliteSyncCount count;
        c.change();
        // Only whether any sync happened is compared; the count itself is printed on failure.
        EXPECT_EQ(count.syncs() > 0, c.syncs) << count.syncs();
    }
}

// The first start after an update finds keys the older version did not
// have: it writes them to the settings store in one commit and rewrites no
// other database.
TEST(StartWrites, KeysNewToAnOlderFolderGoInOneCommit)
{
    test::TempFolder work;
    const WorkPaths paths(work.path());
    // A full start and close first, leaving the folder as an earlier start would.
    startAndClose(paths, {});
    {
        IniFile ini(paths.iniFile());
        const std::pair<QString, QString> keys[]
            = {{settings::checkForUpdates.sectionName(), settings::checkForUpdates.keyName()},
               {settings::starterCoefficientsLoaded.sectionName(),
                settings::starterCoefficientsLoaded.keyName()},
               {settings::starterCatalogueLoaded.sectionName(),
                settings::starterCatalogueLoaded.keyName()},
               {settings::starterMaterialsLoaded.sectionName(),
                settings::starterMaterialsLoaded.keyName()}};
        // Deleting these four keys makes the folder look as if it came from a version that lacked
        // them.
        for (const auto &[section, key] : keys)
            ini.deleteKey(section, key);
    }
    SqliteSyncCount count;
    startAndClose(paths, {});
    // All the restored keys go to the settings store in exactly one commit, and none of the
    // databases below is committed to.
    EXPECT_EQ(count.commitsTo(paths.iniFile()), 1);
    for (const QString &db : {paths.catalogueDb(), paths.partiesDb(), paths.materialListsDb(),
                              paths.cashDb(), paths.actionsDb()})
        EXPECT_EQ(count.commitsTo(db), 0) << db.toStdString();
    IniFile ini(paths.iniFile());
    // After the start the starter catalogue flag reads true, and the update check key is stored
    // again.
    EXPECT_TRUE(settings::starterCatalogueLoaded.read(ini));
    EXPECT_TRUE(settings::checkForUpdates.isStored(ini));
}
