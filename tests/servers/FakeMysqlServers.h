#pragma once

// Loopback stand-ins for a MySQL server in front of (or instead of) the test
// MariaDB, each running on a thread of its own: the test's thread is blocked
// in the code under test while they answer.

#include <QByteArray>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <atomic>

namespace ruvo::test {

class LoopbackServerThread : public QThread
{
public:
    // Each server stops its thread in its own destructor: a connection
    // arriving while this base is torn down would call `accepted` on a
    // half-destroyed object.
    ~LoopbackServerThread() override { stop(); }
    void stop()
    {
        quit();
        wait();
    }
    // Listens on `address` (any port) and returns the port, 0 on failure.
    int listen(const QHostAddress &address = QHostAddress::LocalHost)
    {
        m_address = address;
        start();
        m_ready.acquire();
        return m_port;
    }
    int port() const { return m_port; }

protected:
    // On the thread, for each connection made.
    virtual void accepted(QTcpSocket *client) = 0;

    void run() override
    {
        QTcpServer server;
        if (server.listen(m_address, 0))
            m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *c = server.nextPendingConnection())
                accepted(c);
        });
        m_ready.release();
        exec();
    }

private:
    QHostAddress m_address;
    QSemaphore m_ready;
    std::atomic<int> m_port {0};
};

// Sends a server greeting one byte a second and never more.
class DrippingMysqlServer : public LoopbackServerThread
{
public:
    ~DrippingMysqlServer() override { stop(); }

protected:
    void accepted(QTcpSocket *client) override
    {
        QByteArray greeting
            = QByteArray("\x0a") + "10.11.99-drip" + QByteArray(1, '\0') + QByteArray(60, 'x');
        QByteArray packet(4, '\0');
        packet[0] = char(greeting.size());
        packet += greeting;
        auto *timer = new QTimer(client);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, client, [client, packet, sent] {
            if (*sent < packet.size())
                client->write(packet.mid((*sent)++, 1));
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        timer->start(1000);
    }
};

// Passes a connection on to the test MariaDB. It can hide the server's TLS
// offer (the client then talks plain text through it), and cut the
// connection at the first statement that holds `cutAt`: after passing it on
// (the server runs it, its answer is lost) or before.
class MysqlRelay : public LoopbackServerThread
{
public:
    explicit MysqlRelay(int upstreamPort) : m_upstreamPort(upstreamPort) { }
    ~MysqlRelay() override { stop(); }
    bool hideTls = false;
    QByteArray cutAt;
    bool passCutStatement = true;
    bool cut() const { return m_cut; }

protected:
    void accepted(QTcpSocket *client) override
    {
        auto *upstream = new QTcpSocket(client);
        auto greeted = std::make_shared<bool>(!hideTls);
        auto cutting = std::make_shared<bool>(false);
        auto pending = std::make_shared<QByteArray>();
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstreamPort));
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [=] {
            *pending += upstream->readAll();
            if (*cutting)
                return pending->clear();
            if (!*greeted) {
                if (pending->size() < 4)
                    return;
                const int length = int(quint8(pending->at(0))) | int(quint8(pending->at(1))) << 8
                    | int(quint8(pending->at(2))) << 16;
                if (pending->size() < 4 + length)
                    return;
                // version\0, thread id, scramble, filler: then the capabilities.
                const int at = pending->indexOf('\0', 5) + 1 + 4 + 8 + 1;
                quint16 caps = qFromLittleEndian<quint16>(pending->constData() + at);
                caps &= quint16(~0x0800);
                qToLittleEndian<quint16>(caps, pending->data() + at);
                *greeted = true;
            }
            client->write(*pending);
            pending->clear();
        });
        QObject::connect(client, &QTcpSocket::readyRead, upstream, [=, this] {
            const QByteArray data = client->readAll();
            if (!cutAt.isEmpty() && !m_cut && data.contains(cutAt)) {
                m_cut = true;
                *cutting = true;
                if (!passCutStatement) {
                    client->abort();
                    upstream->abort();
                    return;
                }
                upstream->write(data);
                QTimer::singleShot(1000, client, [client, upstream] {
                    client->abort();
                    upstream->abort();
                });
                return;
            }
            upstream->write(data);
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         &QTcpSocket::disconnectFromHost);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

private:
    int m_upstreamPort;
    std::atomic<bool> m_cut {false};
};

} // namespace ruvo::test
