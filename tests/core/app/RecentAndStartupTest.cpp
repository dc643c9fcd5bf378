/*
 * Tests the recent-documents list kept in the parties database and the Startup steps run on each
 * start. RecentDocuments::record appends a path and newestFirst reads the list back newest first,
 * with the oldest path dropped once an eleventh save arrives. Startup::run builds the folders and
 * databases of a fresh work folder and on later runs keeps their rows. It reports a cash book it
 * cannot read without stopping the rest, seeds the coefficient library once, and takes the VAT
 * rate in force only for a new library. Startup::upgradeListNumpos gives all three material lists
 * the numpos column.
 */
#include "core/TestSupport.h"
#include "core/app/RecentDocuments.h"
#include "core/app/Startup.h"
#include "core/catalogue/MaterialLists.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/VatRate.h"
#include "core/data/Databases.h"

#include <QDir>
#include <QFile>

using namespace ruvo;

namespace {

TEST(RecentDocuments, TenthAndEleventhSave)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    Databases m(paths);
    SqliteDatabase &people = m.parties().db();
    // The oldest path is saved twice; the eleventh save removes both rows.
    QStringList saved = {QStringLiteral("/d/a.sim"), QStringLiteral("/d/a.sim")};
    for (int i = 2; i < 10; ++i)
        saved << QStringLiteral("/d/смета %1 'x'.sim").arg(i);
    for (const QString &p : saved)
        RecentDocuments::record(people, p);
    QStringList expected = saved;
    std::reverse(expected.begin(), expected.end());
    // Ten saves, the duplicate included, come back as ten entries in reverse order, so a repeated
    // path is not merged.
    EXPECT_EQ(RecentDocuments::newestFirst(people), expected);

    RecentDocuments::record(people, QStringLiteral("/d/eleventh.sim"));
    // mid(2) drops both copies of /d/a.sim, so after the eleventh save the list holds the
    // remaining eight paths and the new one, nine in all.
    expected = saved.mid(2);
    expected << QStringLiteral("/d/eleventh.sim");
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(RecentDocuments::newestFirst(people), expected);
}

TEST(Startup, FirstStartCreatesEverythingAndSecondKeepsRows)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    {
        Databases m(paths);
        const Startup::Result r = Startup::run(m);
        // A fresh folder has no material lists to upgrade.
        EXPECT_FALSE(r.listsUpgraded);
        m.parties().db().exec(QStringLiteral("INSERT INTO Contractor (shotname) VALUES ('ИП')"));
        // Closing releases the database files before they are checked and opened again.
        m.closeAll();
    }
    // Folders and database files a first start must leave behind, named relative to the temporary
    // folder.
    for (const char *f : {"Sh", "Sp", "Sm", "IniFile.db", "Sp/smeta.db", "Sp/price.db",
                          "Sp/peoplebase.db", "Sp/cashbase.db", "Sp/cashbasemobail.db",
                          "Sp/listmat.db", "Sp/schema.db", "Sp/actions.db"})
        EXPECT_TRUE(QFileInfo::exists(dir.file(QString::fromLatin1(f)))) << f;
    Databases m(paths);
    // The second start must neither recreate nor empty the Contractor table.
    Startup::run(m);
    EXPECT_EQ(m.parties().db().scalar(QStringLiteral("SELECT shotname FROM Contractor")),
              QStringLiteral("ИП"));
}

// A cash book this installation cannot read does not stop the start; it is
// reported by name and left as it was.
TEST(Startup, AnUnreadableCashBookStopsOnlyTheCashBook)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    paths.ensureFolders();
    // 8192 bytes of 'x' are not a database the cash book can open.
    const QByteArray garbage(8192, 'x');
    {
        QFile f(paths.cashDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    Databases m(paths);
    const Startup::Result r = Startup::run(m);
    // The error names the file with the platform's native separators.
    EXPECT_TRUE(r.cashError.contains(QDir::toNativeSeparators(paths.cashDb())))
        << r.cashError.toStdString();
    // The other steps still ran: starter rates were written and the other databases are open.
    EXPECT_GT(r.starterRates, 0);
    EXPECT_TRUE(m.parties().isOpen());
    EXPECT_TRUE(m.catalogue().isOpen());
    EXPECT_FALSE(m.cashBook().isOpen());
    // Every later use says the same.
    try {
        // Each later db() call throws an Error carrying the same message that startup reported.
        m.cashBook().db();
        ADD_FAILURE() << "the unreadable cash book opened";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), r.cashError);
    }
    m.closeAll();
    QFile f(paths.cashDb());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The unreadable file is neither overwritten nor repaired.
    EXPECT_EQ(f.readAll(), garbage);
}

