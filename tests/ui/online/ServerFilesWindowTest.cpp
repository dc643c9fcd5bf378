/*
 * Tests the server files window against a test MariaDB server and, for pictures, a test web
 * server. It covers uploading, listing, downloading and deleting files, cancelling a wait on a
 * silent server, refusing damaged or foreign databases, and opening the window from the main
 * window. ServerFilesSetup builds a temporary working folder, starts the database server and
 * creates the window over its own Databases. Each test calls prepare with a ServerFilesContext and
 * then show before acting. Work runs in the background, so tests poll with waitUntil on isBusy and
 * on the listed names, and prompts are answered in advance through RecordingPrompts.
 */
#include "ui/UiTestSupport.h"

#include "core/data/DatabaseSchema.h"
#include "core/data/Databases.h"
#include "core/data/SqliteDatabase.h"
#include "core/online/InternetCheck.h"
#include "core/online/RemoteFileStore.h"
#include "core/online/ServerFilesDatabases.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"
#include "servers/TestWebServer.h"
#include "ui/app/MainWindow.h"
#include "ui/online/ServerFilesWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals non-empty
// content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, so targets in folders that do not exist yet can still be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The window over a fresh working folder and a user table of its own.
struct ServerFilesSetup
{
    QTemporaryDir dir;
    // dir is declared above paths and is therefore initialised first, so its path already exists
    // here.
    WorkPaths paths {dir.path()};
    RecordingPrompts prompts;
    TestMariaDb server;
    // Each setup gets a fresh user id, so each test works in its own table on the shared server.
    QString userId = TestMariaDb::uniqueUserId();
    std::unique_ptr<Databases> databases;
    // window is declared after databases, so it is destroyed first; the destructor also resets it
    // before dropping the table.
    std::unique_ptr<ServerFilesWindow> window;

    // Returns an empty string on success, or the server's reason for not starting, which
    // START_SETUP hands on.
    QString start()
    {
        const QString why = server.start();
        if (!why.isEmpty())
            return why;
        // The folders must exist before Databases is built over these paths.
        paths.ensureFolders();
        databases = std::make_unique<Databases>(paths);
        databases->setCashbookFile(paths.cashDb());
        window = std::make_unique<ServerFilesWindow>(
            std::make_unique<ServerFilesDatabases>(*databases));
        return {};
    }

    // The web server address points at port 1 on localhost; the picture tests replace it with a
    // running server. online always reports true, so the internet check passes.
    ServerFilesContext context() const
    {
        ServerFilesContext c;
        c.fileServer = server.config(QStringLiteral("ruvo_files"));
        c.userId = userId;
        c.webServer = QStringLiteral("http://127.0.0.1:1");
        c.documentsFolder = paths.sm();
        c.customers = {QStringLiteral("Иванов"), QStringLiteral("Петров")};
        c.customerIndex = -1;
        c.online = [] {
            return true;
        };
        return c;
    }

    QPushButton *button(const char *name) const
    {
        // A missing button records a failure without stopping the test.
        auto *b = window->findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_TRUE(b) << name;
        return b;
    }

    QStringList listed() const
    {
        QStringList names;
        // Each row's UserRole data is collected, not its displayed text.
        for (int i = 0; i < window->fileList()->count(); ++i)
            names << window->fileList()->item(i)->data(Qt::UserRole).toString();
        return names;
    }

    bool idle() const
    {
        // Waits up to 15 seconds for background work to end; false means the window was still
        // busy.
        return waitUntil([this] { return !window->isBusy(); }, 15000);
    }

    ~ServerFilesSetup()
    {
        window.reset();
        // Without a port there is no server, so there is no table to drop.
        if (server.port <= 0)
            return;
        // A separate named connection drops the user's table once the window is gone, so tests
        // leave no tables behind.
        RemoteConnection c(QStringLiteral("cleanup"));
        c.setConfig(server.config(QStringLiteral("ruvo_files")));
        c.open();
        QSqlQuery(QSqlDatabase::database(c.connectionName()))
            .exec(QStringLiteral("DROP TABLE `%1`").arg(userId));
    }
};

