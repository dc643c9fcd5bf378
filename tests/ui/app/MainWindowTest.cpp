/*
 * Tests of the main window's start, close, menus, view modes, companion listener and several
 * dialogs. Each test builds a MainWindowFixture, either through Started at 1200×800 or directly
 * with a callback that prepares the working folder and settings before the window starts. Tests
 * then drive the window through its public methods, actions and signals. Answers to prompts are
 * queued before the call that asks for them, and the questions asked are read back from the
 * recording prompts afterwards. Effects are checked in the session, the databases and the settings
 * file on disk.
 */
#include "ui/app/MainWindow.h"
#include "core/data/Databases.h"
#include "core/output/CompanionJob.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/UiTestSupport.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// A started main window on a fresh working folder.
struct Started : test::MainWindowFixture
{
    // Plain pointers to the window and databases that the fixture owns. They are initialised from
    // base members, so they stay valid for this object's life.
    MainWindow *form = window.get();
    Databases *module = databases.get();

    Started() : test::MainWindowFixture(QSize(1200, 800)) { }
    // Returns how many yes/no/cancel questions were asked and fails the test if any of them is not
    // the save question.
    int questions() const
    {
        const QStringList asked = prompts.texts(test::RecordingPrompts::Kind::YesNoCancel);
        for (const QString &text : asked)
            EXPECT_EQ(text, QStringLiteral("Сохранить изменения?"));
        return int(asked.size());
    }
    // Opens the settings file afresh on each call, so it sees whatever the window has written up
    // to now. It checks only that the key exists in section View, not its value.
    bool settingWritten(const char *key)
    {
        IniFile ini(paths.iniFile());
        return ini.valueExists(QStringLiteral("View"), QString::fromLatin1(key));
    }
};

// Separators are skipped, so the lists compare command texts only.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

TEST(MainWindow, FirstStartBuildsTheFrame)
{
    Started s;
    EXPECT_TRUE(s.form->startupDone());
    EXPECT_TRUE(s.form->windowTitle().startsWith(QStringLiteral("Руво-Смета 7.")));
    // After a first start in a fresh working folder, these folders and databases must exist.
    for (const char *f : {"Sh", "Sp", "Sm", "IniFile.db", "Sp/price.db", "Sp/peoplebase.db"})
        EXPECT_TRUE(QFileInfo::exists(s.paths.file(QString::fromLatin1(f)))) << f;
    // The start writes the update check setting, and the new document must not be marked modified.
    EXPECT_TRUE(s.settingWritten("MUpdateCheck"));
    EXPECT_FALSE(s.session->isModified());

    QMap<QString, QStringList> menus;
    // Top-level menu items are keyed by their text. An item without a submenu maps to an empty
    // list.
    for (QAction *a : s.form->menuBar()->actions())
        menus.insert(a->text(), a->menu() ? menuTexts(a->menu()) : QStringList());
    EXPECT_EQ(
        menus.value(QStringLiteral("Файл")),
        QStringList({"Папка по умолчанию для документов", "Создавать папки для каждого заказчика",
                     "Создать", "Открыть", "Поиск документа в папках",
                     "Открыть папку с изображениями", "Последние документы", "Сохранить",
                     "Сохранить как...", "Файлы на сервере", "Предварительный просмотр", "Печать",
                     "Экспорт в формат PDF", "Экспорт в формат Excel", "Выход"}));
    EXPECT_EQ(menus.value(QStringLiteral("Документ")),
              QStringList({"Отправить по почте смету в формате Excel", "Выписать счёт", "Договор",
                           "Редактор коэффициентов", "Параметры документа", "Данные подрядчика",
                           "Заказчики и объекты", "Схемы помещений"}));
    EXPECT_EQ(menus.value(QStringLiteral("Обновление")),
              QStringList({"Проверять обновление", "Восстановить предыдущую версию",
                           "Получать информацию от автора", "Посмотреть полученную информацию"}));
    EXPECT_EQ(menus.value(QStringLiteral("Контакты")),
              QStringList({"Отправить письмо", "Номер телефона", "Web страница"}));
    EXPECT_TRUE(menus.contains(QStringLiteral("Справка")));

    // Item 2 of the template selector is the local resource estimate. The heading texts test below
    // renames it.
    auto *templateIndex = s.form->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
    ASSERT_TRUE(templateIndex);
    EXPECT_EQ(templateIndex->itemText(2), QStringLiteral("Локальный ресурсный сметный расчет"));
}

