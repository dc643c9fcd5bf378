/*
 * Drives the main window, the customers and contractors windows and the KS-2 act dialog to check
 * that a customer and a contractor whose names carry quotes are found again however the quotes are
 * written. The Window fixture wraps the main window and the databases: it finds widgets by object
 * name and plays a user who either picks a drop-down entry or types text and leaves the field.
 * Each case of the first test builds a fresh fixture and runs enterParties first, so exactly one
 * customer, one object and one contractor exist. Row counts in the parties and cash-book databases
 * then show that picking, opening the act and accepting it add no duplicate. The second test
 * inserts rows in the stored form directly and announces them through registryChanged.
 */
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/output/Ks2ActDialog.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace ruvo;

namespace {

// Fixture shared by both tests; the form and module pointers below can be read from window and
// databases because the base subobject is built before these member initializers run, while
// ownership stays with the base.
struct Window : test::MainWindowFixture
{
    MainWindow *form = window.get();
    Databases *module = databases.get();

    template<typename T>
    static T *in(QWidget *w, const char *name)
    {
        // findChild searches the whole widget tree under w and gives nullptr when no object has
        // that name; callers here use the pointer without a check.
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *mainBox(const char *name) { return in<QComboBox>(form, name); }
    // Both act helpers look inside ks2ActDialog(), which the test asserts to exist only after
    // chooseKs2 has run.
    QLineEdit *actEdit(const char *name) { return in<QLineEdit>(form->ks2ActDialog(), name); }
    QComboBox *actBox(const char *name) { return in<QComboBox>(form->ks2ActDialog(), name); }
    SqliteDatabase &people() { return module->parties().db(); }
    SqliteDatabase &cash() { return module->cashBook().db(); }
    QString count(SqliteDatabase &db, const char *table)
    {
        // The table name is spliced into the SQL and the count comes back as text, which is why
        // the checks compare against "1" rather than the number 1.
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }

    // The user picks the entry from the drop-down list, or types the text
    // and leaves the field.
    void pickOrType(const char *name, const QString &text)
    {
        // findText matches the whole text exactly, so any other spelling of the quotes falls
        // through to typing.
        QComboBox *b = mainBox(name);
        const int i = b->findText(text);
        if (i >= 0) {
            b->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated, so the signal is raised by hand to
            // look like a choice made with the mouse.
            emit b->activated(i);
            return;
        }
        QLineEdit *edit = b->lineEdit();
        // The text is inserted one character at a time so that handlers watching the line edit see
        // it grow as under typing; editingFinished is emitted by hand because no focus change
        // happens in the test.
        edit->clear();
        for (QChar c : text)
            edit->insert(QString(c));
        emit edit->editingFinished();
    }
    void chooseKs2()
    {
        // The entry at index 2 of this box is the one after which the tests expect the KS-2 act
        // dialog; processEvents lets pending work finish before the dialog is inspected.
        QComboBox *kind = mainBox("ComboBox3");
        kind->setCurrentIndex(2);
        emit kind->activated(2);
        QApplication::processEvents();
    }
};

// The customer and the contractor entered in their windows with quotes in
// their names; the document then names them as the user picks or types them.
struct QuotedCase
{
    // Text handed to pickOrType for the customer box and for the contractor box in turn.
    const char *customerTyped;
    const char *contractorTyped;
};

// Stores the reference entries: customer "ООО \"Берег\"" with address and phone, its object "Склад
// \"Север\"", and contractor "ООО \"Ремонт\"" with long name, phone, fax, address and INN 7701.
void enterParties(Window &w)
{
    CustomersWindow *customers = w.form->customersWindow();
    customers->show();
    Window::in<QLineEdit>(customers, "EditFIO")->setText(QStringLiteral("ООО \"Берег\""));
    Window::in<QPlainTextEdit>(customers, "EditAdress")->setPlainText(QStringLiteral("г. Тула"));
    Window::in<QLineEdit>(customers, "EditPhone")->setText(QStringLiteral("8 800 1"));
    customers->saveCustomer();
    // The prompt answer is queued before addObject, since addObject asks for the object name
    // through the recorded prompts.
    w.prompts.answerText(QStringLiteral("Склад \"Север\""));
    customers->addObject();
    customers->hide();

    ContractorsWindow *contractors = w.form->contractorsWindow();
    // Called with an empty name before the fields are filled; accept then stores the contractor,
    // and the counts later show one row.
    contractors->showContractor(QString());
    Window::in<QLineEdit>(contractors, "Edit2")->setText(QStringLiteral("ООО \"Ремонт\""));
    // The long name is what the act's contractor box shows, while the short name in Edit2 is what
    // the main window's box lists.
    Window::in<QLineEdit>(contractors, "Edit3")
        ->setText(QStringLiteral("Общество с ограниченной ответственностью \"Ремонт\""));
    Window::in<QLineEdit>(contractors, "Edit4")->setText(QStringLiteral("+7 900 1"));
    // Edit4 and Edit16 reappear in the act as PEditPhone and PEditFax.
    Window::in<QLineEdit>(contractors, "Edit16")->setText(QStringLiteral("+7 900 2"));
    Window::in<QPlainTextEdit>(contractors, "Edit7")->setPlainText(QStringLiteral("г. Москва"));
    Window::in<QLineEdit>(contractors, "Edit8")->setText(QStringLiteral("7701"));
    contractors->show();
    contractors->accept();
}

} // namespace

// However the quotes of a name are written, the pickers, the act's window and
// its write-back find the one entry entered, with its data.
TEST(QuotedNames, PickersAndTheActFindTheOneEntry)
{
    // Four spellings per party: plain double quotes, nested guillemets, doubled double quotes, and
    // guillemets followed by extra text with the customer's phone.
    const QuotedCase cases[] = {
        {"ООО \"Берег\"", "ООО \"Ремонт\""},
        {"«ООО «Берег»»", "«ООО «Ремонт»»"},
        {"ООО \"\"Берег\"\"", "ООО \"\"Ремонт\"\""},
        {"ООО «Берег», тел. 8 800 1", "ООО «Ремонт»"},
    };
    for (const QuotedCase &c : cases) {
        // Labels any failure with the contractor spelling of the case being run.
        SCOPED_TRACE(c.contractorTyped);
        // A fresh fixture per case, so the row counts of one case do not carry into the next.
        Window w;
        enterParties(w);
        // Index 0 shows that each stored name heads its box under its plain double-quoted
        // spelling.
        EXPECT_EQ(w.mainBox("ComboBoxPodryad")->findText(QStringLiteral("ООО \"Ремонт\"")), 0);
        EXPECT_EQ(w.mainBox("ComboBoxZakaz")->findText(QStringLiteral("ООО \"Берег\"")), 0);

        w.pickOrType("ComboBoxZakaz", QString::fromUtf8(c.customerTyped));
        w.pickOrType("ComboBoxPodryad", QString::fromUtf8(c.contractorTyped));
        // The customer is counted in both the parties and the cash-book databases; picking or
        // typing must add no row to either.
        EXPECT_EQ(w.count(w.people(), "customer"), QStringLiteral("1"));
        EXPECT_EQ(w.count(w.cash(), "customer"), QStringLiteral("1"));
        EXPECT_EQ(w.count(w.people(), "contractor"), QStringLiteral("1"));

        w.chooseKs2();
        ASSERT_TRUE(w.form->ks2ActDialog());
        // The act shows the contractor's long name, together with the contacts and address entered
        // in enterParties.
        EXPECT_EQ(w.actBox("ComboBoxPodryad")->currentText(),
                  QStringLiteral("Общество с ограниченной ответственностью \"Ремонт\""));
        EXPECT_EQ(w.actEdit("PEditAddress")->text(), QStringLiteral("г. Москва"));
        EXPECT_EQ(w.actEdit("PEditPhone")->text(), QStringLiteral("+7 900 1"));
        EXPECT_EQ(w.actEdit("PEditFax")->text(), QStringLiteral("+7 900 2"));
        EXPECT_EQ(w.actEdit("ZEditAddress")->text(), QStringLiteral("г. Тула"));
        EXPECT_EQ(w.actEdit("ZEditPhone")->text(), QStringLiteral("8 800 1"));
        EXPECT_EQ(w.actBox("ComboBoxObject")->currentText(), QStringLiteral("Склад \"Север\""));

        // Leaving the act writes what the user typed into the same entries.
        for (const auto &[field, text] :
             {std::pair {"PEditPhone", "+7 900 3"}, std::pair {"ZEditFax", "8 800 2"}}) {
            // setText emits textChanged but not textEdited, so textEdited is emitted by hand to
            // look like the user's own edit.
            QLineEdit *e = w.actEdit(field);
            e->setText(QString::fromUtf8(text));
            emit e->textEdited(e->text());
        }
        // Accepting the act writes the edited phone and fax back; the unchanged counts show they
        // went into the existing rows.
        w.form->ks2ActDialog()->accept();
        EXPECT_EQ(w.count(w.people(), "contractor"), QStringLiteral("1"));
        EXPECT_EQ(w.count(w.cash(), "requisite"), QStringLiteral("1"));
        EXPECT_EQ(w.count(w.people(), "customer"), QStringLiteral("1"));
        EXPECT_EQ(w.count(w.people(), "object"), QStringLiteral("1"));
        // The only contractor row is loaded by the key 1 to check the new phone kept the short
        // name and the INN.
        const ContractorRecord contractor = ContractorRegistry(w.people(), w.cash()).load(1);
        EXPECT_EQ(contractor.shortName, QStringLiteral("ООО \"Ремонт\""));
        EXPECT_EQ(contractor.phone, QStringLiteral("+7 900 3"));
        EXPECT_EQ(contractor.inn, QStringLiteral("7701"));
        // The customer is loaded by its plain double-quoted name, whatever spelling the case
        // typed.
        const CustomerRecord customer
            = CustomerRegistry(w.people(), w.cash()).load(QStringLiteral("ООО \"Берег\""));
        EXPECT_EQ(customer.fax, QStringLiteral("8 800 2"));
        EXPECT_EQ(customer.address, QStringLiteral("г. Тула"));
    }
}

// A register written by an earlier version keeps contractors with plain
// double quotes (as their window stored them) and customers with backquotes.
TEST(QuotedNames, ARegisterInTheOlderFormIsFound)
{
    Window w;
    // The contractor gets an empty longname, so the act later falls back to showing its short
    // name.
    w.people().exec(QStringLiteral(
        "INSERT INTO contractor (shotname, longname, phone) VALUES ('ООО \"Ремонт\"', '', '1')"));
    w.cash().exec(QStringLiteral(
        "INSERT INTO requisite (id, adres, fax, inn) VALUES ('1', 'г. Москва', '2', '7701')"));
    // The customer row goes into both databases, written with backquotes.
    for (SqliteDatabase *db : {&w.people(), &w.cash()})
        db->exec(QStringLiteral(
            "INSERT INTO customer (fio, address) VALUES ('ООО `Берег`', 'г. Тула')"));
    // The test relies on this signal to refill the main window's boxes with the rows inserted
    // behind its back.
    emit w.form->customersWindow()->registryChanged();
    EXPECT_EQ(w.mainBox("ComboBoxPodryad")->findText(QStringLiteral("ООО \"Ремонт\"")), 0);

    w.pickOrType("ComboBoxPodryad", QStringLiteral("ООО \"Ремонт\""));
    // Guillemets are typed while the stored name uses backquotes.
    w.pickOrType("ComboBoxZakaz", QStringLiteral("ООО «Берег»"));
    w.chooseKs2();
    EXPECT_EQ(w.actBox("ComboBoxPodryad")->currentText(), QStringLiteral("ООО \"Ремонт\""));
    EXPECT_EQ(w.actEdit("PEditAddress")->text(), QStringLiteral("г. Москва"));
    EXPECT_EQ(w.actEdit("ZEditAddress")->text(), QStringLiteral("г. Тула"));
    w.form->ks2ActDialog()->accept();
    // Accepting the act still leaves one contractor and one customer.
    EXPECT_EQ(w.count(w.people(), "contractor"), QStringLiteral("1"));
    EXPECT_EQ(w.count(w.people(), "customer"), QStringLiteral("1"));
}
