/*
 * Exercises the estimate grid tab end to end: carrying rates in from the catalogue, headings and
 * section totals, editing through the model, materials for each document kind, and cut, copy,
 * paste, drag and delete, each checked against undo. The Tab fixture builds fresh databases in a
 * temporary folder, runs startup, opens an estimate session and shows the tab on it. It then
 * clears the grid and resets the journal, so every test starts from an empty grid with nothing to
 * undo. Cells are changed through the model's setData, and the grand total is read from the Edit5
 * line edit.
 */
#include "ui/estimate/EstimateTab.h"
#include "core/app/EstimateSession.h"
#include "core/app/Startup.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/Databases.h"
#include "core/estimate/UndoJournal.h"
#include "ui/estimate/EstimateModel.h"

#include "ui/UiTestSupport.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>

using namespace ruvo;

namespace {

struct Tab
{
    test::RecordingPrompts prompts;
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    std::unique_ptr<Databases> module;
    std::unique_ptr<EstimateSession> session;
    std::unique_ptr<EstimateTab> tab;
    int modifiedCount = 0;

    // The databases must exist and be started up before the session opens on them, and the session
    // must exist before the tab that takes a reference to it.
    Tab()
    {
        module = std::make_unique<Databases>(paths);
        Startup::run(*module);
        session = std::make_unique<EstimateSession>(module.get());
        tab = std::make_unique<EstimateTab>(*session);
        QObject::connect(tab.get(), &EstimateTab::modified, [this] { ++modifiedCount; });
        // Giving the tab a real size and showing it gives the view its cell geometry, which the
        // drag test reads with visualRect.
        tab->resize(1000, 500);
        tab->show();
        // An empty grid with a fresh journal.
        session->journal()->reset();
        session->grid().clear();
        tab->computeTotals();
    }
    ~Tab() { tab.reset(); }
    EstimateGrid &grid() { return tab->grid(); }
    QStringList names()
    {
        QStringList n;
        for (const EstimateRow &r : grid().rows())
            n << r.name().trimmed();
        return n;
    }
    // Reads the whole catalogue and returns the first row whose number matches. With no match it
    // returns a default row, which callers can spot by its empty rec.
    CatalogueRow rate(const QString &number)
    {
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(module->catalogue().db()).rows)
            if (r.edras == number)
                return r;
        return {};
    }
    // Edits through the model as the view's editor would, and fails the test if the model refuses
    // the value.
    void type(int row, int column, const QString &text)
    {
        EstimateModel *m = tab->model();
        ASSERT_TRUE(m->setData(m->index(row, column), text, Qt::EditRole)) << row << "," << column;
    }
    QString total() { return tab->findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(); }
};

