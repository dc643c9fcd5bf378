// The sequences in which the windows used to lose the user's work: another
// document arriving while the open one is modified, a materials list or the
// rates being edited when the program closes.
#include "core/TestSupport.h"
#include "core/app/InstanceChannel.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/estimate/DocumentParamsDialog.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QHostAddress>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;
using Answer = Prompts::Answer;

namespace {

// Runs an event loop of its own, as a message box does, until `done` holds.
bool runLoopUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// A saved estimate whose one position names it, made in a folder of its own.
QString estimateNamed(const QString &folder, const QString &name)
{
    WorkPaths paths(folder);
    paths.ensureFolders();
    Databases databases(paths);
    EstimateSession session(&databases);
    EXPECT_TRUE(session.newDocument(DocumentParams {}, QDate::currentDate()).succeeded());
    EstimateRow row;
    row.cell(colNameRabDoc) = name;
    row.cell(colKolvoDoc) = QStringLiteral("1");
    row.cell(colPriceDoc) = QStringLiteral("100");
    session.grid().setRows({row});
    const QString file = paths.file(QStringLiteral("Sm/") + name + QStringLiteral(".sim"));
    EXPECT_TRUE(session.saveAs(file).succeeded());
    return file;
}

// The quantity a file holds for its first position.
QString savedQuantity(const QString &file)
{
    SqliteDatabase db;
    db.open(file, LockingMode::DriverDefault, {}, true);
    return db.scalar(QStringLiteral("SELECT kolvo FROM smeta ORDER BY _id LIMIT 1"));
}

// The main window with a document saved to a file and then changed: one
// position of quantity 7, saved with 3.
struct ModifiedDocument : test::MainWindowFixture
{
    test::TempFolder elsewhere;
    QString ownFile;

    ModifiedDocument()
    {
        addRate();
        setQuantity(QStringLiteral("3"));
        ownFile = dir.filePath(QStringLiteral("Sm/своя.sim"));
        prompts.answerFileName(ownFile);
        EXPECT_TRUE(window->saveDocumentAs().succeeded());
        setQuantity(QStringLiteral("7"));
        EXPECT_TRUE(session->isModified());
    }
    void addRate()
    {
        RateCatalogue catalogue;
        const QList<CatalogueRow> rates = catalogue.read(databases->catalogue().db()).rows;
        const auto rate = std::find_if(rates.begin(), rates.end(), [](const CatalogueRow &r) {
            return r.edras == QStringLiteral("1-1-1");
        });
        ASSERT_NE(rate, rates.end());
        window->estimateTab()->transferFromCatalogue(*rate, QStringLiteral("resurs1"));
    }
    void setQuantity(const QString &quantity)
    {
        EstimateModel *m = window->estimateTab()->model();
        m->setData(m->index(0, colKolvoDoc), quantity, Qt::EditRole);
    }
    QString firstName() { return window->estimateTab()->grid().row(0).cell(colNameRabDoc); }
    QString firstQuantity() { return window->estimateTab()->grid().row(0).quantity(); }
};

} // namespace