// The do-while(false) wrapper makes the macro a single statement.
#define START_SETUP(s)                                                                             \
    do {                                                                                           \
        const QString why = (s).start();                                                           \
        RUVO_SKIP_OR_FAIL_FOR_SERVER(why);                                                         \
    } while (false)

TEST(ServerFilesWindow, UploadsListsDownloadsAndDeletesAnEstimate)
{
    ServerFilesSetup s;
    START_SETUP(s);
    ServerFilesContext c = s.context();
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(s.idle());
    EXPECT_TRUE(s.listed().isEmpty());
    // The tree's first top-level item holds the two customers from the context.
    EXPECT_EQ(s.window->findChild<QTreeWidget *>(QStringLiteral("TreeView2"))
                  ->topLevelItem(0)
                  ->childCount(),
              2);

    // A document never saved has nothing to send.
    s.button("spdSaveSmetaServer")->click();
    // The save button before any file exists only warns.
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Warn),
              QStringList {QStringLiteral("Нельзя сохранить \"Новый документ\"")});

    const QString estimate = s.paths.file(QStringLiteral("Кухня.sim"));
    // The content holds a backslash and both kinds of quote, so the byte comparison after download
    // shows they came back unchanged.
    writeBytes(estimate, "estimate bytes \\ ' \"");
    c.currentFile = estimate;
    // prepare runs again with the current file set, and show follows, as on the first opening.
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(s.idle());
    s.button("spdSaveSmetaServer")->click();
    ASSERT_TRUE(s.idle());
    ASSERT_TRUE(waitUntil([&] { return !s.listed().isEmpty(); }, 10000));
    EXPECT_EQ(s.listed(), QStringList {QStringLiteral("Кухня.sim")});
    // After an estimate is uploaded, RadioButton2 is the checked choice.
    EXPECT_TRUE(s.window->findChild<QRadioButton *>(QStringLiteral("RadioButton2"))->isChecked());

    // The download is proposed in the documents folder and written only
    // where the user confirmed.
    const QString target = s.paths.sm() + QStringLiteral("/скачано/Кухня.sim");
    // The file name answer is where the download is written.
    s.prompts.answerFileName(target);
    s.button("spdLoadServer")->click();
    // Success shows as an information message; only then is the downloaded file compared.
    ASSERT_TRUE(waitUntil(
        [&] { return !s.prompts.texts(RecordingPrompts::Kind::Inform).isEmpty(); }, 10000));
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Inform),
              QStringList {QStringLiteral("Сделано")});
    EXPECT_EQ(bytesOf(target), bytesOf(estimate));

    // Deleting asks for a confirmation, which is answered Yes in advance.
    s.prompts.answerConfirm(true);
    s.button("spdDeleteFile")->click();
    ASSERT_TRUE(s.idle());
    ASSERT_TRUE(waitUntil([&] { return s.listed().isEmpty(); }, 10000));
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty());
}

