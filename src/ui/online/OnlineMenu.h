#pragma once

#include "core/online/OnlineServer.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

class QAction;
class QWidget;

namespace ruvo {

class InfoService;
class UpdateService;

// The menu "Обновление": the update check shortly after start, the
// information texts, viewing the last one and going back to the previous
// version. Network answers arrive through the event loop.
class OnlineMenu : public QObject
{
    Q_OBJECT

public:
    OnlineMenu(QWidget *window, QAction *updateCheck, QAction *restore, QAction *news,
               QAction *viewInfo);

    // Once the settings are read: arms the timers the check marks allow.
    void start(const OnlineServer &server, const QString &iniPath, const QString &lastInfo);
    void checkForUpdate();
    void checkForInfo();
    void viewInfo();
    void restorePrevious();

    QString lastInfo() const { return m_lastInfo; }

signals:
    // "LastInfo" was written; the close must not write the old one back.
    void lastInfoChanged(const QString &date);
    // A package installation was started; the window closes.
    void closeRequested();

private:
    void offerUpdate(const QString &published);
    void install(const QString &package);
    // Hands the package to the system's installer; on success the running
    // version is recorded as "OldVer".
    bool startInstaller(const QString &package);

    QWidget *m_window;
    QAction *m_updateCheck;
    QAction *m_news;
    QNetworkAccessManager m_network;
    QTimer m_updateTimer;
    QTimer m_infoTimer;
    OnlineServer m_server;
    QString m_iniPath;
    QString m_lastInfo;
    UpdateService *m_updates = nullptr;
    InfoService *m_info = nullptr;
};

} // namespace ruvo
