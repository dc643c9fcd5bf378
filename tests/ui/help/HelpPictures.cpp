// Writes the pictures of the built-in guide: the real windows on a working
// folder filled with a plausible job. Runs only when RUVO_HELP_SHOTS names a
// folder; scripts/help-pictures.sh runs it and shrinks the result into
// resources/help/img.
#include "core/cash/CashBook.h"
#include "core/catalogue/RateCatalogue.h"
#include "core/data/Databases.h"
#include "core/data/RemoteConnection.h"
#include "core/online/ServerFilesDatabases.h"
#include "core/parties/ContractorRegistry.h"
#include "core/parties/CustomerRegistry.h"
#include "core/stock/Warehouse.h"
#include "servers/TestMariaDb.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CataloguePanel.h"
#include "ui/catalogue/MaterialsListPanel.h"
#include "ui/estimate/EstimateModel.h"
#include "ui/estimate/EstimateTab.h"
#include "ui/online/ServerFilesWindow.h"
#include "ui/parties/ContractorsWindow.h"
#include "ui/parties/CustomersWindow.h"
#include "ui/rooms/RoomPanel.h"
#include "ui/rooms/RoomSchemeEditor.h"
#include "ui/rooms/SchemeFrame.h"
#include "ui/rooms/WallFrame.h"
#include "ui/stock/WarehouseWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// The same customer, object and contractor are registered in addParties, picked in the window and
// written on the cash entries, so every picture shows one job.
const QString kCustomer = QStringLiteral("Петров Андрей Викторович");
const QString kObject = QStringLiteral("Квартира, ул. Советская 12-45");
const QString kContractor = QStringLiteral("ИП Смирнов С. А.");

// A main window fixture at a fixed size, so every picture comes out at the same dimensions. It is
// filled with parties, rates and materials and writes its pictures into folder.
struct Job : test::MainWindowFixture
{
    QString folder;

    // Order matters here. The parties must be registered before they are picked, and the rates are
    // carried in before the materials are inserted and the totals computed.
    explicit Job(const QString &out) : test::MainWindowFixture(QSize(1366, 736)), folder(out)
    {
        QDir().mkpath(folder);
        addParties();
        pick("ComboBoxZakaz", kCustomer);
        pick("ComboBoxObject", kObject);
        pick("ComboBoxPodryad", kContractor);
        window->findChild<QLineEdit *>(QStringLiteral("EditNameWork"))
            ->setText(QStringLiteral("Ремонт ванной комнаты и кухни"));
        // Catalogue numbers with quantities written with a comma; addRate carries each one into
        // the estimate.
        const struct
        {
            const char *number;
            const char *quantity;
        } rates[] = {{"1-1-4", "6,2"},  {"1-2-2", "18,4"}, {"3-1-1", "6,2"}, {"5-1-1", "18,4"},
                     {"5-2-1", "6,2"},  {"6-1-1", "1"},    {"6-1-3", "1"},   {"4-1-1", "14,8"},
                     {"9-2-1", "32,5"}, {"7-2-1", "6"}};
        for (const auto &r : rates)
            addRate(QString::fromLatin1(r.number), QString::fromUtf8(r.quantity));
        // Materials go straight into the estimate database, not through the grid, so the totals
        // are recomputed afterwards to take them in.
        SqliteDatabase &estimate = databases->estimate().db();
        const char *materials[][4]
            = {{"Плиточный клей, 25 кг", "мешок", "9", "480"},
               {"Затирка для швов", "кг", "4", "390"},
               {"Грунтовка глубокого проникновения, 10 л", "шт.", "2", "850"},
               {"Плитка керамическая настенная", "м2", "20", "1350"}};
        for (const auto &m : materials)
            estimate.exec(QStringLiteral("INSERT INTO materials (namemat, edizm, kolvo, price) "
                                         "VALUES (?, ?, ?, ?)"),
                          {QString::fromUtf8(m[0]), QString::fromUtf8(m[1]),
                           QString::fromUtf8(m[2]), QString::fromUtf8(m[3])});
        window->computeTotals();
        QApplication::processEvents();
    }

    // Setting the text does not emit editingFinished, so the signal is emitted by hand to make the
    // window act on the value as if the user had left the field.
    void pick(const char *name, const QString &text)
    {
        auto *box = window->findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        box->lineEdit()->setText(text);
        emit box->lineEdit()->editingFinished();
    }

