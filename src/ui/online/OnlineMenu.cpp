/*
 * Ties the update and information menu actions to UpdateService and InfoService. The constructor
 * wires the actions and two single-shot timers. start must follow once the settings are known: it
 * creates the services and sets m_iniPath, and until then the timers find no service and the check
 * boxes skip their ini writes. Each check answers through a callback: a newer version opens
 * UpdateWindow, and a new information text updates m_lastInfo and opens InfoWindow. Starting an
 * installer records the running version and emits closeRequested.
 */
#include "ui/online/OnlineMenu.h"

#include "Version.h"
#include "core/online/InfoService.h"
#include "core/online/UpdatePackages.h"
#include "core/online/UpdateService.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "ui/common/Prompts.h"
#include "ui/online/InfoWindow.h"
#include "ui/online/UpdateWindow.h"

#include <QAction>
#include <QFile>
#include <QWidget>

namespace ruvo {

namespace {

// The update check runs 4 s after start or after its box is ticked; the information check runs
// after 60 s.
constexpr int kUpdateDelayMs = 4000;
constexpr int kInfoDelayMs = 60000;

} // namespace

OnlineMenu::OnlineMenu(QWidget *window, QAction *updateCheck, QAction *restore, QAction *news,
                       QAction *viewInfo)
    : QObject(window), m_window(window), m_updateCheck(updateCheck), m_news(news)
{
    restore->setObjectName(QStringLiteral("MReturnOld"));
    viewInfo->setObjectName(QStringLiteral("MViewInfo"));
    m_updateTimer.setSingleShot(true);
    m_infoTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &OnlineMenu::checkForUpdate);
    connect(&m_infoTimer, &QTimer::timeout, this, &OnlineMenu::checkForInfo);
    // Unticking stops a pending check. Ticking before start only records the setting, because
    // there is no service yet.
    connect(updateCheck, &QAction::triggered, this, [this](bool on) {
        if (on && m_updates)
            m_updateTimer.start(kUpdateDelayMs);
        else
            m_updateTimer.stop();
        if (m_iniPath.isEmpty())
            return;
        runShown(m_window, [&] {
            IniFile ini(m_iniPath);
            settings::checkForUpdates.write(ini, on);
        });
    });
    connect(news, &QAction::triggered, this, [this](bool on) {
        if (m_iniPath.isEmpty())
            return;
        runShown(m_window, [&] {
            IniFile ini(m_iniPath);
            settings::showInfo.write(ini, on);
        });
        // Unticking does not stop a pending information timer; checkForInfo reads the box again
        // when the timer fires.
        if (on && m_info)
            m_infoTimer.start(kInfoDelayMs);
    });
    connect(viewInfo, &QAction::triggered, this, &OnlineMenu::viewInfo);
    connect(restore, &QAction::triggered, this, &OnlineMenu::restorePrevious);
}

void OnlineMenu::start(const OnlineServer &server, const QString &iniPath, const QString &lastInfo)
{
    m_server = server;
    m_iniPath = iniPath;
    m_lastInfo = lastInfo;
    // A second start replaces both services, so only one pair stays parented to this object.
    delete m_updates;
    delete m_info;
    // Update packages stay until they are installed and one more as the way
    // back; unfinished downloads and older ones go.
    try {
        IniFile ini(m_iniPath);
        // Each path that tidy returns could not be removed and is only logged. An Error from the
        // ini or from tidying is logged as well, so start still creates the services.
        for (const QString &left : UpdatePackages::tidy(
                 m_server.workFolder, QStringLiteral(RUVO_VERSION), settings::oldVersion.read(ini)))
            qWarning().noquote() << "cannot remove" << left;
    } catch (const Error &e) {
        qWarning().noquote() << e.message();
    }
    m_updates = new UpdateService(m_network, m_server, this);
    m_info = new InfoService(m_network, m_server, this);
    if (m_updateCheck->isChecked())
        m_updateTimer.start(kUpdateDelayMs);
    if (m_news->isChecked())
        m_infoTimer.start(kInfoDelayMs);
}

