/*
 * Accepts loopback TCP connections and buffers each one's bytes in a hash keyed by socket. When
 * the peer disconnects, the buffer is parsed as a command and emitted. drop() and finish() both
 * remove the entry first, so whichever runs second for a socket returns at once. Limits cap the
 * number of connections, the text size and the quiet time.
 */
#include "core/app/LocalListener.h"

#include <QTcpSocket>
#include <QTimer>

namespace ruvo {

LocalListener::LocalListener(QObject *parent) : LocalListener(Limits(), parent) { }

LocalListener::LocalListener(const Limits &limits, QObject *parent)
    : QObject(parent), m_limits(limits)
{
    // Connected once here, so open() can be called again after close() without connecting twice.
    connect(&m_server, &QTcpServer::newConnection, this, &LocalListener::onNewConnection);
}

LocalListener::~LocalListener()
{
    // The sockets die with the server after this object's members; nothing
    // they signal then may reach it.
    for (QTcpSocket *socket : m_connections.keys())
        socket->disconnect(this);
}

bool LocalListener::open(quint16 port)
{
    if (m_server.isListening())
        return true;
    return m_server.listen(QHostAddress::LocalHost, port);
}

void LocalListener::close()
{
    m_server.close();
    // keys() is a copy, so drop() can remove entries during the loop.
    for (QTcpSocket *socket : m_connections.keys())
        drop(socket);
}

void LocalListener::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_connections.size() >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Connection &c = m_connections[socket];
        // Parented to the socket, so the timer is deleted with it and needs no entry of its own in
        // cleanup.
        c.idle = new QTimer(socket);
        c.idle->setSingleShot(true);
        c.idle->setInterval(m_limits.idleMs);
        connect(c.idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        c.idle->start();
        // A peer may have sent and closed before the signals were connected.
        if (socket->bytesAvailable() > 0)
            receive(socket);
        // receive() may already have dropped the socket for oversize text, so it is looked up
        // again before finishing.
        if (m_connections.contains(socket) && socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void LocalListener::receive(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->text += socket->readAll();
    if (it->text.size() > m_limits.text) {
        drop(socket);
        return;
    }
    // Restarted on every read, so idleMs measures quiet time, not the whole life of the
    // connection.
    it->idle->start();
}

void LocalListener::finish(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // Bytes that arrived together with the hang-up are read here. The entry is erased before the
    // emit, so a slot that re-enters cannot see it.
    QByteArray text = it->text + socket->readAll();
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    // Data that grows past the limit only at hang-up, for example 64 KiB + 1 bytes, is dropped
    // without being parsed.
    if (text.size() > m_limits.text)
        return;
    const ListenerCommand command = parseListenerCommand(text);
    if (command != ListenerCommand::None)
        emit commandReceived(command);
}

void LocalListener::drop(QTcpSocket *socket)
{
    // The entry is already gone when finish() or an earlier drop() handled this socket.
    if (!m_connections.remove(socket))
        return;
    // Disconnected before abort(), so the disconnected signal that abort raises cannot reach
    // finish() and parse a text that was cut off.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace ruvo
