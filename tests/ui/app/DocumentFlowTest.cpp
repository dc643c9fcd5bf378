/*
 * These tests drive the main window through whole document workflows. They build an estimate from
 * catalogue rates, save it with save-as and then in place, and switch documents through the
 * unsaved-changes question. They also cover a damaged file, document numbers driven by customer
 * and kind, the companion export route and the print preview. A fixture derived from the
 * main-window test fixture gives short access to the window, its databases and the recording
 * prompts. Each test queues answers before the call that would raise a prompt, then reads back
 * which prompts were recorded.
 */
#include "RequiredTools.h"
#include "core/TestSupport.h"
#include "core/app/AppSettings.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/parties/CustomerRegistry.h"
#include "core/parties/DocumentNumbers.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/office/PdfPreviewWindow.h"
#include "ui/parties/CustomersWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace ruvo;

namespace {

// Both pointers are taken once from the base fixture's window and databases, so they stay valid
// only while the base object owns them.
struct Window : test::MainWindowFixture
{
    MainWindow *form = window.get();
    Databases *module = databases.get();
    QString saveAs;

    // Returns every yes/no/cancel question recorded so far, so a test can compare the whole list
    // and see how often the save question was asked.
    QStringList questions() const
    {
        return prompts.texts(test::RecordingPrompts::Kind::YesNoCancel);
    }
    bool saveAsTo(const QString &path)
    {
        prompts.answerFileName(path);
        return form->saveDocumentAs().succeeded();
    }
    bool isModified() const { return session->isModified(); }
    EstimateTab *tab() { return form->estimateTab(); }
    EstimateGrid &grid() { return tab()->grid(); }
    // Reads the catalogue database anew and transfers the first row whose edras equals number. It
    // then writes qty into the quantity column of the grid's current row. The tests rely on the
    // current row being the one just transferred, as the later row checks show. If no catalogue
    // row matches, qty still lands in whatever row is current.
    void addRate(const QString &number, const QString &qty)
    {
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(module->catalogue().db()).rows) {
            if (r.edras == number) {
                tab()->transferFromCatalogue(r, QStringLiteral("resurs1"));
                break;
            }
        }
        EstimateModel *m = tab()->model();
        m->setData(m->index(grid().currentRow(), colKolvoDoc), qty, Qt::EditRole);
    }
    // The total is compared as displayed text, so a save and reopen must restore it character for
    // character.
    QString total() { return form->findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(); }
};