TEST(ServerFilesWindow, TheWaitForASilentServerIsCancelledAndTheWindowClosesAtOnce)
{
    ServerFilesSetup s;
    START_SETUP(s);
    DrippingMysqlServer drip;
    ServerFilesContext c = s.context();
    // The file server port is moved to the dripping server. The one-minute connect budget means
    // any quick end comes from cancelling, not from a timeout.
    c.fileServer.port = drip.listen();
    ASSERT_GT(c.fileServer.port, 0);
    c.fileServer.connectBudgetMs = 60000;
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(waitUntil([&] { return s.window->isBusy(); }, 5000));
    QPushButton *cancel = s.button("ButtonCancelTransfer");
    ASSERT_TRUE(cancel->isVisible());
    // While it waits, the upload button is disabled and the cancel button is shown.
    EXPECT_FALSE(s.button("spdSaveFileServer")->isEnabled());
    // Cancelling takes effect at once: the busy flag and the buttons are checked with no wait, and
    // no error may appear.
    cancel->click();
    EXPECT_FALSE(s.window->isBusy());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(s.button("spdSaveFileServer")->isEnabled());
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty());

    // Waiting again, the window is closed: it does not wait for the server.
    s.window->prepare(c);
    // Hiding and showing after prepare starts a new wait, as the first show did.
    s.window->hide();
    s.window->show();
    ASSERT_TRUE(waitUntil([&] { return s.window->isBusy(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    s.button("spdClose")->click();
    // Closing and destroying the window must take under two seconds, though the connect budget is
    // a minute.
    s.window.reset();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty());
}

TEST(ServerFilesWindow, AWrongPeopleDatabaseChangesNothing)
{
    ServerFilesSetup s;
    START_SETUP(s);
    // The local people database, as the program made it.
    s.databases->parties().db();
    s.databases->parties().close();
    const QString people = s.paths.partiesDb();
    const QByteArray before = bytesOf(people);
    ASSERT_FALSE(before.isEmpty());

    // An older installation's upload that is not a database at all.
    const QString upload = s.paths.file(QStringLiteral("upload/peoplebase.db"));
    writeBytes(upload, "<html>502 Bad Gateway</html>");
    s.window->prepare(s.context());
    s.window->show();
    ASSERT_TRUE(s.idle());
    // The not-a-database file is uploaded through the general file button.
    s.prompts.answerFileName(upload);
    s.button("spdSaveFileServer")->click();
    ASSERT_TRUE(s.idle());
    ASSERT_TRUE(waitUntil([&] { return !s.listed().isEmpty(); }, 10000));

    // The download target is the live people database itself.
    s.prompts.answerFileName(people);
    s.button("spdLoadServer")->click();
    ASSERT_TRUE(waitUntil([&] { return !s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty(); },
                          10000));
    // "Ошибка", and what is wrong with the file.
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Error),
              QStringList {QStringLiteral("Ошибка\nФайл peoplebase.db не является базой данных")});
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Inform).isEmpty());
    // After the refusal the live file is unchanged, no .bak file lies beside it, and the database
    // is open.
    EXPECT_EQ(bytesOf(people), before);
    EXPECT_EQ(
        QDir(QFileInfo(people).absolutePath()).entryList({QStringLiteral("*.bak")}, QDir::Files),
        QStringList());
    EXPECT_TRUE(s.databases->parties().isOpen());
}

// One name uploaded twice within a second: the list shows two files, and each
// is downloaded and deleted as itself.
TEST(ServerFilesWindow, TwoFilesOfOneNameAndSecondAreEachThemselves)
{
    ServerFilesSetup s;
    START_SETUP(s);
    s.window->prepare(s.context());
    s.window->show();
    ASSERT_TRUE(s.idle());
    {
        // A second connection uploads straight through RemoteFileStore, the way another program
        // would, without the window.
        RemoteConnection c(QStringLiteral("second-program"));
        c.setConfig(s.server.config(QStringLiteral("ruvo_files")));
        c.open();
        RemoteFileStore store(c.connectionName(), QStringLiteral("ruvo_files"), s.userId);
        // Of one length, so that both uploads pass their check.
        for (const char *content : {"first copy", "other copy"}) {
            // Both rows share name, type and both time strings, so the window must tell them apart
            // by something other than these fields.
            const RemoteFileUpload f {QStringLiteral("01.03.2025 12:00:00"),
                                      QStringLiteral("отчёт.txt"),
                                      QStringLiteral(".txt"),
                                      QStringLiteral("01.03.2025 11:00:00"),
                                      QString(),
                                      s.userId,
                                      content,
                                      true};
            ASSERT_TRUE(store.upload(f).succeeded());
        }
    }
    // refresh reloads the list, since the window did not make these uploads.
    s.window->refresh();
    ASSERT_TRUE(waitUntil([&] { return s.listed().size() == 2 && !s.window->isBusy(); }, 10000));

    // Selects a row, clears earlier prompts and downloads to a file named after the row. It waits
    // for any message before reading the file.
    const auto download = [&](int row) {
        s.window->fileList()->setCurrentRow(row);
        s.prompts.clear();
        const QString target = s.paths.sm() + QStringLiteral("/скачано%1.txt").arg(row);
        s.prompts.answerFileName(target);
        s.button("spdLoadServer")->click();
        EXPECT_TRUE(waitUntil([&] { return !s.prompts.messages().isEmpty(); }, 10000));
        return bytesOf(target);
    };
    // Row 1 is downloaded first, so a download that always took the first matching name would fail
    // here.
    EXPECT_EQ(download(1), QByteArray("other copy"));
    EXPECT_EQ(download(0), QByteArray("first copy"));

    // Deleting row 0 must remove only the first copy; the remaining row 0 then holds the other
    // copy.
    s.window->fileList()->setCurrentRow(0);
    s.prompts.answerConfirm(true);
    s.button("spdDeleteFile")->click();
    ASSERT_TRUE(waitUntil([&] { return s.listed().size() == 1 && !s.window->isBusy(); }, 10000));
    EXPECT_EQ(download(0), QByteArray("other copy"));
}