// The user identifier is the cash books' password: a start with it stored
// blank says so and leaves it for the user to restore; a new one would lock
// the cash book away for good.
TEST(MainWindow, AStartWithABlankUserIdentifierSaysSoAndMakesNoNewOne)
{
    // The callback runs before the window starts. It stores a blank user id and turns off the
    // update check and info fetching, so no other messages mix in.
    test::MainWindowFixture f(QSize(1200, 800), [](const WorkPaths &paths) {
        IniFile ini(paths.iniFile());
        settings::userId.write(ini, QString());
        settings::checkForUpdates.write(ini, false);
        settings::showInfo.write(ini, false);
    });
    // Exactly one error is expected, and it must mention the user identifier. If the count is
    // wrong, every message is printed.
    const QStringList errors = f.prompts.texts(test::RecordingPrompts::Kind::Error);
    ASSERT_EQ(errors.size(), 1) << f.prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("идентификатор пользователя")))
        << errors.first().toStdString();
    // After close, the stored id must still be blank: neither the start nor the settings written
    // at close replaced it.
    f.window->close();
    IniFile ini(f.paths.iniFile());
    EXPECT_EQ(settings::userId.read(ini), QString());
}

TEST(MainWindow, CloseQuestionOnlyGoesOnWhenTheDocumentIsSafe)
{
    using Answer = Prompts::Answer;
    struct Case
    {
        Answer answer;
        bool saveSucceeds;
        bool closes;
    };
    // Cancel keeps the window. Yes with a failing save also keeps it. Yes with a successful save
    // closes it, and No closes it without saving. saveSucceeds matters only when the answer is
    // Yes.
    const Case cases[] = {
        {Answer::Cancel, true, false},
        {Answer::Yes, false, false}, // a failed save keeps the window and the changes
        {Answer::Yes, true, true},
        {Answer::No, false, true},
    };
    for (const Case &c : cases) {
        Started s;
        s.prompts.answerYesNoCancel(c.answer);
        // The document has no file yet: saving asks for one. A folder that
        // does not exist makes the save fail.
        s.prompts.answerFileName(s.dir.filePath(c.saveSucceeds ? QStringLiteral("Sm/a.sim")
                                                               : QStringLiteral("no/a.sim")));
        s.form->markModified();
        EXPECT_TRUE(s.session->isModified());
        // One save question is asked in every case, whatever the outcome.
        EXPECT_EQ(s.form->close(), c.closes) << int(c.answer);
        EXPECT_EQ(s.questions(), 1);
        // A file dialog is asked for only on Yes, because the document has no path yet.
        EXPECT_EQ(s.prompts.texts(test::RecordingPrompts::Kind::SaveFile).size(),
                  c.answer == Answer::Yes ? 1 : 0);
        // Only a successful save leaves the document clean.
        EXPECT_EQ(s.session->isModified(), !(c.answer == Answer::Yes && c.saveSucceeds));
        // Settings are written only when the close goes ahead.
        EXPECT_EQ(s.settingWritten("PanelDocLeft"), c.closes) << int(c.answer);
    }
}

TEST(MainWindow, CleanDocumentClosesWithoutQuestion)
{
    Started s;
    EXPECT_TRUE(s.form->close());
    EXPECT_EQ(s.questions(), 0);
    // Closing a clean document writes the panel settings and closes the parties database.
    EXPECT_TRUE(s.settingWritten("PanelRasRight"));
    EXPECT_FALSE(s.module->parties().isOpen());
}

TEST(MainWindow, RecentMenuNewestFirstWithAmpersandsKept)
{
    Started s;
    // Two saved documents, the second with an ampersand in its name.
    const QString first = s.dir.filePath(QStringLiteral("Sm/first.sim"));
    // The ampersand in this name checks that menu texts escape it while the stored path stays
    // exact.
    const QString second = s.dir.filePath(QStringLiteral("Sm/R&D смета.sim"));
    // Each path is saved in turn, so the second one is the most recent.
    for (const QString &p : {first, second}) {
        s.prompts.answerFileName(p);
        ASSERT_TRUE(s.form->saveDocumentAs().succeeded());
    }
    // A new document keeps both saved files in the recent menu: two items, newest first.
    s.form->createDocument();
    const QList<QAction *> items = s.form->recentMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    // The & is doubled in the text so that it shows literally instead of marking a shortcut. data
    // keeps the real path, and that path is what gets opened.
    EXPECT_EQ(items.at(0)->text(), QString(second).replace(u'&', QStringLiteral("&&")));
    EXPECT_EQ(items.at(0)->data().toString(), second);
    EXPECT_EQ(items.at(1)->data().toString(), first);
    items.at(0)->trigger();
    EXPECT_EQ(s.session->filePath(), second);

    // Modified and the user cancels: nothing is opened.
    s.form->markModified();
    // Cancelling the save question drops the open, so the path stays the same and the changes
    // remain.
    s.prompts.answerYesNoCancel(Prompts::Answer::Cancel);
    items.at(1)->trigger();
    EXPECT_EQ(s.session->filePath(), second);
    EXPECT_TRUE(s.session->isModified());
}

