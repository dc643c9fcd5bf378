/*
 * Drives two output commands through a main-window fixture whose file dialogs and messages are
 * scripted, and answers the first file dialog with a database of the working folder. The save-as
 * test loops over three such answers: the catalogue file itself, a symbolic link to the material
 * lists and a hard link to the catalogue. Each answer is followed by an acceptable name, and the
 * test checks for two save dialogs, one warning that names the file's role, the database bytes
 * unchanged and the session moved to the second name. The stock export test checks the same
 * refusal, and that the injected file opener is never called.
 */
#include "FileFaults.h"
#include "ui/UiTestSupport.h"
#include "ui/stock/WarehouseWindow.h"

#include <QAction>
#include <QFileInfo>
#include <unistd.h>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// "Сохранить как..." answered with a file the working folder lives on: the
// window says what the file is, asks again, and saves where the second
// answer says; the database is as it was.
TEST(OutputDialog, SaveAsOverAWorkingFolderFileIsRefusedAndAskedAgain)
{
    test::MainWindowFixture w;
    const QString linkToLists = w.dir.filePath(QStringLiteral("Sm/списки.sim"));
    // QFile::link makes a symbolic link, so this path differs from the database's but resolves to
    // it.
    ASSERT_TRUE(QFile::link(w.paths.materialListsDb(), linkToLists));
    const QString hardLinkToRates = w.dir.filePath(QStringLiteral("Sm/расценки.sim"));
    // POSIX ::link makes a hard link, a second directory entry for the same file with no link to
    // resolve; a result of 0 means it was made.
    ASSERT_EQ(::link(QFile::encodeName(w.paths.catalogueDb()).constData(),
                     QFile::encodeName(hardLinkToRates).constData()),
              0);
    // kept is the real database whose bytes must not change; named is the wording the warning must
    // contain.
    const struct
    {
        QString answer;
        QString kept;
        const char *named;
    } cases[] = {
        {w.paths.catalogueDb(), w.paths.catalogueDb(), "база данных рабочей папки"},
        {linkToLists, w.paths.materialListsDb(), "база данных рабочей папки"},
        {hardLinkToRates, w.paths.catalogueDb(), "база данных рабочей папки"},
    };
    QAction *saveAs = w.window->findChild<QAction *>(QStringLiteral("spdSaveKak"));
    ASSERT_TRUE(saveAs);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        ASSERT_TRUE(QFileInfo::exists(c.kept));
        const QByteArray kept = test::bytes(c.kept);
        // Each case gets its own name (смета 1.sim, 2, 3), so the existence check below can only
        // pass through this case's save.
        const QString good = w.dir.filePath(QStringLiteral("Sm/смета %1.sim").arg(++n));
        // Clears what the previous case recorded, so the counts below belong to this trigger
        // alone.
        w.prompts.clear();
        w.prompts.answerFileName(c.answer).answerFileName(good);
        saveAs->trigger();
        // Two save dialogs: the refused answer and the accepted one.
        EXPECT_EQ(w.prompts.texts(Kind::SaveFile).size(), 2);
        const QStringList warnings = w.prompts.texts(Kind::Warn);
        ASSERT_EQ(warnings.size(), 1) << w.prompts.messages().join(u'\n').toStdString();
        EXPECT_TRUE(warnings.first().contains(QString::fromUtf8(c.named)))
            << warnings.first().toStdString();
        EXPECT_TRUE(warnings.first().contains(QStringLiteral("Укажите другой файл")));
        EXPECT_EQ(test::bytes(c.kept), kept);
        EXPECT_TRUE(QFileInfo::exists(good));
        EXPECT_EQ(w.session->filePath(), good);
    }
}

// "Отправить склад в Excel" answered with the live materials database:
// refused, and a cancelled second dialog writes and opens nothing.
TEST(OutputDialog, StockExportOverTheMaterialsDatabaseIsRefused)
{
    test::MainWindowFixture w;
    WarehouseWindow *stock = w.window->warehouseWindow();
    ASSERT_TRUE(stock);
    QStringList opened;
    // Records paths instead of opening them, so a written export would show up in opened.
    stock->setFileOpener([&opened](const QString &path) { opened << path; });
    const QByteArray lists = test::bytes(w.paths.materialListsDb());
    // Only the first save dialog is given a name; the second gets no answer from the script.
    w.prompts.answerFileName(w.paths.materialListsDb());
    QAction *send = stock->findChild<QAction *>(QStringLiteral("spdSendExcel"));
    ASSERT_TRUE(send);
    send->trigger();
    EXPECT_EQ(w.prompts.texts(Kind::SaveFile).size(), 2);
    ASSERT_EQ(w.prompts.texts(Kind::Warn).size(), 1)
        << w.prompts.messages().join(u'\n').toStdString();
    // Here the warning must quote the database path itself.
    EXPECT_TRUE(w.prompts.texts(Kind::Warn).first().contains(w.paths.materialListsDb()));
    EXPECT_EQ(test::bytes(w.paths.materialListsDb()), lists);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
