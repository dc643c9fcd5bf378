/*
 * Finds and starts the companion and its updater as detached processes. The companion is looked
 * for in the program folder, under a name that gains .exe on Windows, and runs there. The updater
 * is started from the current folder. start checks the file before launching and reports a
 * StartResult; the two question texts go with a missing or an old companion.
 */
#include "core/output/CompanionLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ruvo {

namespace {
QString executableName(const char *base)
{
#ifdef Q_OS_WIN
    return QString::fromLatin1(base) + QStringLiteral(".exe");
#else
    return QString::fromLatin1(base);
#endif
}
} // namespace

CompanionLauncher::CompanionLauncher(const QString &programFolder, const QString &currentFolder)
    : m_programFolder(programFolder), m_currentFolder(currentFolder)
{ }

QString CompanionLauncher::companionPath() const
{
    return QDir(m_programFolder).filePath(executableName("ruvo_manager"));
}

QString CompanionLauncher::companionVersion() const
{
    return QString();
}

CompanionLauncher::StartResult CompanionLauncher::start(const QString &actionn) const
{
    // The action code is not passed on the command line.
    Q_UNUSED(actionn);
    // The companion's preview window cannot be found and messaged here as on
    // the old platform; it reads the job when started.
    const QString path = companionPath();
    const QFileInfo info(path);
    // A file that exists but is not executable counts as not installed.
    if (!info.exists() || !info.isExecutable())
        return StartResult::NotInstalled;
    if (companionVersion() == QLatin1String("1.0.0.0"))
        return StartResult::OldVersion;
    return QProcess::startDetached(path, {}, m_programFolder) ? StartResult::Started
                                                              : StartResult::StartFailed;
}

bool CompanionLauncher::startUpdater() const
{
    QDir dir(m_currentFolder);
    const QString target = dir.filePath(executableName("update_manager"));
    // The rename result is not checked: when the .dll is absent, whatever file already has the
    // target name is started.
    QFile::rename(dir.filePath(QStringLiteral("update_manager.dll")), target);
    return QProcess::startDetached(target, {}, m_currentFolder);
}

QString CompanionLauncher::notInstalledQuestion()
{
    return QStringLiteral("Руво-менеджер не установлен. Загрузить приложение?");
}

QString CompanionLauncher::oldVersionQuestion()
{
    return QStringLiteral("Старая версия Руво-менеджера. Обновить приложение?");
}

} // namespace ruvo
