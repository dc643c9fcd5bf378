/*
 * Sets up and watches over one LibreOffice conversion. A profile folder is given a registry file
 * that fixes the Russian locale, and its absolute path becomes the -env:UserInstallation argument.
 * The program to start is replaced by the soffice.bin beside a soffice starter when there is one.
 * The run is polled until it ends, times out or is cancelled. Afterwards the merged output and the
 * written file are checked, and each check yields a Russian message, where an empty one means
 * nothing to report.
 */
#include "office/OfficeProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace ruvo::office::officeProcess {

bool writeProfileLocale(const QString &profileDir, QString *error)
{
    const QString userDir = QDir(profileDir).filePath(QStringLiteral("user"));
    // mkpath also succeeds when the folder exists already, so a reused profile passes here.
    if (!QDir().mkpath(userDir)) {
        *error = QStringLiteral("Не удалось создать папку %1.").arg(userDir);
        return false;
    }
    const QByteArray xcu = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooSetupSystemLocale\" "
        "oor:op=\"fuse\"><value>ru-RU</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"ooLocale\" "
        "oor:op=\"fuse\"><value>ru-RU</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Linguistic/General\"><prop "
        "oor:name=\"DefaultLocale\" oor:op=\"fuse\"><value>ru-RU</value></prop></item>\n"
        "</oor:items>\n");
    QFile f(QDir(userDir).filePath(QStringLiteral("registrymodifications.xcu")));
    // A profile that says this already is left as it is: every start asks.
    if (f.open(QIODevice::ReadOnly) && f.size() == xcu.size() && f.readAll() == xcu)
        return true;
    // The read check may have left the file open; it is closed before being reopened for writing.
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
        return false;
    }
    if (f.write(xcu) != xcu.size() || !f.flush()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

QString profileArgument(const QString &profileDir)
{
    return QStringLiteral("-env:UserInstallation=")
        + QUrl::fromLocalFile(QFileInfo(profileDir).absoluteFilePath()).toString();
}

QString instanceProgram(const QString &program)
{
    // canonicalFilePath follows symlinks to the installation folder; for a missing program it is
    // empty, and the program comes back unchanged.
    const QFileInfo real(QFileInfo(program).canonicalFilePath());
    const QFileInfo bin(real.dir().filePath(QStringLiteral("soffice.bin")));
    if (real.fileName() == u"soffice" && bin.isExecutable())
        return bin.filePath();
    return program;
}

QString officeMessage(const QString &output)
{
    if (output.contains(QLatin1String("source file could not be loaded"), Qt::CaseInsensitive))
        return QStringLiteral("LibreOffice не смог прочитать файл.");
    if (output.contains(QLatin1String("no export filter"), Qt::CaseInsensitive))
        return QStringLiteral("LibreOffice не умеет сохранять этот файл в нужном виде.");
    return {};
}

Run run(const QString &program, const QStringList &args, int timeoutMs,
        const std::atomic_bool *cancelled)
{
    Run r;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
#if defined(Q_OS_UNIX)
    // Runs in the child before exec: setpgid makes it the leader of its own group, so kill(-pid)
    // below reaches everything it spawned.
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
#if defined(Q_OS_LINUX)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
#endif
    process.start(program, args);
    // A failed start leaves started false, exitCode -1 and the error text in output.
    if (!process.waitForStarted(30000)) {
        r.output = process.errorString();
        return r;
    }
    r.started = true;
    QElapsedTimer running;
    running.start();
    // Short waits, so that a cancel is heard while the converter works.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
        const bool stop = cancelled && cancelled->load();
        // With timeoutMs 60000 the loop polls about 600 times before killing.
        if (!stop && running.elapsed() < timeoutMs)
            continue;
#if defined(Q_OS_UNIX)
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
#endif
        // This kill also covers platforms without process groups, and the wait reaps the child.
        process.kill();
        process.waitForFinished(5000);
        (stop ? r.cancelled : r.timedOut) = true;
        return r;
    }
    // A crash gives -1, so callers can test for 0 or restartRequested.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return r;
}

QString checkProduced(const QString &produced, const QString &format)
{
    QFile f(produced);
    if (!f.exists())
        return QStringLiteral("Преобразование не удалось.");
    if (f.size() == 0)
        return QStringLiteral("Преобразование дало пустой файл.");
    // Only the part before the first colon counts, so a spec like pdf:calc_pdf_Export still needs
    // a PDF header.
    if (format.section(u':', 0, 0) == u"pdf") {
        if (!f.open(QIODevice::ReadOnly) || f.read(5) != QByteArrayLiteral("%PDF-"))
            return QStringLiteral("Преобразование дало файл, который не является PDF.");
    }
    return {};
}

} // namespace ruvo::office::officeProcess
