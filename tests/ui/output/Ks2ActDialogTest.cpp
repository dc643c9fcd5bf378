/*
 * Tests the KS-2 act window of the main window by driving the main window's pickers and the act
 * dialog's named child widgets as a user would: setting text, then emitting the signals the code
 * listens to. A helper writes an act file from a separate temporary working folder, so the act's
 * customer and object are either unknown to the fixture's registers or recorded there differently.
 * The tests open such files and call the window up through the document-kind picker. They then
 * check what the window shows, what reaches the session's KS-2 rows, whether the session counts as
 * modified, and which rows land in the parties and cash-book databases. The last test exports the
 * act and reads cells of the resulting workbook.
 */
#include "ui/output/Ks2ActDialog.h"
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/app/EstimateSession.h"
#include "core/data/Databases.h"
#include "core/estimate/EstimateFile.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/DocumentTemplates.h"
#include "core/output/Ks2Template.h"
#include "core/parties/CustomerRegistry.h"
#include "office/Workbook.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

using namespace ruvo;

namespace {

struct Window : test::MainWindowFixture
{
    MainWindow *form = window.get();
    Databases *module = databases.get();

    // Looks a child up by its object name; the names are those of the dialog's widgets, so a
    // renamed widget makes findChild return null and the test dereferences it.
    template<typename T>
    T *in(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *mainBox(const char *name) { return in<QComboBox>(form, name); }
    // Both edit and box search inside form->ks2ActDialog(), so in these tests they are used only
    // after chooseKs2 or showKs2Act has called the window up and the test has asserted it exists.
    QLineEdit *edit(const char *name) { return in<QLineEdit>(form->ks2ActDialog(), name); }
    QComboBox *box(const char *name) { return in<QComboBox>(form->ks2ActDialog(), name); }
    SqliteDatabase &people() { return module->parties().db(); }

    void addCustomer(const QString &name, const QStringList &objects)
    {
        // The registry is built over both the parties and the cash-book databases, the same pair
        // the tests later count rows in.
        CustomerRegistry registry(module->parties().db(), module->cashBook().db());
        CustomerRecord r;
        r.name = name;
        // Every customer added here gets the address "г. Тула", which the fourth test expects in
        // ZEditAddress and the last test at the start of the exported customer cell.
        r.address = QStringLiteral("г. Тула");
        // A fatal assertion inside this void helper returns only from the helper, not from the
        // calling test.
        ASSERT_TRUE(registry.save(r, QString()).succeeded());
        for (const QString &o : objects)
            registry.addObject(name, o);
    }
    void pick(const char *name, const QString &text)
    {
        QComboBox *b = mainBox(name);
        b->setCurrentText(text);
        // setCurrentText alone does not emit editingFinished; emitting it stands for the user
        // leaving the field, which is when the main window's pickers commit a name (see
        // PickersRegisterCommittedNamesOnly in the parties tests).
        emit b->lineEdit()->editingFinished();
    }
    void chooseKs2()
    {
        // Index 2 of this picker is the KS-2 act kind; activated is emitted by hand because
        // setCurrentIndex emits only currentIndexChanged, and processEvents lets any queued work
        // from the activation finish before the dialog is inspected.
        QComboBox *kind = mainBox("ComboBox3");
        kind->setCurrentIndex(2);
        emit kind->activated(2);
        QApplication::processEvents();
    }
    // Typing, key by key, as the user does.
    void typeInto(QLineEdit *e, const QString &text)
    {
        // QLineEdit::insert emits textChanged but not textEdited, so textEdited is emitted after
        // each character to reproduce user typing; editingFinished is never emitted here, so the
        // edit is typed but not committed.
        e->clear();
        for (QChar c : text) {
            e->insert(QString(c));
            emit e->textEdited(e->text());
        }
    }
};

// A KS-2 act made in another working folder (a colleague's): its customer
// "Колесников Павел" and object "Дача" are whatever this folder's register
// knows of them.
QString colleaguesAct(const QString &path, const QString &contractNumber)
{
    // A separate working folder with its own Databases keeps the customer and object of the act
    // out of the fixture's registers; only the saved file at path, which lies in the fixture's
    // folder, outlives this scope.
    test::TempFolder other;
    WorkPaths paths(other.path());
    paths.ensureFolders();
    Databases module(paths);
    EstimateDocument doc;
    EstimateFile::createNew(module, nullptr, doc, QDate(2024, 3, 5));
    doc.rows
        = {test::pricedPosition(QStringLiteral("01-01"), QStringLiteral("Стяжка"),
                                QStringLiteral("м2"), QStringLiteral("10"), QStringLiteral("150"))};
    doc.params.kind = DocumentKind::Ks2Act;
    doc.params.customer = QStringLiteral("Колесников Павел");
    doc.params.object = QStringLiteral("Дача");
    Ks2ActData act;
    act.customer = doc.params.customer;
    act.customerAddress = QStringLiteral("г. Тула, ул. Садовая, 3");
    act.customerPhone = QStringLiteral("+7 900 555-66-77");
    act.workName = QStringLiteral("Дачный дом");
    act.workAddress = QStringLiteral("СНТ Рассвет, уч. 12");
    act.object = doc.params.object;
    act.contractNumber = contractNumber;
    act.contractDate = QDate(2024, 2, 20);
    act.handedBy = QStringLiteral("Сидоров А. В.");
    act.handedByPosition = QStringLiteral("Прораб");
    act.acceptedBy = QStringLiteral("Колесников П. И.");
    act.acceptedByPosition = QStringLiteral("Директор");
    act.periodFrom = QDate(2024, 2, 21);
    act.periodTo = QDate(2024, 3, 4);
    // toRows turns the structured act into the name/value rows kept in doc.ks2; the tests read
    // them back with Ks2ActData::fromRows to compare field by field.
    doc.ks2 = act.toRows();
    EXPECT_TRUE(EstimateFile::save(module, doc, path).succeeded());
    // The colleague's databases are closed before the temporary folder holding them goes out of
    // scope.
    module.closeAll();
    return path;
}

} // namespace

// A colleague's act opened here and its window called up: what the file
// holds stays, whether the register does not know the customer or knows
// it with an empty card, and nothing counts as a change.
TEST(Ks2ActWindow, AnOpenedActKeepsItsDataWhateverTheRegisterKnows)
{
    // The two cases differ only in whether "Колесников Павел" exists in this folder's register
    // (with object "Дача" but no address or phone) before the file is opened.
    struct Case
    {
        const char *what;
        bool registered;
    };
    for (const Case c : {Case {"customer not in the register", false},
                         Case {"customer with an empty card", true}}) {
        SCOPED_TRACE(c.what);
        Window w;
        if (c.registered) {
            CustomerRegistry registry(w.module->parties().db(), w.module->cashBook().db());
            CustomerRecord r;
            r.name = QStringLiteral("Колесников Павел");
            ASSERT_TRUE(registry.save(r, QString()).succeeded());
            registry.addObject(r.name, QStringLiteral("Дача"));
        }
        // The file is written after the registration, so the register keeps its empty card while
        // the file carries the full address, phone and contract data.
        const QString file
            = colleaguesAct(w.dir.filePath(QStringLiteral("Sm/акт.sim")), QStringLiteral("Д-17"));
        ASSERT_TRUE(w.form->openFile(file));
        // Opening alone must leave the session unmodified, so later checks of isModified measure
        // only the window's effect.
        ASSERT_FALSE(w.session->isModified());
        // Snapshot of the rows as loaded from the file, compared after the window is accepted.
        const NameValueList inFile = w.session->ks2();

        w.chooseKs2();
        ASSERT_TRUE(w.form->ks2ActDialog());
        // Each expected value comes from colleaguesAct, not from the register, which in the second
        // case knows the customer with an empty address.
        EXPECT_EQ(w.box("ComboBoxZakaz")->currentText(), QStringLiteral("Колесников Павел"));
        EXPECT_EQ(w.edit("ZEditAddress")->text(), QStringLiteral("г. Тула, ул. Садовая, 3"));
        EXPECT_EQ(w.edit("ZEditPhone")->text(), QStringLiteral("+7 900 555-66-77"));
        EXPECT_EQ(w.edit("EditNumDoc")->text(), QStringLiteral("Д-17"));
        EXPECT_EQ(w.edit("EditNameWork")->text(), QStringLiteral("Дачный дом"));
        EXPECT_EQ(w.edit("AddressWork")->text(), QStringLiteral("СНТ Рассвет, уч. 12"));
        EXPECT_EQ(w.box("ComboBoxObject")->currentText(), QStringLiteral("Дача"));
        EXPECT_EQ(w.edit("EditDolPrinal")->text(), QStringLiteral("Директор"));
        EXPECT_EQ(w.in<QDateEdit>(w.form->ks2ActDialog(), "DateEditContract")->date(),
                  QDate(2024, 2, 20));
        EXPECT_FALSE(w.session->isModified());

        // Accepting without edits must neither mark the session modified nor replace the file's
        // values with the register's empty ones.
        w.form->ks2ActDialog()->accept();
        EXPECT_FALSE(w.session->isModified());
        const Ks2ActData kept = Ks2ActData::fromRows(w.session->ks2());
        const Ks2ActData stored = Ks2ActData::fromRows(inFile);
        EXPECT_EQ(kept.contractNumber, stored.contractNumber);
        EXPECT_EQ(kept.workName, stored.workName);
        EXPECT_EQ(kept.workAddress, stored.workAddress);
        EXPECT_EQ(kept.object, stored.object);
        EXPECT_EQ(kept.customerAddress, stored.customerAddress);
        EXPECT_EQ(kept.acceptedByPosition, stored.acceptedByPosition);
        EXPECT_EQ(kept.contractDate, stored.contractDate);
        // No prompt may have been shown on the way, in either case.
        EXPECT_EQ(w.prompts.messages(), QStringList());
    }
}

// Showing the act's window, stepping through its fields and leaving it
// write nothing into the registers: not the act's customer the register
// does not know, not a requisites row for the contractor. What the user
// typed reaches them when the window is left.
TEST(Ks2ActWindow, TheRegistersAreWrittenOnlyWhenTheUserEdits)
{
    Window w;
    // A contractor row is inserted straight into the parties database with phone "111", so picking
    // it lets the window fill PEditPhone from the register.
    w.people().exec(QStringLiteral("INSERT INTO contractor (shotname, phone) VALUES (?, ?)"),
                    {QStringLiteral("Бригада Орлова"), QStringLiteral("111")});
    const QString file
        = colleaguesAct(w.dir.filePath(QStringLiteral("Sm/акт.sim")), QStringLiteral("Д-17"));
    ASSERT_TRUE(w.form->openFile(file));
    // Committing the contractor in the main picker happens before the window exists; the window
    // must then show that same contractor.
    w.pick("ComboBoxPodryad", QStringLiteral("Бригада Орлова"));
    SqliteDatabase &cash = w.module->cashBook().db();
    // scalar returns text, hence the counts are compared with "0" and "1" as strings.
    const auto count = [](SqliteDatabase &db, const char *table) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table));
    };

    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(w.box("ComboBoxPodryad")->currentText(), QStringLiteral("Бригада Орлова"));
    EXPECT_EQ(w.edit("PEditPhone")->text(), QStringLiteral("111"));
    // editingFinished without any typing stands for stepping through fields; it must write no row
    // for the unknown customer or the contractor's requisites.
    for (const char *field : {"ZEditAddress", "ZEditPhone", "EditNameWork", "PEditPhone"})
        emit w.edit(field)->editingFinished();
    dialog->accept();
    EXPECT_EQ(count(w.people(), "customer"), QStringLiteral("0"));
    EXPECT_EQ(count(cash, "customer"), QStringLiteral("0"));
    EXPECT_EQ(count(cash, "requisite"), QStringLiteral("0"));

    // showKs2Act calls the same dialog up again without going through the kind picker.
    w.form->showKs2Act();
    // Text typed into the contractor's address goes to the cash book's requisite table and the
    // customer's fax to the parties database's customer row for "Колесников Павел"; both are
    // written only when the window is accepted.
    w.typeInto(w.edit("PEditAddress"), QStringLiteral("г. Тула, ул. Мира, 1"));
    w.typeInto(w.edit("ZEditFax"), QStringLiteral("222"));
    dialog->accept();
    EXPECT_EQ(cash.scalar(QStringLiteral("SELECT adres FROM requisite")),
              QStringLiteral("г. Тула, ул. Мира, 1"));
    EXPECT_EQ(w.people().scalar(QStringLiteral("SELECT fax FROM customer WHERE fio=?"),
                                {QStringLiteral("Колесников Павел")}),
              QStringLiteral("222"));
    // The contractor stays a single row: the edits update its requisites instead of adding a
    // second contractor.
    EXPECT_EQ(count(w.people(), "contractor"), QStringLiteral("1"));
    EXPECT_EQ(w.prompts.messages(), QStringList());
}

