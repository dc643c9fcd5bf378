/*
 * Drives the room-scheme editor, its wall frames and the main window's RoomPanel, and checks the
 * areas and lengths they compute, how those reach the estimate grid, and how schemes survive
 * saving and opening. The Rooms fixture finds widgets by object name, enters sizes through the
 * spin boxes and builds simple rectangular rooms. A scheme added in the editor appears both as a
 * tab and in the panel's list, which holds an extra first entry: with two schemes, entry 0 shows
 * their sum and entry k shows scheme k-1. The panel shows figures as text with a decimal comma,
 * dropping the decimals of whole numbers. Its value buttons write a figure into the selected
 * estimate row, and its heading button opens sections named after the scheme.
 */
#include "core/app/EstimateSession.h"
#include "core/estimate/EstimateGrid.h"
#include "core/rooms/OldSchemeRows.h"
#include "ui/UiTestSupport.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/rooms/RoomPanel.h"
#include "ui/rooms/RoomSchemeEditor.h"
#include "ui/rooms/SchemeFrame.h"
#include "ui/rooms/WallDrawing.h"
#include "ui/rooms/WallFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace ruvo;
using Q = SchemeQuantity;

namespace {

struct Rooms : test::MainWindowFixture
{
    RoomSchemeEditor *editor() { return window->roomSchemeEditor(); }
    RoomPanel *panel()
    {
        // The panel is found by its object name rather than through an accessor.
        return window->findChild<RoomPanel *>(QStringLiteral("LinkShemFrameForm"));
    }
    EstimateGrid &grid() { return window->estimateTab()->grid(); }
    SchemeFrame *frame(int i) { return editor()->frame(i); }
    // Walls are numbered from 1 here while walls() counts from 0.
    WallFrame *wall(int scheme, int k) { return frame(scheme)->walls().at(k - 1); }
    template<typename T>
    T *in(QWidget *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        // EXPECT_NE records a missing name but lets the test go on, and callers use the returned
        // pointer directly.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(QWidget *parent, const char *name) { in<QToolButton>(parent, name)->click(); }
    // Types a size into a box as a user commits it.
    void enter(QWidget *parent, const char *name, double v)
    {
        // setValue clamps to the box's range, which is how the file-loading test gets 0 and 100
        // from -3 and 500.
        in<QDoubleSpinBox>(parent, name)->setValue(v);
    }
    void addScheme() { click(editor(), "spdNewShem"); }
    // A room of `a` x `b` with height `h`.
    void room(int scheme, double a, double b, double h)
    {
        // Opposite walls get equal lengths; only wall 1 gets the height. For 4 x 3 x 2,7 the walls
        // total 14 m, and 14 x 2,7 gives the 37,80 seen in later tests.
        const double lengths[] = {a, b, a, b};
        for (int k = 1; k <= 4; ++k)
            enter(wall(scheme, k), "LW", lengths[k - 1]);
        enter(wall(scheme, 1), "LH", h);
    }
    QString value(const char *box) { return in<QLineEdit>(panel(), box)->text(); }
    void choose(int item)
    {
        // selectScheme is called explicitly after the index is set; index 0 is the sum of all
        // schemes, index k selects scheme k-1 in the editor.
        panel()->schemeList()->setCurrentIndex(item);
        panel()->selectScheme();
    }
};

TEST(RoomSchemes, EditorBuildsTheSchemeAndFeedsThePanel)
{
    Rooms r;
    ASSERT_NE(r.editor(), nullptr);
    // The spdShema action opens the editor, whose save button stays off until a scheme exists.
    r.window->findChild<QAction *>(QStringLiteral("spdShema"))->trigger();
    EXPECT_TRUE(r.editor()->isVisible());
    EXPECT_FALSE(r.editor()->saveButton()->isEnabled());
    r.addScheme();
    ASSERT_EQ(r.editor()->tabs()->count(), 1);
    EXPECT_EQ(r.editor()->tabs()->tabText(0), QStringLiteral("Схема 1"));
    EXPECT_TRUE(r.editor()->saveButton()->isEnabled());
    ASSERT_EQ(r.frame(0)->walls().size(), 4);
    // A new scheme has four walls, with a door already ticked on wall 1 only.
    EXPECT_TRUE(r.in<QCheckBox>(r.wall(0, 1), "CheckDoor")->isChecked());
    EXPECT_FALSE(r.in<QCheckBox>(r.wall(0, 2), "CheckDoor")->isChecked());
    // Two entries for one scheme: the extra leading entry plus the new one, which becomes current.
    EXPECT_EQ(r.panel()->schemeList()->count(), 2);
    EXPECT_EQ(r.panel()->schemeList()->currentText(), QStringLiteral("Схема 1"));
    EXPECT_TRUE(r.session->isModified());

    // The worked example, typed into the wall frames.
    r.room(0, 4, 3, 2.7);
    // Door 0,8 x 2 on wall 1 and a window 1,5 x 1,4 on wall 2 take 1,6 and 2,1 m² from the 37,8 m²
    // of walls, leaving 34,1.
    r.enter(r.wall(0, 1), "DW1", 0.8);
    r.enter(r.wall(0, 1), "DH", 2); // the drawing's box and line 1 mirror each other
    EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 1), "DH1")->value(), 2);
    r.in<QCheckBox>(r.wall(0, 1), "DT1")->setChecked(true);
    r.in<QCheckBox>(r.wall(0, 2), "CheckWindow")->setChecked(true);
    // Ticking the window also ticks its sill and sets one window line.
    EXPECT_TRUE(r.in<QCheckBox>(r.wall(0, 2), "CheckWindowSill")->isChecked());
    EXPECT_EQ(r.in<QSpinBox>(r.wall(0, 2), "CountWin")->value(), 1);
    r.enter(r.wall(0, 2), "WW1", 1.5);
    r.enter(r.wall(0, 2), "WH1", 1.4);
    EXPECT_DOUBLE_EQ(r.frame(0)->resultBox(Q::WallArea)->value(), 34.1);
    EXPECT_DOUBLE_EQ(r.frame(0)->resultBox(Q::Slopes)->value(), 9.1);
    EXPECT_EQ(r.value("SPola"), QStringLiteral("12"));
    EXPECT_EQ(r.value("SSten"), QStringLiteral("34,10"));
    // 13,20 matches the 14 m perimeter less the 0,8 m door.
    EXPECT_EQ(r.value("PPola"), QStringLiteral("13,20"));
    // The window-area button is on once a window exists.
    EXPECT_TRUE(r.panel()->valueButton(Q::WindowArea)->isEnabled());
    // The plasterboard area is not computed and never offered.
    EXPECT_FALSE(r.panel()->valueButton(Q::PlasterboardArea)->isEnabled());

    // A correction with the sign flipped.
    r.frame(0)->correctionBox(Q::FloorArea)->setValue(2);
    // A correction of 2 with the sign switched to minus takes the floor area from 12 to 10.
    r.frame(0)->signButton(Q::FloorArea)->click();
    EXPECT_EQ(r.frame(0)->signButton(Q::FloorArea)->text(), QStringLiteral("-"));
    EXPECT_EQ(r.value("SPola"), QStringLiteral("10"));

    // The drawing puts the window beside the door for a balcony block.
    WallDrawing *drawing = r.wall(0, 3)->drawing();
    // A balcony block ticks its slopes box, disables DT1, and the drawing puts the window's left
    // edge at the door's right edge, tops aligned; clearing the door drops the block and empties
    // the door rectangle.
    r.in<QCheckBox>(r.wall(0, 3), "CheckBalconBlock")->setChecked(true);
    EXPECT_TRUE(r.in<QCheckBox>(r.wall(0, 3), "CheckOtkosBBlock")->isChecked());
    EXPECT_FALSE(r.in<QCheckBox>(r.wall(0, 3), "DT1")->isEnabled());
    EXPECT_DOUBLE_EQ(drawing->windowRect().left(), drawing->doorRect().right());
    EXPECT_DOUBLE_EQ(drawing->windowRect().top(), drawing->doorRect().top());
    r.in<QCheckBox>(r.wall(0, 3), "CheckDoor")->setChecked(false);
    EXPECT_FALSE(r.in<QCheckBox>(r.wall(0, 3), "CheckBalconBlock")->isChecked());
    EXPECT_TRUE(drawing->doorRect().isEmpty());

    // More walls, fewer door lines.
    r.frame(0)->wallCount()->setValue(6);
    // Raising the wall count rebuilds the list with six frames.
    EXPECT_EQ(r.frame(0)->walls().size(), 6);
    // Three door lines create a DW3 box; zero lines remove every box past the first and leave DW1
    // disabled.
    r.in<QSpinBox>(r.wall(0, 1), "CountDoor")->setValue(3);
    EXPECT_NE(r.wall(0, 1)->findChild<QDoubleSpinBox *>(QStringLiteral("DW3")), nullptr);
    r.in<QSpinBox>(r.wall(0, 1), "CountDoor")->setValue(0);
    EXPECT_EQ(r.wall(0, 1)->findChild<QDoubleSpinBox *>(QStringLiteral("DW2")), nullptr);
    EXPECT_FALSE(r.in<QDoubleSpinBox>(r.wall(0, 1), "DW1")->isEnabled());
    EXPECT_EQ(r.value("SPola"), QStringLiteral("0")); // six walls have no floor area
    // No prompt may have been shown during the whole sequence; any text recorded is printed with
    // the failure.
    EXPECT_TRUE(r.prompts.messages().isEmpty()) << r.prompts.messages().join(u'\n').toStdString();
}

