/*
 * Checks that a connection to the test server stores a bound Cyrillic value and reads it back
 * unchanged, and that a wrong password or a port with no listener fails within seconds with an
 * error and a closed connection.
 */
#include "core/data/RemoteConnection.h"
#include "office/Error.h"
#include "servers/TestMariaDb.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(RemoteConnection, OpensTheTestServerAndReadsBackCyrillic)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);
    RemoteConnection connection(QStringLiteral("FDConnectionServer"));
    connection.setConfig(server.config(QStringLiteral("ruvo_price")));
    ASSERT_NO_THROW(connection.open());
    // A unique table name keeps runs from colliding on the shared server.
    const QString table = test::TestMariaDb::uniqueUserId();
    QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE `%1` (Name tinytext NOT NULL)").arg(table)))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO `%1` (Name) VALUES (?)").arg(table)));
    // Bound rather than spliced into the statement, so the text passes through the driver's
    // encoding both ways.
    q.addBindValue(QStringLiteral("Штукатурка стен «под правило»"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Name FROM `%1`").arg(table)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Штукатурка стен «под правило»"));
    q.exec(QStringLiteral("DROP TABLE `%1`").arg(table));
}

TEST(RemoteConnection, RefusalsComeAsErrorsWithinSeconds)
{
    test::TestMariaDb server;
    RUVO_START_MARIADB(server);

    RemoteServerConfig wrongPassword = server.config(QStringLiteral("ruvo_price"));
    wrongPassword.password = QStringLiteral("not-the-password");

    // A port that nothing answers on: take a free one and release it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    RemoteServerConfig down = server.config(QStringLiteral("ruvo_price"));
    down.port = probe.serverPort();
    // Closing the probe frees the port, so a connection to it finds no listener.
    probe.close();

    // Both configurations differ from a working one in a single field, so any opening points to
    // that field.
    for (const RemoteServerConfig &config : {wrongPassword, down}) {
        RemoteConnection connection(QStringLiteral("FDConnectionServer"));
        connection.setConfig(config);
        QElapsedTimer clock;
        clock.start();
        try {
            connection.open();
            ADD_FAILURE() << "opened with port " << config.port << " and password "
                          << config.password.toStdString();
        } catch (const Error &e) {
            // Both causes must give the same error text, within five seconds, and leave the
            // connection closed.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Нет соединения")))
                << e.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(connection.isOpen());
    }
}

} // namespace
} // namespace ruvo
