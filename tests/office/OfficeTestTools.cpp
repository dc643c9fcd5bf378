#include "OfficeTestTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ruvo::office::test {

QString openpyxlPython()
{
    static const QString found = [] {
        for (const QString &candidate :
             {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit
                && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

QString runPython(const QString &script, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(openpyxlPython(), QStringList {QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool hasLibreOffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QString libreOfficeConvert(const QString &input, const QString &format, const QString &outDir,
                           QString *error)
{
    QTemporaryDir profile;
    QProcess p;
    p.start(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, input});
    if (!p.waitForFinished(180000)) {
        p.kill();
        if (error)
            *error = QStringLiteral("timeout");
        return {};
    }
    const QString ext = format.section(u':', 0, 0);
    const QString out = QDir(outDir).filePath(QFileInfo(input).completeBaseName() + u'.' + ext);
    if (!QFileInfo::exists(out)) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return {};
    }
    return out;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString dataPath(const QString &name)
{
    return QStringLiteral(RUVO_TEST_DATA_DIR "/office/") + name;
}

} // namespace ruvo::office::test