// A double click on an estimate file hands it to the running program: the
// question about the modified document is answered while the second start
// hangs up, as a user takes a moment to answer.
TEST(UnsavedWork, AHandedOverFileWaitsForTheAnswerAboutTheOpenDocument)
{
    struct Case
    {
        Answer answer;
        bool opensTheOther;
        QString savedQuantity; // in the document's own file afterwards
    };
    const Case cases[] = {
        {Answer::No, true, QStringLiteral("3")},
        {Answer::Cancel, false, QStringLiteral("3")},
        {Answer::Yes, true, QStringLiteral("7")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        ModifiedDocument w;
        InstanceChannel channel(w.paths);
        ASSERT_TRUE(channel.listen()) << channel.errorText().toStdString();
        QObject::connect(&channel, &InstanceChannel::filesReceived, w.window.get(),
                         &MainWindow::openHandedOver);
        const QString other = estimateNamed(w.elsewhere.path(), QStringLiteral("Другая смета"));

        // The second start waits for the receipt and then ends.
        std::atomic<bool> sent {false};
        std::atomic<bool> received {false};
        std::unique_ptr<QThread> second(QThread::create([&] {
            received = InstanceChannel::sendToRunning(w.paths, {other});
            sent = true;
        }));
        w.prompts.answerYesNoCancel(c.answer);
        w.prompts.whileAsked = [&] {
            runLoopUntil([&] { return sent.load(); }, 10000);
            // The hang-up reaches this side too.
            runLoopUntil([] { return false; }, 200);
        };
        second->start();
        ASSERT_TRUE(test::waitUntil([&] { return sent.load(); }, 15000));
        second->wait();
        EXPECT_TRUE(received);
        test::waitUntil([&] { return !w.prompts.texts(Kind::YesNoCancel).isEmpty(); }, 5000);
        test::waitUntil([&] { return w.session->filePath() == other; },
                        c.opensTheOther ? 5000 : 300);

        EXPECT_EQ(w.prompts.texts(Kind::YesNoCancel),
                  QStringList {QStringLiteral("Сохранить изменения?")});
        if (c.opensTheOther) {
            EXPECT_EQ(w.session->filePath(), other);
            EXPECT_EQ(w.firstName(), QStringLiteral("Другая смета"));
            EXPECT_FALSE(w.session->isModified());
        } else {
            EXPECT_EQ(w.session->filePath(), w.ownFile);
            EXPECT_EQ(w.firstQuantity(), QStringLiteral("7"));
            EXPECT_TRUE(w.session->isModified());
        }
        EXPECT_EQ(savedQuantity(w.ownFile), c.savedQuantity);
        EXPECT_TRUE(w.prompts.messages().isEmpty())
            << w.prompts.messages().join('\n').toStdString();

        // The channel still takes files: the next start is not refused.
        w.prompts.whileAsked = {};
        w.session->setModified(false);
        std::unique_ptr<QThread> third(QThread::create(
            [&] { received = InstanceChannel::sendToRunning(w.paths, {w.ownFile}); }));
        received = false;
        third->start();
        ASSERT_TRUE(test::waitUntil([&] { return third->isFinished(); }, 15000));
        EXPECT_TRUE(received);
        EXPECT_TRUE(test::waitUntil([&] { return w.session->filePath() == w.ownFile; }, 5000));
    }
}

// The recent list is rebuilt by the save the question asks for, under the
// very item that was chosen.
TEST(UnsavedWork, ARecentDocumentOpensAfterTheNewOneWasSavedFirst)
{
    ModifiedDocument w;
    const QString other = estimateNamed(w.elsewhere.path(), QStringLiteral("Другая смета"));
    // The document chosen from the list, then a new one made and changed.
    ASSERT_TRUE(w.window->openFile(other));
    w.prompts.answerFileName(other);
    ASSERT_TRUE(w.window->saveDocumentAs().succeeded());
    w.window->createDocument();
    w.addRate();
    w.setQuantity(QStringLiteral("5"));
    ASSERT_TRUE(w.session->isModified());
    const QString fresh = w.dir.filePath(QStringLiteral("Sm/новая.sim"));

    QAction *item = nullptr;
    for (QAction *a : w.window->recentMenu()->actions())
        if (a->data().toString() == other)
            item = a;
    ASSERT_NE(item, nullptr);
    // Chosen in the open menu, as a user does.
    w.prompts.answerYesNoCancel(Answer::Yes).answerFileName(fresh);
    QMenu *menu = w.window->recentMenu();
    menu->popup(w.window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
    menu->setActiveAction(item);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
    QApplication::processEvents();

    EXPECT_EQ(w.session->filePath(), other);
    EXPECT_EQ(w.firstName(), QStringLiteral("Другая смета"));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_EQ(w.window->recentMenu()->actions().first()->data().toString(), fresh);
}

namespace {

const QString kCement = QStringLiteral("Штукатурка цементная, мешок 25 кг");
const QString kFacade = QStringLiteral("Штукатурка фасадная, мешок 25 кг");
const QString kBeacon = QStringLiteral("Маяк штукатурный 6 мм, 3 м");
const QString kBeaconEdited = QStringLiteral("Маяк 6 мм");

// The main window with "Лист 1" in edit mode: one material renamed, the one
// before it deleted, nothing released yet.
struct EditedList : test::MainWindowFixture
{
    QStringList stored;

    EditedList()
    {
        stored = storedRows();
        MaterialsListPanel *p = panel();
        p->setEditMode(true);
        MaterialListModel *m = p->model();
        m->setData(m->index(rowOf(kBeacon), MaterialListModel::NameColumn), kBeaconEdited,
                   Qt::EditRole);
        prompts.answerConfirm(true);
        p->selectRow(rowOf(kCement));
        p->deleteCurrentRow();
        EXPECT_EQ(rowOf(kCement), -1);
        prompts.clear();
    }
    MaterialsListPanel *panel() const { return window->cataloguePanel()->materialsPanel(); }
    int rowOf(const QString &name) const
    {
        const QList<MaterialListRow> &rows = panel()->model()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).name == name)
                return i;
        return -1;
    }
    // "list1" as the file holds it, read past the program's connection: a
    // line "id number name" a row.
    QStringList storedRows() const
    {
        SqliteDatabase db;
        db.open(paths.materialListsDb(), LockingMode::DriverDefault, {}, true);
        QStringList lines;
        for (const MaterialListRow &r : MaterialLists::read(db, QStringLiteral("list1")))
            lines << r.id + QLatin1Char(' ') + r.number + QLatin1Char(' ') + r.name;
        return lines;
    }
    static QString numberOf(const QStringList &rows, const QString &name)
    {
        for (const QString &r : rows)
            if (r.endsWith(QLatin1Char(' ') + name))
                return r.section(QLatin1Char(' '), 1, 1);
        return QString();
    }
};

} // namespace

