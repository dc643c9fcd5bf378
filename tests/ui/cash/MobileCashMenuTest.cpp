/*
 * Tests the cash book window's mobile cash menu. Its download and upload entries exchange the book
 * with a phone copy kept in a temporary site folder that a local web server serves, and opening
 * another book merges the exchange file beside it. Each test starts from a book with one customer,
 * object and entry, writes the server address and user id to the ini file, and starts the server
 * when needed. It then triggers a menu entry, waits until the menu is no longer busy, and checks
 * prompts, customers, shown entries, files and tables.
 */
#include "ui/cash/MobileCashMenu.h"

#include "core/app/MobileCashLink.h"
#include "core/cash/MobileCashFixture.h"
#include "core/online/OnlineTestSupport.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/UiTestSupport.h"
#include "ui/cash/CashBookWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

using namespace ruvo;
using namespace ruvo::test;
using Kind = RecordingPrompts::Kind;

namespace {

// Each test appends its own VALUES tuple to this column list.
const QString kEntry = QStringLiteral(
    "INSERT INTO cash (date, incoming, note, customer, object, month, year, date_compare) VALUES ");

class MobileCashMenuTest : public MobileCashFixture
{
protected:
    void SetUp() override
    {
        // The book starts with one customer, the object Дом and one entry of 100, so
        // shownEntries() is 1 until something arrives.
        run(m_module.cashBook(),
            {QStringLiteral("INSERT INTO customer (fio) VALUES ('Иванов')"),
             QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дом', 'Иванов')"),
             kEntry
                 + QStringLiteral(
                     "('01.02.2024', '100', 'аванс', 'Иванов', 'Дом', '2', '2024', '20240201')")});
        // An empty server address is written first, so the menu has no server until a test sets
        // one.
        setServer(QString());
        m_window = std::make_unique<CashBookWindow>(std::make_unique<CashBookModel>(m_module),
                                                    std::make_unique<MobileCashLink>(m_module));
        CashBookContext context;
        context.customer = QStringLiteral("Иванов");
        context.date = QDate(2024, 3, 1);
        m_window->prepare(context);
        // The tests act on the menu the window made itself, found among its children.
        m_menu = m_window->findChild<MobileCashMenu *>();
        ASSERT_TRUE(m_menu);
    }
    void setServer(const QString &url)
    {
        // Writes the server address together with the user id; stored() builds the phone copy's
        // path from that same id.
        IniFile ini(m_paths.iniFile());
        settings::webServer.write(ini, url);
        settings::userId.write(ini, kMobilePassword);
    }
    QString stored() const
    {
        return m_site.file(QStringLiteral("files/base_ruvo_s/") + kMobilePassword
                           + QStringLiteral("/cashbase.db"));
    }
    // Chooses the entry of the toolbar's menu and waits for the exchange to end.
    void choose(const char *entry)
    {
        // The toolbar action must exist and be enabled, or the user could not reach the menu at
        // all.
        QAction *mobile = m_window->findChild<QAction *>(QStringLiteral("spdMobile"));
        ASSERT_TRUE(mobile && mobile->isEnabled());
        QAction *a = m_menu->menu()->findChild<QAction *>(QString::fromLatin1(entry));
        ASSERT_TRUE(a);
        a->trigger();
        // The exchange finishes later than trigger(); up to 30000 ms are allowed for busy() to
        // turn false.
        EXPECT_TRUE(waitUntil([&] { return !m_menu->busy(); }, 30000));
    }
    QStringList customers() const
    {
        QStringList out;
        auto *list = m_window->findChild<QListWidget *>(QStringLiteral("ListBoxZakaz"));
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    RecordingPrompts m_prompts;
    TempFolder m_site;
    TestWebServer m_web;
    // Held by pointer so that the window is built in SetUp, after the book rows and the server
    // setting exist.
    std::unique_ptr<CashBookWindow> m_window;
    MobileCashMenu *m_menu = nullptr;
};

TEST_F(MobileCashMenuTest, DownloadMergesThePhonesBookAndShowsIt)
{
    // The phone copy's folder must exist before the file is written into it.
    QDir().mkpath(QFileInfo(stored()).absolutePath());
    writePhoneBook(
        {QStringLiteral("INSERT INTO customer (fio) VALUES ('Петров')"),
         QStringLiteral("INSERT INTO Object (object, fio) VALUES ('Дача', 'Петров')"),
         kEntry
             + QStringLiteral(
                 "('05.02.2024', '50', 'с телефона', 'Петров', 'Дача', '2', '2024', '20240205')")},
        true, stored());
    // The server serves the site folder, so stored() is the file it hands out.
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    setServer(m_web.baseUrl());
    int parties = 0;
    // Counts partiesChanged to check that a download announces the new parties exactly once.
    QObject::connect(m_window.get(), &CashBookWindow::partiesChanged, [&parties] { ++parties; });
    // The download asks before replacing the book, and the answer queued here is yes.
    m_prompts.answerConfirm(true);

    choose("mnuLoadMobile");

    EXPECT_EQ(m_prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Заменить текущую базу на мобильную кассу?")});
    EXPECT_EQ(m_prompts.messages(), QStringList {QStringLiteral("Касса загружена")});
    // The merged book lists both its own customer and the phone's.
    EXPECT_EQ(customers(), (QStringList {QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    // Every entry is listed once the filters are cleared.
    EXPECT_EQ(m_window->shownEntries().size(), 2);
    EXPECT_EQ(parties, 1);
    // The parties table gets only the phone's customer; Иванов, inserted into the cash book alone,
    // is not added there.
    EXPECT_EQ(column(m_module.parties(), QStringLiteral("SELECT fio FROM Customer")),
              QStringList {QStringLiteral("Петров")});
}

// The phone wrote two incomes no book can add up and an entry of no date:
// they stay out and the user reads which, while the good entry arrives and
// the totals stay figures.
TEST_F(MobileCashMenuTest, PhoneRowsThatAreNoMoneyOrNoDateAreNamedAndLeftOut)
{
    QDir().mkpath(QFileInfo(stored()).absolutePath());
    // These rows carry their _id so that the warning can name them.
    const QString withId
        = QStringLiteral("INSERT INTO cash (_id, date, incoming, note, customer, object) VALUES ");
    writePhoneBook(
        {withId + QStringLiteral("(21, '05.02.2024', '1e308', '', 'Иванов', 'Дом')"),
         withId + QStringLiteral("(22, '06.02.2024', '1e308', '', 'Иванов', 'Дом')"),
         withId + QStringLiteral("(23, '99.99.9999', '10', '', 'Иванов', 'Дом')"),
         withId + QStringLiteral("(24, '07.02.2024', '50.5', 'с телефона', 'Иванов', 'Дом')")},
        true, stored());
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    setServer(m_web.baseUrl());
    m_prompts.answerConfirm(true);

    choose("mnuLoadMobile");

    // The download still counts as done while bad rows are left out.
    ASSERT_EQ(m_prompts.texts(Kind::Inform), QStringList {QStringLiteral("Касса загружена")});
    const QStringList warnings = m_prompts.texts(Kind::Warn);
    ASSERT_EQ(warnings.size(), 1) << m_prompts.messages().join(QLatin1Char('\n')).toStdString();
    // ": 3 " counts the rows left out: ids 21 and 22 for the amount, 23 for the date.
    EXPECT_TRUE(warnings.first().contains(QStringLiteral(": 3 ")))
        << warnings.first().toStdString();
    for (const char *named : {"_id 21", "_id 22", "_id 23", "«1e308»", "«99.99.9999»"})
        EXPECT_TRUE(warnings.first().contains(QString::fromUtf8(named))) << named;
    // The original entry and id 24 are shown; none of the bad rows arrives.
    EXPECT_EQ(m_window->shownEntries().size(), 2);
    // The good amount 50.5 arrives as 50,5, while the original 100 is untouched.
    EXPECT_EQ(column(m_module.cashBook(), QStringLiteral("SELECT incoming FROM cash ORDER BY _id")),
              (QStringList {QStringLiteral("100"), QStringLiteral("50,5")}));
}

TEST_F(MobileCashMenuTest, UploadSendsTheBookAndSaysSo)
{
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    setServer(m_web.baseUrl());
    m_prompts.answerConfirm(true);

    choose("mnuSaveAndroid");

    EXPECT_EQ(m_prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Заменить мобильную кассу на базу с компьютера?")});
    EXPECT_EQ(m_prompts.texts(Kind::Inform),
              QStringList {QStringLiteral("База загружена на сервер")});
    // The phone copy now exists where the server keeps it.
    EXPECT_TRUE(QFileInfo::exists(stored()));
    // The local book is still an SQLite file after being sent.
    EXPECT_TRUE(bytes(m_module.cashBook().file()).startsWith("SQLite format 3"));
    EXPECT_EQ(m_window->shownEntries().size(), 1);
}

// What the user reads when the exchange does not happen, and that nothing is
// sent then.
TEST_F(MobileCashMenuTest, RefusalsAndFailuresAreSaidInRussian)
{
    RUVO_START_WEB_SERVER(m_web, m_site.path());
    // online is what the reachability check answers, yes the confirm answer, and serverDown points
    // the setting at an address with no server. confirms and said are the texts expected, said
    // being of the kind named.
    struct Case
    {
        const char *name;
        const char *entry;
        bool online;
        bool yes;
        bool serverDown;
        QStringList confirms;
        Kind kind;
        QStringList said;
    };
    const QString download = QStringLiteral("Заменить текущую базу на мобильную кассу?");
    const QString upload = QStringLiteral("Заменить мобильную кассу на базу с компьютера?");
    const Case cases[] = {
        {"offline download",
         "mnuLoadMobile",
         false,
         true,
         false,
         {},
         Kind::Warn,
         {QStringLiteral("Отсутствует подключение к интернету")}},
        {"offline upload",
         "mnuSaveAndroid",
         false,
         true,
         false,
         {},
         Kind::Warn,
         {QStringLiteral("Отсутствует подключение к интернету")}},
        {"download declined", "mnuLoadMobile", true, false, false, {download}, Kind::Warn, {}},
        {"upload declined", "mnuSaveAndroid", true, false, false, {upload}, Kind::Warn, {}},
        {"nothing stored",
         "mnuLoadMobile",
         true,
         true,
         false,
         {download},
         Kind::Warn,
         {QStringLiteral("Отсутствует база кассы на сервере")}},
        {"server down, download",
         "mnuLoadMobile",
         true,
         true,
         true,
         {download},
         Kind::Warn,
         {QStringLiteral("Ошибка запроса к серверу")}},
        {"server down, upload",
         "mnuSaveAndroid",
         true,
         true,
         true,
         {upload},
         Kind::Error,
         {QStringLiteral("Ошибка отправки файла")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.clear();
        // Reachability is replaced, so offline cases stop before any request.
        m_menu->setReachability([&c](const QUrl &) { return c.online; });
        setServer(c.serverDown ? QStringLiteral("http://127.0.0.1:9") : m_web.baseUrl());
        // An answer is queued only where a question is expected; unanswered() then proves that the
        // offline cases asked nothing.
        if (!c.confirms.isEmpty())
            m_prompts.answerConfirm(c.yes);

        choose(c.entry);

        EXPECT_EQ(m_prompts.texts(Kind::Confirm), c.confirms);
        EXPECT_EQ(m_prompts.texts(c.kind), c.said);
        // All messages must equal said, so declined cases say nothing at all and each failure says
        // exactly one thing.
        EXPECT_EQ(m_prompts.messages(), c.said);
        // No case leaves a phone copy behind, which also keeps the "nothing stored" case true for
        // later cases.
        EXPECT_FALSE(QFileInfo::exists(stored()));
        EXPECT_EQ(m_window->shownEntries().size(), 1);
        EXPECT_EQ(m_prompts.unanswered(), 0);
    }
}

// "Открыть кассу и сделать её основной" merges the exchange file lying
// beside the chosen book.
TEST_F(MobileCashMenuTest, OpeningAnotherBookMergesTheExchangeFileBesideIt)
{
    const QString folder = m_dir.file(QStringLiteral("other"));
    QDir().mkpath(folder);
    const QString book = folder + QStringLiteral("/cashbase_other.db");
    {
        // The other book gets the full cash schema and is closed at the end of this block, before
        // the window opens it.
        SqliteDatabase db;
        db.open(book);
        for (const QString &s : DatabaseSchema::cashBook())
            db.exec(s);
    }
    // Сидоров's object Гараж is in no Object row, yet the entry is expected to arrive.
    writePhoneBook(
        {QStringLiteral("INSERT INTO customer (fio) VALUES ('Сидоров')"),
         kEntry
             + QStringLiteral(
                 "('07.02.2024', '70', '', 'Сидоров', 'Гараж', '2', '2024', '20240207')")},
        true, WorkPaths::mobileCashBookBeside(book));
    int parties = 0;
    QObject::connect(m_window.get(), &CashBookWindow::partiesChanged, [&parties] { ++parties; });
    // The file dialog is answered with the other book's path.
    m_prompts.answerFileName(book);

    m_window->openBook();

    // Unlike a download, this merge shows no message at all.
    EXPECT_EQ(m_prompts.messages(), QStringList());
    // Only Сидоров is listed, so the window now shows the other book instead of the first one.
    EXPECT_EQ(customers(), QStringList {QStringLiteral("Сидоров")});
    EXPECT_EQ(m_window->shownEntries().size(), 1);
    EXPECT_EQ(parties, 1);
}

} // namespace