TEST(RoomSchemes, RenameRefusesTheNameOfAnotherScheme)
{
    Rooms r;
    r.addScheme();
    r.addScheme();
    // The name is typed in lower case and stored with a capital first letter.
    r.prompts.answerText(QStringLiteral("кухня"));
    r.frame(1)->renameButton()->click();
    EXPECT_EQ(r.editor()->tabs()->tabText(1), QStringLiteral("Кухня"));
    EXPECT_EQ(r.panel()->schemeList()->itemText(2), QStringLiteral("Кухня"));
    r.editor()->setCurrentScheme(0);
    // The duplicate check ignores case, so "КУХНЯ" is refused with one warning and both names stay
    // as they were.
    r.prompts.answerText(QStringLiteral("КУХНЯ"));
    r.frame(0)->renameButton()->click();
    EXPECT_EQ(r.prompts.texts(test::RecordingPrompts::Kind::Warn),
              QStringList {QStringLiteral("Схема с именем «КУХНЯ» уже есть.")});
    EXPECT_EQ(r.editor()->names(), (QStringList {"Схема 1", "Кухня"}));
}

TEST(RoomSchemes, PanelSumsChoosesAndPutsValues)
{
    Rooms r;
    r.addScheme();
    // 4 x 3 gives 12 and 3,4 x 2,5 gives 8,5; entry 0 then shows 20,50.
    r.room(0, 4, 3, 2.5); // 12
    r.addScheme();
    r.room(1, 3.4, 2.5, 2.5); // 8,5
    r.choose(0);
    EXPECT_EQ(r.value("SPola"), QStringLiteral("20,50"));
    r.choose(2);
    EXPECT_EQ(r.value("SPola"), QStringLiteral("8,50"));
    // Choosing panel entry 2 makes scheme 1 current in the editor, and entry 1 brings back scheme
    // 0.
    EXPECT_EQ(r.editor()->currentScheme(), 1);
    r.choose(1);
    EXPECT_EQ(r.editor()->currentScheme(), 0);
    EXPECT_EQ(r.value("SPola"), QStringLiteral("12"));

    // A quantity already there is kept.
    EstimateGrid &g = r.grid();
    // A row with quantity 3 and price 100 has sum 300; the floor-area button leaves a filled
    // quantity alone.
    g.setCell(0, colNameRabDoc, QStringLiteral("Укладка плитки"));
    g.setCell(0, colKolvoDoc, QStringLiteral("3"));
    g.setCell(0, colPriceDoc, QStringLiteral("100"));
    g.selectCell(0, colNameRabDoc);
    r.panel()->valueButton(Q::FloorArea)->click();
    EXPECT_EQ(g.row(0).cell(colKolvoDoc), QStringLiteral("3"));
    EXPECT_EQ(g.row(0).cell(colSumDoc), QStringLiteral("300"));
    // An empty one takes the figure.
    r.session->setModified(false);
    // The modified flag is reset and the quantity emptied first, so the checks below show the
    // button's write sets both the quantity and the flag.
    g.setCell(0, colKolvoDoc, QString());
    r.enter(r.wall(0, 1), "LW", 4.9); // (4,9 + 4) / 2 x 3 = 13,35
    r.panel()->valueButton(Q::FloorArea)->click();
    EXPECT_EQ(g.row(0).cell(colKolvoDoc), QStringLiteral("13,35"));
    // 13,35 x 100 gives the sum 1335.
    EXPECT_EQ(g.row(0).cell(colSumDoc), QStringLiteral("1335"));
    EXPECT_TRUE(r.session->isModified());
}