TEST(Startup, MaterialsListWithoutNumposIsUpgraded)
{
    // The oldest databases hold only the first list.
    const QStringList cases[] = {{"list1", "list2", "list3"}, {"list1"}, {"list1", "list3"}};
    for (const QStringList &old : cases) {
        test::TempFolder dir;
        WorkPaths paths(dir.path());
        paths.ensureFolders();
        {
            SqliteDatabase db;
            db.open(paths.materialListsDb());
            for (const QString &t : old)
                db.exec(
                    QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "namemat TEXT, edizm TEXT, price TEXT, nummat TEXT, idmat TEXT)")
                        .arg(t));
            for (const char *name : {"Гвозди", "Шурупы", "Дюбели"})
                db.exec(QStringLiteral("INSERT INTO list1 (namemat) VALUES (?)"),
                        {QString::fromUtf8(name)});
        }
        Databases m(paths);
        // The first call reports an upgrade; the second call at the end must report nothing left
        // to do.
        EXPECT_TRUE(Startup::upgradeListNumpos(m)) << old.join(',').toStdString();
        for (const char *t : {"list1", "list2", "list3"})
            EXPECT_TRUE(m.materialLists()
                            .db()
                            .columnNames(QString::fromLatin1(t))
                            .contains(QStringLiteral("numpos")))
                << t;
        QStringList names;
        // The upgrade keeps list1's rows in the order they were inserted.
        for (const MaterialListRow &r : MaterialLists::read(m.materialLists().db(), "list1"))
            names << r.name;
        EXPECT_EQ(names, QStringList({"Гвозди", "Шурупы", "Дюбели"}))
            << old.join(',').toStdString();
        EXPECT_FALSE(Startup::upgradeListNumpos(m));
    }
}

} // namespace

namespace {

TEST(Startup, ReadyCoefficientsSeedTheLibraryOnce)
{
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    {
        Databases m(paths);
        Startup::run(m);
        // A first start writes eight Koef rows.
        EXPECT_EQ(m.parties().db().scalar(QStringLiteral("SELECT count(*) FROM Koef")),
                  QStringLiteral("8"));
        // All switched off: a new document's totals are untouched.
        EXPECT_EQ(
            m.parties().db().scalar(QStringLiteral("SELECT count(*) FROM Koef WHERE checked='-1'")),
            QStringLiteral("0"));
        // Emptying the library and starting again must not refill it, so seeding happens only for
        // a library that is new.
        m.parties().db().exec(QStringLiteral("DELETE FROM Koef"));
        m.closeAll();
    }
    Databases m(paths);
    Startup::run(m);
    EXPECT_EQ(m.parties().db().scalar(QStringLiteral("SELECT count(*) FROM Koef")),
              QStringLiteral("0"));
}

// A new installation's library takes the VAT rate in force; a library that
// is already there keeps the rate its user has.
TEST(Startup, OnlyANewLibraryTakesTheVatInForce)
{
    const QString vatRow = QStringLiteral("SELECT value FROM Koef WHERE EditComment='RadioButton'");
    {
        test::TempFolder dir;
        Databases m {WorkPaths(dir.path())};
        Startup::run(m);
        // A new library's value equals VatRate::defaultPercent().
        EXPECT_EQ(m.parties().db().scalar(vatRow), QString::number(VatRate::defaultPercent()));
    }
    test::TempFolder dir;
    const WorkPaths paths(dir.path());
    {
        paths.ensureFolders();
        Databases m(paths);
        m.parties().open();
        // The library exists before Startup::run, so the test expects the 18 set under SpinBox8 to
        // be what the RadioButton query reads after the start.
        CoefficientSet::restoreDefault(m.parties().db());
        CoefficientSet::setValue(m.parties().db(), QStringLiteral("SpinBox8"),
                                 QStringLiteral("18"));
        m.closeAll();
    }
    Databases m(paths);
    Startup::run(m);
    EXPECT_EQ(m.parties().db().scalar(vatRow), QStringLiteral("18"));
}

} // namespace
