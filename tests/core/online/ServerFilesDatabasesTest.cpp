#include "core/online/ServerFilesDatabases.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"
#include "core/data/Databases.h"

using namespace ruvo;

// An upload of the folder's own people or cash database is recognised
// however its path is written, so that it is read closed.
TEST(ServerFilesDatabases, TheFoldersOwnDatabasesAreRecognisedByAnyPath)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases databases(paths);
    ServerFilesDatabases local(databases);
    const struct
    {
        QString path;
        bool own;
    } cases[] = {
        {paths.partiesDb(), true},
        {paths.cashDb(), true},
        {dir.file(QStringLiteral("Sp/../Sp/peoplebase.db")), true},
        {dir.file(QStringLiteral("Sm/peoplebase.db")), false},
        {paths.materialListsDb(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(local.isOwnDatabase(c.path), c.own) << c.path.toStdString();
    EXPECT_EQ(local.peopleFile(), QFileInfo(paths.partiesDb()).absoluteFilePath());
}
