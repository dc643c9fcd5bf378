/*
 * Tests the setters of EstimateSession, which edit its DocumentParams and announce what changed.
 * Each setter returns true only when the stored value really changes and then emits paramsChanged
 * once. It marks the document modified unless a LoadingScope is open, so filling done by the
 * program leaves the document clean. The kind and the template constrain each other, and totals
 * follow the kind and the currency. Edits to materials, coefficients and the KS-2 act mark the
 * document, and proposeNumber() takes the next number from the NumDoc table until the user types
 * one.
 */
#include "core/TestSupport.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/output/Ks2ActData.h"

#include <functional>
#include <optional>

using namespace ruvo;

namespace {

// What a session announced while a change was made.
struct Signals
{
    // Counts of paramsChanged and totalsChanged seen since the connection was made.
    int params = 0;
    int totals = 0;
    // Each modifiedChanged value in arrival order, so a test can require exactly one true.
    QList<bool> modified;

    explicit Signals(EstimateSession &e)
    {
        QObject::connect(&e, &EstimateSession::paramsChanged, [this] { ++params; });
        QObject::connect(&e, &EstimateSession::totalsChanged, [this] { ++totals; });
        QObject::connect(&e, &EstimateSession::modifiedChanged, [this](bool m) { modified << m; });
    }
};

// A document as the setters find it: an act on the own template with its
// parties, dated, numbered.
DocumentParams startingParams()
{
    // The values here are the ones the "same" cases set again, so those calls must report no
    // change.
    DocumentParams p;
    p.kind = DocumentKind::Act;
    p.date = QDate(2024, 3, 5);
    p.numberPrefix = QStringLiteral("050324");
    p.number = QStringLiteral("7");
    p.customer = QStringLiteral("Иванов");
    p.object = QStringLiteral("Дача");
    p.contractor = QStringLiteral("Бригада");
    p.nameOfWorks = QStringLiteral("Ремонт");
    p.currency = 0;
    p.income = 1000;
    return p;
}

TEST(SessionSetters, ARealChangeMarksModifiedAndIsAnnounced)
{
    using Change = std::function<bool(EstimateSession &)>;
    const struct
    {
        const char *what;
        Change change;
        bool changes;
        // Checks the params after the call, whether or not the call made a change.
        std::function<bool(const DocumentParams &)> holds;
    } cases[] = {
        {"customer", [](EstimateSession &e) { return e.setCustomer(QStringLiteral("Петров")); },
         true,
         [](const DocumentParams &p) {
             return p.customer == QStringLiteral("Петров");
         }},
        {"same customer",
         [](EstimateSession &e) { return e.setCustomer(QStringLiteral("Иванов")); }, false,
         [](const DocumentParams &p) {
             return p.customer == QStringLiteral("Иванов");
         }},
        {"object", [](EstimateSession &e) { return e.setObject(QStringLiteral("Баня")); }, true,
         [](const DocumentParams &p) {
             return p.object == QStringLiteral("Баня");
         }},
        {"same object", [](EstimateSession &e) { return e.setObject(QStringLiteral("Дача")); },
         false,
         [](const DocumentParams &p) {
             return p.object == QStringLiteral("Дача");
         }},
        {"contractor",
         [](EstimateSession &e) { return e.setContractor(QStringLiteral("ООО \"Ромашка\"")); },
         true,
         [](const DocumentParams &p) {
             return p.contractor == QStringLiteral("ООО \"Ромашка\"");
         }},
        {"contractor emptied", [](EstimateSession &e) { return e.setContractor(QString()); }, true,
         [](const DocumentParams &p) {
             return p.contractor.isEmpty();
         }},
        {"name of works",
         [](EstimateSession &e) { return e.setNameOfWorks(QStringLiteral("Кровля")); }, true,
         [](const DocumentParams &p) {
             return p.nameOfWorks == QStringLiteral("Кровля");
         }},
        {"same name of works",
         [](EstimateSession &e) { return e.setNameOfWorks(QStringLiteral("Ремонт")); }, false,
         [](const DocumentParams &) {
             return true;
         }},
        {"date", [](EstimateSession &e) { return e.setDate(QDate(2024, 3, 6)); }, true,
         [](const DocumentParams &p) {
             return p.date == QDate(2024, 3, 6);
         }},
        {"same date", [](EstimateSession &e) { return e.setDate(QDate(2024, 3, 5)); }, false,
         [](const DocumentParams &) {
             return true;
         }},
        {"number",
         [](EstimateSession &e) {
             return e.setNumber({QStringLiteral("050324"), QStringLiteral("8")});
         },
         true,
         [](const DocumentParams &p) {
             return p.number == QStringLiteral("8") && p.numberPrefix == QStringLiteral("050324");
         }},
        {"prefix only",
         [](EstimateSession &e) {
             // Emptying just the prefix while the number stays 7 still counts as a change.
             return e.setNumber({QString(), QStringLiteral("7")});
         },
         true,
         [](const DocumentParams &p) {
             return p.numberPrefix.isEmpty() && p.number == QStringLiteral("7");
         }},
        {"same number",
         [](EstimateSession &e) {
             return e.setNumber({QStringLiteral("050324"), QStringLiteral("7")});
         },
         false,
         [](const DocumentParams &) {
             return true;
         }},
        {"kind", [](EstimateSession &e) { return e.setKind(DocumentKind::Estimate); }, true,
         [](const DocumentParams &p) {
             return p.kind == DocumentKind::Estimate;
         }},
        {"same kind", [](EstimateSession &e) { return e.setKind(DocumentKind::Act); }, false,
         [](const DocumentParams &) {
             return true;
         }},
        {"same template", [](EstimateSession &e) { return e.setTemplate(DocumentTemplate::Own); },
         false,
         [](const DocumentParams &p) {
             // The act is already on the own template, so asking for it again changes nothing and
             // the kind stays Act.
             return p.kind == DocumentKind::Act;
         }},
        // Only an estimate has the other templates.
        {"offer template makes an estimate",
         [](EstimateSession &e) { return e.setTemplate(DocumentTemplate::Offer); }, true,
         [](const DocumentParams &p) {
             // Choosing Offer also switches the kind from Act to Estimate, all within one reported
             // change.
             return p.templateKind == DocumentTemplate::Offer && p.kind == DocumentKind::Estimate;
         }},
        {"currency", [](EstimateSession &e) { return e.setCurrency(1); }, true,
         [](const DocumentParams &p) {
             return p.currency == 1;
         }},
        {"same currency", [](EstimateSession &e) { return e.setCurrency(0); }, false,
         [](const DocumentParams &) {
             return true;
         }},
        {"parameters window: an amount",
         [](EstimateSession &e) {
             DocumentParams p = e.params();
             p.delivery = 250;
             // The parameters window hands back a full copy of the params, and one amount changed
             // in it must count as a change.
             return e.editParams(p);
         },
         true,
         [](const DocumentParams &p) {
             return p.delivery == 250;
         }},
        {"parameters window: a switch",
         [](EstimateSession &e) {
             DocumentParams p = e.params();
             // A switch flipped in the window counts the same as an amount.
             p.generalCommentOn = true;
             return e.editParams(p);
         },
         true,
         [](const DocumentParams &p) {
             return p.generalCommentOn;
         }},
        {"parameters window: unchanged",
         [](EstimateSession &e) { return e.editParams(e.params()); }, false,
         [](const DocumentParams &) {
             return true;
         }},
        // The header is not the parameters window's to change.
        {"parameters window: header fields are not its own",
         [](EstimateSession &e) {
             DocumentParams p = e.params();
             p.number = QStringLiteral("99");
             p.date = QDate(2030, 1, 1);
             p.kind = DocumentKind::Ks2Act;
             // Number, date and kind differ in this copy, yet editParams must ignore them, return
             // false and leave the header as it was.
             return e.editParams(p);
         },
         false,
         [](const DocumentParams &p) {
             return p.number == QStringLiteral("7") && p.date == QDate(2024, 3, 5)
                 && p.kind == DocumentKind::Act;
         }},
    };
    for (const auto &c : cases) {
        // Each case runs twice on a fresh session, once plain and once inside a LoadingScope.
        for (bool loading : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (loading ? ", while loading" : ""));
            // A null databases pointer is enough here, since these setters touch only the params.
            EstimateSession e(nullptr);
            e.setParams(startingParams());
            // Signals are connected after setParams, so the starting state is not counted.
            Signals seen(e);
            bool changed = false;
            {
                // The scope closes before the checks, so a change made while loading must stay
                // unmarked even after loading ends.
                std::optional<EstimateSession::LoadingScope> scope;
                if (loading)
                    scope.emplace(e);
                changed = c.change(e);
            }
            EXPECT_EQ(changed, c.changes);
            EXPECT_TRUE(c.holds(e.params()));
            // paramsChanged is sent for a real change whether or not loading is on; only the
            // modified mark depends on loading.
            EXPECT_EQ(seen.params, c.changes ? 1 : 0);
            // The program's own filling never marks the document.
            EXPECT_EQ(e.isModified(), c.changes && !loading);
            EXPECT_EQ(seen.modified, c.changes && !loading ? QList<bool> {true} : QList<bool> {});
        }
    }
}