// The act's own data typed into its window survive a save and the file's
// reopening; a file opened while the window is up shows its own act there,
// and the act of the document before never reaches it.
TEST(Ks2ActWindow, TheActsDataSurviveSaveAndReopen)
{
    Window w;
    // The two act files differ only in the contract number, "Д-17" and "Д-18", so each check of
    // EditNumDoc tells which act the window shows.
    const QString first
        = colleaguesAct(w.dir.filePath(QStringLiteral("Sm/первый.sim")), QStringLiteral("Д-17"));
    const QString second
        = colleaguesAct(w.dir.filePath(QStringLiteral("Sm/второй.sim")), QStringLiteral("Д-18"));
    ASSERT_TRUE(w.form->openFile(first));
    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);
    w.typeInto(w.edit("EditSdal"), QStringLiteral("Петров В. В."));
    w.typeInto(w.edit("EditDolSdal"), QStringLiteral("Мастер"));
    w.typeInto(w.edit("EditPrinal"), QStringLiteral("Колесникова А. П."));
    w.typeInto(w.edit("EditNumDoc"), QStringLiteral("Д-17/2"));
    // Dates are set with setDate; both dates and typed fields must mark the session modified.
    w.in<QDateEdit>(dialog, "DateEditPeriodS")->setDate(QDate(2024, 3, 1));
    w.in<QDateEdit>(dialog, "DateEditPeriodPo")->setDate(QDate(2024, 3, 15));
    EXPECT_TRUE(w.session->isModified());
    dialog->accept();
    // Saving writes the typed values into the first file and clears the modified flag.
    ASSERT_TRUE(w.form->saveDocument().succeeded());
    EXPECT_FALSE(w.session->isModified());

    // Another act opened with the window up: the window shows that act, and
    // closing it leaves that act as it was.
    w.chooseKs2();
    ASSERT_TRUE(dialog->isVisible());
    // Opening another file with the dialog visible must refill its fields from the second file,
    // whose handedBy is the original "Сидоров А. В.", not the "Петров В. В." typed for the first
    // act.
    ASSERT_TRUE(w.form->openFile(second));
    EXPECT_EQ(w.edit("EditNumDoc")->text(), QStringLiteral("Д-18"));
    EXPECT_EQ(w.edit("EditSdal")->text(), QStringLiteral("Сидоров А. В."));
    // Accepting here must not carry the first act's typed values into the second act or mark it
    // modified.
    dialog->accept();
    const Ks2ActData secondAct = Ks2ActData::fromRows(w.session->ks2());
    EXPECT_EQ(secondAct.contractNumber, QStringLiteral("Д-18"));
    EXPECT_EQ(secondAct.handedBy, QStringLiteral("Сидоров А. В."));
    EXPECT_FALSE(w.session->isModified());

    // The first file again: what was typed is there.
    ASSERT_TRUE(w.form->openFile(first));
    w.chooseKs2();
    EXPECT_EQ(w.edit("EditSdal")->text(), QStringLiteral("Петров В. В."));
    EXPECT_EQ(w.edit("EditDolSdal")->text(), QStringLiteral("Мастер"));
    EXPECT_EQ(w.edit("EditPrinal")->text(), QStringLiteral("Колесникова А. П."));
    EXPECT_EQ(w.edit("EditNumDoc")->text(), QStringLiteral("Д-17/2"));
    EXPECT_EQ(w.in<QDateEdit>(dialog, "DateEditPeriodS")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(w.in<QDateEdit>(dialog, "DateEditPeriodPo")->date(), QDate(2024, 3, 15));
    EXPECT_FALSE(w.session->isModified());
    EXPECT_EQ(w.prompts.messages(), QStringList());
}

