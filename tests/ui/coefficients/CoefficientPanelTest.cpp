/*
 * Tests the coefficient panel and the editor dialog against a fresh database holding the default
 * coefficient set. Fixture builds a temporary work folder, the databases in it and the document's
 * coefficient binding, then restores the defaults. Each test finds controls by object name, clicks
 * or types into them, and reads the set back from the database to see which row was written. The
 * signals the panel emits are recorded in Fixture::changes. The editor test queues every prompt
 * answer in advance, and RecordingPrompts hands them out in the order the dialogs ask.
 */
#include "ui/coefficients/CoefficientPanel.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"
#include "ui/UiTestSupport.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/common/Prompts.h"

#include "core/TestSupport.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using namespace ruvo;
using enum Coefficient::Target;
using enum Coefficient::VatMode;

namespace {

// Members are built in declaration order, and each one takes the one before it: the folder, then
// paths inside it, then the databases, then the binding over the estimate and parties databases.
struct Fixture
{
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    DocumentCoefficients binding {module.estimate(), module.parties()};
    // One entry per CoefficientPanel::changed signal, holding its recalc argument, so a test can
    // tell recalculating edits from plain ones.
    QList<bool> changes;

    Fixture()
    {
        paths.ensureFolders();
        binding.setMirrorToLibrary(false);
        // Every test starts from CoefficientSet::defaultEntries(), which the first test compares
        // the database against to prove that building the panel wrote nothing.
        CoefficientSet::restoreDefault(binding.db());
    }

    void watch(CoefficientPanel &frame)
    {
        QObject::connect(&frame, &CoefficientPanel::changed,
                         [this](bool recalc) { changes << recalc; });
    }

