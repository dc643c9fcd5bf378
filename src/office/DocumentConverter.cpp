#include "office/DocumentConverter.h"

#include "office/Error.h"
#include "office/FileWrite.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace ruvo::office {

namespace {

// The documents are Russian: numbers and dates in them read "118 239,00" and
// "07.07.2019" on every machine, whatever its own locale is or whether a
// Russian one is installed there. The converter's own profile says so.
bool writeProfileLocale(const QString &profileDir, QString *error)
{
    const QString userDir = QDir(profileDir).filePath(QStringLiteral("user"));
    if (!QDir().mkpath(userDir)) {
        *error = QStringLiteral("Не удалось создать папку %1.").arg(userDir);
        return false;
    }
    QFile f(QDir(userDir).filePath(QStringLiteral("registrymodifications.xcu")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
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
    if (f.write(xcu) != xcu.size() || !f.flush()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

QString DocumentConverter::program()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#if defined(Q_OS_WIN)
    for (const QString &dir :
         {qEnvironmentVariable("ProgramFiles"), qEnvironmentVariable("ProgramFiles(x86)")}) {
        const QString p = dir + QStringLiteral("/LibreOffice/program/soffice.exe");
        if (QFileInfo::exists(p))
            return p;
    }
#elif defined(Q_OS_MACOS)
    const QString p = QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice");
    if (QFileInfo::exists(p))
        return p;
#endif
    return {};
}

ConversionResult DocumentConverter::convert(const QString &input, const QString &outputDir,
                                            const QString &format, int timeoutMs,
                                            const std::atomic_bool *cancelled)
{
    ConversionResult result;
    const QString exe = program();
    if (exe.isEmpty()) {
        result.status = ConversionResult::Status::NotInstalled;
        return result;
    }
    const QFileInfo in(input);
    if (!in.isFile()) {
        result.errorText = QStringLiteral("Файл «%1» не найден.").arg(in.fileName());
        return result;
    }
    QTemporaryDir profile;
    QTemporaryDir work; // the converter writes here first: a failed run leaves no half file
    if (!profile.isValid() || !work.isValid()) {
        result.errorText = QStringLiteral("Не удалось создать временную папку.");
        return result;
    }
    QString why;
    if (!writeProfileLocale(profile.path(), &why)) {
        result.errorText = QStringLiteral("Не удалось подготовить преобразование: %1").arg(why);
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        exe,
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"), format,
         QStringLiteral("--outdir"), work.path(), in.absoluteFilePath()});
    if (!process.waitForStarted(30000)) {
        result.errorText = process.errorString();
        return result;
    }
    QElapsedTimer running;
    running.start();
    // Short waits, so that a cancel is heard while the converter works.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
        const bool stop = cancelled && cancelled->load();
        if (!stop && running.elapsed() < timeoutMs)
            continue;
        process.kill();
        process.waitForFinished(5000);
        if (stop) {
            result.status = ConversionResult::Status::Cancelled;
            result.errorText = QStringLiteral("Преобразование прервано.");
        } else {
            result.status = ConversionResult::Status::TimedOut;
            result.errorText
                = QStringLiteral("Преобразование не закончилось за %1 с.").arg(timeoutMs / 1000);
        }
        return result;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const QString ext = format.section(u':', 0, 0);
    const QString produced = QDir(work.path()).filePath(in.completeBaseName() + u'.' + ext);
    if (!QFileInfo::exists(produced)) {
        result.errorText = output.isEmpty() ? QStringLiteral("Преобразование не удалось.") : output;
        return result;
    }
    const QString target = QDir(outputDir).filePath(in.completeBaseName() + u'.' + ext);
    // An older output of the same name stays until the new one is whole.
    try {
        copyFileAtomically(produced, target);
    } catch (const Error &e) {
        result.errorText = e.message();
        return result;
    }
    result.status = ConversionResult::Status::Ok;
    result.outputPath = target;
    return result;
}

ConversionResult DocumentConverter::toPdf(const QString &input, int timeoutMs,
                                          const std::atomic_bool *cancelled)
{
    return convert(input, QFileInfo(input).absolutePath(), QStringLiteral("pdf"), timeoutMs,
                   cancelled);
}

bool DocumentConverter::openInSystemViewer(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace ruvo::office
