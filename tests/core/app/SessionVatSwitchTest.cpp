/*
 * Builds a started working folder whose coefficient set holds only a VAT row, with one position
 * priced at 1 000. The first test checks that EstimateSession::setVatSwitch recalculates the
 * totals, stores the mode in the set and marks the document modified, except inside a
 * LoadingScope. The second checks that the last line of the cost breakdown carries the session's
 * total text. Each test builds its own VatSession, so no folder or database is shared between
 * tests.
 */
#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"

#include <algorithm>

using namespace ruvo;

namespace {

// A started working folder whose set holds only VAT, and one position of 1 000.
struct VatSession
{
    // Members are built in declaration order, so the folder exists before the paths, the paths
    // before the databases, and the databases before the session that is given their address.
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases databases {paths};
    EstimateSession session {&databases};

    VatSession()
    {
        paths.ensureFolders();
        // Startup runs before newDocument, so the session works on started databases.
        Startup::run(databases);
        EXPECT_TRUE(session.newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
        session.coefficients()->apply([](SqliteDatabase &db) {
            // Clearing the set first leaves the VAT row as its only coefficient, so the total
            // differs from the position's 1 000 by VAT alone.
            CoefficientSet::deleteAll(db);
            CoefficientSet::addReady(db, QStringLiteral("НДС, %"));
        });
        EstimateGrid &g = session.grid();
        g.editCell(0, colNameRabDoc, QStringLiteral("Штукатурка"));
        // Quantity 10 at price 100 gives the position's 1 000.
        g.editCell(0, colKolvoDoc, QStringLiteral("10"));
        g.editCell(0, colPriceDoc, QStringLiteral("100"));
        session.recalculate();
        // Cleared so that the tests see only the modification made by the VAT switch.
        session.setModified(false);
    }
};

TEST(EstimateSession, VatSwitchRecalculatesAndMarksTheDocument)
{
    VatSession s;
    EstimateSession &e = s.session;
    int totals = 0;
    QObject::connect(&e, &EstimateSession::totalsChanged, [&] { ++totals; });

    ASSERT_TRUE(e.setVatSwitch(Coefficient::VatMode::AddedOnTop).succeeded());
    EXPECT_TRUE(e.isModified());
    EXPECT_GT(totals, 0);
    const double onTop = e.totals().total;
    // With VAT added on top, the total rises above the 1 000 of the position.
    EXPECT_GT(onTop, 1000.0);
    const QList<Coefficient> set = CoefficientSet::readAll(e.coefficients()->db());
    EXPECT_TRUE(std::any_of(set.cbegin(), set.cend(), [](const Coefficient &k) {
        return k.isVatRow() && k.checked && k.vatMode == Coefficient::VatMode::AddedOnTop;
    }));

    ASSERT_TRUE(e.setVatSwitch(Coefficient::VatMode::Included).succeeded());
    // With VAT included, it is part of the 1 000, so the total falls back to exactly that amount.
    EXPECT_DOUBLE_EQ(e.totals().total, 1000.0);

    // What the program itself sets while a document loads marks nothing.
    e.setModified(false);
    {
        // Inside the scope the switch still recalculates, so the total returns to onTop, yet the
        // document stays unmodified.
        EstimateSession::LoadingScope loading(e);
        ASSERT_TRUE(e.setVatSwitch(Coefficient::VatMode::AddedOnTop).succeeded());
    }
    EXPECT_FALSE(e.isModified());
    EXPECT_DOUBLE_EQ(e.totals().total, onTop);
}

TEST(EstimateSession, CostBreakdownEndsOnTheSessionsTotal)
{
    VatSession s;
    EstimateSession &e = s.session;
    ASSERT_TRUE(e.setVatSwitch(Coefficient::VatMode::AddedOnTop).succeeded());
    const Expected<QList<CostBreakdownLine>> lines = e.costBreakdown();
    ASSERT_TRUE(lines);
    ASSERT_FALSE(lines->isEmpty());
    // The sum is compared as text with totalText, so its formatting must match as well as its
    // value.
    EXPECT_EQ(lines->last().sum, e.totals().totalText);
}

} // namespace