    // An ASSERT here returns only from this helper, not from the test. A failed save therefore
    // skips the remaining registrations while the pictures are still taken.
    void addParties()
    {
        CustomerRegistry customers(databases->parties().db(), databases->cashBook().db());
        CustomerRecord c;
        c.name = kCustomer;
        c.address = QStringLiteral("Тверская обл., г. Тверь, ул. Советская, д. 12, кв. 45");
        c.phone = QStringLiteral("+7 910 555-12-34");
        c.email = QStringLiteral("petrov.av@example.ru");
        c.passport = QStringLiteral("28 15 123456, выдан УФМС России по Тверской обл. 12.03.2015");
        ASSERT_TRUE(customers.save(c, QString()).succeeded());
        // Objects are attached by the customer's name, so they are added after that customer has
        // been saved.
        customers.addObject(kCustomer, kObject);
        customers.addObject(kCustomer, QStringLiteral("Дача, СНТ «Рассвет», уч. 17"));
        CustomerRecord firm;
        firm.name = QStringLiteral("ООО \"Уютный дом\"");
        firm.address = QStringLiteral("г. Тверь, пр-т Победы, д. 40, офис 3");
        firm.phone = QStringLiteral("+7 4822 33-44-55");
        firm.inn = QStringLiteral("6950123456");
        firm.kpp = QStringLiteral("695001001");
        ASSERT_TRUE(customers.save(firm, QString()).succeeded());
        customers.addObject(firm.name, QStringLiteral("Офис на Победы, 40"));

        ContractorRegistry contractors(databases->parties().db(), databases->cashBook().db());
        ContractorRecord r;
        r.shortName = kContractor;
        r.longName = QStringLiteral("Индивидуальный предприниматель Смирнов Сергей Алексеевич");
        r.phone = QStringLiteral("+7 920 111-22-33");
        r.address = QStringLiteral("г. Тверь, ул. Новая, д. 5");
        r.inn = QStringLiteral("695012345678");
        r.ogrn = QStringLiteral("317695200012345");
        r.bank = QStringLiteral("Тверское отделение № 8607 ПАО Сбербанк");
        r.bik = QStringLiteral("042809679");
        r.account = QStringLiteral("40802810763000012345");
        r.corrAccount = QStringLiteral("30101810700000000679");
        r.boss = QStringLiteral("Смирнов С. А.");
        contractors.save(r);
    }

    // Finds the rate by number in the catalogue, carries it into the estimate and sets its
    // quantity on the row that becomes current. An unknown number records a non-fatal failure and
    // the job goes on without that rate.
    void addRate(const QString &number, const QString &quantity)
    {
        RateCatalogue cat;
        for (const CatalogueRow &r : cat.read(databases->catalogue().db()).rows) {
            if (r.edras == number) {
                window->estimateTab()->transferFromCatalogue(r, QStringLiteral("resurs1"));
                EstimateModel *m = window->estimateTab()->model();
                const int row = window->estimateTab()->grid().currentRow();
                m->setData(m->index(row, colKolvoDoc), quantity, Qt::EditRole);
                return;
            }
        }
        ADD_FAILURE() << "no rate " << number.toStdString();
    }

    // Saves a picture of `w` as it is shown now.
    void shoot(QWidget *w, const char *name)
    {
        w->show();
        w->raise();
        // Several rounds of event processing let layout and painting catch up after show and
        // raise, before the widget is grabbed.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path
            = folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    }

    // Shoots the window a main window command runs as a dialog.
    void shootDialog(const char *action, const char *name,
                     const std::function<void(QDialog &)> &prepare = {})
    {
        // The callback runs in place of the dialog's own loop. It prepares and shoots the dialog,
        // hides it and returns Rejected, so the command ends as if cancelled; shown proves that
        // the action did open a dialog.
        bool shown = false;
        prompts.answerDialog([&](QDialog &d) {
            if (prepare)
                prepare(d);
            shoot(&d, name);
            d.hide();
            shown = true;
            return int(QDialog::Rejected);
        });
        window->findChild<QAction *>(QString::fromLatin1(action))->trigger();
        EXPECT_TRUE(shown) << action << ": " << prompts.messages().join(u'\n').toStdString();
    }
};

} // namespace

