/*
 * Exercises the catalogue panel's remote rates tab against a MariaDB test server: connecting
 * through the ToolServerRas action, creating and filling an empty remote table, browsing,
 * transferring a rate, disconnecting and dropping the table, copying rates both ways, failing fast
 * on a closed port, cancelling a wait and importing a spreadsheet. RemotePanel reopens the panel
 * pointed at the server's "ruvo_price" config under a fresh user id, and its destructor drops that
 * user's remote catalogue, so tests don't share server data. Each dialog or confirmation is
 * answered through the recorded prompts before the action is triggered, since triggering runs the
 * whole flow at once.
 */
#include "ui/catalogue/RemoteRatesTab.h"
#include "core/data/Databases.h"
#include "core/online/RemoteCatalogue.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"
#include "ui/catalogue/CopyRatesDialog.h"
#include "ui/catalogue/CreateRemoteRatesDialog.h"

#include "CataloguePanelFixture.h"
#include "ui/UiTestSupport.h"
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace ruvo;
using Kind = test::RecordingPrompts::Kind;

namespace {

// A started working folder (with the starter catalogue), a panel on it and
// the user's table on the test server, gone at the end.
struct RemotePanel : test::CataloguePanelFixture
{
    test::TestMariaDb *server = nullptr;
    // A new id per fixture gives each test its own remote table on the shared server.
    QString userId = test::TestMariaDb::uniqueUserId();

