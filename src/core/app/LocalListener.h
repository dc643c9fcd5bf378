#pragma once

#include "core/app/ListenerCommand.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
class QTimer;

namespace ruvo {

// The listener through which the companion manager reports back: loopback
// only, text collected per connection until the peer closes it. Any local
// program can connect, so what one peer may cost is bounded: a few
// connections at once, a short text, no connection left hanging.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 7777;

    struct Limits
    {
        int connections = 16; // more at once are closed on arrival
        int idleMs = 10000; // a connection quiet this long is closed unheard
        qsizetype text = 64 * 1024; // a peer that sends more is cut off unheard
    };

    explicit LocalListener(QObject *parent = nullptr);
    explicit LocalListener(const Limits &limits, QObject *parent = nullptr);
    ~LocalListener() override;

    // Starts listening on 127.0.0.1; false (and errorText()) when the port is
    // taken. Calling it while listening does nothing.
    bool open(quint16 port = kPort);
    // Stops listening and closes the open connections.
    void close();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorText() const { return m_server.errorString(); }
    const Limits &limits() const { return m_limits; }
    int connectionCount() const { return int(m_connections.size()); }

signals:
    void commandReceived(ruvo::ListenerCommand command);

private:
    struct Connection
    {
        QByteArray text;
        QTimer *idle = nullptr;
    };

    void onNewConnection();
    void receive(QTcpSocket *socket);
    void finish(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    Limits m_limits;
    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace ruvo
