#pragma once

// The private MariaDB server of the online tests (mariadb-test-server.sh).
// ./test.sh starts it and exports RUVO_TEST_MARIADB_*; a test program run on
// its own starts it (or finds it running) in the build tree. When it cannot
// start, the test skips with the reason, or fails in CI (RequiredTools.h).

#include "RequiredTools.h"
#include "core/data/RemoteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QUuid>
#include <gtest/gtest.h>

#ifndef RUVO_SOURCE_DIR
#error "tests need RUVO_SOURCE_DIR"
#endif

namespace ruvo::test {

struct TestMariaDb
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString caFile; // the authority of the server's TLS certificate

    // Empty: reachable, else why not.
    QString start()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
            return QStringLiteral("Qt's MySQL driver is not installed (libqt6sql6-mysql)");
        if (qEnvironmentVariableIsEmpty("RUVO_TEST_MARIADB_PORT")) {
            const QString dir = QDir(QCoreApplication::applicationDirPath())
                                    .absoluteFilePath(QStringLiteral("mariadb-test"));
            QProcess script;
            script.start(
                QStringLiteral("bash"),
                {QStringLiteral(RUVO_SOURCE_DIR "/../tests/servers/mariadb-test-server.sh"),
                 QStringLiteral("start"), dir});
            if (!script.waitForFinished(60000) || script.exitCode() != 0)
                return QStringLiteral("the test MariaDB server did not start: ")
                    + QString::fromUtf8(script.readAllStandardError()).trimmed();
            for (const QByteArray &line : script.readAllStandardOutput().split('\n')) {
                const int eq = line.indexOf('=');
                if (eq > 0)
                    qputenv(line.left(eq).constData(), line.mid(eq + 1));
            }
        }
        host = qEnvironmentVariable("RUVO_TEST_MARIADB_HOST", QStringLiteral("127.0.0.1"));
        port = qEnvironmentVariableIntValue("RUVO_TEST_MARIADB_PORT");
        user = qEnvironmentVariable("RUVO_TEST_MARIADB_USER");
        password = qEnvironmentVariable("RUVO_TEST_MARIADB_PASSWORD");
        caFile = qEnvironmentVariable("RUVO_TEST_MARIADB_CA");
        if (port <= 0)
            return QStringLiteral("the test MariaDB server gave no port");
        return {};
    }

    // Settings for one of the server's databases, "ruvo_price", "ruvo_files"
    // or "ruvo_latin1", trusting the server's certificate.
    RemoteServerConfig config(const QString &database) const
    {
        RemoteServerConfig c;
        c.host = host;
        c.port = port;
        c.database = database;
        c.user = user;
        c.password = password;
        c.trustedCertificate = caFile;
        return c;
    }

    // A user identifier no other test uses, so tests share the server safely.
    static QString uniqueUserId()
    {
        return QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    }
};

} // namespace ruvo::test

// In a test body: starts (or finds) the server, or skips (fails in CI) with the reason.
#define RUVO_START_MARIADB(server)                                                                 \
    do {                                                                                           \
        const QString why = (server).start();                                                      \
        RUVO_SKIP_OR_FAIL_FOR_SERVER(why);                                                         \
    } while (false)