void OnlineMenu::checkForUpdate()
{
    if (!m_updates)
        return;
    // A failed check shows nothing: the user did not ask for it.
    m_updates->checkVersion([this](Expected<QString> published) {
        if (!published) {
            qInfo().noquote() << "update check:" << published.outcome().details();
            return;
        }
        // offers compares the published version with the running one. Only when an update is
        // offered is the version text fetched.
        if (UpdateService::offers(*published, QStringLiteral(RUVO_VERSION)))
            offerUpdate(*published);
    });
}

void OnlineMenu::offerUpdate(const QString &published)
{
    m_updates->fetchVersionText([this, published](Expected<QString> text) {
        if (!text) {
            qInfo().noquote() << "update check:" << text.outcome().details();
            return;
        }
        // The window is local to the callback, so its installRequested connection ends when the
        // window does.
        UpdateWindow window(*m_updates, m_window);
        window.setNews(*text);
        window.setVersion(published);
        connect(&window, &UpdateWindow::installRequested, this, &OnlineMenu::install);
        Prompts::instance().runDialog(window);
    });
}

void OnlineMenu::install(const QString &package)
{
    // The package of the version running now, kept from its own download,
    // is what "Восстановить предыдущую версию" goes back to.
    if (startInstaller(package))
        emit closeRequested();
}

bool OnlineMenu::startInstaller(const QString &package)
{
    const Outcome started = PackageInstaller::install(package);
    // A failed start is shown and nothing is recorded. On success, "OldVer" is written before the
    // caller is asked to close.
    if (started.isFailed()) {
        showOutcome(m_window, started);
        return false;
    }
    runShown(m_window, [this] {
        IniFile ini(m_iniPath);
        settings::oldVersion.write(ini, QStringLiteral(RUVO_VERSION));
    });
    return true;
}

void OnlineMenu::checkForInfo()
{
    if (!m_info || !m_news->isChecked())
        return;
    m_info->check(m_iniPath, [this](Expected<std::optional<InfoText>> text) {
        if (!text) {
            qInfo().noquote() << "information text:" << text.outcome().details();
            return;
        }
        // A successful answer with no text means there is nothing new, and no window opens.
        if (!text->has_value())
            return;
        // The date is formatted with a two-digit day and month and emitted at once, so the close
        // does not write the old value back.
        m_lastInfo = (*text)->date.toString(QStringLiteral("dd.MM.yyyy"));
        emit lastInfoChanged(m_lastInfo);
        viewInfo();
    });
}

void OnlineMenu::viewInfo()
{
    const QString file = m_server.localFile(QStringLiteral("info.txt"));
    if (!QFile::exists(file)) {
        Prompts::instance().error(m_window, QStringLiteral("Отсутствует файл \"info.txt\""));
        return;
    }
    InfoWindow window(m_window);
    window.showText(file, m_lastInfo, m_news->isChecked());
    Prompts::instance().runDialog(window);
    // Nothing is written if the box was left unchanged. Otherwise the date and the new choice are
    // stored together, and the menu action follows the box.
    if (window.receive() == m_news->isChecked())
        return;
    runShown(m_window, [&] {
        IniFile ini(m_iniPath);
        settings::lastInfoDate.write(ini, m_lastInfo);
        settings::showInfo.write(ini, window.receive());
    });
    m_news->setChecked(window.receive());
}

void OnlineMenu::restorePrevious()
{
    QString oldVersion;
    // Without an ini path the old version stays empty. A failed read makes runShown return false,
    // which ends the method here.
    if (!m_iniPath.isEmpty()) {
        if (!runShown(m_window, [&] {
                IniFile ini(m_iniPath);
                oldVersion = settings::oldVersion.read(ini);
            }))
            return;
    }
    const std::optional<QString> previous
        = UpdatePackages::previous(m_server.workFolder, oldVersion, QStringLiteral(RUVO_VERSION));
    // If no package is found in the work folder, the user is told and nothing is installed.
    if (!previous) {
        Prompts::instance().warn(m_window, QStringLiteral("Старая версия не найдена"));
        return;
    }
    if (!Prompts::instance().confirm(m_window, QStringLiteral("Восстановить предыдущую версию?")))
        return;
    // The version running now becomes the previous one: the way back is open
    // again once its package is here.
    if (startInstaller(*previous))
        emit closeRequested();
}

} // namespace ruvo
