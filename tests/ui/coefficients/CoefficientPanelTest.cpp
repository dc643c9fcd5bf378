#include "core/coefficients/DocumentCoefficients.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/data/Databases.h"
#include "ui/coefficients/CoefficientEditorDialog.h"
#include "ui/coefficients/AddCoefficientDialog.h"
#include "ui/coefficients/CoefficientPanel.h"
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

// Answers every question with `answer` and keeps what was asked and shown,
// in force while it lives.
class RecordingPrompts : public Prompts
{
public:
    RecordingPrompts() : m_previous(Prompts::install(this)) { }
    ~RecordingPrompts() override { Prompts::install(m_previous); }

    bool confirm(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    bool question(QWidget *, const QString &, const QString &text, Answer) override
    {
        questions << text;
        return answer;
    }
    void inform(QWidget *, const QString &text, const QString &) override
    {
        messages << "info:" + text;
    }
    void warn(QWidget *, const QString &text, const QString &) override
    {
        messages << "warn:" + text;
    }
    void error(QWidget *, const QString &text, const QString &, const QString &) override
    {
        messages << "error:" + text;
    }
    // The add dialog is shown, not run: the test drives it directly.
    int runDialog(QDialog &dialog) override
    {
        dialog.show();
        return 0;
    }

    bool answer = false;
    QStringList questions;
    QStringList messages;

private:
    Prompts *m_previous;
};

// Keys as a user types them.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

struct Fixture
{
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    DocumentCoefficients binding {module.estimate(), module.parties()};
    QList<bool> changes;

    Fixture()
    {
        paths.ensureFolders();
        binding.setMirrorToLibrary(false);
        CoefficientSet::restoreDefault(binding.db());
    }

    void watch(CoefficientPanel &frame)
    {
        QObject::connect(&frame, &CoefficientPanel::changed, [this](bool recalc) { changes << recalc; });
    }

    Coefficient entry(int row) { return CoefficientSet::readAll(binding.db()).at(row); }
};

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
    typeText(spin, QStringLiteral("1,25"));
    EXPECT_EQ(f.entry(1).value, QStringLiteral("1,25"));
    QLineEdit *comment = control<QLineEdit>(frame, "Edit2");
    typeText(comment, QStringLiteral("узко"));
    EXPECT_EQ(f.entry(1).comment, QStringLiteral("узко"));
    control<QComboBox>(frame, "ComboBox2")->activated(2);
    EXPECT_EQ(f.entry(1).target, Materials);
    QRadioButton *sumPlus = frame.findChildren<QRadioButton *>("RadioButton1").value(7);
    ASSERT_NE(sumPlus, nullptr);
    EXPECT_TRUE(sumPlus->isVisible());
    sumPlus->click();
    EXPECT_EQ(f.entry(7).vatMode, AddedOnTop);
    EXPECT_TRUE(f.changes.contains(false)); // the comment
    EXPECT_TRUE(f.changes.contains(true));

    // A change of the set updates the same controls in place.
    f.binding.db().exec("UPDATE koef SET title='Новое имя' WHERE rows='0'");
    frame.refresh();
    EXPECT_EQ(control<QCheckBox>(frame, "CheckBox2"), check);
    EXPECT_EQ(control<QCheckBox>(frame, "CheckBox1")->text(), QStringLiteral("Новое имя"));
    EXPECT_EQ(CoefficientSet::readAll(f.binding.db()).at(1).value, QStringLiteral("1,25"));
}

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

TEST(KoefFrame, ParametersHostKeepsTheTypeFixed)
{
    Fixture f;
    CoefficientPanel frame(f.binding, CoefficientPanel::Host::Parameters);
    frame.refresh();
    EXPECT_FALSE(control<QComboBox>(frame, "ComboBox1")->isEnabled());
}

TEST(EditorKoef, WholeSetCommandsAndAddingCoefficients)
{
    Fixture f;
    RecordingPrompts prompts;
    CoefficientEditorDialog editor(f.binding);
    editor.show();
    EXPECT_EQ(editor.panel()->rowCount(), 8);
    editor.deleteAllCoefficients();
    EXPECT_EQ(editor.panel()->rowCount(), 8); // answered No
    prompts.answer = true;
    editor.deleteAllCoefficients();
    EXPECT_EQ(editor.panel()->rowCount(), 0);
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Удалить все коэффициенты?"));

    editor.addUserCoefficient();
    AddCoefficientDialog *add = editor.addDialog();
    ASSERT_TRUE(add->isVisible());
    typeText(add->nameEdit(), QStringLiteral("НДС"));
    EXPECT_EQ(add->form().target, Total);
    EXPECT_EQ(add->form().form, Coefficient::Form::Percent);
    add->addUserCoefficient();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("info:Добавлено"));
    EXPECT_EQ(editor.panel()->rowCount(), 1);
    const Coefficient vat = f.entry(0);
    EXPECT_EQ(vat.title, QStringLiteral("НДС, %"));
    EXPECT_TRUE(vat.isVatRow());
    add->addUserCoefficient();
    EXPECT_EQ(prompts.messages.last(), "warn:" + CoefficientSet::duplicateWarning());

    add->tabs()->setCurrentIndex(1);
    add->readyList()->setCurrentRow(4);
    add->addReadyCoefficient();
    EXPECT_EQ(editor.panel()->rowCount(), 2);
    EXPECT_EQ(f.entry(1).title, QStringLiteral("Скидка на работы, %"));
    add->hide();

    editor.restoreDefaultSet();
    EXPECT_EQ(prompts.questions.last(), QStringLiteral("Заменить на исходные коэффициенты программы?"));
    EXPECT_EQ(CoefficientSet::readAll(f.binding.db()), CoefficientSet::defaultEntries());
    EXPECT_EQ(editor.panel()->rowCount(), 8);
}

} // namespace
