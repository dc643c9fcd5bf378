/*
 * Drives the document parameters dialog through its widgets, found by object name, and checks what
 * it reports back. Each test builds a Window fixture that holds a temporary work folder, its
 * databases, the default coefficients and the dialog, with counters on the dialog's modified and
 * recalcRequested signals. setParams must load without emitting either signal, while clicks and
 * typing must emit them. acceptParams registers the customer, the object and the name of works.
 * Signature switches are written to the ini file as soon as they are clicked.
 */
#include "ui/estimate/DocumentParamsDialog.h"
#include "core/app/DocumentParties.h"
#include "core/coefficients/CoefficientSet.h"
#include "core/coefficients/DocumentCoefficients.h"
#include "core/data/Databases.h"
#include "core/estimate/DocumentNameWorks.h"
#include "core/settings/IniFile.h"
#include "ui/coefficients/CoefficientPanel.h"

#include "ui/UiTestSupport.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

using namespace ruvo;

namespace {

// Members are built in declaration order: dir exists before paths, paths before the databases, and
// the databases before the coefficient binding and the parties that take them.
struct Window
{
    test::RecordingPrompts prompts;
    test::TempFolder dir;
    WorkPaths paths {dir.path()};
    Databases module {paths};
    DocumentCoefficients binding {module.estimate(), module.parties()};
    DocumentParties parties {module};
    std::unique_ptr<DocumentParamsDialog> form;
    int modified = 0;
    int recalcs = 0;

    Window()
    {
        // The folders are created and the coefficient set is restored to its defaults before the
        // dialog is built, so the dialog starts on existing folders and a full set.
        paths.ensureFolders();
        CoefficientSet::restoreDefault(binding.db());
        form = std::make_unique<DocumentParamsDialog>(parties, binding);
        QObject::connect(form.get(), &DocumentParamsDialog::modified, [this] { ++modified; });
        QObject::connect(form.get(), &DocumentParamsDialog::recalcRequested, [this] { ++recalcs; });
    }