TEST(DocumentFlow, NewEditSaveAsCloseOpenEditSave)
{
    Window w;
    EXPECT_FALSE(w.isModified());
    ASSERT_EQ(w.grid().rowCount(), 1); // a new document has one empty row
    w.addRate(QStringLiteral("1-1-1"), QStringLiteral("10"));
    // The quantity is text with a decimal comma, and it is read back later as the same string
    // "2,5".
    w.addRate(QStringLiteral("1-1-3"), QStringLiteral("2,5"));
    EXPECT_TRUE(w.isModified());
    auto *kind = w.form->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    // In Qt, setCurrentIndex does not emit activated, which is the user-pick signal, so it is
    // invoked by hand to make the window react as to a real choice.
    kind->setCurrentIndex(1);
    QMetaObject::invokeMethod(kind, "activated", Q_ARG(int, 1));
    w.form->findChild<QLineEdit *>(QStringLiteral("EditNameWork"))
        ->setText(QStringLiteral("Ремонт кухни"));
    const QString total = w.total();

    w.saveAs = w.dir.filePath(QStringLiteral("Sm/кухня.sim"));
    ASSERT_TRUE(w.saveAsTo(w.saveAs));
    EXPECT_TRUE(QFileInfo::exists(w.saveAs));
    EXPECT_FALSE(w.isModified());
    // The tab shows only the file name, not the folder part of the path.
    EXPECT_EQ(w.form->findChild<QTabWidget *>(QStringLiteral("TabControl1"))->tabText(0),
              QStringLiteral("кухня.sim"));
    // Save-as puts the saved path at the top of the recent-files menu.
    EXPECT_EQ(w.form->recentMenu()->actions().first()->data().toString(), w.saveAs);
    EXPECT_TRUE(w.questions().isEmpty());

    // A new document asks nothing when clean.
    w.form->createDocument();
    EXPECT_TRUE(w.questions().isEmpty());
    EXPECT_EQ(w.grid().rowCount(), 1);
    EXPECT_TRUE(w.form->findChild<QLineEdit *>(QStringLiteral("EditNameWork"))->text().isEmpty());

    // Edit, then open the saved file: asked once, "No" discards.
    w.addRate(QStringLiteral("1-1-2"), QStringLiteral("1"));
    // No is queued before opening, so the one save question discards the added 1-1-2 row. The
    // opened file then holds only the two saved rows.
    w.prompts.answerYesNoCancel(Prompts::Answer::No);
    w.form->openRecentDocument(w.saveAs);
    EXPECT_EQ(w.questions(), QStringList {QStringLiteral("Сохранить изменения?")});
    ASSERT_EQ(w.grid().rowCount(), 2);
    EXPECT_EQ(w.grid().row(1).quantity(), QStringLiteral("2,5"));
    EXPECT_EQ(kind->currentIndex(), 1);
    EXPECT_EQ(w.form->findChild<QLineEdit *>(QStringLiteral("EditNameWork"))->text(),
              QStringLiteral("Ремонт кухни"));
    EXPECT_EQ(w.total(), total);
    EXPECT_FALSE(w.isModified());

    // Edit and save to the same file: no dialog, clean again.
    // No file dialog is answered now: one would cancel the save.
    EstimateModel *m = w.tab()->model();
    m->setData(m->index(0, colKolvoDoc), QStringLiteral("20"), Qt::EditRole);
    EXPECT_TRUE(w.isModified());
    // Comparing the save-file dialog count before and after shows that saving a document that
    // already has a path writes it without asking.
    const qsizetype dialogs = w.prompts.texts(test::RecordingPrompts::Kind::SaveFile).size();
    ASSERT_TRUE(w.form->saveDocument().succeeded());
    EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::SaveFile).size(), dialogs);
    EXPECT_FALSE(w.isModified());
    w.form->createDocument();
    // A new document is made first, so this openFile really reloads from disk and proves that 20
    // was written.
    ASSERT_TRUE(w.form->openFile(w.dir.filePath(QStringLiteral("Sm/кухня.sim"))));
    EXPECT_EQ(w.grid().row(0).quantity(), QStringLiteral("20"));
}