TEST(EstimateTab, TwoSectionsWithSubsectionsTotalsAndWords)
{
    Tab t;
    // Section 1 from a catalogue sub-kind, a rate under it, a subsection.
    t.tab->transferFromCatalogue(t.rate(QStringLiteral("1-1")), QStringLiteral("resurs1"));
    t.tab->transferFromCatalogue(t.rate(QStringLiteral("1-1-1")), QStringLiteral("resurs1"));
    ASSERT_EQ(t.grid().rowCount(), 2);
    EXPECT_EQ(t.grid().row(1).price(), QStringLiteral("90"));
    // A quantity of 2.5 typed with a point is kept with a comma, and the sum is 90 × 2.5 = 225.
    t.type(1, colKolvoDoc, QStringLiteral("2.5"));
    EXPECT_EQ(t.grid().row(1).quantity(), QStringLiteral("2,5"));
    EXPECT_EQ(t.grid().row(1).sum(), QStringLiteral("225"));

    t.grid().selectCell(1, colNameRabDoc);
    // A heading added while a section is open becomes a subsection. The typed name is appended to
    // the prefix the new heading already carries.
    t.tab->addHeading(); // a subsection while section 1 is open
    t.type(t.grid().currentRow(), colNameRabDoc,
           t.grid().row(t.grid().currentRow()).name() + QStringLiteral("Стены"));
    t.tab->appendRow();
    t.type(t.grid().currentRow(), colNameRabDoc, QStringLiteral("Штукатурка"));
    t.type(t.grid().currentRow(), colPriceDoc, QStringLiteral("500"));
    t.type(t.grid().currentRow(), colKolvoDoc, QStringLiteral("10"));
    // The first total closes the innermost open heading, which is the subsection; the second total
    // closes the section.
    t.tab->addSectionTotal(); // subsection total
    t.tab->addSectionTotal(); // section total
    // Section 2 typed by hand.
    t.tab->appendRow();
    t.tab->addHeading();
    t.type(t.grid().currentRow(), colNameRabDoc,
           t.grid().row(t.grid().currentRow()).name() + QStringLiteral("Полы"));
    t.tab->appendRow();
    t.type(t.grid().currentRow(), colNameRabDoc, QStringLiteral("Стяжка"));
    t.type(t.grid().currentRow(), colKolvoDoc, QStringLiteral("3"));
    t.type(t.grid().currentRow(), colPriceDoc, QStringLiteral("100"));
    t.tab->addSectionTotal();

    EXPECT_EQ(t.names(),
              QStringList({"РАЗДЕЛ 1. ДЕМОНТАЖ ПОКРЫТИЙ ПОЛА", "Демонтаж линолеума", "§ 1.1. СТЕНЫ",
                           "Штукатурка", "Итого по § 1.1", "Итого по разделу 1", "РАЗДЕЛ 2. ПОЛЫ",
                           "Стяжка", "Итого по разделу 2"}));
    // A subsection total holds the positions below its heading only.
    EXPECT_EQ(t.grid().row(4).sum(), QStringLiteral("5000"));
    // The section total takes in its subsection: 5000 + 225 = 5225. Section 2 is 3 × 100 = 300,
    // and the grand total 5225 + 300 = 5525 is shown with a no-break space between the thousands
    // and a comma before the decimals.
    EXPECT_EQ(t.grid().row(5).sum(), QStringLiteral("5225"));
    EXPECT_EQ(t.grid().row(8).sum(), QStringLiteral("300"));
    EXPECT_EQ(t.total(), QStringLiteral("5") + QChar(0x00A0) + QStringLiteral("525,00"));
    EXPECT_TRUE(t.tab->findChild<QLabel *>(QStringLiteral("LabelInWord"))
                    ->text()
                    .startsWith(QStringLiteral("Пять тысяч пятьсот двадцать пять рублей")));
    EXPECT_GT(t.modifiedCount, 0);
    // Writes a picture of the finished grid into the work folder.
    t.tab->grab().save(t.paths.file(QStringLiteral("estimate.png")));
}

// Only estimates and KS-2 acts list materials: a rate carried into an act
// brings none, and its quantity counts none, as a material of a list is
// refused there.
TEST(EstimateTab, ARateBringsItsMaterialsOnlyWhereMaterialsAreListed)
{
    const std::pair<DocumentKind, qsizetype> cases[]
        = {{DocumentKind::Act, 0}, {DocumentKind::Estimate, 1}, {DocumentKind::Ks2Act, 1}};
    // Each case uses a fresh Tab, so the materials table holds only what this one transfer
    // brought.
    for (const auto &[kind, listed] : cases) {
        Tab t;
        t.session->setKind(kind);
        const CatalogueRow rate = t.rate(QStringLiteral("2-1-1"));
        ASSERT_FALSE(rate.rec.isEmpty());
        t.tab->transferFromCatalogue(rate, QStringLiteral("resurs1"));
        ASSERT_EQ(t.grid().rowCount(), 1);
        // Typing the quantity is what fills in the material's amount. The kind's int value goes
        // into the failure message.
        t.type(0, colKolvoDoc, QStringLiteral("100"));
        const QueryResult materials = t.module->estimate().db().query(
            QStringLiteral("SELECT namemat, kolvo FROM materials"));
        EXPECT_EQ(materials.size(), listed) << int(kind);
        if (listed > 0) {
            EXPECT_EQ(materials.rows.at(0),
                      QStringList({"Грунтовка глубокого проникновения, 10 л", "2"}));
        }
    }
}