TEST(UnsavedWork, ClosingAsksAboutTheMaterialsListBeingEdited)
{
    const QString question = QStringLiteral("Сохранить изменения в списке материалов?");
    struct Case
    {
        Answer answer;
        bool closes;
    };
    for (const Case &c :
         {Case {Answer::Yes, true}, Case {Answer::No, true}, Case {Answer::Cancel, false}}) {
        SCOPED_TRACE(int(c.answer));
        EditedList w;
        w.prompts.answerYesNoCancel(c.answer);
        EXPECT_EQ(w.window->close(), c.closes);
        EXPECT_EQ(w.prompts.texts(Kind::YesNoCancel), QStringList {question});
        EXPECT_EQ(w.prompts.unanswered(), 0);
        const QStringList after = w.storedRows();
        switch (c.answer) {
        case Answer::Yes:
            // Both in one write, the numbers closed up behind the deletion.
            EXPECT_EQ(EditedList::numberOf(after, kCement), QString());
            EXPECT_EQ(EditedList::numberOf(after, kFacade), QStringLiteral("1-1-2"));
            EXPECT_EQ(EditedList::numberOf(after, kBeaconEdited), QStringLiteral("1-1-3"));
            EXPECT_EQ(after.size(), w.stored.size() - 1);
            break;
        case Answer::No:
            EXPECT_EQ(after, w.stored);
            break;
        case Answer::Cancel:
            EXPECT_EQ(after, w.stored);
            EXPECT_TRUE(w.window->isVisible());
            EXPECT_TRUE(w.panel()->editMode());
            EXPECT_EQ(w.rowOf(kCement), -1);
            EXPECT_GE(w.rowOf(kBeaconEdited), 0);
            // Released later, the edits are written then.
            w.panel()->setEditMode(false);
            EXPECT_EQ(EditedList::numberOf(w.storedRows(), kBeaconEdited), QStringLiteral("1-1-3"));
            EXPECT_EQ(EditedList::numberOf(w.storedRows(), kCement), QString());
            break;
        }
    }
}

// The write fails (the list is gone under the program): nothing is left as
// if it had been written, and the program stays open with the edits.
TEST(UnsavedWork, AFailedWriteOfTheListKeepsTheEditsAndTheProgram)
{
    EditedList w;
    w.databases->materialLists().db().exec(QStringLiteral("ALTER TABLE list1 RENAME TO gone"));
    w.panel()->setEditMode(false);
    EXPECT_EQ(w.prompts.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(w.panel()->editMode());
    EXPECT_GE(w.rowOf(kBeaconEdited), 0);

    w.prompts.clear();
    w.prompts.answerYesNoCancel(Answer::Yes);
    EXPECT_FALSE(w.window->close());
    EXPECT_EQ(w.prompts.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(w.panel()->editMode());
    EXPECT_GE(w.rowOf(kBeaconEdited), 0);
}

namespace {

const QString kLaminate = QStringLiteral("Демонтаж ламината с подложкой");
const QString kParquet = QStringLiteral("Демонтаж паркета");
const QString kParquetEdited = QStringLiteral("Демонтаж паркета штучного");
const QString kTiles = QStringLiteral("Демонтаж напольной плитки");

// The main window with "Мои расценки" in edit mode: one rate renamed, the
// one before it deleted, nothing released yet.
struct EditedRates : test::MainWindowFixture
{
    QStringList stored;

    EditedRates()
    {
        stored = storedRows();
        CataloguePanel *p = panel();
        p->setEditMode(true);
        CatalogueModel *m = p->model();
        m->setData(m->index(rowOf(kParquet), CatalogueModel::NameColumn), kParquetEdited,
                   Qt::EditRole);
        prompts.answerConfirm(true);
        p->selectRow(rowOf(kLaminate));
        p->deleteCurrentRate();
        EXPECT_EQ(rowOf(kLaminate), -1);
        prompts.clear();
    }
    CataloguePanel *panel() const { return window->cataloguePanel(); }
    int rowOf(const QString &name) const
    {
        const QList<CatalogueRow> &rows = panel()->model()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).nameras == name)
                return i;
        return -1;
    }
    // "price1" as the file holds it, read past the program's connection: a
    // line "id number name" a row.
    QStringList storedRows() const
    {
        SqliteDatabase db;
        db.open(paths.catalogueDb(), LockingMode::DriverDefault, {}, true);
        QStringList lines;
        db.queryEach(QStringLiteral("SELECT id, edras, nameras FROM price1 ORDER BY id"), {},
                     [&](const QStringList &r) { lines << r.join(QLatin1Char(' ')); });
        return lines;
    }
    static QString numberOf(const QStringList &rows, const QString &name)
    {
        for (const QString &r : rows)
            if (r.section(QLatin1Char(' '), 2) == name)
                return r.section(QLatin1Char(' '), 1, 1);
        return QString();
    }
};

} // namespace