// A cash book as the program makes it, with a few pages of entries.
QByteArray cashBookFile(const QString &path, const QString &note)
{
    {
        // The database object ends with this block, before the file's bytes are read.
        SqliteDatabase db;
        db.open(path);
        for (const QString &statement : DatabaseSchema::cashBook())
            db.exec(statement);
        // 40 rows with notes over 200 characters long make the file span several pages; the test
        // asserts more than four 4096-byte pages.
        for (int i = 0; i < 40; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO cash (date, incoming, note) VALUES ('01.02.2024', '100', ?)"),
                    {note + QString(200, QLatin1Char('.'))});
    }
    return bytesOf(path);
}

void setModified(const QString &path, const QDateTime &time)
{
    QFile f(path);
    // setFileTime works only on an open file, so the file is opened first.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

QStringList cashBackups(const WorkPaths &paths)
{
    // Backups are the cashbase.db.*.bak files in the Sp folder, sorted by name.
    return QDir(paths.file(QStringLiteral("Sp")))
        .entryList({QStringLiteral("cashbase.db.*.bak")}, QDir::Files, QDir::Name);
}

// A cash database on the server replaces the book only when it is a whole
// cash book; each replacement keeps the book it replaced beside it, and a
// refused file brings no "Сделано".
TEST(ServerFilesWindow, ACashDatabaseReplacesTheBookOnlyWhenItIsAWholeCashBook)
{
    ServerFilesSetup s;
    START_SETUP(s);
    const QString live = s.paths.cashDb();
    // The live book is rebuilt with its own note and is dated earlier than every uploaded file.
    QFile::remove(live);
    const QByteArray original = cashBookFile(live, QStringLiteral("запись на компьютере"));
    setModified(live, QDateTime(QDate(2020, 1, 1), QTime(10, 0)));
    const QByteArray whole
        = cashBookFile(s.paths.file(QStringLiteral("phone.db")), QStringLiteral("с сервера"));
    ASSERT_GT(whole.size(), 4 * 4096);

    s.window->prepare(s.context());
    s.window->show();
    ASSERT_TRUE(s.idle());
    int uploads = 0;
    // Each round writes content as cashbase.db in a new folder, uploads it and waits for the list
    // to grow by one. It then downloads onto the live book and waits for any message.
    // askedToReplace prepares a Yes; every prepared answer must have been used.
    auto uploadAndDownload
        = [&](const QString &folder, const QByteArray &content, bool askedToReplace) {
              const QString file = s.paths.file(folder + QStringLiteral("/cashbase.db"));
              writeBytes(file, content);
              setModified(file, QDateTime(QDate(2021, 1, 1), QTime(10, 0)));
              s.prompts.answerFileName(file);
              s.button("spdSaveFileServer")->click();
              ASSERT_TRUE(waitUntil(
                  [&] { return s.listed().size() == uploads + 1 && !s.window->isBusy(); }, 15000));
              ++uploads;
              s.prompts.clear();
              if (askedToReplace)
                  s.prompts.answerConfirm(true);
              s.prompts.answerFileName(live);
              s.button("spdLoadServer")->click();
              ASSERT_TRUE(waitUntil([&] { return !s.prompts.messages().isEmpty(); }, 15000));
              EXPECT_EQ(s.prompts.unanswered(), 0);
          };

    // The two truncated books are half the file and the file less its last 1000 bytes. Empty
    // content means a database with another table, built inside the loop.
    const struct
    {
        const char *name;
        QByteArray content;
        const char *said;
    } refused[] = {
        {"half of a cash book", whole.left(whole.size() / 2), "не полностью"},
        {"cut inside a page", whole.left(whole.size() - 1000), "не полностью"},
        {"an unrelated database", {}, "не является кассовой книгой"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        QByteArray content = c.content;
        if (content.isEmpty()) {
            const QString other = s.paths.file(QStringLiteral("notes.db"));
            SqliteDatabase db;
            db.open(other);
            db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
            db.close();
            content = bytesOf(other);
        }
        // Each upload's folder is named by the upload count, so no two rounds share a file.
        uploadAndDownload(QStringLiteral("upload%1").arg(uploads), content, false);
        const QStringList errors = s.prompts.texts(RecordingPrompts::Kind::Error);
        ASSERT_EQ(errors.size(), 1) << s.prompts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Ошибка\n")))
            << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QString::fromUtf8(c.said)))
            << errors.first().toStdString();
        EXPECT_FALSE(
            s.prompts.texts(RecordingPrompts::Kind::Inform).contains(QStringLiteral("Сделано")));
        // A refused file leaves the live book unchanged byte for byte and makes no backup.
        EXPECT_EQ(bytesOf(live), original);
        EXPECT_TRUE(cashBackups(s.paths).isEmpty());
    }

    // The whole book replaces the local one, which is kept.
    uploadAndDownload(QStringLiteral("upload-whole"), whole, false);
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Inform),
              QStringList {QStringLiteral("Сделано")});
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty());
    // The first note in the live book must begin with the server copy's 9-character note.
    EXPECT_EQ(s.databases->cashBook()
                  .db()
                  .scalar(QStringLiteral("SELECT note FROM cash LIMIT 1"))
                  .left(9),
              QStringLiteral("с сервера"));
    QStringList backups = cashBackups(s.paths);
    ASSERT_EQ(backups.size(), 1);
    const QString first = s.paths.file(QStringLiteral("Sp/") + backups.first());
    EXPECT_EQ(bytesOf(first), original);

    // A second download keeps a second backup and leaves the first alone.
    s.databases->cashBook().close();
    const QByteArray beforeSecond = bytesOf(live);
    // This second download expects a replace confirmation, which is answered Yes.
    uploadAndDownload(QStringLiteral("upload-again"), whole, true);
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Inform),
              QStringList {QStringLiteral("Сделано")});
    backups = cashBackups(s.paths);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(bytesOf(first), original);
    // Removing the first backup's name leaves the new backup, which must hold the book as it was
    // before this download.
    backups.removeOne(QFileInfo(first).fileName());
    EXPECT_EQ(bytesOf(s.paths.file(QStringLiteral("Sp/") + backups.first())), beforeSecond);
}