// "Смета" and "Расценки" show one area over the whole height and hide the
// other; "50/50" brings both back, split by the resize rule.
TEST(MainWindow, ViewModesShowOneAreaOrBoth)
{
    Started s;
    auto *splitter = s.form->findChild<QWidget *>(QStringLiteral("SplitterCentre"));
    auto *document = s.form->findChild<QWidget *>(QStringLiteral("LayoutDoc"));
    ASSERT_TRUE(splitter && document);
    QWidget *catalogue = s.form->cataloguePanel();
    // Measured before any mode change. The expected heights below are derived from this value.
    const int client = splitter->height();
    struct Case
    {
        int mode;
        bool documentShown, catalogueShown;
        int documentHeight;
    };
    // Mode 1 shows only the document at full height. Mode 2 shows only the catalogue, with a
    // document height of 0. Mode 0 shows both, with the document at half minus 50; for example, a
    // client height of 600 gives 250.
    for (const Case &c : {Case {1, true, false, client}, Case {2, false, true, 0},
                          Case {0, true, true, client / 2 - 50}}) {
        SCOPED_TRACE(c.mode);
        s.form->setViewMode(c.mode);
        // Processing events lets the layout apply visibility and sizes before they are read.
        QApplication::processEvents();
        EXPECT_EQ(document->isVisible(), c.documentShown);
        EXPECT_EQ(catalogue->isVisible(), c.catalogueShown);
        EXPECT_EQ(s.form->documentAreaHeight(), c.documentHeight);
    }
}

TEST(MainWindow, CompanionModeOpensTheListenerAndDisablesMail)
{
    Started s;
    // In the default route the listener is closed.
    EXPECT_FALSE(s.form->listener().isListening());
    // A free port stands in for the fixed one, which this machine may have
    // given to another program: an open listener stays on its port.
    ASSERT_TRUE(s.form->listener().open(0));
    // Port 0 lets the system choose a free port, which is read back here.
    const quint16 port = s.form->listener().port();
    // Route 1 keeps the listener on the port it already has and disables sending mail.
    s.form->setExportRoute(1);
    ASSERT_TRUE(s.form->listener().isListening());
    EXPECT_EQ(s.form->listener().port(), port);
    auto *mail = s.form->findChild<QAction *>(QStringLiteral("spdMail"));
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->isEnabled());

    QList<ListenerCommand> got;
    // Records each command the window passes on from the listener.
    QObject::connect(s.form, &MainWindow::listenerCommand, [&](ListenerCommand c) { got << c; });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(2000));
    // Sends the raw command text and disconnects. The listener handles it through the event loop,
    // so the test waits up to 5 s for the signal.
    client.write("BeforeExport");
    client.waitForBytesWritten(1000);
    client.disconnectFromHost();
    EXPECT_TRUE(test::waitUntil([&got] { return !got.isEmpty(); }, 5000));
    EXPECT_EQ(got, QList<ListenerCommand> {ListenerCommand::BeforeExport});

    // Route 0 closes the listener and enables mail again.
    s.form->setExportRoute(0);
    EXPECT_FALSE(s.form->listener().isListening());
    EXPECT_TRUE(mail->isEnabled());
}

// The fixed port taken by another program: told once in the status line.
TEST(MainWindow, CompanionModeWithItsPortTakenTellsOnce)
{
    // Whether this test gets the port or another program on the machine holds
    // it, it is taken for the window.
    QTcpServer other;
    // Whether or not this listen succeeds, the port is taken when the window starts.
    other.listen(QHostAddress::LocalHost, LocalListener::kPort);
    Started s;
    // Turning companion mode on with the port taken leaves the listener closed and puts a message
    // in the status line.
    s.form->setExportRoute(1);
    EXPECT_FALSE(s.form->listener().isListening());
    EXPECT_TRUE(s.form->statusLabel()->text().startsWith(
        QStringLiteral("Порт 7777 занят: команды Руво-менеджера не будут приниматься")))
        << s.form->statusLabel()->text().toStdString();
    // After the label is cleared, turning the mode off and on again leaves it empty: the message
    // is shown once only.
    s.form->statusLabel()->clear();
    s.form->setExportRoute(0);
    s.form->setExportRoute(1);
    EXPECT_TRUE(s.form->statusLabel()->text().isEmpty())
        << s.form->statusLabel()->text().toStdString();
    // Back to route 0 before the fixture is destroyed.
    s.form->setExportRoute(0);
}

