/*
 * Tests the connection's transport rules: for which hosts TLS is required, that the server
 * certificate is checked against the configured authority and the dialled host name, that a
 * loopback server without TLS is still reached, and that opening and background work are bounded
 * in time. Tests that need a real server start a test MariaDB instance, and relays or a fake
 * server from the test servers sit between client and server to change the address, hide TLS or
 * stall the greeting. The last test runs endless work through waitForRemoteWork and checks both
 * that the call returns in time and that the work itself is told to stop.
 */
#include "core/data/RemoteConnection.h"
#include "core/online/RemoteJob.h"
#include "office/Error.h"
#include "servers/FakeMysqlServers.h"
#include "servers/TestMariaDb.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(RemoteConnectionTls, PlainTextIsAllowedOnlyOnLoopbackOrBySetting)
{
    // Each case pairs a host and the requireTls setting with the answer remoteTlsRequired must
    // give.
    struct Case
    {
        const char *host;
        bool requireSetting;
        bool required;
    };
    // Any 127.x address, localhost in any letter case and ::1 with or without brackets count as
    // loopback; a name that only starts with localhost does not, and the last row shows that with
    // the setting off even a remote host may go unencrypted.
    const Case cases[] = {
        {"127.0.0.1", true, false},
        {"127.0.0.5", true, false},
        {"localhost", true, false},
        {"LocalHost", true, false},
        {"::1", true, false},
        {"[::1]", true, false},
        {"db.ruvo-smeta.example", true, true},
        {"192.168.1.10", true, true},
        {"localhost.example", true, true},
        {"db.ruvo-smeta.example", false, false},
    };
    for (const Case &c : cases) {
        RemoteServerConfig config;
        config.host = QString::fromLatin1(c.host);
        config.requireTls = c.requireSetting;
        EXPECT_EQ(remoteTlsRequired(config), c.required) << c.host << " " << c.requireSetting;
    }
}

// Reads the session's Ssl_cipher status, which is empty without encryption; a question mark marks
// a failed query so it is not mistaken for an empty cipher.
QString cipherOf(RemoteConnection &connection)
{
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) || !q.next())
        return QStringLiteral("?");
    return q.value(1).toString();
}

TEST(RemoteConnectionTls, TheServerIsTrustedAsAnHttpsServerIs)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    // Without a CA file the checks below would prove nothing about certificate trust.
    ASSERT_FALSE(server.caFile.isEmpty()) << "the test server offers no TLS";

    // Trusted through the configured authority: the connection is encrypted.
    RemoteConnection trusted(QStringLiteral("trusted"));
    trusted.setConfig(server.config(QStringLiteral("ruvo_price")));
    ASSERT_NO_THROW(trusted.open());
    EXPECT_TRUE(trusted.usesTls());
    EXPECT_FALSE(cipherOf(trusted).isEmpty());

    // The system's authorities alone do not know the test CA.
    RemoteServerConfig untrusted = server.config(QStringLiteral("ruvo_price"));
    // Clearing the trusted certificate leaves only the system store, which must reject the test CA
    // and leave the connection closed.
    untrusted.trustedCertificate.clear();
    RemoteConnection refused(QStringLiteral("untrusted"));
    refused.setConfig(untrusted);
    try {
        refused.open();
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Сертификат сервера 127.0.0.1")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(refused.isOpen());

    // The right authority, the wrong name: the certificate is for 127.0.0.1
    // and localhost, reached here as 127.0.0.2.
    test::MysqlRelay other(server.port);
    // The relay listens on another loopback address and forwards to the real server, so the
    // certificate is signed by the right authority but its names do not match the address dialled.
    const int port = other.listen(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_GT(port, 0);
    RemoteServerConfig renamed = server.config(QStringLiteral("ruvo_price"));
    renamed.host = QStringLiteral("127.0.0.2");
    renamed.port = port;
    RemoteConnection wrongName(QStringLiteral("renamed"));
    wrongName.setConfig(renamed);
    try {
        wrongName.open();
        ADD_FAILURE() << "a certificate for another name was accepted";
    } catch (const Error &e) {
        // The message names the host as dialled, not the one the certificate was issued for.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Сертификат сервера 127.0.0.2")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(wrongName.isOpen());
}

TEST(RemoteConnectionTls, ALoopbackServerWithoutTlsIsStillReached)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    test::MysqlRelay plain(server.port);
    // The relay hides the server's TLS offer; the host is loopback, so TLS is not required and
    // open succeeds unencrypted with an empty cipher.
    plain.hideTls = true;
    const int port = plain.listen();
    ASSERT_GT(port, 0);
    RemoteServerConfig config = server.config(QStringLiteral("ruvo_price"));
    config.port = port;
    RemoteConnection connection(QStringLiteral("plain"));
    connection.setConfig(config);
    ASSERT_NO_THROW(connection.open());
    EXPECT_FALSE(connection.usesTls());
    EXPECT_TRUE(cipherOf(connection).isEmpty());
}

TEST(RemoteConnectionDeadline, AServerDrippingItsGreetingIsGivenUpWithinTheBudget)
{
    // The fake server keeps the connection busy without ever finishing its greeting, so only an
    // overall deadline ends the attempt.
    test::DrippingMysqlServer drip;
    const int port = drip.listen();
    ASSERT_GT(port, 0);
    RemoteServerConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    // A 3000 ms budget must appear as 3 s in the message; the 5000 ms check below leaves room
    // above the budget.
    config.connectBudgetMs = 3000;
    RemoteConnection connection(QStringLiteral("drip"));
    connection.setConfig(config);
    QElapsedTimer clock;
    clock.start();
    try {
        connection.open();
        ADD_FAILURE() << "opened";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("не ответил за 3 с")))
            << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(RemoteConnectionDeadline, WorkIsGivenUpAtItsBudgetOrOnCancelAndToldToStop)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    const RemoteServerConfig config = server.config(QStringLiteral("ruvo_price"));

    struct Case
    {
        const char *what;
        int budgetMs;
        bool cancel;
        Outcome::Status status;
    };
    // The budget case expects Failed after 700 ms; the cancel case has a long budget and turns its
    // cancel predicate true after 700 ms, expecting Cancelled.
    const Case cases[] = {
        {"budget", 700, false, Outcome::Status::Failed},
        {"cancel", 60000, true, Outcome::Status::Cancelled},
    };
    for (const Case &c : cases) {
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        // Work that goes on until it is told to stop, as a fill between chunks.
        const RemoteWork endless = [stopped](RemoteConnection &connection) {
            while (!connection.stopRequested())
                QThread::msleep(20);
            stopped->store(true);
            return Outcome::ok();
        };
        QElapsedTimer clock;
        clock.start();
        const Outcome o = waitForRemoteWork(config, endless, c.budgetMs,
                                            [&] { return c.cancel && clock.elapsed() > 700; });
        EXPECT_LT(clock.elapsed(), 3000) << c.what;
        EXPECT_EQ(o.status(), c.status) << c.what;
        if (!c.cancel) {
            EXPECT_TRUE(o.message().contains(QStringLiteral("не ответил")))
                << o.message().toStdString();
        }
        // Waits up to about two seconds (100 rounds of 20 ms) for the work to notice, so a return
        // without asking the work to stop fails the test.
        for (int i = 0; i < 100 && !stopped->load(); ++i)
            QThread::msleep(20);
        EXPECT_TRUE(stopped->load()) << c.what;
    }
}

} // namespace
} // namespace ruvo
