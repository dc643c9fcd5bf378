/*
 * Exercises LocalListener, which accepts TCP connections on the loopback address and turns the
 * text a peer sends into a ListenerCommand emitted by commandReceived. The tests expect the whole
 * text of a connection to be judged only once the peer closes it: surrounding spaces and line ends
 * are trimmed, the name must match exactly, and anything else yields nothing. Limits bound the
 * number of open connections, the idle time and the text size, and each cuts a peer off unheard.
 * Listener and clients share one thread, so the helpers pump the event loop for the listener to
 * see anything.
 */
#include "core/app/LocalListener.h"
#include "core/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>
#include <memory>
#include <vector>

using namespace ruvo;

namespace {

// Runs the event loop for at least ms milliseconds; each processEvents call is capped at 20 ms and
// the 5 ms sleep keeps the loop from spinning hot.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Sends the chunks over one connection, closes it, and returns every command the listener emitted
// meanwhile.
QList<ListenerCommand> send(LocalListener &listener, const QList<QByteArray> &chunks)
{
    QList<ListenerCommand> got;
    auto c = QObject::connect(&listener, &LocalListener::commandReceived,
                              [&](ListenerCommand cmd) { got << cmd; });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.port());
    EXPECT_TRUE(client.waitForConnected(3000));
    for (const QByteArray &chunk : chunks) {
        client.write(chunk);
        client.waitForBytesWritten(1000);
        spin(60); // the server sees each chunk as a separate read
    }
    client.disconnectFromHost();
    // Gives the listener time to notice the close and emit its command.
    spin(200);
    // The lambda holds a reference to the local got, so the connection must be dropped before
    // return or later emits would touch it.
    QObject::disconnect(c);
    return got;
}

TEST(LocalListener, CommandsArriveWholeEvenWhenSplit)
{
    LocalListener listener;
    // Port 0 leaves the choice of port to the system; the tests read the chosen one back through
    // port().
    ASSERT_TRUE(listener.open(0));
    const std::pair<QList<QByteArray>, QList<ListenerCommand>> cases[] = {
        {{"ImportPriceEnd"}, {ListenerCommand::ImportPriceEnd}},
        {{"Import", "MatEnd"}, {ListenerCommand::ImportMatEnd}},
        {{"  BeforeExport\r\n"}, {ListenerCommand::BeforeExport}},
        {{"Contract"}, {ListenerCommand::Contract}},
        {{"contract"}, {}},
        {{"Contract", "Contract"}, {}},
        {{"\xff\xfe garbage \x00"}, {}},
        {{QByteArray(LocalListener::Limits().text + 10, 'A')}, {}},
    };
    for (const auto &[chunks, expected] : cases)
        EXPECT_EQ(send(listener, chunks), expected) << chunks.first().left(20).toStdString();
}

// True once the peer saw the listener close the connection.
bool closedByListener(QTcpSocket &client, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (client.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A short wait on the client lets its socket notice that the far end closed.
        client.waitForReadyRead(5);
    }
    return client.state() != QAbstractSocket::ConnectedState;
}

TEST(LocalListener, BoundsWhatOnePeerMayCost)
{
    LocalListener::Limits limits;
    // Small limits keep the test short: three connections, 300 ms of silence and 1000 bytes of
    // text.
    limits.connections = 3;
    limits.idleMs = 300;
    limits.text = 1000;
    LocalListener listener(limits);
    ASSERT_TRUE(listener.open(0));
    QList<ListenerCommand> got;
    QObject::connect(&listener, &LocalListener::commandReceived,
                     [&](ListenerCommand cmd) { got << cmd; });

    // Flood: connections past the limit are closed on arrival, the held ones
    // stay until they idle out, and then the listener serves again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < limits.connections; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, listener.port());
        ASSERT_TRUE(held.back()->waitForConnected(3000));
        held.back()->write("Contract"); // never closed: no command
        held.back()->flush();
    }
    spin(100);
    // After the pause all three held peers are counted by the listener.
    EXPECT_EQ(listener.connectionCount(), limits.connections);
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, listener.port());
    ASSERT_TRUE(extra.waitForConnected(3000)); // the system accepts it...
    EXPECT_TRUE(closedByListener(extra, 1000)); // ...and the listener closes it
    EXPECT_EQ(listener.connectionCount(), limits.connections);

    // Idle: the held connections are closed unheard.
    for (auto &c : held)
        EXPECT_TRUE(closedByListener(*c, 3000));
    EXPECT_EQ(listener.connectionCount(), 0);
    EXPECT_TRUE(got.isEmpty());

    // A peer that keeps talking is not idle.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, listener.port());
    ASSERT_TRUE(slow.waitForConnected(3000));
    for (const char *part : {"Bef", "ore", "Exp", "ort"}) {
        slow.write(part);
        slow.flush();
        // Each wait is 300 * 2 / 3 = 200 ms, under the idle limit, yet the four parts take about
        // 800 ms in all, so every arriving part must restart the idle clock.
        spin(limits.idleMs * 2 / 3);
        ASSERT_EQ(slow.state(), QAbstractSocket::ConnectedState) << part;
    }
    slow.disconnectFromHost();
    spin(200);
    EXPECT_EQ(got, QList<ListenerCommand> {ListenerCommand::BeforeExport});

    // Oversize: cut off as soon as the text passes the limit, unheard.
    got.clear();
    QTcpSocket big;
    big.connectToHost(QHostAddress::LocalHost, listener.port());
    ASSERT_TRUE(big.waitForConnected(3000));
    // 995 bytes stay under the 1000-byte limit; the 8 bytes of Contract then make 1003, which must
    // end the connection before the peer closes.
    big.write(QByteArray(limits.text - 5, ' '));
    big.flush();
    spin(100);
    EXPECT_EQ(big.state(), QAbstractSocket::ConnectedState);
    big.write("Contract"); // a command, but the whole text is too long
    big.flush();
    EXPECT_TRUE(closedByListener(big, 1000));
    EXPECT_EQ(listener.connectionCount(), 0);
    EXPECT_TRUE(got.isEmpty());
}

TEST(LocalListener, ListensOnLoopbackOnly)
{
    LocalListener listener;
    ASSERT_TRUE(listener.open(0));
    QHostAddress outside;
    // Takes the first non-loopback IPv4 address of this machine as the outside target.
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) {
            outside = a;
            break;
        }
    }
    if (outside.isNull())
        GTEST_SKIP() << "no non-loopback address on this machine";
    QTcpSocket client;
    client.connectToHost(outside, listener.port());
    // A listener bound to loopback only is not reachable there, so the connect must fail within
    // 1.5 s.
    EXPECT_FALSE(client.waitForConnected(1500));
}

TEST(LocalListener, PortInUseIsReportedNotFatal)
{
    LocalListener first;
    ASSERT_TRUE(first.open(0));
    LocalListener second;
    // The port is already held by first, so opening fails and leaves an error text while second
    // stays not listening.
    EXPECT_FALSE(second.open(first.port()));
    EXPECT_FALSE(second.errorText().isEmpty());
    EXPECT_FALSE(second.isListening());
}

} // namespace