TEST(MainWindow, ListenerCommandsReachTheirOperations)
{
    Started s;
    CataloguePanel *catalogue = s.form->cataloguePanel();
    auto names = [&] {
        QStringList n;
        for (const CatalogueRow &r : catalogue->model()->rows())
            n << r.nameras;
        return n;
    };
    // The companion imported a rate while the panel shows a word filter.
    const int all = int(catalogue->model()->rows().size());
    // The word filter narrows the catalogue rows. The row-count check that follows proves the
    // filter took effect.
    catalogue->wordFilter()->setEditText(QStringLiteral("штукатурка"));
    catalogue->applyFilter();
    ASSERT_LT(catalogue->model()->rows().size(), all);
    // The row goes straight into the database, bypassing the panel, so only a reload can make it
    // appear.
    s.module->catalogue().db().exec(
        QStringLiteral("INSERT INTO price1 (edras, nameras, edizm, rub) VALUES "
                       "('99-1', 'Монтаж импортированный', 'шт', '10')"));
    // The signal is emitted directly, skipping the network. Afterwards all rows plus the new one
    // are shown: the filter was dropped and the data reloaded.
    emit s.form->listener().commandReceived(ListenerCommand::ImportPriceEnd);
    EXPECT_EQ(catalogue->model()->rows().size(), all + 1);
    EXPECT_TRUE(names().contains(QStringLiteral("Монтаж импортированный")));

    catalogue->listMatPanel()->hide();
    // The materials import end shows the materials panel again.
    emit s.form->listener().commandReceived(ListenerCommand::ImportMatEnd);
    EXPECT_TRUE(catalogue->listMatPanel()->isVisible());

    // "BeforeExport" runs the preview; in companion mode the companion gets
    // the document as the window holds it now, not as last saved.
    const QString file = s.dir.filePath(QStringLiteral("Sm/Ванная.sim"));
    s.prompts.answerFileName(file);
    // The document is saved first so it has a file name. The grid is changed after the save, so
    // the job must carry rows that were never saved.
    ASSERT_TRUE(s.form->saveDocumentAs().succeeded());
    EstimateRow row;
    row.cell(colNameRabDoc) = QStringLiteral("Укладка плитки после сохранения");
    row.cell(colKolvoDoc) = QStringLiteral("4");
    row.cell(colPriceDoc) = QStringLiteral("900");
    s.session->grid().setRows({row});
    s.form->setExportRoute(1);
    // Earlier prompts are cleared, so the Confirm texts checked below come only from this command.
    s.prompts.clear();
    // Declines the offer to download the companion. The job is still written.
    s.prompts.answerConfirm(false); // no companion here: not fetched
    emit s.form->listener().commandReceived(ListenerCommand::BeforeExport);
    EXPECT_EQ(s.prompts.texts(test::RecordingPrompts::Kind::Confirm),
              QStringList {QStringLiteral("Руво-менеджер не установлен. Загрузить приложение?")});
    // Read back from the databases: the saved file name, the preview action and the template's
    // full path under Sh.
    const CompanionJobRow job = CompanionJob::read(*s.module);
    EXPECT_EQ(job.name, file);
    EXPECT_EQ(job.actionn, QStringLiteral("previewsmeta"));
    EXPECT_EQ(job.templateIndex, s.paths.file(QStringLiteral("Sh/Шаблон Смета.xlsx")));
    // The estimate database holds the grid's single current row, not the saved content.
    const QueryResult rows
        = s.module->estimate().db().query(QStringLiteral("SELECT nameras, kolvo FROM smeta"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("nameras")),
              QStringLiteral("Укладка плитки после сохранения"));
    s.form->setExportRoute(0);
}

} // namespace