// Showing the window keeps the document's object and contract number;
// typing writes nothing until the edit is committed, and then only the
// document's object of this customer.
TEST(Ks2ActWindow, ShowingKeepsTheDocumentAndEditsReachTheRegisterOnCommit)
{
    Window w;
    // "Квартира" belongs to both customers, so the write must select by customer and object
    // together, not by object name alone.
    w.addCustomer(QStringLiteral("Иванов"), {QStringLiteral("Дача"), QStringLiteral("Квартира")});
    w.addCustomer(QStringLiteral("Петров"), {QStringLiteral("Квартира")});
    w.pick("ComboBoxZakaz", QStringLiteral("Иванов"));
    w.pick("ComboBoxObject", QStringLiteral("Квартира"));
    // Rows are keyed by the dialog's widget names; they are put into the session before the window
    // shows, so showing must keep them instead of resetting them.
    w.session->setKs2({{QStringLiteral("EditNumDoc"), QStringLiteral("77")},
                       {QStringLiteral("EditSdal"), QStringLiteral("Сидоров")}});
    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("FormKS2"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Данные Акт КС-2"));
    // The window keeps the document's object "Квартира" rather than switching to the customer's
    // first object "Дача".
    EXPECT_EQ(w.box("ComboBoxObject")->currentText(), QStringLiteral("Квартира"));
    EXPECT_EQ(w.edit("EditNumDoc")->text(), QStringLiteral("77"));
    EXPECT_EQ(w.edit("EditSdal")->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(w.edit("ZEditAddress")->text(), QStringLiteral("г. Тула"));

    // Reads the namebuild field of one customer/object row; the checks expect an empty string
    // where nothing was written.
    const auto siteOf = [&w](const char *customer, const char *object) {
        return w.people().scalar(
            QStringLiteral("SELECT namebuild FROM object WHERE fio=? AND object=?"),
            {QString::fromUtf8(customer), QString::fromUtf8(object)});
    };
    // Typing alone, without editingFinished, must leave the register untouched.
    w.typeInto(w.edit("EditNameWork"), QStringLiteral("Жилой дом"));
    EXPECT_EQ(siteOf("Иванов", "Квартира"), QString());
    emit w.edit("EditNameWork")->editingFinished();
    EXPECT_EQ(siteOf("Иванов", "Квартира"), QStringLiteral("Жилой дом"));
    EXPECT_EQ(siteOf("Иванов", "Дача"), QString());
    EXPECT_EQ(siteOf("Петров", "Квартира"), QString());
    // Committing updates the existing "Квартира" row of "Иванов"; the customer still has exactly
    // its two objects.
    EXPECT_EQ(w.people().scalar(QStringLiteral("SELECT COUNT(*) FROM object WHERE fio='Иванов'")),
              QStringLiteral("2"));
    EXPECT_TRUE(w.session->isModified());

    // The session holds what the window shows, the type of work as its text.
    const Ks2ActData stored = Ks2ActData::fromRows(w.session->ks2());
    EXPECT_EQ(stored.workName, QStringLiteral("Жилой дом"));
    EXPECT_EQ(stored.contractNumber, QStringLiteral("77"));
    bool typeAsText = false;
    for (const auto &[key, value] : w.session->ks2())
        typeAsText |= key == u"ComboBoxTypeWork" && value == u"Наименование стройки";
    EXPECT_TRUE(typeAsText);
}

// Choosing type of work index 1 disables AddressWork and makes EditNameWork a generated text built
// from the estimate number 12 and the contract number. RadioButton2 swaps the accepter's position
// field for an apartment number. The export is then checked cell by cell against the KS-2
// template's rows and columns.
TEST(Ks2ActWindow, GroundTextOwnersAndTheExportedAct)
{
    Window w;
    w.addCustomer(QStringLiteral("Иванов"), {QStringLiteral("Дача")});
    w.pick("ComboBoxZakaz", QStringLiteral("Иванов"));
    // Estimate number 12 is what appears as "Смета № 12" in the generated name.
    w.in<QLineEdit>(w.form, "NumericSmeta")->setText(QStringLiteral("12"));
    w.session->grid().setRows(
        {test::pricedPosition(QStringLiteral("01-01"), QStringLiteral("Стяжка"),
                              QStringLiteral("м2"), QStringLiteral("10"), QStringLiteral("150"))});
    w.chooseKs2();
    Ks2ActDialog *dialog = w.form->ks2ActDialog();
    ASSERT_TRUE(dialog);

    QComboBox *type = w.box("ComboBoxTypeWork");
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_FALSE(w.edit("AddressWork")->isEnabled());
    EXPECT_TRUE(
        w.edit("EditNameWork")->text().startsWith(QStringLiteral("Смета № 12, договор № ")));
    // Typing the contract number regenerates the text at once: "договор № " becomes "договор №
    // 45".
    w.typeInto(w.edit("EditNumDoc"), QStringLiteral("45"));
    EXPECT_TRUE(w.edit("EditNameWork")
                    ->text()
                    .startsWith(QStringLiteral("Смета № 12, договор № 45, счёт № 1 от ")));

    w.in<QRadioButton>(dialog, "RadioButton2")->setChecked(true);
    // isVisibleTo checks visibility relative to the dialog, so the result does not depend on
    // whether the dialog itself is shown on screen.
    EXPECT_FALSE(w.edit("EditDolPrinal")->isVisibleTo(dialog));
    EXPECT_TRUE(w.edit("EditNumKv")->isVisibleTo(dialog));
    w.typeInto(w.edit("EditNumKv"), QStringLiteral("14"));
    w.typeInto(w.edit("EditPrinal"), QStringLiteral("Иванов И. И."));
    dialog->accept();

    // The KS-2 template is written into the sh folder first so the export has a template to fill.
    DocumentTemplates::writeMissingTemplates(w.paths.sh());
    const ExportResult r
        = w.session->exportAs(StartupSettings(), {w.paths.sh(), w.paths.sm(), {}, {}});
    ASSERT_TRUE(r.ok()) << r.message.toStdString() << r.details.toStdString();
    office::Workbook book;
    book.load(r.outputPath);
    const office::Worksheet &s = *book.sheet(0);
    using namespace Ks2Template::Col;
    // With type of work index 1 the construction row's B cell reads "Основание".
    EXPECT_EQ(s.text(Ks2Template::Row::construction, B), QStringLiteral("Основание"));
    EXPECT_EQ(s.text(Ks2Template::Row::contractNumber, AD), QStringLiteral("45"));
    EXPECT_TRUE(
        s.text(Ks2Template::Row::customer, E).startsWith(QStringLiteral("Иванов, г. Тула")));
    // Scans rows from 1 to the last for the label in column C; the loop stops at the first match
    // because accepted becomes non-zero.
    int accepted = 0;
    for (int row = 1; row <= s.lastRow() && !accepted; ++row)
        accepted = s.text(row, C) == u"Принял № кв." ? row : 0;
    ASSERT_GT(accepted, 0);
    EXPECT_EQ(s.text(accepted, G), QStringLiteral("14"));
    EXPECT_EQ(s.text(accepted, U), QStringLiteral("Иванов И. И."));
}
