#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ruvo::test {

// One run of the command-line program.
struct CliRun
{
    int code = -1;
    QString out;
    QString err;

    // Standard output read as one JSON object (empty when it is not one).
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the command-line program built with the tests. A run that does not
// start or does not end in time fails the test instead of passing for an
// exit code of a process that never ran.
inline CliRun runCli(const QStringList &args, int timeoutMs = 300000,
                     const QString &startFolder = {})
{
    QProcess p;
    if (!startFolder.isEmpty())
        p.setWorkingDirectory(startFolder);
    p.start(QStringLiteral(RUVO_CLI_PATH), args);
    if (!p.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "ruvo-smeta-cli " << args.join(u' ').toStdString() << ": "
                      << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace ruvo::test