namespace {

TEST(MainWindow, HeadingTextsStoredOnOkAndSelectorRebuilt)
{
    struct Case
    {
        int result;
        bool stored;
    };
    // Accepted writes the text to settings and Rejected does not. Both rebuild the template
    // selector.
    for (const Case c : {Case {QDialog::Accepted, true}, Case {QDialog::Rejected, false}}) {
        Started s;
        auto *templateIndex = s.form->findChild<QComboBox *>(QStringLiteral("ComboBoxShablon"));
        // Item 2 is chosen first, so the rebuild's reset to item 0 can be seen.
        templateIndex->setCurrentIndex(2);
        s.prompts.answerDialog([&](QDialog &d) {
            // The field starts with the current name in upper case. The entered text comes back in
            // the selector as a capitalised name, so "СМЕТНЫЙ РАСЧЁТ" becomes "Сметный расчёт".
            auto *local = d.findChild<QLineEdit *>(QStringLiteral("EditLocal"));
            EXPECT_EQ(local->text(), QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ"));
            local->setText(QStringLiteral("СМЕТНЫЙ РАСЧЁТ"));
            return c.result;
        });
        s.form->editHeadingTexts();
        // Either way the new name is in use and the first template chosen.
        EXPECT_EQ(templateIndex->itemText(2), QStringLiteral("Сметный расчёт"));
        EXPECT_EQ(templateIndex->currentIndex(), 0);
        IniFile ini(s.paths.iniFile());
        EXPECT_EQ(ini.valueExists(QStringLiteral("View"), QStringLiteral("EditLocal")), c.stored);
    }
}

} // namespace

namespace {

TEST(MainWindow, PhoneNumberIsAskedAndCheckedBeforeAnythingIsDialled)
{
    Started s;
    // The first call gets an empty answer, which cancels. The second gets a number containing ";"
    // and letters.
    s.prompts.answerText(QString()); // cancelled: nothing else happens
    s.prompts.answerText(QStringLiteral("8 (900) 123;rm"));
    s.form->callSupport();
    s.form->callSupport();
    // Both calls asked for the number, but only the second produced a warning, because the
    // cancelled call stopped at once.
    EXPECT_EQ(s.prompts.texts(test::RecordingPrompts::Kind::Text),
              QStringList({QStringLiteral("Мой номер"), QStringLiteral("Мой номер")}));
    EXPECT_EQ(s.prompts.texts(test::RecordingPrompts::Kind::Warn),
              QStringList {QStringLiteral(
                  "Номер телефона может содержать только цифры, знаки «+», «-» и пробелы")});
}

} // namespace

namespace {

TEST(MainWindow, ToolbarAndMenuOfferTheSameCommandsAlike)
{
    Started s;
    auto *bar = s.form->findChild<QToolBar *>(QStringLiteral("ToolBarMain"));
    ASSERT_TRUE(bar);
    QMap<QString, bool> toolbar;
    // Toolbar commands are keyed by text, skipping separators and items without text.
    for (QAction *a : bar->actions())
        if (!a->isSeparator() && !a->text().isEmpty())
            toolbar.insert(a->text(), a->isEnabled());
    QMap<QString, bool> menus;
    for (QAction *top : s.form->menuBar()->actions()) {
        if (!top->menu())
            continue;
        // Emitting aboutToShow lets each menu refresh its enabled states, as it would when opened,
        // before they are compared.
        emit top->menu()->aboutToShow();
        for (QAction *a : top->menu()->actions()) {
            // Only commands that also appear on the toolbar are compared.
            if (a->isSeparator() || !toolbar.contains(a->text()))
                continue;
            menus.insert(a->text(), a->isEnabled());
            EXPECT_EQ(a->isEnabled(), toolbar.value(a->text())) << a->text().toStdString();
        }
    }
    // The commands that work are offered, enabled, in both places.
    for (const char *text : {"Предварительный просмотр", "Печать", "Экспорт в формат PDF",
                             "Экспорт в формат Excel", "Отправить по почте смету в формате Excel",
                             "Редактор коэффициентов", "Параметры документа"}) {
        // value() returns false for a missing text, so a command absent from either place fails
        // here as well.
        EXPECT_TRUE(toolbar.value(QString::fromUtf8(text))) << text;
        EXPECT_TRUE(menus.value(QString::fromUtf8(text))) << text;
    }
}

} // namespace

namespace {

TEST(MainWindow, SignatureBoxesStartAsTheUserLastLeftThem)
{
    // Both polarities are run, so a fixed default cannot pass.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // The two boxes are stored with opposite values, so swapping them would also fail.
        auto prepare = [&](const WorkPaths &paths) {
            paths.ensureFolders();
            IniFile ini(paths.iniFile());
            ini.writeBool(QStringLiteral("View"), QStringLiteral("CheckBoxProveril"), on);
            ini.writeBool(QStringLiteral("View"), QStringLiteral("CheckBoxSostavil"), !on);
        };
        test::MainWindowFixture s(QSize(1200, 800), prepare);
        auto *checked = s.window->findChild<QCheckBox *>(QStringLiteral("CheckBoxProveril"));
        auto *compiled = s.window->findChild<QCheckBox *>(QStringLiteral("CheckBoxSostavil"));
        ASSERT_TRUE(checked && compiled);
        EXPECT_EQ(checked->isChecked(), on);
        EXPECT_EQ(compiled->isChecked(), !on);
        // And the document carries them into its file and its sheets.
        EXPECT_EQ(s.window->collectParams().checkedByOn, on);
        EXPECT_EQ(s.window->collectParams().compiledByOn, !on);
    }
}

TEST(MainWindow, FileDialogsStartWhereTheLastDocumentLiesUntilTheCustomerChanges)
{
    Started s;
    using Kind = test::RecordingPrompts::Kind;
    // The folder lies outside the working folder and has a non-ASCII name.
    QTemporaryDir elsewhere;
    const QString folder = elsewhere.path() + QStringLiteral("/Объект на Садовой");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/смета.sim");
    // Returns the start folder of the last recorded prompt of the given kind, or empty if there is
    // none.
    auto lastWhere = [&s](Kind kind) {
        QString where;
        for (const auto &p : s.prompts.prompts())
            if (p.kind == kind)
                where = p.where;
        return where;
    };

    s.prompts.answerFileName(file);
    // Saving there makes it the folder of the last document.
    ASSERT_TRUE(s.form->saveDocumentAs().succeeded());
    // An empty answer cancels the dialog. Only its start folder matters here.
    s.prompts.answerFileName(QString());
    s.form->openDocument();
    EXPECT_EQ(lastWhere(Kind::OpenFile), folder);
    s.prompts.answerFileName(QString());
    s.form->saveDocumentAs();
    // The save dialog's start is a file path, so its folder is compared.
    EXPECT_EQ(QFileInfo(lastWhere(Kind::SaveFile)).absolutePath(), folder);

    // Another customer: the dialogs go to that customer's place again.
    auto *customer = s.form->findChild<QComboBox *>(QStringLiteral("ComboBoxZakaz"));
    ASSERT_TRUE(customer);
    // Changing the customer marks the document modified, hence the No answer to the save question
    // before opening.
    customer->setEditText(QStringLiteral("Петров"));
    s.prompts.answerYesNoCancel(Prompts::Answer::No);
    s.prompts.answerFileName(QString());
    s.form->openDocument();
    // The open dialog now starts somewhere other than the old folder, but it still has a start
    // folder.
    EXPECT_NE(lastWhere(Kind::OpenFile), folder);
    EXPECT_FALSE(lastWhere(Kind::OpenFile).isEmpty());
}

TEST(MainWindow, StartThatFailsHalfWayLeavesTheSettingsAlone)
{
    // The path is only stored and read back; it is never created.
    const QString folder = QStringLiteral("/home/user/Сметы");
    auto prepare = [&](const WorkPaths &paths) {
        paths.ensureFolders();
        {
            IniFile ini(paths.iniFile());
            ini.writeString(QStringLiteral("Path"), QStringLiteral("Smeta"), folder);
            ini.writeFloat(QStringLiteral("View"), QStringLiteral("PanelDocLeft"), 444);
        }
        // The catalogue database is overwritten with 4096 'x' bytes, so opening it fails partway
        // through the start.
        QFile price(paths.catalogueDb());
        ASSERT_TRUE(price.open(QIODevice::WriteOnly));
        price.write(QByteArray(4096, 'x')); // not a database
    };
    test::MainWindowFixture s(QSize(1200, 800), prepare);
    // Exactly one error is expected, and it must say the start was not finished.
    const QStringList errors = s.prompts.texts(test::RecordingPrompts::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Запуск не завершён")))
        << errors.first().toStdString();
    // The window still closes after the failed start.
    EXPECT_TRUE(s.window->close());
    IniFile ini(s.paths.iniFile());
    // Both values must be exactly as prepared: the close after a half-finished start overwrote
    // neither.
    EXPECT_EQ(ini.readString(QStringLiteral("Path"), QStringLiteral("Smeta"), QString()), folder);
    EXPECT_EQ(ini.readFloat(QStringLiteral("View"), QStringLiteral("PanelDocLeft"), 0), 444);
}

} // namespace
