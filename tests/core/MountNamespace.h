#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ruvo::test {

// One run of a shell script in a mount namespace of its own, where it may
// mount a small tmpfs (a disk that fills up) or make a folder read-only for
// everyone, root included. The mounts end with the script.
struct ShellRun
{
    int code = -1;
    QString out;
    QString err;
};

// Empty when scripts can mount here; otherwise why not (the test skips).
inline QString mountNamespaceProblem()
{
    static const QString problem = [] {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            return QStringLiteral("unshare is not installed");
        QTemporaryDir dir;
        QProcess p;
        p.start(unshare,
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\""), QStringLiteral("sh"),
                 dir.path()});
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0)
            return QStringLiteral("no mount namespace here: ")
                + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return QString();
    }();
    return problem;
}

// Runs `script` with `sh -eu`; `vars` become its environment variables, and
// CLI names the command-line program.
inline ShellRun runInMountNamespace(const QString &script,
                                    const QList<std::pair<QString, QString>> &vars)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CLI"), QStringLiteral(RUVO_CLI_PATH));
    for (const auto &[name, value] : vars)
        env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable(QStringLiteral("unshare")),
            {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-euc"), script});
    if (!p.waitForFinished(300000)) {
        ADD_FAILURE() << "the script did not end: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace ruvo::test
