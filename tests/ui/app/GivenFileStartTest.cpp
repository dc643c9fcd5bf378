// A start with a file named on the command line, as the program makes it:
// the file is given to the window before it is first shown.
#include "ui/UiTestSupport.h"
#include "ui/app/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// The window of one start on `paths`, told of `given` before it shows.
struct StartWithFile
{
    test::RecordingPrompts prompts;
    std::unique_ptr<Databases> databases;
    std::unique_ptr<EstimateSession> session;
    std::unique_ptr<MainWindow> window;
    int replaced = 0; // documents the session took in turn

    StartWithFile(const WorkPaths &paths, const QString &given)
    {
        databases = std::make_unique<Databases>(paths);
        session = std::make_unique<EstimateSession>(databases.get());
        QObject::connect(session.get(), &EstimateSession::documentReplaced, [this] { ++replaced; });
        window = std::make_unique<MainWindow>(paths, *session);
        window->resize(1200, 800);
        window->openGivenFile(given);
        window->show();
        QApplication::processEvents();
    }
    ~StartWithFile()
    {
        window.reset();
        session.reset();
    }
};

TEST(GivenFileStart, TheFileTakesTheNewDocumentsPlace)
{
    QTemporaryDir dir;
    const WorkPaths paths(dir.path());
    const QString file = dir.filePath(QStringLiteral("Sm/Кухня.sim"));
    {
        StartWithFile first(paths, QString());
        first.session->grid().appendRow();
        first.session->grid().appendRow();
        first.prompts.answerFileName(file);
        ASSERT_TRUE(first.window->saveDocumentAs().succeeded());
        ASSERT_TRUE(first.window->close());
    }

    StartWithFile s(paths, file);
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join(u'\n').toStdString();
    // Opened at once: no new document was made first and thrown away.
    EXPECT_EQ(s.replaced, 1);
    EXPECT_EQ(s.session->filePath(), file);
    EXPECT_EQ(s.session->grid().rowCount(), 3);
    EXPECT_FALSE(s.session->isModified());
    EXPECT_EQ(s.window->findChild<QTabWidget *>(QStringLiteral("TabControl1"))->tabText(0),
              s.session->title());
    // Opening records nothing in the recent list; the earlier save-as did.
    const QList<QAction *> recent = s.window->recentMenu()->actions();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.first()->data().toString(), file);
}

TEST(GivenFileStart, AFileThatDoesNotOpenLeavesANewDocument)
{
    struct Case
    {
        const char *name;
        QByteArray content; // empty: no file at all
    };
    const Case cases[] = {
        {"missing", {}},
        {"not an estimate", QByteArray(2048, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const WorkPaths paths(dir.path());
        paths.ensureFolders();
        const QString file = dir.filePath(QStringLiteral("Sm/broken.sim"));
        if (!c.content.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        StartWithFile s(paths, file);
        EXPECT_EQ(s.prompts.texts(test::RecordingPrompts::Kind::Error).size()
                      + s.prompts.texts(test::RecordingPrompts::Kind::Warn).size(),
                  1)
            << s.prompts.messages().join(u'\n').toStdString();
        EXPECT_FALSE(s.session->hasFile());
        EXPECT_EQ(s.session->grid().rowCount(), 1);
        EXPECT_FALSE(s.session->isModified());
    }
}

// A start that fails half-way has nothing to open the file into: it says
// why once and the window stays up.
TEST(GivenFileStart, AStartThatFailsOpensNothing)
{
    QTemporaryDir dir;
    const WorkPaths paths(dir.path());
    paths.ensureFolders();
    const QString file = dir.filePath(QStringLiteral("Sm/any.sim"));
    QFile price(paths.catalogueDb());
    ASSERT_TRUE(price.open(QIODevice::WriteOnly));
    price.write(QByteArray(4096, 'x')); // not a database
    price.close();

    StartWithFile s(paths, file);
    const QStringList messages = s.prompts.messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Запуск не завершён")));
    EXPECT_FALSE(s.session->hasFile());
    EXPECT_TRUE(s.window->isVisible());
}

// Nor does a file another start hands over later, nor «Создать»: the
// document services that a document is shown with were never built.
TEST(GivenFileStart, AFileHandedOverAfterAFailedStartIsNotOpened)
{
    QTemporaryDir dir;
    const WorkPaths paths(dir.path());
    const QString file = dir.filePath(QStringLiteral("Sm/Кухня.sim"));
    {
        StartWithFile first(paths, QString());
        first.prompts.answerFileName(file);
        ASSERT_TRUE(first.window->saveDocumentAs().succeeded());
        ASSERT_TRUE(first.window->close());
    }
    QFile settings(paths.iniFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(QByteArray(4096, 'x')); // not a database
    settings.close();

    StartWithFile s(paths, QString());
    ASSERT_EQ(s.prompts.messages().size(), 1) << s.prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(s.prompts.messages().first().startsWith(QStringLiteral("Запуск не завершён")));
    s.window->openHandedOver({file});
    s.window->openGivenFile(file);
    s.window->createDocument();
    EXPECT_FALSE(s.session->hasFile());
    EXPECT_EQ(s.prompts.messages().size(), 1);
}

// The working copy of the last document is written without waiting for the
// disk; one a power cut broke is made anew, and the given file opens as if
// nothing had happened.
TEST(GivenFileStart, ABrokenWorkingCopyDoesNotStopTheStart)
{
    QTemporaryDir dir;
    const WorkPaths paths(dir.path());
    const QString file = dir.filePath(QStringLiteral("Sm/Кухня.sim"));
    {
        StartWithFile first(paths, QString());
        first.session->grid().appendRow();
        first.prompts.answerFileName(file);
        ASSERT_TRUE(first.window->saveDocumentAs().succeeded());
        ASSERT_TRUE(first.window->close());
    }
    QFile working(paths.estimateDb());
    ASSERT_TRUE(working.open(QIODevice::ReadWrite));
    working.write(QByteArray(100, '\x5a')); // the header and the first page's start
    working.close();

    StartWithFile s(paths, file);
    EXPECT_TRUE(s.prompts.messages().isEmpty()) << s.prompts.messages().join(u'\n').toStdString();
    EXPECT_EQ(s.session->filePath(), file);
    EXPECT_EQ(s.session->grid().rowCount(), 2);
    EXPECT_FALSE(s.session->isModified());
}

} // namespace