    explicit RemotePanel(test::TestMariaDb &s) : CataloguePanelFixture(false), server(&s)
    {
        // The remote server is set in the reopen callback, so the panel starts already pointed at
        // the test server.
        reopen([this](CataloguePanel &panel) {
            panel.setRemoteServer(server->config(QStringLiteral("ruvo_price")), userId);
        });
    }
    // Drops this user's remote catalogue over a separate connection, so the server holds no test
    // data afterwards.
    ~RemotePanel()
    {
        RemoteConnection c(QStringLiteral("cleanup"));
        c.setConfig(server->config(QStringLiteral("ruvo_price")));
        c.open();
        RemoteCatalogue::on(c, userId)->drop();
    }
    QToolButton *serverTab() const
    {
        return panel->findChild<QToolButton *>(QStringLiteral("tabPriceServer"));
    }
    // The table name is joined into the SQL text, so callers pass a fixed table name; edras values
    // are trimmed before comparing.
    QStringList local(const QString &table) const
    {
        QStringList out;
        for (const QStringList &r : module->catalogue()
                                        .db()
                                        .query(QStringLiteral("SELECT edras FROM ") + table
                                               + QStringLiteral(" ORDER BY id"))
                                        .rows)
            out << r.at(0).trimmed();
        return out;
    }
    // Reads the server through its own connection, independent of the panel, and calls prepare
    // before reading rows.
    QList<CatalogueRow> remoteRows() const
    {
        RemoteConnection c(QStringLiteral("check"));
        c.setConfig(server->config(QStringLiteral("ruvo_price")));
        c.open();
        Expected<RemoteCatalogue> r = RemoteCatalogue::on(c, userId);
        r->prepare();
        return r->rows();
    }
};

QPushButton *button(QDialog &d, const char *name)
{
    // Looks the button up by object name; the result is null when the dialog has no such button.
    return d.findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

TEST(RemoteRatesTab, ConnectFillsTheEmptyRemoteCatalogueThenBrowsesIt)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    QAction *connect = p.action("ToolServerRas");
    ASSERT_TRUE(connect && connect->isEnabled() && connect->isCheckable());
    ASSERT_TRUE(p.serverTab()->isEnabled());
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Подключиться к серверу Руво"));
    const QStringList myPrices = p.local(QStringLiteral("price1"));
    ASSERT_GT(myPrices.size(), 10);

    // The answer checks that "Мои расценки" is the default source, presses CornerButton1 and hands
    // the dialog's result back to the panel.
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<CreateRemoteRatesDialog &>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Расценки на удалённом сервере"));
        EXPECT_TRUE(w.myPricesButton()->isChecked());
        button(w, "CornerButton1")->click();
        return w.result();
    });
    // An empty remote table leads to the inform note, the creation dialog and the confirmation to
    // copy, in that order.
    connect->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Inform),
              QStringList {QStringLiteral("База с расценками не создана или пустая")});
    EXPECT_EQ(p.prompts.texts(Kind::Dialog), QStringList {QStringLiteral("TCreateRasRuvo")});
    EXPECT_EQ(p.prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Копировать Мои расценки")});
    EXPECT_TRUE(p.prompts.texts(Kind::Error).isEmpty())
        << p.prompts.messages().join(u'\n').toStdString();

    // Connected: the remote tab shows what was copied.
    EXPECT_TRUE(connect->isChecked());
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Отключиться от сервера"));
    EXPECT_TRUE(p.serverTab()->isChecked());
    EXPECT_EQ(p.shown(&CatalogueRow::edras), myPrices);
    EXPECT_EQ(p.remoteRows().size(), myPrices.size());
    // Editing and calculating rates are disabled on the remote tab, while clearing the server is
    // enabled.
    EXPECT_FALSE(p.action("ToolEditRasRight")->isEnabled());
    EXPECT_FALSE(p.action("ToolCalcRas")->isEnabled());
    EXPECT_TRUE(p.action("ToolClear")->isEnabled());
    EXPECT_TRUE(p.panel->tree()->isEnabled());
    ASSERT_GT(p.panel->kindList()->count(), 2);

    // Browsing by category list, tree and word.
    p.panel->kindList()->setCurrentIndex(1);
    // Kind 1 shows only rates numbered "1-…".
    p.panel->showKind(1);
    const QStringList kind1 = p.shown(&CatalogueRow::edras);
    ASSERT_FALSE(kind1.isEmpty());
    for (const QString &n : kind1)
        EXPECT_TRUE(n.startsWith(QStringLiteral("1-"))) << n.toStdString();
    EXPECT_GT(p.panel->kindList()->count(), 2) << "the list keeps every kind";
    // The name of the last shown row is used as the word filter.
    const QString name = p.panel->model()->rows().last().nameras;
    p.panel->wordFilter()->setEditText(name);
    p.panel->applyFilter();
    EXPECT_TRUE(p.shown(&CatalogueRow::nameras).contains(name));
    EXPECT_LT(p.panel->model()->rowCount(), myPrices.size());

    // A double-clicked rate goes to the estimate without a key.
    QList<std::pair<CatalogueRow, QString>> transfers;
    QObject::connect(p.panel.get(), &CataloguePanel::transferRequested,
                     [&](const CatalogueRow &row, const QString &resurs) {
                         transfers.append({row, resurs});
                     });
    // Picks the first row whose kind is Rate, skipping work kinds and groups.
    int rateRow = -1;
    for (int i = 0; i < p.panel->model()->rowCount() && rateRow < 0; ++i)
        if (catalogueRowKind(p.panel->model()->row(i)) == CatalogueRowKind::Rate)
            rateRow = i;
    ASSERT_GE(rateRow, 0);
    p.panel->selectRow(rateRow);
    p.panel->transferCurrentRate();
    ASSERT_EQ(transfers.size(), 1);
    const CatalogueRow taken = transfers.at(0).first;
    // A rate taken from the server arrives with empty rec and id, and its resources come from
    // "resurs_s".
    EXPECT_TRUE(taken.rec.isEmpty());
    EXPECT_TRUE(taken.id.isEmpty());
    EXPECT_EQ(taken.nameras, name);
    EXPECT_EQ(transfers.at(0).second, QStringLiteral("resurs_s"));

    // Disconnected: nothing shown; reconnecting reads the filled table at once.
    connect->trigger();
    EXPECT_FALSE(connect->isChecked());
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Подключиться к серверу Руво"));
    EXPECT_EQ(p.panel->model()->rowCount(), 0);
    EXPECT_EQ(p.panel->kindList()->count(), 1);
    EXPECT_FALSE(p.panel->tree()->isEnabled());
    p.prompts.clear();
    // The remote table is filled now, so reconnecting asks nothing and shows the rates at once.
    connect->trigger();
    EXPECT_TRUE(p.prompts.prompts().isEmpty());
    EXPECT_EQ(p.shown(&CatalogueRow::edras), myPrices);

    // "Удалить расценки" drops the table and disconnects.
    p.prompts.answerConfirm(true);
    p.action("ToolClear")->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral("Удалить Расценки на сервере Руво?")});
    EXPECT_FALSE(connect->isChecked());
    EXPECT_EQ(p.panel->model()->rowCount(), 0);
    EXPECT_TRUE(p.remoteRows().isEmpty());

    // Back on a local tab the commands the remote tab took are there again.
    p.panel->showMyPrices();
    EXPECT_TRUE(p.action("ToolEditRasRight")->isEnabled());
    EXPECT_TRUE(p.action("ToolCalcRas")->isEnabled());
    EXPECT_EQ(p.shown(&CatalogueRow::edras), myPrices);
}