// The number field follows the customer, the object and the kind until the
// user types a number of his own; an opened file keeps the number it holds.
TEST(DocumentFlow, DocumentNumbersFollowTheCustomerObjectAndKind)
{
    Window w;
    CustomerRegistry registry(w.module->parties().db(), w.module->cashBook().db());
    CustomerRecord customer;
    customer.name = QStringLiteral("Иванов И. И.");
    ASSERT_TRUE(registry.save(customer, QString()).succeeded());
    registry.addObject(customer.name, QStringLiteral("Дача"));
    SqliteDatabase &people = w.module->parties().db();
    // Seeds last numbers for the customer and object: estimate 5, act 3. The Client column holds
    // the name without its spaces, and the lookup must match it, because picking the customer then
    // proposes 6.
    people.exec("INSERT INTO NumDoc (Client, Object, Smeta, Act) values "
                "('ИвановИ.И.', 'Дача', 5, NULL), ('ИвановИ.И.', 'Дача', NULL, 3)");
    // The window reloads its customer list on this signal; without it, findText in pickCustomer
    // would find nothing.
    emit w.form->customersWindow()->registryChanged();

    auto *customers = w.form->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"));
    auto *objects = w.form->findChild<QComboBox *>(QStringLiteral("ComboBoxObject"));
    auto *kind = w.form->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    auto *number = w.form->findChild<QLineEdit *>(QStringLiteral("NumericSmeta"));
    const auto pickCustomer = [&] {
        const int i = customers->findText(customer.name);
        // An ASSERT inside the lambda returns from the lambda only, so the test is marked failed
        // but its later steps still run.
        ASSERT_GE(i, 0);
        customers->setCurrentIndex(i);
        emit customers->activated(i);
    };
    const auto pickKind = [&](DocumentKind k) {
        // The combo index is taken to be the enum value, so the combo's order must follow
        // DocumentKind.
        kind->setCurrentIndex(int(k));
        emit kind->activated(int(k));
    };
    const auto last = [&](DocumentKind k) {
        return DocumentNumbers::lastDocumentNumber(people, customer.name, QStringLiteral("Дача"),
                                                   k);
    };
    EXPECT_EQ(number->text(), QStringLiteral("1"));

    pickCustomer();
    EXPECT_EQ(objects->currentText(), QStringLiteral("Дача"));
    // The proposed number is the last one plus one: the last estimate 5 gives 6, and the last act
    // 3 gives 4.
    EXPECT_EQ(number->text(), QStringLiteral("6"));
    pickKind(DocumentKind::Act);
    EXPECT_EQ(number->text(), QStringLiteral("4"));
    pickKind(DocumentKind::Estimate);
    EXPECT_EQ(number->text(), QStringLiteral("6"));
    // The offer and the local estimate are estimates: they share its numbers.
    auto *templates = w.form->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
    templates->setCurrentIndex(1);
    emit templates->activated(1);
    EXPECT_EQ(number->text(), QStringLiteral("6"));
    templates->setCurrentIndex(0);
    emit templates->activated(0);
    pickKind(DocumentKind::Act);
    const QString act = w.dir.filePath(QStringLiteral("Sm/акт.sim"));
    ASSERT_TRUE(w.saveAsTo(act));
    // Saving the act records its 4 as the last act number.
    EXPECT_EQ(last(DocumentKind::Act), 4);

    // The next document of the same customer and kind.
    w.form->createDocument();
    EXPECT_EQ(customers->currentText(), customer.name);
    // The new document keeps the customer and the act kind, so it proposes 4 + 1 = 5.
    EXPECT_EQ(number->text(), QStringLiteral("5"));

    // A number the user typed stays through the pickers and the kind, and a
    // lower one saved does not become the last.
    number->setFocus();
    number->selectAll();
    // Typed through key events, so the window sees a user edit rather than a number it filled in
    // itself.
    test::typeText(number, QStringLiteral("2"));
    EXPECT_EQ(number->text(), QStringLiteral("2"));
    pickKind(DocumentKind::Estimate);
    pickCustomer();
    EXPECT_EQ(number->text(), QStringLiteral("2"));
    const QString older = w.dir.filePath(QStringLiteral("Sm/старая.sim"));
    ASSERT_TRUE(w.saveAsTo(older));
    // The saved 2 is below the stored 5, so the last estimate number stays 5 and the next new
    // estimate is proposed as 6.
    EXPECT_EQ(last(DocumentKind::Estimate), 5);
    w.form->createDocument();
    EXPECT_EQ(number->text(), QStringLiteral("6"));

    // Opened files keep their own numbers, also when the kind or customer
    // is chosen again afterwards.
    ASSERT_TRUE(w.form->openFile(older));
    // An opened file shows its stored number, and picking the customer or kind afterwards does not
    // replace it.
    EXPECT_EQ(number->text(), QStringLiteral("2"));
    pickCustomer();
    EXPECT_EQ(number->text(), QStringLiteral("2"));
    ASSERT_TRUE(w.form->openFile(act));
    EXPECT_EQ(kind->currentIndex(), int(DocumentKind::Act));
    EXPECT_EQ(number->text(), QStringLiteral("4"));
    pickKind(DocumentKind::Estimate);
    EXPECT_EQ(number->text(), QStringLiteral("4"));
    // The messages are joined into the failure text so an unexpected one is visible in the test
    // output.
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join('|').toStdString();
}

TEST(DocumentFlow, DamagedFileLeavesTheDocumentAlone)
{
    Window w;
    w.addRate(QStringLiteral("1-1-1"), QStringLiteral("3"));
    const QString bad = w.dir.filePath(QStringLiteral("bad.sim"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just text");
    f.close();
    // The open fails with exactly one error prompt. The current unsaved document keeps its row and
    // its modified state.
    EXPECT_FALSE(w.form->openFile(bad));
    EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Error).size(), 1);
    EXPECT_EQ(w.grid().rowCount(), 1);
    EXPECT_EQ(w.grid().row(0).quantity(), QStringLiteral("3"));
    EXPECT_TRUE(w.isModified());
}

} // namespace