TEST(SessionSetters, AKindOtherThanEstimateTakesTheOwnTemplate)
{
    EstimateSession e(nullptr);
    DocumentParams p = startingParams();
    p.kind = DocumentKind::Estimate;
    p.templateKind = DocumentTemplate::Local;
    // The starting point is an estimate on the Local template.
    e.setParams(p);
    Signals seen(e);
    EXPECT_TRUE(e.setKind(DocumentKind::Ks2Act));
    // Leaving Estimate for Ks2Act forces the Own template.
    EXPECT_EQ(e.params().templateKind, DocumentTemplate::Own);
    // The kind change moves the totals exactly once.
    EXPECT_EQ(seen.totals, 1);
    EXPECT_TRUE(e.isModified());

    // An act left on another template (an older file) is put right as a change.
    EstimateSession old(nullptr);
    p.kind = DocumentKind::Act;
    old.setParams(p);
    // setKind reports a change even though the kind is already Act, because the template had to be
    // set to Own.
    EXPECT_TRUE(old.setKind(DocumentKind::Act));
    EXPECT_EQ(old.params().templateKind, DocumentTemplate::Own);
}

TEST(SessionSetters, TotalsFollowTheKindAndTheCurrency)
{
    EstimateSession e(nullptr);
    e.setParams(startingParams());
    // Totals are computed first, so the words for currency 0 serve as the baseline.
    e.recalculate();
    const QString rubles = e.totals().words;
    EXPECT_TRUE(e.setCurrency(1));
    // Changing the currency rewrites the words of the totals.
    EXPECT_NE(e.totals().words, rubles);
    EXPECT_TRUE(e.setKind(DocumentKind::Estimate));
    // The label of the total follows the new kind.
    EXPECT_EQ(e.totals().totalLabel, EstimateTotals::totalLabel(DocumentKind::Estimate));
}