TEST(RemoteRatesTab, CancellingTheCreationWindowLeavesItDisconnected)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    // The creation dialog is rejected, so nothing is created and the action stays unchecked.
    p.prompts.answerDialog(QDialog::Rejected);
    p.action("ToolServerRas")->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Dialog), QStringList {QStringLiteral("TCreateRasRuvo")});
    EXPECT_FALSE(p.action("ToolServerRas")->isChecked());
    EXPECT_FALSE(p.action("ToolClear")->isEnabled());
    EXPECT_EQ(p.panel->model()->rowCount(), 0);
    EXPECT_TRUE(p.remoteRows().isEmpty());
}

TEST(RemoteRatesTab, AServerThatIsDownAnswersWithAMessageInSeconds)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    QTcpServer probe;
    // Listening on a free local port and closing it gives a port where nothing answers, so the
    // connect is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    RemoteServerConfig down = server.config(QStringLiteral("ruvo_price"));
    down.port = probe.serverPort();
    probe.close();
    p.panel->setRemoteServer(down, p.userId);

    QElapsedTimer clock;
    clock.start();
    p.action("ToolServerRas")->trigger();
    // The refusal has to come back within six seconds.
    EXPECT_LT(clock.elapsed(), 6000);
    const QStringList errors = p.prompts.texts(Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Нет соединения с сервером")))
        << errors.first().toStdString();
    EXPECT_FALSE(p.action("ToolServerRas")->isChecked());
    EXPECT_EQ(p.panel->model()->rowCount(), 0);
}

TEST(RemoteRatesTab, TheCopyWindowCopiesToAndFromTheServer)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    const QStringList myPrices = p.local(QStringLiteral("price1"));

    // "Мои расценки" to the server.
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<CopyRatesDialog &>(d);
        // Target button 1 is enabled for a copy from "Мои расценки"; the copy reports the number
        // of rates copied.
        EXPECT_TRUE(w.targetButtons().at(1)->isEnabled());
        w.targetButtons().at(1)->setChecked(true);
        button(w, "CornerButton1")->click();
        return w.result();
    });
    p.action("ToolCopyRas")->trigger();
    EXPECT_EQ(p.prompts.messages(),
              QStringList {QStringLiteral("Скопировано\nРасценок: %1").arg(myPrices.size())});
    QStringList remote;
    for (const CatalogueRow &r : p.remoteRows())
        remote << r.edras;
    EXPECT_EQ(remote, myPrices);

    // The server into "Расценки 2", from the remote tab.
    p.prompts.clear();
    p.action("ToolServerRas")->trigger();
    ASSERT_TRUE(p.serverTab()->isChecked());
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<CopyRatesDialog &>(d);
        // Opened from the remote tab, the copy window takes the server as its source, and target 1
        // lands in price2.
        EXPECT_EQ(w.source(), CatalogueCopy::Catalogue::Server);
        w.targetButtons().at(1)->setChecked(true);
        button(w, "CornerButton1")->click();
        return w.result();
    });
    p.action("ToolCopyRas")->trigger();
    EXPECT_EQ(p.prompts.messages(),
              QStringList {QStringLiteral("Скопировано\nРасценок: %1").arg(myPrices.size())});
    EXPECT_EQ(p.local(QStringLiteral("price2")), myPrices);
}