namespace {

TEST(DocumentFlow, CompanionModeHandsTheExportOver)
{
    Window w;
    w.addRate(QStringLiteral("1-1-1"), QStringLiteral("4"));
    w.prompts.answerConfirm(false); // no download of the companion
    // Route 1 hands the export to the companion. The confirm answer declines the download offer
    // that appears because the companion is missing.
    w.form->setExportRoute(1);
    w.form->exportDocument(MainWindow::ExportAction::Excel);
    EXPECT_EQ(w.prompts.texts(test::RecordingPrompts::Kind::Confirm),
              QStringList {QStringLiteral("Руво-менеджер не установлен. Загрузить приложение?")});
    // The job is read back from the module's databases, and it names the action, the file and the
    // template.
    const CompanionJobRow job = CompanionJob::read(*w.module);
    EXPECT_EQ(job.actionn, QStringLiteral("exportsmeta"));
    // A document never saved has no file for the job to name; the companion
    // reads the document itself from the working copy.
    EXPECT_TRUE(job.name.isEmpty()) << job.name.toStdString();
    // The working-copy estimate database already holds the edited quantity, so the companion can
    // read it.
    EXPECT_EQ(w.module->estimate()
                  .db()
                  .query(QStringLiteral("SELECT kolvo FROM smeta"))
                  .value(0, QStringLiteral("kolvo")),
              QStringLiteral("4"));
    EXPECT_TRUE(job.templateIndex.endsWith(QStringLiteral("Шаблон Смета.xlsx")))
        << job.templateIndex.toStdString();
    w.form->setExportRoute(0);
}

TEST(DocumentFlow, PreviewShowsThePagesAndLeavesNoSheetBehind)
{
    Window w;
    w.addRate(QStringLiteral("1-1-1"), QStringLiteral("4"));
    // True when the sm folder has no files; the folder is where the preview's temporary sheet is
    // written.
    const auto smIsEmpty = [&w] {
        return QDir(w.paths.sm()).entryList(QDir::Files).isEmpty();
    };
    {
        // The watch lives only for this block; waitForPages returns how many pages the preview
        // showed.
        test::PreviewWatch preview(w.prompts);
        w.form->exportDocument(MainWindow::ExportAction::Preview);
        EXPECT_GT(preview.waitForPages(), 0);
    }
    EXPECT_TRUE(w.prompts.messages().isEmpty()) << w.prompts.messages().join('|').toStdString();
    // Polls for up to 10000 ms, because the temporary sheet may be removed some time after the
    // preview closes.
    EXPECT_TRUE(test::waitUntil(smIsEmpty, 10000))
        << QDir(w.paths.sm()).entryList(QDir::Files).join('|').toStdString();

    // The user exported the sheet and its PDF earlier and edited the sheet by
    // hand: a preview rewrites neither and removes neither.
    const ExportResult exported = w.session->exportAs(
        StartupSettings(), {w.paths.sh(), w.paths.sm(), QString(), QString()});
    ASSERT_TRUE(exported.ok()) << exported.message.toStdString();
    // The PDF is expected next to the sheet, with the same base name and a .pdf suffix.
    const QString pdfPath = QFileInfo(exported.outputPath).absolutePath() + QLatin1Char('/')
        + QFileInfo(exported.outputPath).completeBaseName() + QStringLiteral(".pdf");
    for (const QString &path : {exported.outputPath, pdfPath}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("edited by hand");
    }
    {
        test::PreviewWatch preview(w.prompts);
        w.form->exportDocument(MainWindow::ExportAction::Preview);
        EXPECT_GT(preview.waitForPages(), 0);
    }
    for (const QString &path : {exported.outputPath, pdfPath}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("edited by hand")) << path.toStdString();
    }
    // Exactly the two hand-edited files remain, so the second preview left no temporary sheet of
    // its own.
    EXPECT_EQ(QDir(w.paths.sm()).entryList(QDir::Files).size(), 2);
}

// A sheet left to the office («PDF через LibreOffice») whose conversion
// fails: that is told, and leaves nothing behind.
TEST(DocumentFlow, PreviewWhoseConversionFailsIsToldAndLeavesNothing)
{
    Window w;
    w.addRate(QStringLiteral("1-1-1"), QStringLiteral("4"));
    {
        // Both helpers are scoped to this block, so sheets go through the office converter, and
        // every conversion fails, only for this preview.
        test::SheetsThroughOffice office;
        test::FailingConverter failing;
        w.form->exportDocument(MainWindow::ExportAction::Preview);
        // Waits up to 60000 ms, because the failure is reported only after the conversion attempt
        // finishes.
        EXPECT_TRUE(test::waitUntil([&w] { return !w.prompts.messages().isEmpty(); }, 60000));
    }
    ASSERT_EQ(w.prompts.messages().size(), 1);
    EXPECT_TRUE(w.prompts.messages().first().startsWith(
        QStringLiteral("Не удалось подготовить документ к печати: ")))
        << w.prompts.messages().first().toStdString();
    // The failure is reported as a message only, and no preview dialog is opened.
    EXPECT_TRUE(w.prompts.texts(test::RecordingPrompts::Kind::Dialog).isEmpty());
    EXPECT_TRUE(QDir(w.paths.sm()).entryList(QDir::Files).isEmpty());
}

} // namespace
