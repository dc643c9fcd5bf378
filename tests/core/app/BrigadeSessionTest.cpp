/*
 * Tests the brigade tab of an estimate session: each row's factor k, the price and sum it gives,
 * and the income, which is the works sum minus the brigade's works sum. Each test builds a
 * BrigadeSession, rebuilds the brigade rows through view(), edits them, and checks the rows and
 * totals. The checks also cover what survives row edits, saving and reopening, the export, and the
 * command-line totals command run on the saved file.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace ruvo;

namespace {

// A started working folder with three priced positions: Штукатурка,
// Шпаклёвка and Покраска, all in the first catalogue.
struct BrigadeSession
{
    // Members are built in declaration order: paths needs dir and databases needs paths, so they
    // must stay in this order. session is destroyed first, before the databases it points to.
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases databases {paths};
    std::unique_ptr<EstimateSession> session;

    // The folders must exist before Startup::run, and the session is created only after it. The
    // sums are 1×100 + 2×1000 + 3×300 = 3000 in works.
    BrigadeSession()
    {
        paths.ensureFolders();
        Startup::run(databases);
        session = std::make_unique<EstimateSession>(&databases);
        EXPECT_TRUE(session->newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
        type("Штукатурка", "1", "100", "1");
        type("Шпаклёвка", "2", "1000", "2");
        type("Покраска", "3", "300", "3");
    }
    void type(const char *name, const char *qty, const char *price, const char *key)
    {
        EstimateGrid &g = session->grid();
        // Reuses the last row while its name is empty, so the first position does not leave a
        // blank row before it.
        if (!g.row(g.rowCount() - 1).name().isEmpty())
            g.appendRow();
        const int row = g.rowCount() - 1;
        g.editCell(row, colNameRabDoc, QString::fromUtf8(name));
        g.editCell(row, colKolvoDoc, QString::fromUtf8(qty));
        g.editCell(row, colPriceDoc, QString::fromUtf8(price));
        // The key and the resurs1 catalogue name are set directly, not typed, to tie the row to
        // the first catalogue.
        g.setCell(row, colidRasDoc, QString::fromUtf8(key));
        g.setCell(row, colNamePrice, QStringLiteral("resurs1"));
        // Recalculates after each position so the totals follow every row typed.
        session->recalculate();
    }
    // "name k price" of every brigade row after a rebuild with k 0,7.
    QStringList view()
    {
        // Each rebuild starts from k 0,7, so rows without their own factor get 0,7 and those with
        // one keep it. A blank row shows as two spaces, because its name, k and price are all
        // empty.
        EXPECT_TRUE(
            session->rebuildBrigade(BrigadeMode::Factor, QStringLiteral("0,7")).succeeded());
        QStringList out;
        for (const BrigadeRow &r : session->brigadeRows())
            out << r.name() + QLatin1Char(' ') + r.factor() + QLatin1Char(' ') + r.price();
        return out;
    }
    QString file(const char *name) const
    {
        return paths.file(QStringLiteral("Sm/") + QString::fromUtf8(name));
    }
};

TEST(BrigadeSession, FactorStaysWithItsRowThroughInsertMoveDeleteSaveAndOpen)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    EstimateGrid &g = e.grid();
    s.view();
    // Only the Шпаклёвка row gets k 0,5. Brigade works 70 + 1000 + 630 = 1700, so the income is
    // 3000 − 1700 = 1300.
    ASSERT_TRUE(e.editBrigadeCell(1, colKoefBrig, QStringLiteral("0.5")).succeeded());
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход:  1\u00A0300,00"));

    ASSERT_TRUE(g.selectCell(1, colNameRabDoc));
    g.InsertRow();
    EXPECT_EQ(s.view(),
              QStringList({"Штукатурка 0,7 70", "  ", "Шпаклёвка 0,5 500", "Покраска 0,7 210"}));
    // After the move, Шпаклёвка still carries 0,5, so the factor belongs to the row and not to its
    // index.
    g.MoveRowDoc(2, 0);
    EXPECT_EQ(s.view(),
              QStringList({"Шпаклёвка 0,5 500", "Штукатурка 0,7 70", "  ", "Покраска 0,7 210"}));
    ASSERT_TRUE(g.selectCell(1, colNameRabDoc));
    // This deletes Штукатурка. The works are then 2000 + 900 = 2900 and the brigade's 1000 + 630 =
    // 1630, giving an income of 1270.
    g.DeleteRowDoc();
    const QStringList before = s.view();
    EXPECT_EQ(before, QStringList({"Шпаклёвка 0,5 500", "  ", "Покраска 0,7 210"}));
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход: 1\u00A0270,00"));

    ASSERT_TRUE(e.saveAs(s.file("бригада.sim")).succeeded());
    // A new document comes between saving and opening, so the check after open sees the reloaded
    // file and not state left in memory.
    ASSERT_TRUE(e.newDocument(DocumentParams(), QDate(2024, 3, 6)).succeeded());
    ASSERT_TRUE(e.open(s.file("бригада.sim"), DocumentParams()).succeeded());
    EXPECT_EQ(s.view(), before);
}

TEST(BrigadeSession, TypedPriceAndFactorForAll)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    s.view();
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход: 900,00")); // 3000 - 2100
    // 666 against 1000 keeps k 0,67 and shows 670.
    ASSERT_TRUE(e.editBrigadeCell(1, colPriceBrig, QStringLiteral("666")).succeeded());
    EXPECT_EQ(e.brigadeRows().at(1).factor(), QStringLiteral("0,67"));
    EXPECT_EQ(e.brigadeRows().at(1).price(), QStringLiteral("670"));
    EXPECT_EQ(e.grid().row(1).brigadeFactor, QStringLiteral("0,67"));
    EXPECT_DOUBLE_EQ(e.brigadeTotals().totals.worksSum, 70 + 1340 + 630);
    // The sum cell cannot be edited, because the sum comes from the quantity and the price.
    EXPECT_TRUE(e.editBrigadeCell(0, colSumBrig, QStringLiteral("1")).isFailed());

    e.applyBrigadeFactor(QStringLiteral("0,5"));
    // Every row now has 0,5: 50 + 1000 + 450 = 1500 of brigade works, against 3000.
    EXPECT_DOUBLE_EQ(e.brigadeTotals().totals.worksSum, 1500);
    EXPECT_EQ(e.grid().row(1).brigadeFactor, QStringLiteral("0,5"));
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход:  1\u00A0500,00"));
}

TEST(BrigadeSession, ExportedBrigadeSheetHasTheTabsTotals)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    s.view();
    // A price of 150 against the client's 300 gives k 0,5 for Покраска, so the brigade works are
    // 70 + 1400 + 450 = 1920.
    ASSERT_TRUE(e.editBrigadeCell(2, colPriceBrig, QStringLiteral("150")).succeeded());
    StartupSettings settings;
    settings.brigadeByFactor = true;
    settings.brigadeFactor = QStringLiteral("0,7");
    const ExportResult r
        = e.exportAs(settings, {s.paths.sh(), s.paths.sm(), QString(), s.dir.file("б.xlsx")},
                     ExportEnding::Keep, true);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(r.totals.worksSum, e.brigadeTotals().totals.worksSum);
    EXPECT_DOUBLE_EQ(r.totals.total, e.brigadeTotals().totals.total);
    EXPECT_DOUBLE_EQ(r.totals.worksSum, 70 + 1400 + 450);
}

// The crew is paid for the works: materials, overheads and VAT of the
// customer's total are no income of the contractor.
TEST(BrigadeSession, IncomeComesFromTheWorksNotFromTheTotalWithMaterialsAndTaxes)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    SqliteDatabase &db = s.databases.estimate().db();
    CoefficientSet::restoreDefault(db);
    for (const auto &[box, value] : {std::pair {"7", "10"}, {"8", "20"}}) {
        CoefficientSet::setChecked(db, QStringLiteral("CheckBox") + QLatin1String(box), true);
        CoefficientSet::setValue(db, QStringLiteral("SpinBox") + QLatin1String(box),
                                 QString::fromUtf8(value));
    }
    CoefficientSet::setVatMode(db, Coefficient::VatMode::AddedOnTop);
    db.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) "
                           "VALUES ('Грунт', 'шт', '4', '250')"));
    e.recalculate();
    // Works 3000 and materials 1000; overheads 300 on the works, VAT 20 %.
    ASSERT_DOUBLE_EQ(e.totals().worksSum, 3000);
    // (3000 works + 1000 materials + 300 overheads) × 1,2 = 5160. The income below still takes
    // only the 3000 of works as its base.
    ASSERT_DOUBLE_EQ(e.totals().total, 5160);

    s.view();
    EXPECT_DOUBLE_EQ(e.brigadeTotals().totals.worksSum, 2100);
    EXPECT_DOUBLE_EQ(e.brigadeTotals().income(), 900);
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход: 900,00"));
    ASSERT_TRUE(e.editBrigadeCell(1, colKoefBrig, QStringLiteral("0,5")).succeeded());
    EXPECT_EQ(e.incomeText(), QStringLiteral("Доход:  1\u00A0300,00"));

    ASSERT_TRUE(e.saveAs(s.file("с материалами.sim")).succeeded());
    const test::CliRun r = test::runCli(
        {"--workdir", s.dir.path(), "totals", s.file("с материалами.sim"), "--brigade"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The command line reads the saved k 0,5 and gives the same income as the tab.
    EXPECT_DOUBLE_EQ(r.json().value("income").toDouble(), 1300);
}

TEST(BrigadeSession, ByCatalogueTakesTheFirstCataloguesBrigadePrices)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    SqliteDatabase &price = s.databases.catalogue().db();
    price.exec(QStringLiteral("DELETE FROM price1"));
    price.exec(QStringLiteral("INSERT INTO price1 (nameras, edizm, rub, rec, link) VALUES "
                              "('Шпаклёвка', 'м2', '1000', '2', '600')"));
    // Покраска now points to a catalogue other than the first, so catalogue mode leaves its price
    // empty.
    e.grid().setCell(2, colNamePrice, QStringLiteral("resurs2"));
    ASSERT_TRUE(e.rebuildBrigade(BrigadeMode::Catalogue, QStringLiteral("0,7")).succeeded());
    EXPECT_EQ(e.brigadeRows().at(1).price(), QStringLiteral("600"));
    EXPECT_EQ(e.brigadeRows().at(1).sum(), QStringLiteral("1200"));
    EXPECT_TRUE(e.brigadeRows().at(2).price().isEmpty());
    // Only Шпаклёвка, 2 × 600, counts: Штукатурка's row was removed from price1 and Покраска's
    // price is empty.
    EXPECT_DOUBLE_EQ(e.brigadeTotals().totals.worksSum, 1200);
}

// Files once got "inf" or "nan" from a client price of 0; they open, and
// such a k counts as none.
TEST(BrigadeSession, FileWithInvalidFactorsOpens)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    ASSERT_TRUE(e.saveAs(s.file("inf.sim")).succeeded());
    {
        // The block ends this connection before the session opens the same file.
        SqliteDatabase db;
        db.open(s.file("inf.sim"));
        db.exec(QStringLiteral("UPDATE smeta SET KoefBrig='inf' WHERE nameras='Штукатурка'"));
        db.exec(QStringLiteral("UPDATE smeta SET KoefBrig='nan' WHERE nameras='Шпаклёвка'"));
        db.exec(QStringLiteral("UPDATE smeta SET KoefBrig='0,5' WHERE nameras='Покраска'"));
    }
    ASSERT_TRUE(e.open(s.file("inf.sim"), DocumentParams()).succeeded());
    // An inf factor reads as none, so the rebuild below gives that row the default 0,7.
    EXPECT_TRUE(e.grid().row(0).brigadeFactor.isEmpty());
    EXPECT_EQ(s.view(),
              QStringList({"Штукатурка 0,7 70", "Шпаклёвка 0,7 700", "Покраска 0,5 150"}));
}

TEST(BrigadeSession, CommandLineTotalsFollowTheTab)
{
    BrigadeSession s;
    EstimateSession &e = *s.session;
    s.view();
    ASSERT_TRUE(e.editBrigadeCell(1, colKoefBrig, QStringLiteral("0,5")).succeeded());
    ASSERT_TRUE(e.saveAs(s.file("cli.sim")).succeeded());
    const test::CliRun r
        = test::runCli({"--workdir", s.dir.path(), "totals", s.file("cli.sim"), "--brigade"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject json = r.json();
    // The JSON works value is the brigade's works sum, not the client's.
    EXPECT_DOUBLE_EQ(json.value("works").toDouble(), e.brigadeTotals().totals.worksSum);
    EXPECT_DOUBLE_EQ(json.value("income").toDouble(), e.brigadeTotals().income());
    const QJsonArray rows = json.value("rows").toArray();
    ASSERT_EQ(rows.size(), 3);
    // For Шпаклёвка, k 0,5 on a price of 1000 gives 500, and with quantity 2 the sum is 1000.
    EXPECT_EQ(rows[1].toObject().value("k").toString(), QStringLiteral("0,5"));
    EXPECT_EQ(rows[1].toObject().value("price").toString(), QStringLiteral("500"));
    EXPECT_EQ(rows[1].toObject().value("sum").toString(), QStringLiteral("1000"));
}

} // namespace