TEST(RemoteRatesTab, CopyingAnEmptyCatalogueToTheServerWritesNothingAndSaysSo)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    // The server holds rates the empty catalogue must not seem to replace.
    {
        // The connection lives in this block, so the single "7 Кровля" row is written through it
        // before the panel acts.
        RemoteConnection c(QStringLiteral("fill"));
        c.setConfig(server.config(QStringLiteral("ruvo_price")));
        c.open();
        Expected<RemoteCatalogue> r = RemoteCatalogue::on(c, p.userId);
        CatalogueRow row;
        row.edras = QStringLiteral("7");
        row.nameras = QStringLiteral("Кровля");
        ASSERT_TRUE(r->replaceAll({row}).succeeded());
    }
    // "Мои расценки" are emptied and shown again, so the copy window starts from an empty
    // catalogue.
    p.module->catalogue().db().exec(QStringLiteral("DELETE FROM price1"));
    p.panel->showMyPrices();
    p.prompts.answerDialog([](QDialog &d) {
        auto &w = dynamic_cast<CopyRatesDialog &>(d);
        w.targetButtons().at(1)->setChecked(true);
        button(w, "CornerButton1")->click();
        return w.result();
    });
    p.action("ToolCopyRas")->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Inform), QStringList {});
    EXPECT_EQ(p.prompts.texts(Kind::Warn),
              QStringList {QStringLiteral("Нет расценок для копирования: «Мои расценки» пусты")});
    // The server still holds only its earlier row.
    ASSERT_EQ(p.remoteRows().size(), 1);
    EXPECT_EQ(p.remoteRows().first().nameras, QStringLiteral("Кровля"));
}

TEST(RemoteRatesTab, TheWaitForASilentServerIsCancelledFromItsNote)
{
    test::DrippingMysqlServer drip;
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    RemoteServerConfig silent = server.config(QStringLiteral("ruvo_price"));
    // The config is pointed at drip's port, where the connect keeps waiting.
    silent.port = drip.listen();
    ASSERT_GT(silent.port, 0);
    // A 60-second budget means the wait cannot end by itself within the five seconds allowed, so
    // only the cancel ends it.
    silent.connectBudgetMs = 60000;
    p.panel->setRemoteServer(silent, p.userId);

    bool clicked = false;
    // The trigger blocks while the "RemoteWait" note is shown; the timer fires during that wait
    // and clicks the note's push button once it is visible.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *note = p.panel->findChild<QProgressDialog *>(QStringLiteral("RemoteWait"));
        if (!note || !note->isVisible())
            return;
        if (auto *cancel = note->findChild<QPushButton *>()) {
            cancel->click();
            clicked = true;
            poll.stop();
        }
    });
    poll.start(100);
    QElapsedTimer clock;
    clock.start();
    p.action("ToolServerRas")->trigger();
    EXPECT_TRUE(clicked);
    EXPECT_LT(clock.elapsed(), 5000);
    // Cancelling shows no message at all.
    EXPECT_TRUE(p.prompts.prompts().isEmpty());
    EXPECT_FALSE(p.action("ToolServerRas")->isChecked());
    EXPECT_EQ(p.panel->model()->rowCount(), 0);
}

TEST(RemoteRatesTab, ImportOnTheRemoteTabReplacesTheServerCatalogue)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemotePanel p(server);
    // Connected with a filled table.
    p.prompts.answerDialog([](QDialog &d) {
        button(d, "CornerButton1")->click();
        return d.result();
    });
    p.action("ToolServerRas")->trigger();
    ASSERT_TRUE(p.action("ToolServerRas")->isChecked());
    // A stale resource row is added so that the import can be seen clearing "resurs_s".
    p.module->catalogue().db().exec(
        QStringLiteral("INSERT INTO resurs_s (name, ras) VALUES ('Старый ресурс', '1')"));

    p.prompts.clear();
    // The replacement confirmation and the file to import are both answered before the action
    // runs.
    p.prompts.answerConfirm(true).answerFileName(
        QStringLiteral(RUVO_TEST_DATA_DIR "/catalogue/lo-rates.xls"));
    p.action("ToolOpenRas")->trigger();
    EXPECT_EQ(p.prompts.texts(Kind::Confirm),
              QStringList {QStringLiteral(
                  "Заменить Расценки на сервере Руво и ресурсы, привязанные к расценкам?")});
    EXPECT_EQ(p.prompts.messages(), QStringList {QStringLiteral("Импорт завершён")});
    QStringList names;
    for (const CatalogueRow &r : p.remoteRows())
        names << r.nameras;
    const QStringList expected {
        QStringLiteral("Вводная работа"),  QStringLiteral("Штукатурные работы"),
        QStringLiteral("Штукатурка стен"), QStringLiteral("Отделка"),
        QStringLiteral("Шпаклёвка"),       QStringLiteral("Полы"),
        QStringLiteral("Стяжка")};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(p.shown(&CatalogueRow::nameras), expected);
    EXPECT_EQ(p.module->catalogue().db().scalar(QStringLiteral("SELECT count(*) FROM resurs_s")),
              QStringLiteral("0"));
}