TEST(SessionSetters, MaterialsCoefficientsAndActMarkTheDocument)
{
    const struct
    {
        const char *what;
        std::function<void(EstimateSession &)> change;
        bool modifies;
        // Expected count of totalsChanged: only materials, and coefficients that move the totals,
        // send one.
        int totals;
    } cases[] = {
        {"materials edited", [](EstimateSession &e) { e.materialsEdited(); }, true, 1},
        {"coefficients, totals moved", [](EstimateSession &e) { e.coefficientsEdited(true); }, true,
         1},
        {"coefficients, a comment", [](EstimateSession &e) { e.coefficientsEdited(false); }, true,
         0},
        {"act data changed",
         [](EstimateSession &e) {
             // The act is edited in its field form and handed back as rows through toRows.
             Ks2ActData act = Ks2ActData::fromRows(e.ks2());
             act.contractNumber = QStringLiteral("5");
             e.editKs2(act.toRows());
         },
         true, 0},
        {"act data as they were",
         [](EstimateSession &e) { e.editKs2(Ks2ActData::fromRows(e.ks2()).toRows()); }, false, 0},
        {"only the estimate's value and words of the act",
         [](EstimateSession &e) {
             Ks2ActData act = Ks2ActData::fromRows(e.ks2());
             // A change confined to the estimate's value and the amount in words must not mark the
             // document.
             act.estimateValue = QStringLiteral("1 000,00");
             act.amountInWords = QStringLiteral("Одна тысяча рублей 00 копеек");
             e.editKs2(act.toRows());
         },
         false, 0},
    };
    for (const auto &c : cases) {
        for (bool loading : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (loading ? ", while loading" : ""));
            EstimateSession e(nullptr);
            Ks2ActData act;
            act.customer = QStringLiteral("Иванов");
            act.contractNumber = QStringLiteral("4");
            // The baseline is an act with a customer and contract number 4; setKs2 runs before the
            // signals are connected, so it is not counted.
            e.setKs2(act.toRows());
            Signals seen(e);
            {
                std::optional<EstimateSession::LoadingScope> scope;
                if (loading)
                    scope.emplace(e);
                c.change(e);
            }
            EXPECT_EQ(e.isModified(), c.modifies && !loading);
            EXPECT_EQ(seen.totals, c.totals);
        }
    }
}