TEST(RoomSchemes, HeadingNamedAfterTheScheme)
{
    Rooms r;
    // With no scheme the heading button only warns.
    r.panel()->headingButton()->click();
    EXPECT_EQ(r.prompts.texts(test::RecordingPrompts::Kind::Warn),
              QStringList {QStringLiteral("Схемы не созданы")});
    r.addScheme();
    r.prompts.answerText(QStringLiteral("Кухня"));
    r.frame(0)->renameButton()->click();
    EstimateGrid &g = r.grid();
    g.selectCell(0, colNameRabDoc);
    r.panel()->headingButton()->click();
    // The first click turns the selected row into an upper-case section heading and switches the
    // section button to subsection.
    EXPECT_EQ(g.row(0).name(), QStringLiteral("РАЗДЕЛ 1. КУХНЯ"));
    EXPECT_EQ(g.sectionButton(), SectionButtonState::Subsection);
    r.panel()->headingButton()->click();
    ASSERT_EQ(g.rowCount(), 2);
    // The second click adds a subsection row below it, indented by eight spaces.
    EXPECT_EQ(g.row(1).name(), QString(8, u' ') + QStringLiteral("§ 1.1. КУХНЯ"));
    // Both a section and a subsection are open: nothing happens.
    r.panel()->headingButton()->click();
    // Both a section and a subsection are open, so the row count stays 2.
    EXPECT_EQ(g.rowCount(), 2);
}

