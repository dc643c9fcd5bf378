#include "core/app/LocalListener.h"

#include <QTcpSocket>

namespace ruvo {

LocalListener::LocalListener(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalListener::onNewConnection);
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
}

void LocalListener::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &buffer = m_buffers[socket];
            buffer += socket->readAll();
            if (buffer.size() > kMaxText) {
                buffer.clear();
                socket->abort();
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
    }
}

void LocalListener::finish(QTcpSocket *socket)
{
    QByteArray text = m_buffers.take(socket);
    text += socket->readAll();
    socket->deleteLater();
    const ListenerCommand command = parseListenerCommand(text);
    if (command != ListenerCommand::None)
        emit commandReceived(command);
}

} // namespace ruvo