// The number follows the customer and object the user picks until the user
// types one; the proposal itself is announced but marks nothing.
TEST(SessionSetters, ProposedNumberFollowsThePartiesUntilTyped)
{
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    paths.ensureFolders();
    Databases databases {paths};
    Startup::run(databases);
    // One NumDoc row for this customer and object, with 5 in its Smeta column and 2 in its Act
    // column.
    databases.parties().db().exec(
        "INSERT INTO NumDoc (Client, Object, Smeta, Act) values ('Иванов', 'Дача', 5, 2)");
    EstimateSession e(&databases);
    ASSERT_TRUE(e.newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
    // A new document without parties starts at number 1 with an empty prefix.
    ASSERT_EQ(e.number(), (DocumentNumber {QString(), QStringLiteral("1")}));
    Signals seen(e);

    const struct
    {
        const char *what;
        std::function<void(EstimateSession &)> change;
        const char *number;
    } steps[] = {
        {"customer", [](EstimateSession &e) { e.setCustomer(QStringLiteral("Иванов")); }, "1"},
        {"object", [](EstimateSession &e) { e.setObject(QStringLiteral("Дача")); }, "6"},
        {"act", [](EstimateSession &e) { e.setKind(DocumentKind::Act); }, "3"},
        {"typed",
         [](EstimateSession &e) {
             e.setNumber({QString(), QStringLiteral("40")});
         },
         "40"},
        {"estimate again", [](EstimateSession &e) { e.setKind(DocumentKind::Estimate); }, "40"},
        {"emptied",
         [](EstimateSession &e) {
             e.setNumber({QString(), QString()});
         },
         "6"},
    };
    // Traced: the customer alone still gives 1; with the object the row matches, and Smeta 5 gives
    // 6; as an act, Act 2 gives 3; a typed 40 survives both proposals and a kind change; emptying
    // it lets proposals resume at 6.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.change(e);
        ASSERT_TRUE(e.proposeNumber().succeeded());
        EXPECT_EQ(e.number().number, QString::fromUtf8(s.number));
    }
    // Setting the parties and typing a number marked the document.
    EXPECT_TRUE(e.isModified());

    // A proposal alone leaves a clean document clean.
    ASSERT_TRUE(e.newDocument(DocumentParams(), QDate(2024, 3, 5)).succeeded());
    {
        // The parties are set inside a loading scope, so they do not mark the new document.
        EstimateSession::LoadingScope loading(e);
        e.setCustomer(QStringLiteral("Иванов"));
        e.setObject(QStringLiteral("Дача"));
    }
    const int before = seen.params;
    // With both parties set, the proposal reads 6 from the NumDoc row.
    ASSERT_TRUE(e.proposeNumber().succeeded());
    EXPECT_EQ(e.number().number, QStringLiteral("6"));
    EXPECT_EQ(seen.params - before, 1);
    EXPECT_FALSE(e.isModified());
}

} // namespace