TEST(RoomSchemes, EstimateFileCarriesTheSchemes)
{
    Rooms r;
    r.addScheme();
    r.room(0, 4, 3, 2.7);
    r.addScheme();
    const QString file = r.dir.filePath(QStringLiteral("Квартира.sim"));
    // Two schemes are saved inside the estimate file; the new document clears the tabs and the
    // panel list (0 entries, no leading one) and turns the save button off.
    ASSERT_TRUE(r.window->saveTo(file).succeeded());
    r.window->newDocument();
    EXPECT_EQ(r.editor()->tabs()->count(), 0);
    EXPECT_EQ(r.panel()->schemeList()->count(), 0);
    EXPECT_FALSE(r.editor()->saveButton()->isEnabled());
    // Opening restores the names and the 2,7 height, the panel's three entries, and leaves the
    // session unmodified.
    ASSERT_TRUE(r.window->openFile(file));
    ASSERT_EQ(r.editor()->names(), (QStringList {"Схема 1", "Схема 2"}));
    EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 1), "LH")->value(), 2.7);
    EXPECT_EQ(r.panel()->schemeList()->count(), 3);
    EXPECT_FALSE(r.session->isModified());
    r.choose(1);
    EXPECT_EQ(r.value("SPola"), QStringLiteral("12"));
}

