// What the user changes in the header, the pickers and the parameters window
// reaches the document, and marks it modified only when something changed.
#include "core/data/Databases.h"
#include "core/parties/CustomerRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/parties/CustomersWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <functional>

using namespace ruvo;

namespace {

// A saved, clean estimate of a registered customer and object.
struct SavedDocument : test::MainWindowFixture
{
    // Member initialisers of the derived struct run after the fixture base is built, so this
    // already points at the started main window; the helpers below search its children by object
    // name.
    MainWindow *form = window.get();

    // Registers a customer with one object, picks that customer and saves, so every case starts
    // from a saved document whose session is not modified and whose params hold this customer and
    // "Дача".
    SavedDocument()
    {
        CustomerRegistry registry(databases->parties().db(), databases->cashBook().db());
        CustomerRecord customer;
        customer.name = QStringLiteral("Иванов И. И.");
        EXPECT_TRUE(registry.save(customer, QString()).succeeded());
        registry.addObject(customer.name, QStringLiteral("Дача"));
        // The registry was written directly here, not through the customers window, so the signal
        // is emitted by hand; pick below then expects the customer box to list the new name.
        emit form->customersWindow()->registryChanged();
        // Picking the customer is expected to fill the object box with the customer's only object,
        // which the next check confirms.
        pick(QStringLiteral("ComboBoxZakaz"), customer.name);
        EXPECT_EQ(box("ComboBoxObject")->currentText(), QStringLiteral("Дача"));
        // Saving is what clears the modified flag that each case compares against.
        EXPECT_TRUE(form->saveTo(dir.filePath(QStringLiteral("Sm/дача.sim"))).succeeded());
        EXPECT_FALSE(session->isModified());
    }
    QComboBox *box(const char *name) const
    {
        return form->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    template<typename W>
    W *child(const char *name) const
    {
        return form->findChild<W *>(QString::fromLatin1(name));
    }
    // The user picks an entry of a list box (its popup closed on it).
    static void choose(QComboBox *b, int index)
    {
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is emitted by hand to make the window react as it would to a pick.
        b->setCurrentIndex(index);
        emit b->activated(index);
    }
    void pick(const QString &name, const QString &text) const
    {
        QComboBox *b = box(name.toLatin1().constData());
        const int i = b->findText(text);
        // A fatal assertion in a helper returns from the helper only; the failure names the
        // missing text, and the test goes on with the case.
        ASSERT_GE(i, 0) << text.toStdString();
        choose(b, i);
    }
    void typeInto(const char *name, const QString &text) const
    {
        auto *edit = child<QLineEdit>(name);
        // Focus plus a full selection make the typed keys replace the whole field, so "12" leaves
        // the number exactly "12" and not appended to the old one.
        edit->setFocus();
        edit->selectAll();
        test::typeText(edit, text);
    }
};

// Each case runs on its own freshly built SavedDocument, so no case sees another's change;
// choosing the value already held must leave the document clean, and choosing a different one must
// mark it.
TEST(DocumentChanges, OnlyARealChangeMarksTheDocument)
{
    using Params = const DocumentParams &;
    // what names the case in the failure trace, act is the user's action, modifies is the expected
    // modified flag, and reached checks that the value got into the session's params.
    const struct
    {
        const char *what;
        std::function<void(SavedDocument &)> act;
        bool modifies;
        std::function<bool(Params)> reached;
    } cases[] = {
        {"the template chosen again",
         [](SavedDocument &w) { w.choose(w.box("ComboBoxShablon"), 0); }, false,
         [](Params p) {
             // Index 0 is the template the saved document already has, so choosing it again keeps
             // Own.
             return p.templateKind == DocumentTemplate::Own;
         }},
        {"another template", [](SavedDocument &w) { w.choose(w.box("ComboBoxShablon"), 2); }, true,
         [](Params p) {
             // Index 2 of the template box is expected to map to the Local template.
             return p.templateKind == DocumentTemplate::Local;
         }},
        {"the kind chosen again", [](SavedDocument &w) { w.choose(w.box("ComboBox3"), 0); }, false,
         [](Params p) {
             return p.kind == DocumentKind::Estimate;
         }},
        {"another kind", [](SavedDocument &w) { w.choose(w.box("ComboBox3"), 1); }, true,
         [](Params p) {
             // Index 1 of ComboBox3 is expected to map to the Act kind, index 0 to the Estimate
             // kind.
             return p.kind == DocumentKind::Act;
         }},
        {"the customer picked again",
         [](SavedDocument &w) {
             w.pick(QStringLiteral("ComboBoxZakaz"), QStringLiteral("Иванов И. И."));
         },
         false,
         [](Params p) {
             return p.customer == QStringLiteral("Иванов И. И.")
                 && p.object == QStringLiteral("Дача");
         }},
        {"the object picked again",
         [](SavedDocument &w) { w.pick(QStringLiteral("ComboBoxObject"), QStringLiteral("Дача")); },
         false,
         [](Params p) {
             return p.object == QStringLiteral("Дача");
         }},
        {"a customer typed",
         [](SavedDocument &w) { w.box("ComboBoxZakaz")->setEditText(QStringLiteral("Петров")); },
         true,
         [](Params p) {
             // setEditText emits no activated signal, yet typed text alone must reach the params
             // and mark the document.
             return p.customer == QStringLiteral("Петров");
         }},
        {"a number typed",
         [](SavedDocument &w) { w.typeInto("NumericSmeta", QStringLiteral("12")); }, true,
         [](Params p) {
             return p.number == QStringLiteral("12");
         }},
        {"a prefix typed",
         [](SavedDocument &w) { w.typeInto("NumericSmetaWord", QStringLiteral("А")); }, true,
         [](Params p) {
             return p.numberPrefix == QStringLiteral("А");
         }},
        {"the date changed",
         [](SavedDocument &w) { w.child<QDateEdit>("DateEdit")->setDate(QDate(2024, 5, 6)); }, true,
         [](Params p) {
             // A date set through setDate, with no key pressed, still counts as a change.
             return p.date == QDate(2024, 5, 6);
         }},
        {"the name of works typed",
         [](SavedDocument &w) { w.typeInto("EditNameWork", QStringLiteral("Кровля")); }, true,
         [](Params p) {
             return p.nameOfWorks == QStringLiteral("Кровля");
         }},
        {"the currency chosen in the catalogue",
         [](SavedDocument &w) {
             w.choose(
                 w.form->cataloguePanel()->findChild<QComboBox *>(QStringLiteral("EditValuta")), 1);
         },
         true,
         [](Params p) {
             // The catalogue's currency box index is stored as the document's currency: index 1
             // gives currency 1, index 0 gives 0, the saved document's own.
             return p.currency == 1;
         }},
        {"the catalogue's currency chosen again",
         [](SavedDocument &w) {
             w.choose(
                 w.form->cataloguePanel()->findChild<QComboBox *>(QStringLiteral("EditValuta")), 0);
         },
         false,
         [](Params p) {
             return p.currency == 0;
         }},
        {"transport typed in the parameters window",
         [](SavedDocument &w) {
             w.form->parametersWindow()
                 ->findChild<QDoubleSpinBox *>(QStringLiteral("EditDostavka"))
                 ->setValue(250);
         },
         true,
         [](Params p) {
             return p.delivery == 250;
         }},
        {"the parameters window closed with OK",
         [](SavedDocument &w) { w.form->parametersWindow()->acceptParams(); }, false,
         [](Params p) {
             // Accepting the parameters window with nothing changed must keep the picked customer
             // and leave the document clean.
             return p.customer == QStringLiteral("Иванов И. И.");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window and working folder per case, torn down at the end of each pass.
        SavedDocument w;
        c.act(w);
        EXPECT_EQ(w.session->isModified(), c.modifies);
        EXPECT_TRUE(c.reached(w.session->params()));
        // What the save command shows follows the document.
        EXPECT_EQ(w.form->findChild<QAction *>(QStringLiteral("spdSave"))->isEnabled(), c.modifies);
        // No information, warning or error may appear; if any do, they are joined for the failure
        // output.
        EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join('|').toStdString();
    }
}

} // namespace