    // When the child is missing, the failure names the object, but the null pointer is still
    // returned, so the caller's next use fails too.
    template<typename T>
    T *child(const char *name)
    {
        T *c = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // Focus and select-all come first so that the typed text replaces the box's current value and
    // is not appended to it.
    void type(const char *name, const char *text)
    {
        auto *box = child<QDoubleSpinBox>(name);
        box->setFocus();
        box->selectAll();
        test::typeText(box, QString::fromUtf8(text));
    }
};

TEST(DocumentParamsDialog, LoadingIsQuietAndUserChangesMarkTheDocument)
{
    Window w;
    w.form->show();
    DocumentParams p;
    p.customer = QStringLiteral("Иванов");
    p.income = 1234.56;
    p.purchasingAmount = 123456789.12;
    p.generalCommentOn = true;
    p.generalComment = QStringLiteral("итог");
    p.liftUnit = 1;
    p.kind = DocumentKind::Act;
    p.totalInWords = false;
    // Loading a full set of values must stay silent: both counters stay at 0, and params gives
    // back exactly what was loaded.
    w.form->setParams(p);
    EXPECT_EQ(w.modified, 0);
    EXPECT_EQ(w.recalcs, 0);
    EXPECT_EQ(w.form->params(p), p);
    auto *words = w.child<QCheckBox>("CheckBoxSummaWord");
    EXPECT_EQ(words->text(), QStringLiteral("Сумма прописью"));
    EXPECT_FALSE(words->isChecked());
    words->click();
    EXPECT_TRUE(w.form->params(p).totalInWords);
    EXPECT_EQ(w.modified, 1);
    // The counter is reset so that each following step can be counted from one.
    w.modified = 0;
    EXPECT_EQ(w.child<QCheckBox>("CheckBoxProveril")->text(), QStringLiteral("Принял"));

    test::typeText(w.child<QLineEdit>("EditKomVse"), QStringLiteral("!"));
    EXPECT_EQ(w.modified, 1);
    w.child<QCheckBox>("CheckBoxKomVse")->click();
    EXPECT_EQ(w.modified, 2);
    // Delivery feeds the balance. With income 1234.56 and 300 typed, the dialog reports 1234.56 −
    // 300 = 934.56 and asks for a recalculation.
    w.type("EditDostavka", "300");
    EXPECT_GT(w.recalcs, 0);
    EXPECT_EQ(w.form->params(p).balance, 1234.56 - 300);
}

TEST(DocumentParamsDialog, LiftingAndPurchasingRules)
{
    Window w;
    w.form->show();
    w.form->setParams(DocumentParams());
    // With 2, 300 and floor 5 the lifting amount is 3000, and setting the floor to 0 afterwards
    // leaves it at 3000.
    w.type("EditPodTonn", "2");
    w.type("EditPodCena", "300");
    w.type("EditPodEtazh", "5");
    EXPECT_EQ(w.form->params({}).liftingAmount, 3000);
    w.type("EditPodEtazh", "0");
    EXPECT_EQ(w.form->params({}).liftingAmount, 3000);

    // With automatic purchasing switched on, the purchasing amount follows the receipts: typing
    // 10000 gives 500, one twentieth of it.
    w.child<QCheckBox>("CheckBoxCheckBoxZakupkaAuto")->click();
    w.type("EditCheki", "10000");
    EXPECT_EQ(w.form->params({}).purchasingAmount, 500);
}

TEST(DocumentParamsDialog, OkRegistersNamesOnceAndKeepsTheNameOfWorks)
{
    Window w;
    w.form->show();
    int numbers = 0;
    QObject::connect(w.form.get(), &DocumentParamsDialog::numberWanted, [&] { ++numbers; });
    DocumentParams p;
    p.customer = QStringLiteral("ООО \"Ромашка\", ИНН 1");
    p.object = QStringLiteral("Ул.садовая 5");
    p.nameOfWorks = QStringLiteral("Ремонт кухни");
    // Accepting the same parameters twice must register the customer and the object once and store
    // the name of works once, yet emit numberWanted on each pass.
    for (int pass = 0; pass < 2; ++pass) {
        w.form->setParams(p);
        w.form->acceptParams();
    }
    SqliteDatabase &people = w.module.parties().db();
    // Names are stored normalised. Double quotes become backquotes, the text after the comma is
    // dropped, and the object text gets its spacing and capitals fixed.
    EXPECT_EQ(people.query("SELECT fio, object FROM object").rows,
              QList<QStringList>({{"ООО `Ромашка`", "ул. Садовая 5"}}));
    EXPECT_EQ(people.scalar("SELECT count(*) FROM customer"), QStringLiteral("1"));
    EXPECT_EQ(DocumentNameWorks::load(w.paths.file("Sp/namework.txt")),
              QStringList({"Ремонт кухни"}));
    EXPECT_EQ(numbers, 2);
    EXPECT_TRUE(w.prompts.prompts().isEmpty()) << w.prompts.messages().join(";").toStdString();

    // Choosing the customer brings its object; choosing the object its customer.
    w.form->show();
    // The combo lists are reloaded so that they include what acceptParams has just registered.
    w.form->reloadLists();
    auto *customer = w.child<QComboBox>("ComboBoxZakaz");
    auto *object = w.child<QComboBox>("ComboBoxObject");
    object->setEditText(QString());
    customer->setCurrentIndex(customer->findText("ООО \"Ромашка\""));
    w.form->customerPicked();
    EXPECT_EQ(object->currentText(), QStringLiteral("ул. Садовая 5"));
    customer->setEditText(QString());
    w.form->objectPicked();
    EXPECT_EQ(customer->currentText(), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_TRUE(w.prompts.prompts().isEmpty());
    // An object nobody has: the user is warned and the customer field emptied.
    object->setEditText(QStringLiteral("ул. Лесная 1"));
    // An object that no customer has raises exactly one warning and empties the customer field.
    w.form->objectPicked();
    ASSERT_EQ(w.prompts.prompts().size(), 1);
    EXPECT_EQ(w.prompts.prompts().at(0).kind, test::RecordingPrompts::Kind::Warn);
    EXPECT_EQ(w.prompts.prompts().at(0).text, QStringLiteral("Заказчик не найден"));
    EXPECT_TRUE(customer->currentText().isEmpty());
    EXPECT_EQ(w.form->coefficientPanel()->rowCount(), 8);
}

TEST(DocumentParamsDialog, SignatureSwitchesAreKeptUnderTheirOwnKeys)
{
    Window w;
    w.form->show();
    w.child<QCheckBox>("CheckBoxSostavil")->click();
    IniFile ini(w.paths.iniFile());
    // Each signature switch is written in the View section under its own checkbox name, and
    // clicking one switch writes no key for the other.
    EXPECT_TRUE(ini.readBool(QStringLiteral("View"), QStringLiteral("CheckBoxSostavil"), false));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("View"), QStringLiteral("CheckBoxProveril")));
    w.child<QCheckBox>("CheckBoxProveril")->click();
    w.child<QCheckBox>("CheckBoxSostavil")->click();
    EXPECT_TRUE(ini.readBool(QStringLiteral("View"), QStringLiteral("CheckBoxProveril"), false));
    EXPECT_FALSE(ini.readBool(QStringLiteral("View"), QStringLiteral("CheckBoxSostavil"), true));
}

TEST(DocumentParamsDialog, SignatureSwitchThatCannotBeKeptIsReportedAndStillApplies)
{
    Window w;
    w.form->show();
    // A settings store that cannot be opened.
    ASSERT_TRUE(QDir().mkpath(w.paths.iniFile()));
    w.child<QCheckBox>("CheckBoxProveril")->click();
    // The click must still reach params and count as one change, even though exactly one error is
    // shown.
    EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Error).size(), 1);
    EXPECT_TRUE(w.form->params({}).checkedByOn);
    EXPECT_EQ(w.modified, 1);
}

} // namespace