// «Создать» and opening another estimate leave no figure of the room
// before on offer: the panel shows the schemes of the document now open.
TEST(RoomSchemes, PanelFollowsTheOpenDocument)
{
    Rooms r;
    r.addScheme();
    r.room(0, 4, 3, 2.7);
    ASSERT_EQ(r.value("SSten"), QStringLiteral("37,80"));
    const QString withRoom = r.dir.filePath(QStringLiteral("с комнатой.sim"));
    ASSERT_TRUE(r.window->saveTo(withRoom).succeeded());
    // Every quantity must show "0" and have its button disabled; the trace names the step being
    // checked.
    const auto expectEmpty = [&r](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(r.panel()->schemeList()->count(), 0);
        for (int q = 0; q < SchemeQuantityCount; ++q) {
            EXPECT_EQ(r.panel()->valueBox(Q(q))->text(), QStringLiteral("0")) << q;
            EXPECT_FALSE(r.panel()->valueButton(Q(q))->isEnabled()) << q;
        }
    };

    r.window->findChild<QAction *>(QStringLiteral("spdCreate"))->trigger();
    expectEmpty("after «Создать»");
    EstimateGrid &g = r.grid();
    g.setCell(0, colNameRabDoc, QStringLiteral("Штукатурка стен"));
    g.selectCell(0, colNameRabDoc);
    // With no scheme open, the wall-area button writes nothing into the row.
    r.panel()->valueButton(Q::WallArea)->click();
    EXPECT_EQ(g.row(0).cell(colKolvoDoc), QString());
    const QString without = r.dir.filePath(QStringLiteral("без комнат.sim"));
    ASSERT_TRUE(r.window->saveTo(without).succeeded());

    // Opening the saved estimate brings its room back, and opening the one without rooms empties
    // the panel again.
    ASSERT_TRUE(r.window->openFile(withRoom));
    EXPECT_EQ(r.value("SSten"), QStringLiteral("37,80"));
    EXPECT_TRUE(r.panel()->valueButton(Q::WallArea)->isEnabled());
    ASSERT_TRUE(r.window->openFile(without));
    expectEmpty("after opening an estimate without schemes");
    EXPECT_EQ(r.prompts.unanswered(), 0);
    EXPECT_TRUE(r.prompts.messages().isEmpty()) << r.prompts.messages().join(u'\n').toStdString();
}

// Walls of -3 m and 500 m in a scheme file: the boxes show 0 and 100, and
// the figures are made of what the boxes show.
TEST(RoomSchemes, SizesOfAFileAreThoseItsBoxesShow)
{
    Rooms r;
    const QString file = r.dir.filePath(QStringLiteral("чужая.schm"));
    // One scheme named "Зал" with walls -3, 500, 4 and 3 and height 2,70.
    test::writeOldSchemeFile(file, {{QStringLiteral("Зал"), {"-3", "500", "4", "3"}, "2,70"}});
    r.prompts.answerFileName(file);
    r.click(r.editor(), "spdOpenShem");
    ASSERT_EQ(r.editor()->names(), QStringList {"Зал"});
    EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 1), "LW")->value(), 0);
    EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 2), "LW")->value(), 100);
    // The boxes show 0, 100, 4 and 3, so the walls total 107 m and 107 x 2,7 gives 288,90 of wall
    // area.
    EXPECT_EQ(r.value("PPotolka"), QStringLiteral("107"));
    EXPECT_EQ(r.value("SSten"), QStringLiteral("288,90"));
    EXPECT_EQ(r.value("SPola"), QStringLiteral("0"));
}