TEST(ServerFilesWindow, APictureGoesToTheWebServerIsPreviewedFetchedAndDeleted)
{
    ServerFilesSetup s;
    START_SETUP(s);
    QTemporaryDir site;
    TestWebServer web;
    RUVO_START_WEB_SERVER(web, site.path());
    ServerFilesContext c = s.context();
    c.webServer = web.baseUrl();
    c.customerIndex = 0; // "Иванов", not in the people database: the key is the name
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(s.idle());

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString picture = s.paths.file(QStringLiteral("план.png"));
    ASSERT_TRUE(image.save(picture));
    s.prompts.answerFileName(picture);
    s.button("spdSaveFileServer")->click();
    ASSERT_TRUE(waitUntil([&] { return !s.listed().isEmpty(); }, 15000));
    EXPECT_EQ(s.listed(), QStringList {QStringLiteral("план.png")});
    EXPECT_TRUE(s.window->findChild<QRadioButton *>(QStringLiteral("RadioButton7"))->isChecked());
    // On the web server the picture sits under the user id and the customer's folder.
    const QString onServer = site.path() + QStringLiteral("/files/base_ruvo_s/") + s.userId
        + QStringLiteral("/Picture/Иванов/план.png");
    EXPECT_EQ(bytesOf(onServer), bytesOf(picture));

    auto *preview = s.window->findChild<QLabel *>(QStringLiteral("WebBrowser1"));
    ASSERT_TRUE(waitUntil([&] { return !preview->pixmap().isNull(); }, 10000));
    // The 40-pixel-wide picture is previewed 250 pixels wide.
    EXPECT_EQ(preview->pixmap().width(), 250);

    const QString target = s.paths.sm() + QStringLiteral("/Иванов/Picture/план.png");
    s.prompts.answerFileName(target);
    s.button("spdLoadServer")->click();
    ASSERT_TRUE(waitUntil(
        [&] { return !s.prompts.texts(RecordingPrompts::Kind::Inform).isEmpty(); }, 10000));
    EXPECT_EQ(bytesOf(target), bytesOf(picture));

    s.prompts.answerConfirm(true);
    s.button("spdDeleteFile")->click();
    ASSERT_TRUE(waitUntil([&] { return s.listed().isEmpty() && !s.window->isBusy(); }, 15000));
    EXPECT_FALSE(QFile::exists(onServer));
    // There are two information messages: one for the download and one for the delete.
    EXPECT_EQ(s.prompts.texts(RecordingPrompts::Kind::Inform),
              QStringList({QStringLiteral("Сделано"), QStringLiteral("Сделано")}));
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Error).isEmpty());
}

