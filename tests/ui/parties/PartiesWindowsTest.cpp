/*
 * Tests the parties windows (customers, contractors, document search) and the picture viewer
 * through the main window fixture, mainly checking how these windows keep the main window's
 * customer, object and contractor pickers in step with the registries. Prompts are scripted in
 * advance on the fixture's recorder: text answers, confirmations, yes/no/cancel answers, dialog
 * callbacks and file names are queued before the call that asks for them. The tests then read back
 * which prompts were shown. Register contents are checked through CustomerRegistry and
 * ContractorRegistry, built over the parties and cash-book databases. The picture viewer test runs
 * on its own temporary folder of generated images.
 */
#include "core/TestSupport.h"
#include "core/data/Databases.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/parties/DocumentSearchWindow.h"
#include "ui/parties/PictureViewer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

struct Window : test::MainWindowFixture
{
    MainWindow *form = window.get();
    Databases *module = databases.get();

    QComboBox *box(const char *name)
    {
        return form->findChild<QComboBox *>(QString::fromLatin1(name));
    }
    // Returns a picker's entries in their list order, so comparisons also check ordering.
    QStringList items(const char *name)
    {
        QStringList out;
        for (int i = 0; i < box(name)->count(); ++i)
            out << box(name)->itemText(i);
        return out;
    }
    // Each call builds a new registry over both databases, so reads always go to the stored rows,
    // never to any window state.
    CustomerRegistry customers() { return {module->parties().db(), module->cashBook().db()}; }
    // Customers added here get a name only and no address, which the object-folder search test
    // relies on.
    void addCustomer(const QString &name, const QStringList &objects)
    {
        CustomerRecord r;
        r.name = name;
        ASSERT_TRUE(customers().save(r, QString()).succeeded());
        for (const QString &o : objects)
            customers().addObject(name, o);
    }
    // What the user does in a picker: types, then leaves the field.
    void type(const char *name, const QString &text)
    {
        // Characters are inserted one at a time and editingFinished is emitted once at the end, so
        // the picker commits only the finished text.
        QLineEdit *edit = box(name)->lineEdit();
        edit->clear();
        for (QChar c : text)
            edit->insert(QString(c));
        emit edit->editingFinished();
    }
};

template<typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

TEST(PartiesWindows, CustomerWithObjectsReachesThePickers)
{
    Window w;
    CustomersWindow *cw = w.form->customersWindow();
    ASSERT_TRUE(cw);
    cw->show();
    child<QLineEdit>(cw, "EditFIO")->setText(QStringLiteral("ООО \"Берег\""));
    child<QLineEdit>(cw, "EditPhone")->setText(QStringLiteral("123"));
    cw->saveCustomer();
    // Saving the card puts the customer into the main window's customer picker and selects it in
    // the window.
    EXPECT_EQ(w.items("ComboBoxZakaz"), QStringList {QStringLiteral("ООО \"Берег\"")});
    EXPECT_EQ(cw->selectedCustomer(), QStringLiteral("ООО \"Берег\""));

    // The chained answers are consumed in order by the two addObject calls, giving "Кухня" then
    // "Баня" in the object picker.
    w.prompts.answerText(QStringLiteral("Кухня")).answerText(QStringLiteral("Баня"));
    cw->addObject();
    cw->addObject();
    EXPECT_EQ(w.items("ComboBoxObject"),
              QStringList({QStringLiteral("Кухня"), QStringLiteral("Баня")}));

    // The note belongs to the object it was typed for.
    auto *objects = child<QListWidget>(cw, "ListBoxObject");
    auto *note = child<QPlainTextEdit>(cw, "EditNoteObect");
    // The note typed for row 0 is stored when the current row moves to row 1; the editor then
    // shows the empty note of "Баня" and shows the stored note again on return to row 0.
    objects->setCurrentRow(0);
    note->setPlainText(QStringLiteral("ключ у соседа"));
    objects->setCurrentRow(1);
    EXPECT_EQ(note->toPlainText(), QString());
    EXPECT_EQ(w.customers().objectNote(QStringLiteral("ООО \"Берег\""), QStringLiteral("Кухня")),
              QStringLiteral("ключ у соседа"));
    EXPECT_EQ(w.customers().objectNote(QStringLiteral("ООО \"Берег\""), QStringLiteral("Баня")),
              QString());
    objects->setCurrentRow(0);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("ключ у соседа"));
    cw->hide();
}