TEST(RoomSchemes, DoorWiderThanItsWallIsNamedAndDrawnToScale)
{
    Rooms r;
    r.window->findChild<QAction *>(QStringLiteral("spdShema"))->trigger();
    r.addScheme();
    WallFrame *wall = r.wall(0, 1);
    // The door is 0,8 wide on a 0,5 m wall; the height ratio uses 2,7, the height of a new
    // scheme's walls, since none was entered.
    r.enter(wall, "LW", 0.5);
    r.enter(wall, "DW1", 0.8);
    r.enter(wall, "DH1", 2);
    EXPECT_TRUE(wall->warning()->isVisible());
    EXPECT_EQ(wall->warning()->text(),
              QStringLiteral("Дверь Д1 шире стены: 0,80 м при длине стены 0,50 м"));
    const WallDrawing *drawing = wall->drawing();
    EXPECT_NEAR(drawing->doorRect().width() / drawing->wallRect().width(), 0.8 / 0.5, 1e-9);
    EXPECT_NEAR(drawing->doorRect().height() / drawing->wallRect().height(), 2 / 2.7, 1e-9);

    // At 3 m the door fits: the warning hides and the drawing rescales the door to 0,8 / 3 of the
    // wall.
    r.enter(wall, "LW", 3);
    EXPECT_FALSE(wall->warning()->isVisible());
    EXPECT_NEAR(drawing->doorRect().width() / drawing->wallRect().width(), 0.8 / 3, 1e-9);
    EXPECT_TRUE(r.prompts.messages().isEmpty());
}

