/*
 * Runs the program's remote-rates command against a catalogue table filled on a MariaDB test
 * server. It checks the JSON-lines output, the filter, argument errors and exit codes. init
 * creates the work folder, and pointAt then writes the server and user into its ini file, so each
 * later runCli reads the current target. Exit code 0 means success and 2 a bad argument; 1 means a
 * refused identifier, an unreachable server or a silent one, with a message on stderr and nothing
 * on stdout.
 */
#include "core/CliSupport.h"
#include "core/TestSupport.h"
#include "core/common/WorkPaths.h"
#include "core/online/RemoteCatalogue.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

// Writes every connection field and the user id, so a later call fully replaces the previous
// target.
void pointAt(const WorkPaths &paths, const RemoteServerConfig &server, const QString &userId)
{
    IniFile ini(paths.iniFile());
    settings::catalogueHost.write(ini, server.host);
    settings::cataloguePort.write(ini, server.port);
    settings::catalogueDatabase.write(ini, server.database);
    settings::catalogueUser.write(ini, server.user);
    settings::cataloguePassword.write(ini, server.password);
    settings::userId.write(ini, userId);
    settings::trustedCertificate.write(ini, server.trustedCertificate);
}

TEST(RemoteRatesCli, ListsTheRemoteCatalogueAsJsonLines)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    const QString userId = test::TestMariaDb::uniqueUserId();
    RemoteConnection connection(QStringLiteral("fill"));
    connection.setConfig(server.config(QStringLiteral("ruvo_price")));
    connection.open();
    Expected<RemoteCatalogue> remote = RemoteCatalogue::on(connection, userId);
    // Builds one catalogue row from its number, name, unit and price.
    const auto row = [](const char *n, const char *name, const char *unit, const char *price) {
        CatalogueRow r;
        r.edras = QString::fromUtf8(n);
        r.nameras = QString::fromUtf8(name);
        r.edizm = QString::fromUtf8(unit);
        r.price = QString::fromUtf8(price);
        return r;
    };
    // The number's depth decides the kind: "1" prints as a kind, "1-1" as a subkind and "1-1-1" as
    // a rate. The third name carries quotes and a backslash to test escaping.
    ASSERT_TRUE(remote
                    ->replaceAll({row("1", "Стены", "м2", "9"), row("1-1", "Окраска", "пв", "9"),
                                  row("1-1-1", "Окраска \"в два слоя\" \\", "м2", "250")})
                    .succeeded());

    test::TempFolder dir;
    WorkPaths paths(dir.path());
    ASSERT_EQ(test::runCli({"--workdir", dir.path(), "init"}).code, 0);
    pointAt(paths, server.config(QStringLiteral("ruvo_price")), userId);

    const test::CliRun all = test::runCli({"--workdir", dir.path(), "remote-rates"});
    EXPECT_EQ(all.code, 0) << all.err.toStdString();
    // Keys come out in alphabetical order, and quotes and backslashes are escaped. A kind prints
    // an empty unit and price even though "м2" and "9" were stored, and a subkind prints its unit
    // but an empty price.
    EXPECT_EQ(
        all.out,
        QStringLiteral(
            "{\"kind\":\"kind\",\"name\":\"Стены\",\"number\":\"1\",\"price\":\"\",\"unit\":\"\"}\n"
            "{\"kind\":\"subkind\",\"name\":\"Окраска\",\"number\":\"1-1\",\"price\":\"\",\"unit\":"
            "\"пв\"}\n"
            "{\"kind\":\"rate\",\"name\":\"Окраска \\\"в два слоя\\\" "
            "\\\\\",\"number\":\"1-1-1\",\"price\":\"250\",\"unit\":\"м2\"}\n"));
    // A filter containing a quote and a backslash matches only the rate whose name holds them.
    const test::CliRun filtered
        = test::runCli({"--workdir", dir.path(), "remote-rates", "--filter", "слоя\" \\"});
    EXPECT_EQ(filtered.code, 0);
    EXPECT_EQ(filtered.out.count(u'\n'), 1);
    EXPECT_TRUE(filtered.out.contains(QStringLiteral("1-1-1")));
    // A --filter with no value and an unknown option both end with exit code 2.
    EXPECT_EQ(test::runCli({"--workdir", dir.path(), "remote-rates", "--filter"}).code, 2);
    EXPECT_EQ(test::runCli({"--workdir", dir.path(), "remote-rates", "--what"}).code, 2);
    // The catalogue is dropped before the settings are pointed at a bad identifier and a closed
    // port.
    remote->drop();

    // A hostile user identifier and a server that is down: a message, exit code 1.
    pointAt(paths, server.config(QStringLiteral("ruvo_price")), QStringLiteral("x`; DROP TABLE y"));
    const test::CliRun hostile = test::runCli({"--workdir", dir.path(), "remote-rates"});
    EXPECT_EQ(hostile.code, 1);
    EXPECT_TRUE(hostile.err.contains(QStringLiteral("не годится"))) << hostile.err.toStdString();
    EXPECT_TRUE(hostile.out.isEmpty());

    // A freshly closed local port has nothing listening on it, so the command must report the lost
    // connection within eight seconds.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    RemoteServerConfig down = server.config(QStringLiteral("ruvo_price"));
    down.port = probe.serverPort();
    probe.close();
    pointAt(paths, down, userId);
    QElapsedTimer clock;
    clock.start();
    const test::CliRun unreachable = test::runCli({"--workdir", dir.path(), "remote-rates"});
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(unreachable.code, 1);
    EXPECT_TRUE(unreachable.err.contains(QStringLiteral("Нет соединения с сервером")))
        << unreachable.err.toStdString();
}

// runCli is allowed 60 s, but the command must end by its own deadline in under 20 s, with exit
// code 1, a no-answer message and no output.
TEST(RemoteRatesCli, AServerDrippingItsGreetingEndsTheCommandWithinTheDeadline)
{
    test::DrippingMysqlServer drip;
    RemoteServerConfig server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = drip.listen();
    ASSERT_GT(server.port, 0);
    server.database = QStringLiteral("ruvo_price");
    server.user = QStringLiteral("ruvo");
    test::TempFolder dir;
    WorkPaths paths(dir.path());
    ASSERT_EQ(test::runCli({"--workdir", dir.path(), "init"}).code, 0);
    pointAt(paths, server, test::TestMariaDb::uniqueUserId());

    QElapsedTimer clock;
    clock.start();
    const test::CliRun run = test::runCli({"--workdir", dir.path(), "remote-rates"}, 60000);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("не ответил"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

} // namespace
} // namespace ruvo