TEST(UnsavedWork, ClosingAsksAboutTheRatesBeingEdited)
{
    const QString question = QStringLiteral("Сохранить изменения в расценках?");
    struct Case
    {
        Answer answer;
        bool closes;
    };
    for (const Case &c :
         {Case {Answer::Yes, true}, Case {Answer::No, true}, Case {Answer::Cancel, false}}) {
        SCOPED_TRACE(int(c.answer));
        EditedRates w;
        ASSERT_EQ(EditedRates::numberOf(w.stored, kLaminate), QStringLiteral("1-1-2"));
        w.prompts.answerYesNoCancel(c.answer);
        EXPECT_EQ(w.window->close(), c.closes);
        EXPECT_EQ(w.prompts.texts(Kind::YesNoCancel), QStringList {question});
        EXPECT_EQ(w.prompts.unanswered(), 0);
        const QStringList after = w.storedRows();
        switch (c.answer) {
        case Answer::Yes:
            // Both in one write, the numbers closed up behind the deletion.
            EXPECT_EQ(EditedRates::numberOf(after, kLaminate), QString());
            EXPECT_EQ(EditedRates::numberOf(after, kParquetEdited), QStringLiteral("1-1-2"));
            EXPECT_EQ(EditedRates::numberOf(after, kTiles), QStringLiteral("1-1-3"));
            EXPECT_EQ(after.size(), w.stored.size() - 1);
            break;
        case Answer::No:
            EXPECT_EQ(after, w.stored);
            break;
        case Answer::Cancel:
            EXPECT_EQ(after, w.stored);
            EXPECT_TRUE(w.window->isVisible());
            EXPECT_TRUE(w.panel()->editMode());
            EXPECT_EQ(w.rowOf(kLaminate), -1);
            EXPECT_GE(w.rowOf(kParquetEdited), 0);
            // Released later, the edits are written then.
            w.panel()->setEditMode(false);
            EXPECT_EQ(EditedRates::numberOf(w.storedRows(), kParquetEdited),
                      QStringLiteral("1-1-2"));
            EXPECT_EQ(EditedRates::numberOf(w.storedRows(), kLaminate), QString());
            break;
        }
    }
}