TEST(HelpPictures, WritesThePicturesOfTheGuide)
{
    const QString out = qEnvironmentVariable("RUVO_HELP_SHOTS");
    // Without the variable the test is skipped, so ordinary test runs write no pictures.
    if (out.isEmpty())
        GTEST_SKIP() << "set RUVO_HELP_SHOTS=folder (scripts/help-pictures.sh does)";
    // As the program starts: Russian dates and standard buttons.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    struct Restore
    {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore {before};

    // The job is built after the locale is set, so its windows are created with Russian formats.
    Job job(out);
    MainWindow *w = job.window.get();

    // Customers, contractors.
    CustomersWindow *customers = w->customersWindow();
    customers->reloadAndSelect(kCustomer);
    job.shoot(customers, "customers");
    customers->hide();
    ContractorsWindow *contractors = w->contractorsWindow();
    contractors->showContractor(kContractor);
    job.shoot(contractors, "contractors");
    contractors->hide();

    // The crew's tab.
    auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("TabControl1"));
    // Tab 1 in view mode 1 shows the crew. Both are set back so that later pictures start from the
    // estimate.
    tabs->setCurrentIndex(1);
    w->setViewMode(1);
    job.shoot(tabs, "brigade");
    w->setViewMode(0);
    tabs->setCurrentIndex(0);

    // Rooms: a kitchen of 3,2 x 2,6, 2,7 high, with a door and a window.
    RoomSchemeEditor *editor = w->roomSchemeEditor();
    w->findChild<QAction *>(QStringLiteral("spdShema"))->trigger();
    editor->addScheme();
    // The answer is queued before renameScheme asks for it.
    job.prompts.answerText(QStringLiteral("Кухня"));
    editor->renameScheme();
    const auto walls = editor->frame(0)->walls();
    const auto size = [](QWidget *wall, const char *box, double v) {
        wall->findChild<QDoubleSpinBox *>(QString::fromLatin1(box))->setValue(v);
    };
    // Opposite walls get equal lengths, which makes a 3.2 by 2.6 room. The height and a door are
    // set on wall 0, and wall 2 gets a 1.4 by 1.5 window with its WT1 and WS1 boxes checked.
    const double lengths[] = {3.2, 2.6, 3.2, 2.6};
    for (int k = 0; k < 4; ++k)
        size(walls.at(k), "LW", lengths[k]);
    size(walls.at(0), "LH", 2.7);
    size(walls.at(0), "DW1", 0.8);
    size(walls.at(0), "DH1", 2.0);
    walls.at(2)->findChild<QCheckBox *>(QStringLiteral("CheckWindow"))->setChecked(true);
    size(walls.at(2), "WW1", 1.4);
    size(walls.at(2), "WH1", 1.5);
    walls.at(2)->findChild<QCheckBox *>(QStringLiteral("WT1"))->setChecked(true);
    walls.at(2)->findChild<QCheckBox *>(QStringLiteral("WS1"))->setChecked(true);
    QApplication::processEvents();
    // The editor is resized before the picture, so it is shot at a fixed size.
    editor->resize(1340, 700);
    job.shoot(editor, "rooms");
    editor->hide();
    w->findChild<QToolButton *>(QStringLiteral("spdLinkShem"))->click();
    auto *panel = w->findChild<RoomPanel *>(QStringLiteral("LinkShemFrameForm"));
    panel->schemeList()->setCurrentIndex(1);
    panel->selectScheme();
    job.shoot(w->findChild<QWidget *>(QStringLiteral("PanelDocRight")), "rooms-panel");

    // Catalogue: the estimate's materials beside the materials lists; the
    // rate tab with its import button.
    CataloguePanel *catalogue = w->cataloguePanel();
    // The catalogue pictures use view mode 2 and a smaller window, and both the size and the mode
    // are set back afterwards.
    w->setViewMode(2);
    w->resize(1100, 600);
    w->findChild<QToolButton *>(QStringLiteral("spdListMat"))->click();
    catalogue->showEstimateMaterials();
    job.shoot(catalogue, "materials");
    catalogue->showMyPrices();
    job.shoot(catalogue, "import");
    w->resize(1366, 736);
    w->setViewMode(0);

    // Documents.
    auto *kind = w->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    for (int i = 0; i < kind->count(); ++i)
        if (kind->itemText(i).contains(QStringLiteral("КС-2"))) {
            kind->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand for the
            // window to switch to the chosen document form.
            emit kind->activated(i);
        }
    QWidget *ks2 = w->findChild<QWidget *>(QStringLiteral("FormKS2"));
    ASSERT_NE(ks2, nullptr);
    job.shoot(ks2, "ks2");
    ks2->hide();
    kind->setCurrentIndex(0);
    // Going back to the first kind means the following commands run with it selected.
    emit kind->activated(0);
    // Each command's dialog is shot and then rejected, so the command leaves nothing behind.
    job.shootDialog("spdAccount", "invoice");
    job.shootDialog("spdContract", "contract");

    // Ledgers.
    CashBook book(job.databases->cashBook().db());
    const struct
    {
        const char *date;
        CashAmount amount;
        const char *value;
        const char *note;
    } entries[] = {
        {"02.12.2026", CashAmount::Income, "60000", "Аванс по договору"},
        {"03.12.2026", CashAmount::Material, "18450", "Плитка, клей, затирка"},
        {"05.12.2026", CashAmount::Transport, "1500", "Доставка материалов"},
        {"09.12.2026", CashAmount::WorkersPay, "15000", "Плиточнику за неделю"},
        {"11.12.2026", CashAmount::MySalary, "12000", ""},
        {"12.12.2026", CashAmount::Other, "850", "Вывоз мусора"},
    };
    for (const auto &e : entries) {
        CashEntry c;
        c.date = QString::fromLatin1(e.date);
        // amount() gives the field for the entry's kind, and the value is written into it; every
        // entry carries the same customer and object.
        c.amount(e.amount) = QString::fromLatin1(e.value);
        c.note = QString::fromUtf8(e.note);
        c.customer = kCustomer;
        c.object = kObject;
        book.store(c);
    }
    job.shootDialog("spdKassaBook", "cash", [](QDialog &d) { d.resize(1200, 640); });

    // Stock lines are received into the materials lists database before the warehouse window is
    // shot. Each line carries a date, name, unit, quantity, price and limit.
    Warehouse stock(job.databases->materialLists().db());
    const char *lines[][5] = {{"Плиточный клей, 25 кг", "мешок", "14", "480", "5"},
                              {"Затирка для швов", "кг", "6", "390", "2"},
                              {"Грунтовка глубокого проникновения, 10 л", "шт.", "3", "850", "1"},
                              {"Профиль направляющий 27x28, 3 м", "шт.", "24", "95", "10"}};
    for (const auto &l : lines) {
        StockLine s;
        s.date = QStringLiteral("01.12.2026");
        s.name = QString::fromUtf8(l[0]);
        s.unit = QString::fromUtf8(l[1]);
        s.quantity = QString::fromUtf8(l[2]);
        s.price = QString::fromUtf8(l[3]);
        s.limit = QString::fromUtf8(l[4]);
        stock.receive(s);
    }
    job.shootDialog("ToolRasSklad", "stock", [](QDialog &d) { d.resize(1200, 640); });

    // Online: the files window over the test server, with what a crew
    // leader keeps there.
    test::TestMariaDb server;
    // start returns an empty text on success and the reason for failure otherwise.
    const QString why = server.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // A user id unique to this run names the table kept on the server, and that table is dropped
    // at the end.
    const QString userId = test::TestMariaDb::uniqueUserId();
    ServerFilesWindow files(std::make_unique<ServerFilesDatabases>(*job.databases), w);
    ServerFilesContext context;
    context.fileServer = server.config(QStringLiteral("ruvo_files"));
    context.userId = userId;
    context.webServer = QStringLiteral("http://127.0.0.1:1");
    context.documentsFolder = job.paths.sm();
    context.online = [] {
        return true;
    };
    context.customers = {kCustomer, QStringLiteral("ООО \"Уютный дом\"")};
    context.customerIndex = -1;
    context.object = kObject;
    // Waits up to 20 seconds for the files window to finish its current job. It is called after
    // every server step.
    const auto idle = [&] {
        return test::waitUntil([&] { return !files.isBusy(); }, 20000);
    };
    files.prepare(context);
    files.show();
    ASSERT_TRUE(idle());
    // Each document is saved under its name, its file name is queued as the answer for the upload
    // dialog, and the upload is awaited before the next one starts.
    for (const char *name : {"Дача, СНТ Рассвет.sim", "Офис на Победы.sim", "Ванная и кухня.sim"}) {
        const QString path = job.paths.sm() + u'/' + QString::fromUtf8(name);
        ASSERT_TRUE(job.session->saveAs(path).succeeded());
        job.prompts.answerFileName(path);
        files.uploadFile();
        ASSERT_TRUE(idle());
    }
    // Uploads can finish before the list refreshes, so the test waits up to 10 seconds for at
    // least three entries and reports the count and the messages if they do not appear.
    EXPECT_TRUE(test::waitUntil([&] { return files.fileList()->count() >= 3; }, 10000))
        << files.fileList()->count() << " files; "
        << job.prompts.messages().join(u'\n').toStdString();
    job.shoot(&files, "online");
    files.hide();
    // A separate connection drops the table named by the user id, so the files of this run do not
    // stay on the test server.
    RemoteConnection cleanup(QStringLiteral("help-pictures"));
    cleanup.setConfig(server.config(QStringLiteral("ruvo_files")));
    cleanup.open();
    QSqlQuery(QSqlDatabase::database(cleanup.connectionName()))
        .exec(QStringLiteral("DROP TABLE `%1`").arg(userId));
}