TEST(EstimateTab, CutPasteMoveAndUndo)
{
    Tab t;
    for (const char *name : {"А", "Б", "В", "Г"}) {
        t.tab->appendRow();
        t.type(t.grid().currentRow(), colNameRabDoc, QString::fromUtf8(name));
        t.type(t.grid().currentRow(), colKolvoDoc, QStringLiteral("1"));
        t.type(t.grid().currentRow(), colPriceDoc, QStringLiteral("10"));
    }
    // Mark Б and Г, cut them, paste above А.
    t.grid().toggleMark(1);
    t.grid().toggleMark(3);
    t.tab->cutRows();
    EXPECT_EQ(t.names(), QStringList({"А", "В"}));
    EXPECT_EQ(t.total(), QStringLiteral("20,00"));
    // A single undo puts both cut rows back in their old places.
    t.tab->undo(); // undo the cut: both back at their places
    EXPECT_EQ(t.names(), QStringList({"А", "Б", "В", "Г"}));
    EXPECT_EQ(t.total(), QStringLiteral("40,00"));
    t.grid().toggleMark(1);
    t.tab->copyRows();
    // Pasting while row 0 is current inserts the copy above it, which brings the total to 50.
    t.grid().selectCell(0, colNameRabDoc);
    t.tab->pasteRows();
    EXPECT_EQ(t.names(), QStringList({"Б", "А", "Б", "В", "Г"}));
    EXPECT_EQ(t.total(), QStringLiteral("50,00"));

    // Drag row 4 ("Г") by its "№" cell onto row 0.
    QTableView *v = t.tab->view();
    const QRect from = v->visualRect(t.tab->model()->index(4, colNumDoc));
    const QRect to = v->visualRect(t.tab->model()->index(0, colNumDoc));
    // Press and release name the left button as the one that changed. The move names no changed
    // button but reports the left one held, as a real drag does.
    auto send = [&](QEvent::Type type, const QPoint &p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, v->viewport()->mapToGlobal(p),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, from.center(), Qt::LeftButton);
    send(QEvent::MouseMove, to.center(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to.center(), Qt::NoButton);
    // The drop moves Г to the top, the journal labels the step as a move, and one undo takes it
    // back.
    EXPECT_EQ(t.names(), QStringList({"Г", "Б", "А", "Б", "В"}));
    EXPECT_EQ(t.tab->journal()->buttonHint(), UndoJournal::hintMove());
    t.tab->undo();
    EXPECT_EQ(t.names(), QStringList({"Б", "А", "Б", "В", "Г"}));
}

TEST(EstimateTab, DeleteAsksAndUndoPutsTheRowBack)
{
    // The same steps run once refusing and once accepting the prompt, each time on a fresh Tab.
    for (const bool yes : {false, true}) {
        Tab t;
        for (const char *name : {"А", "Б", "В"}) {
            t.tab->appendRow();
            t.type(t.grid().currentRow(), colNameRabDoc, QString::fromUtf8(name));
        }
        t.grid().selectCell(1, colNameRabDoc);
        t.prompts.answerConfirm(yes);
        t.tab->deleteRow();
        ASSERT_EQ(t.prompts.prompts().size(), 1);
        // The question numbers rows from 1, so grid row 1 is asked about as № 2.
        EXPECT_EQ(t.prompts.prompts().at(0).text, QStringLiteral("Удалить запись № 2?"));
        EXPECT_EQ(t.prompts.prompts().at(0).title, QStringLiteral("Подтверждение"));
        if (!yes) {
            EXPECT_EQ(t.names(), QStringList({"А", "Б", "В"}));
            continue;
        }
        EXPECT_EQ(t.names(), QStringList({"А", "В"}));
        t.tab->undo();
        EXPECT_EQ(t.names(), QStringList({"А", "Б", "В"}));
    }
}

} // namespace