// The write fails (the catalogue is gone under the program): the deletion
// is not written either, and the program stays open with the edits.
TEST(UnsavedWork, AFailedWriteOfTheRatesKeepsTheEditsAndTheProgram)
{
    EditedRates w;
    EXPECT_EQ(w.storedRows(), w.stored);
    w.databases->catalogue().db().exec(QStringLiteral("ALTER TABLE price1 RENAME TO gone"));
    w.panel()->setEditMode(false);
    EXPECT_EQ(w.prompts.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(w.panel()->editMode());
    EXPECT_GE(w.rowOf(kParquetEdited), 0);
    EXPECT_EQ(w.rowOf(kLaminate), -1);

    w.prompts.clear();
    w.prompts.answerYesNoCancel(Answer::Yes);
    EXPECT_FALSE(w.window->close());
    EXPECT_EQ(w.prompts.texts(Kind::YesNoCancel),
              QStringList {QStringLiteral("Сохранить изменения в расценках?")});
    EXPECT_EQ(w.prompts.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(w.panel()->editMode());
    EXPECT_GE(w.rowOf(kParquetEdited), 0);
}

// While the rates are edited the document may change the currency (opened,
// or picked in the parameters window) or the brigade tab the brigade mode:
// the edits stay, and are written into the catalogue and the currency they
// were made in.
TEST(UnsavedWork, RatesBeingEditedStayWithTheirCatalogueAndCurrency)
{
    const QString added = QStringLiteral("Демонтаж антресоли");
    {
        SCOPED_TRACE("currency");
        EditedRates w;
        CatalogueModel *m = w.panel()->model();
        m->setData(m->index(w.rowOf(kTiles), CatalogueModel::PriceColumn), QStringLiteral("375"),
                   Qt::EditRole);
        auto *params = w.window->findChild<DocumentParamsDialog *>();
        ASSERT_TRUE(params);
        auto *currency = params->findChild<QComboBox *>(QStringLiteral("EditValuta"));
        ASSERT_TRUE(currency);
        currency->setCurrentIndex(1);
        emit currency->activated(1);
        EXPECT_TRUE(w.panel()->editMode());
        EXPECT_GE(w.rowOf(kParquetEdited), 0);
        w.panel()->setEditMode(false);
        EXPECT_FALSE(w.panel()->editMode());
        EXPECT_EQ(w.panel()->currency(), 1);
        SqliteDatabase &db = w.databases->catalogue().db();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT rub FROM price1 WHERE nameras=?"), {kTiles}),
                  QStringLiteral("375"));
        EXPECT_EQ(
            db.scalar(QStringLiteral("SELECT edras FROM price1 WHERE nameras=?"), {kParquetEdited}),
            QStringLiteral("1-1-2"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM price1 WHERE dol='375'")),
                  QStringLiteral("0"));
    }
    {
        SCOPED_TRACE("brigade mode");
        test::MainWindowFixture w;
        CataloguePanel *p = w.window->cataloguePanel();
        SqliteDatabase &db = w.databases->catalogue().db();
        const QString mine = db.scalar(QStringLiteral("SELECT count(*) FROM price1"));
        p->showPrices2();
        p->setEditMode(true);
        p->appendRate();
        CatalogueModel *m = p->model();
        const int last = m->rowCount() - 1;
        m->setData(m->index(last, CatalogueModel::NameColumn), added, Qt::EditRole);
        m->setData(m->index(last, CatalogueModel::UnitColumn), QStringLiteral("шт"), Qt::EditRole);
        m->setData(m->index(last, CatalogueModel::PriceColumn), QStringLiteral("500"),
                   Qt::EditRole);
        auto *byRates = w.window->findChild<QRadioButton *>(QStringLiteral("RadioButtonRasBrig"));
        ASSERT_TRUE(byRates);
        byRates->click();
        p->setEditMode(false);
        EXPECT_FALSE(p->editMode());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM price1")), mine);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM price1 WHERE nameras=?"), {added}),
                  QStringLiteral("0"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT rub FROM price2 WHERE nameras=?"), {added}),
                  QStringLiteral("500"));
        // The brigade mode shows once the edit mode is released.
        EXPECT_FALSE(p->grid()->isColumnHidden(CatalogueModel::BrigadePriceColumn));
    }
}

// The companion's commands open windows of their own while its connection
// is being closed; a second command arrives while one is up.
TEST(UnsavedWork, AListenerCommandMayHoldItsWindowOpen)
{
    test::MainWindowFixture w;
    ASSERT_TRUE(w.window->listener().open(0));
    const quint16 port = w.window->listener().port();
    QList<ListenerCommand> got;
    QObject::connect(w.window.get(), &MainWindow::listenerCommand,
                     [&](ListenerCommand c) { got << c; });
    auto send = [port](QTcpSocket &client, const QByteArray &text) {
        client.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(text);
        client.waitForBytesWritten(1000);
        client.disconnectFromHost();
    };
    QTcpSocket second;
    w.prompts.answerDialog([&](QDialog &) {
        send(second, "ImportMatEnd");
        runLoopUntil([&] { return got.size() == 2; }, 5000);
        runLoopUntil([] { return false; }, 200);
        return int(QDialog::Rejected);
    });
    QTcpSocket first;
    send(first, "Contract");
    EXPECT_TRUE(test::waitUntil([&] { return got.size() == 2; }, 10000));
    EXPECT_EQ(got,
              QList<ListenerCommand>({ListenerCommand::Contract, ListenerCommand::ImportMatEnd}));
    EXPECT_EQ(w.prompts.unanswered(), 0);
}
