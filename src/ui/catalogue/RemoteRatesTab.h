#pragma once

#include "core/online/RemoteCatalogue.h"
#include "core/online/RemoteJob.h"

#include <QObject>

class QAction;
class QToolButton;

namespace ruvo {

class CataloguePanel;

// The catalogue panel's tab "Расценки на сервере Руво" and its connect
// button ToolServerRas: the user's rate table on the maker's server, read
// into the panel's grid, tree and category list. "Connected" is the
// button's state; every piece of work opens a connection of its own off the
// window's thread.
class RemoteRatesTab : public QObject
{
    Q_OBJECT
public:
    RemoteRatesTab(CataloguePanel *panel, QToolButton *tab, QAction *connectAction);

    void setServer(const RemoteServerConfig &server, const QString &userId);
    RemoteServerConfig server() const { return m_server; }
    QString userId() const { return m_userId; }
    bool isConfigured() const { return !m_server.host.isEmpty(); }

    bool isShown() const;
    bool isConnected() const { return m_connected; }

    // tabPriceServerClick.
    void show();
    // Another tab was pressed: the commands the remote tab took come back.
    void leave();
    // ToolServerRasClick: connect or disconnect as the button is pressed.
    void setConnected(bool pressed);
    // The next read's condition; set by the category list, tree and filters.
    void setFilter(const RemoteFilter &filter, bool rebuild);
    // ReadMySqlRAS: the user table with the current filter into the panel;
    // not connected, the panel is emptied.
    void read();
    // "Удалить расценки" on this tab.
    void clear();
    // A rate file replaces the remote catalogue.
    void importRates();

private:
    void showConnectedLook(bool on);
    void disconnectFromServer();
    void enableBrowsing(bool on);

    CataloguePanel *m_panel;
    QToolButton *m_tab;
    QAction *m_connect;
    RemoteServerConfig m_server;
    QString m_userId;
    RemoteFilter m_filter;
    bool m_rebuild = true;
    bool m_connected = false;
};

} // namespace ruvo
