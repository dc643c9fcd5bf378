#pragma once

// Starts the test web server (tests/servers) as a child process on a free
// loopback port and stops it with the test. When it cannot start, the test
// skips with the reason, or fails in CI (RequiredTools.h).

#include "RequiredTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ruvo::test {

class TestWebServer
{
public:
    TestWebServer() = default;
    TestWebServer(const TestWebServer &) = delete;
    TestWebServer &operator=(const TestWebServer &) = delete;
    ~TestWebServer() { stop(); }

    // The server built beside the test programs, or RUVO_TEST_HTTP_SERVER.
    static QString program()
    {
        const QString env = qEnvironmentVariable("RUVO_TEST_HTTP_SERVER");
        if (!env.isEmpty())
            return env;
        return QDir(QCoreApplication::applicationDirPath())
            .absoluteFilePath(QStringLiteral("servers/ruvo_test_http_server"));
    }

    // Serves root; faults as the server's --fault NAME=KIND. Empty: started,
    // else why not.
    QString start(const QString &root, const QStringList &faults = {}, int delayMs = 5000)
    {
        stop();
        if (!QFileInfo(program()).isExecutable())
            return QStringLiteral("the test web server %1 is not built (it needs qt6-httpserver-dev)")
                .arg(program());
        QStringList args {QStringLiteral("--root"), root, QStringLiteral("--delay-ms"),
                          QString::number(delayMs), QStringLiteral("--tls-cert"),
                          tlsFile(QStringLiteral("server.pem")), QStringLiteral("--tls-key"),
                          tlsFile(QStringLiteral("server.key"))};
        for (const QString &f : faults)
            args << QStringLiteral("--fault") << f;
        m_process.start(program(), args);
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("the test web server did not start: ") + m_process.errorString();
        for (const QByteArray &expected : {QByteArray("PORT "), QByteArray("TLS_PORT ")}) {
            while (!m_process.canReadLine()) {
                if (!m_process.waitForReadyRead(10000))
                    return QStringLiteral("the test web server did not report its ports: ")
                        + QString::fromUtf8(m_process.readAllStandardError());
            }
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.startsWith(expected))
                return QStringLiteral("the test web server said: ") + QString::fromUtf8(line);
            (expected == "PORT " ? m_port : m_tlsPort) = line.mid(expected.size()).toInt();
        }
        return {};
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The same folder over TLS, with a certificate only caFile() vouches for.
    QString tlsBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort); }
    static QString caFile() { return tlsFile(QStringLiteral("ca.pem")); }

private:
    static QString tlsFile(const QString &name)
    {
        return QStringLiteral(RUVO_TEST_DATA_DIR "/tls/") + name;
    }

    QProcess m_process;
    int m_port = 0;
    int m_tlsPort = 0;
};

} // namespace ruvo::test

// In a test body: starts server on root, or skips (fails in CI) with the reason.
#define RUVO_START_WEB_SERVER(server, ...)                                                         \
    do {                                                                                           \
        const QString why = (server).start(__VA_ARGS__);                                           \
        if (!why.isEmpty()) {                                                                      \
            if (::ruvo::test::toolsRequired())                                                     \
                FAIL() << why.toStdString() << "; CI needs it (scripts/install-deps.sh)";          \
            else                                                                                   \
                GTEST_SKIP() << why.toStdString();                                                 \
        }                                                                                          \
    } while (false)