TEST(PartiesWindows, DeletingACustomerNamesItsCashEntries)
{
    Window w;
    w.addCustomer(QStringLiteral("Андреев"), {QStringLiteral("Дача")});
    // A cash-book row naming the customer is inserted directly so the deletion prompt has one cash
    // entry to count.
    w.module->cashBook().db().exec("INSERT INTO cash (customer) values ('Андреев')");
    CustomersWindow *cw = w.form->customersWindow();
    cw->reloadAndSelect(QStringLiteral("Андреев"));
    // The first deletion is refused; the confirm text must count 1 object and 1 cash-book entry,
    // and the customer must remain.
    w.prompts.answerConfirm(false);
    cw->deleteCustomer();
    ASSERT_EQ(w.prompts.texts(Kind::Confirm).size(), 1);
    const QString asked = w.prompts.texts(Kind::Confirm).first();
    EXPECT_TRUE(asked.contains(QStringLiteral("объектов: 1"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("записей в кассовой книге: 1")))
        << asked.toStdString();
    EXPECT_EQ(w.customers().customerNames(), QStringList {QStringLiteral("Андреев")});

    w.prompts.answerConfirm(true);
    cw->deleteCustomer();
    EXPECT_TRUE(w.customers().customerNames().isEmpty());
    // Accepted deletion also empties the customer picker.
    EXPECT_TRUE(w.items("ComboBoxZakaz").isEmpty());
}

TEST(PartiesWindows, PickersRegisterCommittedNamesOnly)
{
    Window w;
    // The committed customer text is registered up to its comma: "Иванов, тел. 5" gives the name
    // "Иванов". The object and contractor typed after it are registered too, the object under that
    // customer.
    w.type("ComboBoxZakaz", QStringLiteral("Иванов, тел. 5"));
    w.type("ComboBoxObject", QStringLiteral("Дача"));
    w.type("ComboBoxPodryad", QStringLiteral("ИП Петров"));
    EXPECT_EQ(w.customers().customerNames(), QStringList {QStringLiteral("Иванов")});
    EXPECT_EQ(w.customers().objectsOf(QStringLiteral("Иванов")).size(), 1);
    EXPECT_EQ(ContractorRegistry(w.module->parties().db(), w.module->cashBook().db()).shortNames(),
              QStringList {QStringLiteral("ИП Петров")});
}

TEST(PartiesWindows, PickingAnObjectKeepsTheCustomerThatHasIt)
{
    Window w;
    w.addCustomer(QStringLiteral("Андреев"), {QStringLiteral("Кухня")});
    w.addCustomer(QStringLiteral("Борисов"), {QStringLiteral("Кухня"), QStringLiteral("Баня")});
    // Calling customersWindow() creates the window whose registryChanged the pickers listen to;
    // customers were added after the pickers were filled.
    w.form->customersWindow(); // the pickers follow the registry
    emit w.form->customersWindow()->registryChanged();
    QComboBox *customer = w.box("ComboBoxZakaz");
    QComboBox *object = w.box("ComboBoxObject");
    // "Кухня" belongs to both customers, so activating it must keep the chosen "Борисов".
    customer->setCurrentIndex(customer->findText(QStringLiteral("Борисов")));
    const int kitchen = object->findText(QStringLiteral("Кухня"));
    ASSERT_GE(kitchen, 0);
    object->setCurrentIndex(kitchen);
    emit object->activated(kitchen);
    EXPECT_EQ(customer->currentText(), QStringLiteral("Борисов"));

    // An object only another customer has brings that customer.
    const int bath = object->findText(QStringLiteral("Баня"));
    customer->setCurrentIndex(customer->findText(QStringLiteral("Андреев")));
    object->setCurrentIndex(bath);
    emit object->activated(bath);
    // "Баня" belongs only to "Борисов", so activating it while "Андреев" is chosen switches the
    // customer picker to "Борисов".
    EXPECT_EQ(customer->currentText(), QStringLiteral("Борисов"));
}

TEST(PartiesWindows, ContractorsWindowSavesWhenSteppingAndKeepsThePicker)
{
    Window w;
    ContractorsWindow *cw = w.form->contractorsWindow();
    ASSERT_TRUE(cw);
    // An empty name shows a blank card whose id is 0.
    cw->showContractor(QString());
    EXPECT_EQ(cw->shownId(), 0);
    child<QLineEdit>(cw, "Edit2")->setText(QStringLiteral("ИП Иванов"));
    cw->addContractor(); // the shown one is saved first
    child<QLineEdit>(cw, "Edit2")->setText(QStringLiteral("ООО Стройка"));
    child<QLineEdit>(cw, "Edit8")->setText(QStringLiteral(" 7701 "));
    // Stepping away saves the shown card: "ООО Стройка" is stored with its INN trimmed from " 7701
    // " to "7701", seen on stepping back.
    cw->stepPrevious();
    EXPECT_EQ(child<QLineEdit>(cw, "Edit2")->text(), QStringLiteral("ИП Иванов"));
    cw->stepNext();
    EXPECT_EQ(child<QLineEdit>(cw, "Edit8")->text(), QStringLiteral("7701"));

    w.box("ComboBoxPodryad")->setEditText(QStringLiteral("ИП Иванов"));
    cw->show();
    // Closing the window keeps the document's contractor in the picker and lists both contractors
    // in name order.
    cw->accept();
    EXPECT_EQ(w.box("ComboBoxPodryad")->currentText(), QStringLiteral("ИП Иванов"));
    EXPECT_EQ(w.items("ComboBoxPodryad"),
              QStringList({QStringLiteral("ИП Иванов"), QStringLiteral("ООО Стройка")}));
}

// "Выписать счёт" of the contractors window: the invoice opens with the shown
// contractor as the seller, its full name when it has one, and its
// requisites; the document keeps its own contractor.
TEST(PartiesWindows, ContractorsWindowWritesAnInvoiceOfTheShownContractor)
{
    // An empty long name makes the invoice fall back to the short name as the seller.
    const struct
    {
        const char *longName;
        const char *seller;
    } cases[] = {
        {"Общество с ограниченной ответственностью \"Ремонт\"",
         "Общество с ограниченной ответственностью \"Ремонт\""},
        {"", "ООО \"Ремонт\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seller);
        Window w;
        ContractorsWindow *cw = w.form->contractorsWindow();
        cw->showContractor(QString());
        child<QLineEdit>(cw, "Edit2")->setText(QStringLiteral("ИП Иванов"));
        cw->addContractor();
        // Typed just now: the invoice must find it without the window being closed.
        child<QLineEdit>(cw, "Edit2")->setText(QStringLiteral("ООО \"Ремонт\""));
        child<QLineEdit>(cw, "Edit3")->setText(QString::fromUtf8(c.longName));
        child<QLineEdit>(cw, "Edit8")->setText(QStringLiteral("7701"));
        child<QLineEdit>(cw, "Edit13")->setText(QStringLiteral("Банк Тулы"));
        w.box("ComboBoxPodryad")->setEditText(QStringLiteral("ИП Иванов"));

        QString seller, inn, bank;
        // The callback reads the invoice dialog's fields and rejects it, so no invoice is issued;
        // the recorder logs the dialog as "TFAccount".
        w.prompts.answerDialog([&](QDialog &d) {
            seller = child<QComboBox>(&d, "ComboBoxPodryad")->currentText();
            inn = child<QLineEdit>(&d, "Edit8")->text();
            bank = child<QLineEdit>(&d, "Edit13")->text();
            return int(QDialog::Rejected);
        });
        cw->show();
        QAction *invoice = child<QAction>(cw, "ToolAccount");
        ASSERT_TRUE(invoice);
        EXPECT_TRUE(invoice->isEnabled());
        invoice->trigger();
        EXPECT_EQ(w.prompts.texts(Kind::Dialog), QStringList {QStringLiteral("TFAccount")});
        EXPECT_EQ(seller, QString::fromUtf8(c.seller));
        EXPECT_EQ(inn, QStringLiteral("7701"));
        EXPECT_EQ(bank, QStringLiteral("Банк Тулы"));
        // The invoice leaves the contractors window open, and after closing it the document keeps
        // "ИП Иванов" as its contractor.
        EXPECT_TRUE(cw->isVisible());
        cw->accept();
        EXPECT_EQ(w.box("ComboBoxPodryad")->currentText(), QStringLiteral("ИП Иванов"));
    }
}

TEST(PartiesWindows, SearchOpensTheFoundFileOnlyWhenTheDocumentIsSafe)
{
    Window w;
    // The customer gets the address "Тула" through load and save under its own name, so its
    // documents are looked for in the sm/Тула folder.
    w.addCustomer(QStringLiteral("Андреев"), {});
    CustomerRecord r = w.customers().load(QStringLiteral("Андреев"));
    r.address = QStringLiteral("Тула");
    ASSERT_TRUE(w.customers().save(r, r.name).succeeded());
    emit w.form->customersWindow()->registryChanged();
    w.box("ComboBoxZakaz")->setCurrentIndex(0);
    const QString folder = w.paths.sm() + QStringLiteral("/Тула");
    ASSERT_TRUE(QDir().mkpath(folder));
    w.prompts.answerFileName(folder + QStringLiteral("/найденная.sim"));
    ASSERT_TRUE(w.form->saveDocumentAs().succeeded());
    // A new, modified document makes the search ask about unsaved changes before opening the found
    // file.
    w.form->createDocument();
    w.form->session().setModified(true);

    QStringList listed;
    const auto chooseFirst = [&listed](QDialog &d) {
        auto &search = static_cast<DocumentSearchWindow &>(d);
        listed = search.listedFiles();
        search.openSelected();
        return int(QDialog::Accepted);
    };
    // Cancel to the unsaved-changes question keeps the new document and opens no file.
    w.prompts.answerDialog(chooseFirst).answerYesNoCancel(Prompts::Answer::Cancel);
    w.form->openDocumentSearch();
    EXPECT_EQ(listed, QStringList {QStringLiteral("найденная.sim")});
    EXPECT_FALSE(w.form->session().hasFile());

    // "No" discards the changes, and the found file becomes the session's file.
    w.prompts.answerDialog(chooseFirst).answerYesNoCancel(Prompts::Answer::No);
    w.form->openDocumentSearch();
    EXPECT_EQ(w.form->session().filePath(), folder + QStringLiteral("/найденная.sim"));
}

// Renaming an object to a name its customer already has would leave two
// equal objects, and deleting one would take both.
TEST(PartiesWindows, RenamingAnObjectToATakenNameIsRefused)
{
    Window w;
    w.addCustomer(QStringLiteral("Андреев"), {QStringLiteral("Кухня"), QStringLiteral("Баня")});
    w.addCustomer(QStringLiteral("Борисов"), {QStringLiteral("Сарай")});
    CustomersWindow *cw = w.form->customersWindow();
    cw->show();
    cw->reloadAndSelect(QStringLiteral("Андреев"));
    auto *objects = child<QListWidget>(cw, "ListBoxObject");
    ASSERT_EQ(objects->count(), 2);
    objects->setCurrentRow(1);
    // Renaming "Баня" to "Кухня", a name this customer already has, must give exactly one warning
    // naming «Кухня» and leave both objects.
    w.prompts.answerText(QStringLiteral("Кухня"));
    cw->renameObject();
    ASSERT_EQ(w.prompts.texts(Kind::Warn).size(), 1);
    EXPECT_TRUE(w.prompts.texts(Kind::Warn).first().contains(QStringLiteral("«Кухня»")))
        << w.prompts.texts(Kind::Warn).first().toStdString();

    objects->setCurrentRow(1);
    w.prompts.answerConfirm(true);
    // Deleting row 1 removes only "Баня", which shows the refused rename kept the two names
    // distinct.
    cw->deleteObject();
    QStringList left;
    for (const CustomerObject &o : w.customers().objectsOf(QStringLiteral("Андреев")))
        left << o.name;
    EXPECT_EQ(left, QStringList {QStringLiteral("Кухня")});

    // A name of another customer's object is free.
    objects->setCurrentRow(0);
    // "Сарай" belongs only to "Борисов", so the rename succeeds and no second warning is added.
    w.prompts.answerText(QStringLiteral("Сарай"));
    cw->renameObject();
    EXPECT_EQ(w.prompts.texts(Kind::Warn).size(), 1);
    EXPECT_EQ(w.customers().objectsOf(QStringLiteral("Андреев")).value(0).name,
              QStringLiteral("Сарай"));
    cw->hide();
}

// A customer without an address keeps its documents in its object's folder;
// the search goes there.
TEST(PartiesWindows, SearchGoesIntoTheObjectsFolder)
{
    Window w;
    w.addCustomer(QStringLiteral("Андреев"), {QStringLiteral("Дача"), QStringLiteral("Баня")});
    emit w.form->customersWindow()->registryChanged();
    w.box("ComboBoxZakaz")->setCurrentIndex(0);
    // The customer has no address, so the saved file goes under the chosen object's folder,
    // sm/Баня, and the search must list that folder.
    w.box("ComboBoxObject")->setCurrentText(QStringLiteral("Баня"));
    const QString folder = w.paths.sm() + QStringLiteral("/Баня");
    ASSERT_TRUE(QDir().mkpath(folder));
    w.prompts.answerFileName(folder + QStringLiteral("/баня.sim"));
    ASSERT_TRUE(w.form->saveDocumentAs().succeeded());
    ASSERT_EQ(w.form->session().filePath(), folder + QStringLiteral("/баня.sim"));

    QString listed;
    QStringList files;
    w.prompts.answerDialog([&](QDialog &d) {
        auto &search = static_cast<DocumentSearchWindow &>(d);
        listed = search.listedFolder();
        files = search.listedFiles();
        return int(QDialog::Rejected);
    });
    w.form->openDocumentSearch();
    EXPECT_EQ(listed, folder);
    EXPECT_EQ(files, QStringList {QStringLiteral("баня.sim")});
}

TEST(PictureViewer, PagesThroughTheImagesOfTheFolderByName)
{
    test::TempFolder dir;
    // Three images with mixed-case extensions, plus a text file and a folder named like an image:
    // only the three files count, sorted by name.
    for (const char *name : {"b.png", "a.JPG", "c.png"}) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(dir.file(name), "PNG"));
    }
    QFile(dir.file("заметка.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().mkpath(dir.file("папка.jpg")));
    EXPECT_EQ(
        PictureViewer::imagesIn(dir.path()),
        QStringList({QStringLiteral("a.JPG"), QStringLiteral("b.png"), QStringLiteral("c.png")}));

    PictureViewer viewer;
    viewer.resize(400, 300);
    viewer.show();
    QApplication::processEvents();
    viewer.openImage(dir.file("c.png"));
    // From the last image, c.png, "next" wraps to the first, a.JPG, and "previous" wraps back.
    viewer.showNext();
    EXPECT_TRUE(viewer.currentPath().endsWith(QStringLiteral("/a.JPG")));
    viewer.showPrevious();
    EXPECT_TRUE(viewer.currentPath().endsWith(QStringLiteral("/c.png")));
    const QSize before = viewer.shownImage().size();
    // Turning the 40×20 image right makes it taller than wide; turning left again brings the turn
    // count back to 0 and the original size.
    viewer.turnRight();
    EXPECT_EQ(viewer.shownImage().size().width() < viewer.shownImage().size().height(), true);
    viewer.turnLeft();
    EXPECT_EQ(viewer.turns(), 0);
    EXPECT_EQ(viewer.shownImage().size(), before);
    // A tiny window still shows at least one pixel.
    viewer.resize(1, 1);
    QApplication::processEvents();
    EXPECT_FALSE(viewer.shownImage().isNull());

    PictureViewer empty;
    // Opening a missing file leaves no current path, and stepping or turning afterwards leaves it
    // empty too.
    empty.openImage(dir.file("нет/x.png"));
    empty.showNext();
    empty.turnLeft();
    EXPECT_TRUE(empty.currentPath().isEmpty());
}

} // namespace