TEST(RoomSchemes, OpeningABadSchemeFileKeepsTheSchemes)
{
    Rooms r;
    r.addScheme();
    const QString bad = r.dir.filePath(QStringLiteral("bad.schm"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nothing");
    }
    // A confirmation is queued besides the file name because the editor already holds a scheme
    // when the file is opened.
    r.prompts.answerFileName(bad).answerConfirm(true);
    r.click(r.editor(), "spdOpenShem");
    // The unreadable file gives one warning and leaves the existing scheme with its four walls.
    ASSERT_EQ(r.prompts.texts(test::RecordingPrompts::Kind::Warn).size(), 1);
    EXPECT_EQ(r.editor()->names(), QStringList {"Схема 1"});
    EXPECT_EQ(r.frame(0)->walls().size(), 4);
}

// An older installation let two schemes share a name. Each keeps its own
// figures and rows through every step a user takes with them, whether they
// come from a scheme file or from an estimate file.
TEST(RoomSchemes, TwoSchemesOfOneNameStayApart)
{
    // Each road pairs a writer of the older file form with the open and save steps of that file
    // kind, so the same checks run for scheme files and estimate files.
    const struct
    {
        const char *what;
        const char *suffix;
        void (*write)(const QString &, const QList<test::OldScheme> &);
        std::function<void(Rooms &, const QString &)> open;
        std::function<void(Rooms &, const QString &)> save;
    } roads[] = {
        {"scheme file", ".schm", test::writeOldSchemeFile,
         [](Rooms &r, const QString &f) {
             // A confirmation is queued only when the save button is on, that is when schemes are
             // already open.
             r.prompts.answerFileName(f);
             if (r.editor()->saveButton()->isEnabled())
                 r.prompts.answerConfirm(true);
             r.click(r.editor(), "spdOpenShem");
         },
         [](Rooms &r, const QString &f) {
             r.prompts.answerFileName(f);
             r.click(r.editor(), "spdSaveShem");
         }},
        {"estimate file", ".sim", test::writeOldEstimateFile,
         [](Rooms &r, const QString &f) { ASSERT_TRUE(r.window->openFile(f)); },
         [](Rooms &r, const QString &f) {
             // An ASSERT inside a lambda ends only that lambda on failure; the rest of the loop
             // body still runs.
             ASSERT_TRUE(r.window->saveTo(f).succeeded());
         }},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.what);
        Rooms r;
        const QString old = r.dir.filePath(QStringLiteral("old") + QLatin1String(road.suffix));
        // The file holds two schemes of one name; opening renames the second "Кухня (2)".
        road.write(old, test::twoKitchens());
        road.open(r, old);
        const QString kitchen2 = QStringLiteral("Кухня (2)");
        ASSERT_EQ(r.editor()->names(), (QStringList {"Кухня", kitchen2}));
        ASSERT_EQ(r.editor()->tabs()->count(), 2);
        EXPECT_EQ(r.editor()->tabs()->tabText(1), kitchen2);
        EXPECT_EQ(r.panel()->schemeList()->itemText(2), kitchen2);
        r.choose(1);
        // Each entry shows its own figures: 37,80 and 12 for the first kitchen, 20 and 6,25 for
        // the second.
        EXPECT_EQ(r.value("SSten"), QStringLiteral("37,80"));
        EXPECT_EQ(r.value("SPola"), QStringLiteral("12"));
        r.choose(2);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("20"));
        EXPECT_EQ(r.value("SPola"), QStringLiteral("6,25"));

        // The second room gets higher; the first keeps its height and area.
        r.enter(r.wall(1, 1), "LH", 3);
        // Raising the second room to 3 m takes its wall area from 20 to 30, while the first keeps
        // 37,80 and 2,7.
        EXPECT_EQ(r.value("SSten"), QStringLiteral("30"));
        r.choose(1);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("37,80"));
        EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 1), "LH")->value(), 2.7);

        // Saved and opened again: still two rooms, each with its figures.
        const QString saved = r.dir.filePath(QStringLiteral("saved") + QLatin1String(road.suffix));
        // Saving and opening through the same road must keep both rooms with their heights and
        // areas.
        road.save(r, saved);
        road.open(r, saved);
        ASSERT_EQ(r.editor()->names(), (QStringList {"Кухня", kitchen2}));
        EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(0, 1), "LH")->value(), 2.7);
        EXPECT_DOUBLE_EQ(r.in<QDoubleSpinBox>(r.wall(1, 1), "LH")->value(), 3);
        r.choose(2);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("30"));
        r.choose(1);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("37,80"));

        // Deleting the first leaves the second whole, in the rows too.
        r.prompts.answerConfirm(true);
        // The delete removes the current scheme, the first kitchen, after the confirmation that
        // names it.
        r.click(r.editor(), "spdDelShem");
        EXPECT_EQ(r.prompts.texts(test::RecordingPrompts::Kind::Confirm).last(),
                  QStringLiteral("Удалить схему Кухня?"));
        ASSERT_EQ(r.editor()->tabs()->count(), 1);
        EXPECT_EQ(r.editor()->names(), QStringList {kitchen2});
        // One scheme left gives two panel entries: the leading one and the second kitchen, now at
        // index 1.
        EXPECT_EQ(r.panel()->schemeList()->count(), 2);
        r.choose(1);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("30"));
        const QString afterDelete
            = r.dir.filePath(QStringLiteral("after-delete") + QLatin1String(road.suffix));
        // The second kitchen keeps 30 and 6,25 through another save and open.
        road.save(r, afterDelete);
        road.open(r, afterDelete);
        ASSERT_EQ(r.editor()->names(), QStringList {kitchen2});
        r.choose(1);
        EXPECT_EQ(r.value("SSten"), QStringLiteral("30"));
        EXPECT_EQ(r.value("SPola"), QStringLiteral("6,25"));
        EXPECT_TRUE(r.prompts.messages().isEmpty())
            << r.prompts.messages().join(u'\n').toStdString();
    }
}

} // namespace