// A row whose picture name reaches into another folder (here another
// customer's) is deleted from the table, but no request goes to the web
// server with its name: the other picture stays, and the user reads why.
TEST(ServerFilesWindow, APictureNameFromTheServerNeverReachesAnotherFolder)
{
    ServerFilesSetup s;
    START_SETUP(s);
    QTemporaryDir site;
    TestWebServer web;
    RUVO_START_WEB_SERVER(web, site.path());
    ServerFilesContext c = s.context();
    c.webServer = web.baseUrl();
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(s.idle());
    const QString other = site.path() + QStringLiteral("/files/base_ruvo_s/") + s.userId
        + QStringLiteral("/Picture/Петров/план.png");
    // Another customer's picture, placed where the hostile name points.
    writeBytes(other, "Petrov's plan");
    {
        RemoteConnection db(QStringLiteral("hostile-row"));
        db.setConfig(s.server.config(QStringLiteral("ruvo_files")));
        db.open();
        QSqlQuery q(QSqlDatabase::database(db.connectionName()));
        // The row is inserted directly, with a name that contains a folder separator, and the
        // window lists it unchanged.
        q.prepare(
            QStringLiteral("INSERT INTO `%1` (data, name, type, datefile, address, user, file) "
                           "VALUES ('01.02.2024 10:00:00', ?, '.png', '', '', ?, '')")
                .arg(s.userId));
        q.addBindValue(QStringLiteral("Петров/план.png"));
        q.addBindValue(s.userId);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    s.window->refresh();
    ASSERT_TRUE(waitUntil(
        [&] { return s.listed() == QStringList {QStringLiteral("Петров/план.png")}; }, 10000))
        << s.listed().join(QLatin1Char('|')).toStdString();

    s.prompts.answerConfirm(true);
    s.button("spdDeleteFile")->click();
    ASSERT_TRUE(waitUntil([&] { return s.listed().isEmpty() && !s.window->isBusy(); }, 15000));
    // The other customer's picture keeps its content.
    EXPECT_EQ(bytesOf(other), QByteArray("Petrov's plan"));
    const QList<RecordingPrompts::Prompt> &asked = s.prompts.prompts();
    // An error prompt whose text is just the error title must be among the prompts.
    bool told = false;
    for (const RecordingPrompts::Prompt &p : asked)
        told = told
            || (p.kind == RecordingPrompts::Kind::Error && p.text == QStringLiteral("Ошибка"));
    EXPECT_TRUE(told) << s.prompts.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(ServerFilesWindow, WithoutInternetNothingIsAsked)
{
    ServerFilesSetup s;
    START_SETUP(s);
    ServerFilesContext c = s.context();
    c.online = [] {
        return false;
    };
    s.window->prepare(c);
    s.window->show();
    ASSERT_TRUE(s.idle());
    // The prepared file name must stay unused: with online false, the upload stops at a warning
    // before any file is asked for.
    s.prompts.answerFileName(s.paths.iniFile());
    s.button("spdSaveFileServer")->click();
    EXPECT_EQ(s.prompts.unanswered(), 1);
    EXPECT_TRUE(s.prompts.texts(RecordingPrompts::Kind::Warn)
                    .contains(QStringLiteral("Отсутствует подключение к интернету")));
}

} // namespace

namespace {

TEST(ServerFilesWindow, TheMainWindowButtonAndMenuItemOpenIt)
{
    MainWindowFixture f;
    // Two actions, looked up by object name.
    for (const char *name : {"spdServerSave", "MServerFiles"}) {
        SCOPED_TRACE(name);
        QString opened;
        f.prompts.answerDialog([&](QDialog &d) {
            opened = d.objectName() + QLatin1Char('|') + d.windowTitle();
            // Returning 0 closes the dialog once its name and title are recorded.
            return 0;
        });
        auto *action = f.window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        // Without internet, a warning is expected instead of the window.
        if (internetAvailable())
            EXPECT_EQ(opened, QStringLiteral("TServerSmeta|Файлы на сервере Руво"));
        else
            EXPECT_TRUE(f.prompts.texts(RecordingPrompts::Kind::Warn)
                            .contains(QStringLiteral("Отсутствует подключение к интернету")));
    }
}

} // namespace

namespace {

// A cash database fetched from the storage ends, answered Yes or No, with the
// merge of the phone's exchange file beside the book: its customers reach the
// people database and the main window's picker.
TEST(ServerFilesWindow, ACashDatabaseFromTheServerIsFollowedByThePhonesMerge)
{
    MainWindowFixture f;
    if (!internetAvailable())
        GTEST_SKIP() << "the system reports no internet connection";
    // A customer and an object go into the phone book's database, which is then closed so the
    // merge can read the file.
    for (const char *sql : {"INSERT INTO customer (_id, fio) VALUES (5, 'Сидоров')",
                            "INSERT INTO Object (_id, object, fio) VALUES (5, 'Гараж', 'Сидоров')"})
        f.databases->mobileCashBook().db().exec(QString::fromUtf8(sql));
    f.databases->mobileCashBook().close();
    auto *customers = f.window->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"));
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->findText(QStringLiteral("Сидоров")), -1);

    // The answer emits cashDatabaseArrived with the live book's file, as if a cash database had
    // just been fetched.
    f.prompts.answerDialog([&](QDialog &d) {
        auto *w = qobject_cast<ServerFilesWindow *>(&d);
        EXPECT_TRUE(w);
        if (w)
            emit w->cashDatabaseArrived(f.databases->cashBook().file());
        return 0;
    });
    f.window->findChild<QAction *>(QStringLiteral("MServerFiles"))->trigger();

    EXPECT_EQ(f.databases->parties()
                  .db()
                  .query(QStringLiteral("SELECT fio FROM customer WHERE fio='Сидоров'"))
                  .rows.size(),
              1);
    EXPECT_NE(customers->findText(QStringLiteral("Сидоров")), -1);
}

} // namespace