    // Re-reads the whole set on each call, so the result is what was stored, not the panel's copy.
    // Rows count from 0, so entry(1) is the row whose controls are named with 2.
    Coefficient entry(int row) { return CoefficientSet::readAll(binding.db()).at(row); }
};

// A missing control is reported with its name as a non-fatal failure, and the function then
// returns null.
template<typename T>
T *control(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(KoefFrame, BuildsOnceAndWritesOnlyWhatTheUserChanges)
{
    Fixture f;
    CoefficientPanel frame(f.binding, CoefficientPanel::Host::Editor);
    f.watch(frame);
    frame.refresh();
    frame.show();
    ASSERT_EQ(frame.rowCount(), 8);
    EXPECT_TRUE(frame.hasVatRow());
    // Building wrote nothing.
    EXPECT_EQ(CoefficientSet::readAll(f.binding.db()), CoefficientSet::defaultEntries());
    EXPECT_TRUE(f.changes.isEmpty());

    QCheckBox *check = control<QCheckBox>(frame, "CheckBox2");
    check->click();
    EXPECT_TRUE(f.entry(1).checked);
    QDoubleSpinBox *spin = control<QDoubleSpinBox>(frame, "SpinBox2");
    spin->setFocus();
    spin->selectAll();
    test::typeText(spin, QStringLiteral("1,25"));
    EXPECT_EQ(f.entry(1).value, QStringLiteral("1,25"));
    QLineEdit *comment = control<QLineEdit>(frame, "Edit2");
    test::typeText(comment, QStringLiteral("узко"));
    EXPECT_EQ(f.entry(1).comment, QStringLiteral("узко"));
    // Emitting activated directly acts like a user's pick; index 2 maps to the Materials target.
    control<QComboBox>(frame, "ComboBox2")->activated(2);
    EXPECT_EQ(f.entry(1).target, Materials);
    // The radio buttons of every row share the name RadioButton1. value(7) takes the eighth one
    // found, gives null rather than failing when fewer exist, and its click writes to entry 7.
    QRadioButton *sumPlus = frame.findChildren<QRadioButton *>("RadioButton1").value(7);
    ASSERT_NE(sumPlus, nullptr);
    EXPECT_TRUE(sumPlus->isVisible());
    sumPlus->click();
    EXPECT_EQ(f.entry(7).vatMode, AddedOnTop);
    EXPECT_TRUE(f.changes.contains(false)); // the comment
    EXPECT_TRUE(f.changes.contains(true));

    // A change of the set updates the same controls in place.
    f.binding.db().exec("UPDATE koef SET title='Новое имя' WHERE rows='0'");
    // Renames row 0 behind the panel's back. The refresh must reuse the existing check box and
    // must not write its cached values back, as the unchanged 1,25 shows.
    frame.refresh();
    EXPECT_EQ(control<QCheckBox>(frame, "CheckBox2"), check);
    EXPECT_EQ(control<QCheckBox>(frame, "CheckBox1")->text(), QStringLiteral("Новое имя"));
    EXPECT_EQ(CoefficientSet::readAll(f.binding.db()).at(1).value, QStringLiteral("1,25"));
}

// Control names stay as first built: after CornerButton3 removes the third row, CheckBox3 is gone,
// and CheckBox7 now edits database row 5. CornerButton8 belongs to the VAT row, so only that click
// emits vatRowRemoved. The stored positions close up to 0..5.
TEST(KoefFrame, DeleteButtonRemovesTheRowAndRenumbers)
{
    Fixture f;
    CoefficientPanel frame(f.binding, CoefficientPanel::Host::MainPanel);
    int vatRemoved = 0;
    QObject::connect(&frame, &CoefficientPanel::vatRowRemoved, [&] { ++vatRemoved; });
    frame.refresh();
    frame.show();
    EXPECT_FALSE(control<QComboBox>(frame, "ComboBox1")->isVisible());
    control<QToolButton>(frame, "CornerButton3")->click();
    EXPECT_EQ(frame.rowCount(), 7);
    EXPECT_EQ(frame.findChild<QCheckBox *>("CheckBox3"), nullptr);
    EXPECT_EQ(vatRemoved, 0);
    control<QToolButton>(frame, "CornerButton8")->click();
    EXPECT_EQ(vatRemoved, 1);
    EXPECT_FALSE(frame.hasVatRow());
    QList<int> positions;
    for (const Coefficient &k : CoefficientSet::readAll(f.binding.db()))
        positions << k.position;
    EXPECT_EQ(positions, QList<int>({0, 1, 2, 3, 4, 5}));
    // The controls of the remaining rows still write to their own rows.
    control<QCheckBox>(frame, "CheckBox7")->click();
    EXPECT_TRUE(f.entry(5).checked);
}

// In the Parameters host the type combo box stays disabled.
TEST(KoefFrame, ParametersHostKeepsTheTypeFixed)
{
    Fixture f;
    CoefficientPanel frame(f.binding, CoefficientPanel::Host::Parameters);
    frame.refresh();
    EXPECT_FALSE(control<QComboBox>(frame, "ComboBox1")->isEnabled());
}

// The queue holds four answers in this order: No and then Yes for the two deletions, a dialog
// callback that shows the add dialog and returns 0, and Yes for the restore. unanswered() being 0
// at the end proves that every answer was used.
TEST(EditorKoef, WholeSetCommandsAndAddingCoefficients)
{
    using Kind = test::RecordingPrompts::Kind;
    Fixture f;
    test::RecordingPrompts prompts;
    // No, then yes to deleting; the add dialog is shown, not run (the test
    // drives it); yes to restoring.
    prompts.answerConfirm(false).answerConfirm(true);
    prompts.answerDialog([](QDialog &dialog) {
        dialog.show();
        return 0;
    });
    prompts.answerConfirm(true);
    CoefficientEditorDialog editor(f.binding);
    editor.show();
    EXPECT_EQ(editor.panel()->rowCount(), 8);
    editor.deleteAllCoefficients();
    EXPECT_EQ(editor.panel()->rowCount(), 8); // answered No
    editor.deleteAllCoefficients();
    EXPECT_EQ(editor.panel()->rowCount(), 0);
    EXPECT_EQ(prompts.texts(Kind::Confirm).last(), QStringLiteral("Удалить все коэффициенты?"));

    editor.addUserCoefficient();
    AddCoefficientDialog *add = editor.addDialog();
    ASSERT_TRUE(add->isVisible());
    // A name alone defaults to the Total target and the Percent form. For НДС the stored title
    // gains ", %" and the row counts as the VAT row.
    test::typeText(add->nameEdit(), QStringLiteral("НДС"));
    EXPECT_EQ(add->form().target, Total);
    EXPECT_EQ(add->form().form, Coefficient::Form::Percent);
    add->addUserCoefficient();
    EXPECT_EQ(prompts.texts(Kind::Inform).last(), QStringLiteral("Добавлено"));
    EXPECT_EQ(editor.panel()->rowCount(), 1);
    const Coefficient vat = f.entry(0);
    EXPECT_EQ(vat.title, QStringLiteral("НДС, %"));
    EXPECT_TRUE(vat.isVatRow());
    // Adding the same name again is refused with CoefficientSet::duplicateWarning() as a warning
    // prompt.
    add->addUserCoefficient();
    EXPECT_EQ(prompts.messages().last(), CoefficientSet::duplicateWarning());
    EXPECT_EQ(prompts.texts(Kind::Warn).last(), CoefficientSet::duplicateWarning());

    add->tabs()->setCurrentIndex(1);
    // On the ready-made tab, list row 4 adds «Скидка на работы, %» after the VAT row.
    add->readyList()->setCurrentRow(4);
    add->addReadyCoefficient();
    EXPECT_EQ(editor.panel()->rowCount(), 2);
    EXPECT_EQ(f.entry(1).title, QStringLiteral("Скидка на работы, %"));
    add->hide();

    editor.restoreDefaultSet();
    EXPECT_EQ(prompts.texts(Kind::Confirm).last(),
              QStringLiteral("Заменить на исходные коэффициенты программы?"));
    EXPECT_EQ(prompts.unanswered(), 0);
    EXPECT_EQ(CoefficientSet::readAll(f.binding.db()), CoefficientSet::defaultEntries());
    EXPECT_EQ(editor.panel()->rowCount(), 8);
}

} // namespace
