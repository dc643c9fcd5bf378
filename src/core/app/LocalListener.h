#pragma once

#include "core/app/ListenerCommand.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace ruvo {

// The listener through which the companion manager reports back: loopback
// only, text collected per connection until the peer closes it.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 7777;
    // A peer that sends more than this is cut off; no command is that long.
    static constexpr qsizetype kMaxText = 4096;

    explicit LocalListener(QObject *parent = nullptr);

    // Starts listening on 127.0.0.1; false (and errorText()) when the port is
    // taken. Calling it while listening does nothing.
    bool open(quint16 port = kPort);
    void close();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString errorText() const { return m_server.errorString(); }

signals:
    void commandReceived(ruvo::ListenerCommand command);

private:
    void onNewConnection();
    void finish(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace ruvo
