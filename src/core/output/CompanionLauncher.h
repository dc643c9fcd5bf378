#pragma once

#include <QString>

namespace ruvo {

// Starting the companion manager, a separate program beside ours.
class CompanionLauncher
{
public:
    // How starting the companion went.
    enum class StartResult {
        Started, // the companion was started
        NotInstalled, // ask "Руво-менеджер не установлен. Загрузить приложение?"
        OldVersion, // ask "Старая версия Руво-менеджера. Обновить приложение?"
        StartFailed, // it exists but could not be started
    };

    // `programFolder` holds "ruvo_manager"; `currentFolder` the updater.
    CompanionLauncher(const QString &programFolder, const QString &currentFolder);

    QString companionPath() const;
    // The companion's version; empty when it carries none (no version
    // resources on this platform, so the old-version question never comes).
    QString companionVersion() const;

    // Starts the companion for an action code. It has no window to hide or
    // show from here: it decides that itself from the job's action code.
    StartResult start(const QString &actionn) const;
    // On Yes to either question: "update_manager.dll" becomes
    // "update_manager" (failure ignored) and is started. False when it could
    // not be started.
    bool startUpdater() const;

    static QString notInstalledQuestion();
    static QString oldVersionQuestion();

private:
    QString m_programFolder;
    QString m_currentFolder;
};

} // namespace ruvo
